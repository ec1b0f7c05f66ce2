// Copies out of a tracked pixmap (a window's store) into new bitmaps are made
// only when needed.  Whatever comes after such a copy (the bitmap read,
// overwritten in part or whole, drawn on, deleted; the source written
// through a DC or by its owner, untracked), every pixel must be what the
// copy made at once would give: the same script with the fast paths off,
// where nothing waits, must see the same pixels at every step.
#include "tests/gdi/gdi_fixture.h"

#include <memory>
#include <random>
#include <string>

#include "platform/gdi/objects.h"

using namespace gditest;

// Every case ends with nothing left alive and the GDI reset (gdi_fixture.h).
class DeferredCopies : public GdiCleanTest {};

namespace {

constexpr int kSW = 60, kSH = 40;

using Bitmap = BareBitmap;

// Runs one seeded script and returns everything it saw, step by step.
std::vector<nubo::Pixmap> RunScript(unsigned seed, bool fast, int* deferredSeen) {
    nubo::GdiSetFastPaths(fast);
    std::mt19937 rng(seed);
    auto in = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // The tracked source, as the window system keeps a store: a surface DC
    // over it, and changes of its own announced first.
    auto store = std::make_unique<nubo::Pixmap>(kSW, kSH);
    for (std::size_t i = 0; i < store->px.size(); ++i) store->px[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    nubo::GdiTrackPixmap(store.get());
    bool tracked = true;
    HDC sdc = nubo::GdiCreateSurfaceDC(store.get(), POINT{0, 0}, RECT{0, 0, kSW, kSH});
    TestDib pic(9, 7, 4);
    for (int i = 0; i < 16; ++i) pic.SetColor(i, i == 0 ? 0 : 0x0F0F0Fu * static_cast<uint32_t>(i));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) pic.Set(x, y, static_cast<uint32_t>((x + y) % 5 == 0 ? 0 : (x * y) % 16));
    std::vector<std::unique_ptr<Bitmap>> bms;
    std::vector<nubo::Pixmap> seen;
    for (int step = 0; step < 600; ++step) {
        int op = in(0, 9);
        if (bms.empty() || op <= 1) {
            // The sprite engine's work surface: a new bitmap, all of it
            // copied from the store (now and then off its edge, or in part).
            int w = in(4, 30), h = in(4, 24);
            auto b = std::make_unique<Bitmap>(w, h);
            int x = in(0, kSW - w), y = in(0, kSH - h);
            if (in(0, 4) == 0) x += in(-6, 6), y += in(-6, 6);
            if (in(0, 5) == 0) w -= 2;
            BitBlt(b->hdc, 0, 0, w, h, sdc, x, y, SRCCOPY);
            if (nubo::gdi::GetBitmap(b->hbm)->deferred.src) ++*deferredSeen;
            if (bms.size() == 6) bms.erase(bms.begin());
            bms.push_back(std::move(b));
        } else {
            Bitmap& b = *bms[static_cast<std::size_t>(in(0, static_cast<int>(bms.size()) - 1))];
            Bitmap& o = *bms[static_cast<std::size_t>(in(0, static_cast<int>(bms.size()) - 1))];
            int x = in(-6, 30), y = in(-6, 24), w = in(1, 24), h = in(1, 20);
            switch (op) {
            case 2: BitBlt(b.hdc, x, y, w, h, o.hdc, in(-3, 10), in(-3, 10), SRCCOPY); break;  // overwritten in part
            case 3: BitBlt(o.hdc, x, y, w, h, b.hdc, in(-3, 10), in(-3, 10), in(0, 1) ? SRCCOPY : SRCINVERT); break;
            case 4: BitBlt(sdc, in(0, kSW), in(0, kSH), w, h, b.hdc, 0, 0, SRCCOPY); break;  // back to the store
            case 5: {
                RECT r{x, y, x + w, y + h};
                HBRUSH br = CreateSolidBrush(RGB(in(0, 255), in(0, 255), in(0, 255)));
                FillRect(in(0, 1) ? b.hdc : sdc, &r, br);
                DeleteObject(br);
                break;
            }
            case 6: pic.Draw(in(0, 2) ? b.hdc : sdc, x, y, in(0, 1) ? SRCPAINT : SRCAND); break;
            case 7:
                // The owner writes the store itself, having said so.
                if (tracked) nubo::GdiPixmapChanging(store.get());
                for (int k = 0; k < 40; ++k)
                    store->At(in(0, kSW - 1), in(0, kSH - 1)) = static_cast<uint32_t>(in(0, 0xFFFFFF));
                break;
            case 8:
                if (step > 500 && in(0, 4) == 0 && tracked) {
                    nubo::GdiUntrackPixmap(store.get());
                    tracked = false;
                } else {
                    SetPixel(sdc, in(0, kSW - 1), in(0, kSH - 1), RGB(1, 2, 3));
                    EXPECT_EQ(GetPixel(b.hdc, in(0, 3), in(0, 3)) == CLR_INVALID, false);
                }
                break;
            default:
                bms.erase(bms.begin() + in(0, static_cast<int>(bms.size()) - 1));  // deleted, maybe never read
                break;
            }
        }
        // Looking at a bitmap makes its copy: only now and then, so that
        // copies wait through many steps.
        seen.push_back(*store);
        if (step % 25 == 24)
            for (const auto& b : bms) seen.push_back(b->Pixels());
    }
    for (const auto& b : bms) seen.push_back(b->Pixels());
    bms.clear();
    nubo::GdiDeleteSurfaceDC(sdc);
    if (tracked) nubo::GdiUntrackPixmap(store.get());
    return seen;
}

}  // namespace

TEST_F(DeferredCopies, DeferredCopiesSeeTheSamePixelsAsCopiesMadeAtOnce) {
    for (unsigned seed : {1u, 2u, 3u}) {
        int deferredFast = 0, deferredPlain = 0;
        std::vector<nubo::Pixmap> fast = RunScript(seed, true, &deferredFast);
        std::vector<nubo::Pixmap> plain = RunScript(seed, false, &deferredPlain);
        EXPECT_GT(deferredFast, 40) << "the premise: copies did wait";
        EXPECT_EQ(deferredPlain, 0) << "without the fast paths nothing waits";
        ASSERT_EQ(fast.size(), plain.size());
        for (std::size_t i = 0; i < fast.size(); ++i)
            ASSERT_EQ(fast[i], plain[i]) << "seed " << seed << " observation " << i;
    }
}
