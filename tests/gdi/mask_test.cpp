// A black-and-white mask drawn with SRCAND waits for the picture drawn over
// it with SRCPAINT, and the two are drawn in one pass.  Whatever comes
// between or after (nothing, a picture elsewhere or of another size, a
// read, a copy over part or all of the bitmap, another mask into another
// bitmap, the bitmap deleted), every pixel must be what the two drawn one
// after the other by the general rule give: the same script with the fast
// paths off must see the same pixels.
#include "tests/gdi/gdi_fixture.h"

#include <memory>
#include <random>

#include "platform/gdi/objects.h"

using namespace gditest;

// Every case ends with nothing left alive and the GDI reset (gdi_fixture.h).
class PendingMasks : public GdiCleanTest {};

namespace {

using Bitmap = BareBitmap;

// A sprite's pair: a mask white around a blob and black in it, and a
// picture black around it and coloured (black too, now and then) inside;
// or, now and then, a mask of other colours.
struct Sprite {
    TestDib mask, pic;
    Sprite(std::mt19937& rng, int w, int h, int picBpp)
        : mask(w, (rng() & 1) ? h : -h, 1), pic(w, (rng() & 1) ? h : -h, picBpp) {
        bool plain = rng() % 4 != 0;
        mask.SetColor(0, plain ? 0x000000 : static_cast<uint32_t>(rng()) & 0xFFFFFF);
        mask.SetColor(1, plain ? 0xFFFFFF : (rng() & 1 ? 0xFFFFFF : 0xFFFFFE));
        for (int i = 0; i < pic.nColors; ++i) pic.SetColor(i, i == 0 ? 0 : static_cast<uint32_t>(rng()) & 0xFFFFFF);
        int cx = static_cast<int>(rng() % static_cast<unsigned>(w)),
            cy = static_cast<int>(rng() % static_cast<unsigned>(h));
        int r2 = 1 + static_cast<int>(rng() % static_cast<unsigned>(w * w / 4 + 1));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                bool in = (x - cx) * (x - cx) + (y - cy) * (y - cy) < r2;
                mask.Set(x, y, in ? 0 : 1);
                uint32_t v = in && rng() % 5 ? static_cast<uint32_t>(rng()) : 0;
                pic.Set(x, y, picBpp <= 8 ? v % static_cast<uint32_t>(pic.nColors) : v & 0xFFFFFF);
            }
    }
};

std::vector<nubo::Pixmap> RunScript(unsigned seed, bool fast, int* fused) {
    nubo::GdiSetFastPaths(fast);
    std::mt19937 rng(seed);
    auto in = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int kW = 70, kH = 40;
    std::vector<std::unique_ptr<Sprite>> sprites;
    for (int bpp : {4, 4, 4, 1, 8, 24})
        for (int w : {21, 24, 33}) sprites.push_back(std::make_unique<Sprite>(rng, w, in(5, 17), bpp));
    std::unique_ptr<Bitmap> a = std::make_unique<Bitmap>(kW, kH), b = std::make_unique<Bitmap>(kW, kH);
    Bitmap src(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) SetPixel(src.hdc, x, y, RGB(x * 3, y * 5, (x ^ y) * 7));
    // b's pixels are handed out and get junk in their X bytes, which the
    // general rule clears wherever it writes.
    auto junk = [&rng](Bitmap& t) {
        for (uint32_t& p : nubo::GdiDCPixmap(t.hdc)->px) p |= static_cast<uint32_t>(rng()) & 0xFF000000u;
    };
    BitBlt(a->hdc, 0, 0, kW, kH, src.hdc, 0, 0, SRCCOPY);
    BitBlt(b->hdc, 0, 0, kW, kH, src.hdc, 0, 0, SRCCOPY);
    junk(*b);
    std::vector<nubo::Pixmap> seen;
    int x = 10, y = 10;
    const Sprite* last = sprites[0].get();
    for (int step = 0; step < 800; ++step) {
        Bitmap& t = in(0, 3) ? *a : *b;
        switch (in(0, 9)) {
        case 0:
        case 1:
        case 2: {
            // A sprite's mask, whole or off the edge now and then.
            last = sprites[static_cast<std::size_t>(in(0, static_cast<int>(sprites.size()) - 1))].get();
            x = in(0, kW - 33), y = in(0, kH - 17);
            if (in(0, 5) == 0) x = in(-8, kW), y = in(-8, kH);
            last->mask.Draw(t.hdc, x, y, SRCAND);
            // Mostly its picture at once, as the sprite engine draws them.
            if (in(0, 9) < 7) {
                if (nubo::gdi::GetBitmap(t.hbm)->fMask) ++*fused;
                last->pic.Draw(t.hdc, x, y, SRCPAINT);
            }
            break;
        }
        case 3:
        case 4:
        case 5: {
            // Its picture, mostly at the mask's place, into the same bitmap.
            const Sprite* s = in(0, 4) ? last : sprites[static_cast<std::size_t>(in(0, 5))].get();
            int px = in(0, 5) ? x : x + in(-2, 2), py = in(0, 5) ? y : y + 1;
            if (nubo::gdi::GetBitmap(t.hbm)->fMask) ++*fused;
            s->pic.Draw(t.hdc, px, py, in(0, 7) ? SRCPAINT : SRCAND);
            break;
        }
        case 6:
            BitBlt(t.hdc, in(-5, kW), in(-5, kH), in(1, 30), in(1, 20), src.hdc, in(0, 9), in(0, 9), SRCCOPY);
            break;
        case 7:
            BitBlt(src.hdc, in(0, 9), in(0, 9), in(1, 30), in(1, 20), t.hdc, in(-5, kW), in(-5, kH), SRCCOPY);
            break;
        case 8: EXPECT_NE(GetPixel(t.hdc, in(0, kW - 1), in(0, kH - 1)), CLR_INVALID); break;
        default:
            // The bitmap goes, with whatever waits in it, and a new one comes.
            {
                std::unique_ptr<Bitmap>& slot = &t == a.get() ? a : b;
                slot = std::make_unique<Bitmap>(kW, kH);
                BitBlt(slot->hdc, 0, 0, kW, kH, src.hdc, 0, 0, SRCCOPY);
                if (slot == b) junk(*slot);
                break;
            }
        }
        if (step % 16 == 15) {
            seen.push_back(a->Pixels());
            seen.push_back(b->Pixels());
            seen.push_back(src.Pixels());
        }
    }
    seen.push_back(a->Pixels());
    seen.push_back(b->Pixels());
    return seen;
}

}  // namespace

TEST_F(PendingMasks, AMaskAndItsPictureInOnePassGiveTheGeneralResult) {
    for (unsigned seed : {11u, 12u, 13u}) {
        int fusedFast = 0, fusedPlain = 0;
        std::vector<nubo::Pixmap> fast = RunScript(seed, true, &fusedFast);
        std::vector<nubo::Pixmap> plain = RunScript(seed, false, &fusedPlain);
        EXPECT_GT(fusedFast, 60) << "the premise: masks waited for pictures";
        EXPECT_EQ(fusedPlain, 0);
        ASSERT_EQ(fast.size(), plain.size());
        for (std::size_t i = 0; i < fast.size(); ++i)
            ASSERT_EQ(fast[i], plain[i]) << "seed " << seed << " observation " << i;
    }
}
