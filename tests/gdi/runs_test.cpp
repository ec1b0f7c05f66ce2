// One-to-one pictures with runs of one colour: under SRCAND, SRCPAINT and
// D AND NOT S such a run may leave the destination alone or fill it with one
// colour.  Whatever the colour table (black and white at any index, or
// nowhere) and whatever the destination holds in its X bytes, the result must
// be exactly the general rule's, pixel by pixel.
#include "tests/gdi/gdi_fixture.h"

#include <random>

using namespace gditest;

// Every case ends with nothing left alive and the GDI reset (gdi_fixture.h).
class PictureRuns : public GdiCleanTest {};

namespace {

struct Rng {
    std::mt19937 g;
    explicit Rng(unsigned seed) : g(seed) {}
    int In(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); }
    uint32_t Word() { return static_cast<uint32_t>(g()); }
};

// A colour table whose entries are black, white or anything, each at random
// places: index 0 is not always black, white may be anywhere or absent.
void RandomTable(Rng& rng, TestDib& dib) {
    for (int i = 0; i < dib.nColors; ++i) {
        int pick = rng.In(0, 3);
        dib.SetColor(i, pick == 0 ? 0x000000u : pick == 1 ? 0xFFFFFFu : rng.Word() & 0xFFFFFF);
    }
}

// Rows of runs of one index (long enough to fill whole bytes), single odd
// pixels, and dithered runs of two indices taking turns, as pictures have.
void RandomRuns(Rng& rng, TestDib& dib, int w, int h) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w;) {
            int kind = rng.In(0, 5);
            int len = kind == 0 ? 1 : rng.In(4, 24);
            uint32_t a = static_cast<uint32_t>(rng.In(0, dib.nColors - 1));
            uint32_t b = kind == 1 ? static_cast<uint32_t>(rng.In(0, dib.nColors - 1)) : a;
            for (int k = 0; k < len && x < w; ++k, ++x) dib.Set(x, y, k % 2 ? b : a);
        }
}

// A bitmap whose pixels only GDI calls write (MemDC's are handed out).
using GdiOnlyDC = BareBitmap;

// Fills a destination the two ways a bitmap can be filled: by GDI calls
// alone, so that its X bytes are known to be 0 (copied from a bitmap with
// junk there, which the copy clears), or handed out and written with junk
// in the X bytes.
void Prepare(const GdiOnlyDC& dst, const MemDC& junk, bool clean) {
    if (clean) {
        BitBlt(dst.hdc, 0, 0, junk.Pm().cx, junk.Pm().cy, junk.hdc, 0, 0, SRCCOPY);
    } else {
        *nubo::GdiDCPixmap(dst.hdc) = junk.Pm();
    }
}

}  // namespace

TEST_F(PictureRuns, PictureRunsGiveTheGeneralResult) {
    const DWORD ops[] = {SRCAND, SRCPAINT, DSNA, SRCCOPY};
    const int dw = 80, dh = 6;
    Rng rng(2024);
    MemDC junk(dw, dh);
    for (int round = 0; round < 300; ++round) {
        int bpp = rng.In(0, 1) ? 1 : 4;
        int w = rng.In(1, 70), h = rng.In(1, dh);
        TestDib pic(w, rng.In(0, 1) ? h : -h, bpp);
        RandomTable(rng, pic);
        RandomRuns(rng, pic, w, h);
        // Off the left edge now and then, so that spans start inside a byte.
        int x = rng.In(-9, 12), y = rng.In(-1, 1);
        DWORD rop = ops[rng.In(0, 3)];
        for (uint32_t& p : junk.Pm().px) p = rng.Word();
        for (bool clean : {true, false}) {
            GdiOnlyDC fast(dw, dh), plain(dw, dh);
            Prepare(fast, junk, clean);
            Prepare(plain, junk, clean);
            nubo::GdiSetFastPaths(true);
            pic.Draw(fast.hdc, x, y, rop);
            nubo::GdiSetFastPaths(false);
            pic.Draw(plain.hdc, x, y, rop);
            ASSERT_EQ(fast.Pixels(), plain.Pixels())
                << "round " << round << " bpp " << bpp << " w " << w << " x " << x << " rop " << std::hex << rop
                << (clean ? " clean" : " junk X bytes");
        }
    }
}

TEST_F(PictureRuns, MaskAndPictureRunsOverAKnownBackground) {
    // The saver's case written out: a white-outside mask and a black-outside
    // picture leave the background as it was, the black inside of the mask
    // blackens.  The tables put black and white at unusual indices, and a
    // table with no true white keeps its white-looking runs ordinary.
    struct Case {
        uint32_t maskOut, maskIn;  // colours of mask indices 1 and 0
        int imageBlack;            // the index of black in the 4-bit picture
    } cases[] = {
        {0xFFFFFF, 0x000000, 0},  // 1: the usual tables
        {0xFFFFFF, 0x000000, 7},  // 2: the picture's black elsewhere
        {0xFFFFFE, 0x000000, 0},  // 3: nearly white: D AND S changes D
    };
    const int w = 40, h = 3;
    for (const Case& c : cases) {
        GdiOnlyDC dst(w + 8, h);
        MemDC src(w + 8, h);
        for (std::size_t i = 0; i < src.Pm().px.size(); ++i)
            src.Pm().px[i] = 0x10305 * static_cast<uint32_t>(i + 1) & 0xFFFFFF;
        BitBlt(dst.hdc, 0, 0, w + 8, h, src.hdc, 0, 0, SRCCOPY);
        nubo::Pixmap bg = dst.Pixels();
        TestDib mask(w, h, 1), image(w, h, 4);
        mask.SetColor(0, c.maskIn);
        mask.SetColor(1, c.maskOut);
        for (int i = 0; i < 16; ++i) image.SetColor(i, i == c.imageBlack ? 0 : 0x400000u + static_cast<uint32_t>(i));
        auto inside = [](int x) { return x >= 16 && x < 24; };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                mask.Set(x, y, inside(x) ? 0 : 1);
                image.Set(x, y, inside(x) ? (c.imageBlack + 1) % 16 : static_cast<uint32_t>(c.imageBlack));
            }
        mask.Draw(dst.hdc, 4, 0, SRCAND);
        image.Draw(dst.hdc, 4, 0, SRCPAINT);
        const nubo::Pixmap& got = dst.Pixels();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w + 8; ++x) {
                int px = x - 4;
                uint32_t want = bg.At(x, y);
                if (px >= 0 && px < w) {
                    want &= inside(px) ? c.maskIn : c.maskOut;
                    if (inside(px)) want |= 0x400000u + static_cast<uint32_t>((c.imageBlack + 1) % 16);
                }
                ASSERT_EQ(got.At(x, y), want) << "case " << (&c - cases) + 1 << " at " << x << "," << y;
            }
    }
}
