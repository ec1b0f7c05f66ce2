// Thousands of seeded random drawing calls, each checked against a plain
// per-pixel model of what the call means: every destination pixel inside the
// bounds whose source pixel exists becomes the raster operation of pattern,
// source and destination; every other pixel keeps its value.  The engine's
// clipping, row kernels, fast paths and 1:1 shortcuts must all agree with it.
#include "tests/gdi/gdi_fixture.h"

#include <memory>
#include <cstdio>
#include <random>
#include <string>

using namespace gditest;

// Every case ends with nothing left alive and the GDI reset (gdi_fixture.h).
class PixelModel : public GdiCleanTest {};

namespace {

using nubo::Pixmap;

struct Rng {
    std::mt19937 g;
    explicit Rng(unsigned seed) : g(seed) {}
    int In(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); }
    uint32_t Word() { return static_cast<uint32_t>(g()); }
};

bool Inside(const Pixmap& pm, int64_t x, int64_t y) { return x >= 0 && y >= 0 && x < pm.cx && y < pm.cy; }

bool UsesSource(uint8_t code) { return ((code >> 2) ^ code) & 0x33; }

// BitBlt as a copy through a separate buffer (so overlap does not matter); an
// operation that does not use the source does not look at it at all.
void ModelBitBlt(Pixmap& d, const Pixmap& sIn, int x, int y, int w, int h, int xs, int ys, uint8_t code, uint32_t p) {
    Pixmap s = sIn;
    bool useSrc = UsesSource(code);
    int64_t X = x, Y = y, W = w, H = h, XS = xs, YS = ys;
    if (W < 0) X += W, XS += W, W = -W;
    if (H < 0) Y += H, YS += H, H = -H;
    for (int64_t j = 0; j < H; ++j)
        for (int64_t i = 0; i < W; ++i)
            if (Inside(d, X + i, Y + j) && (!useSrc || Inside(s, XS + i, YS + j))) {
                uint32_t& px = d.At(static_cast<int>(X + i), static_cast<int>(Y + j));
                uint32_t sp = useSrc ? s.At(static_cast<int>(XS + i), static_cast<int>(YS + j)) & 0xFFFFFF : 0;
                px = ExpectedRop(code, p, sp, px);
            }
}

// The nearest source pixel of destination pixel i of n, for m source pixels.
int64_t Nearest(int64_t i, int64_t n, int64_t m, bool mirror) {
    int64_t j = (2 * i + 1) * m / (2 * n);
    return mirror ? m - 1 - j : j;
}

void ModelStretch(Pixmap& d, const Picture& pic, int x, int y, int w, int h, int xs, int ys, int ws, int hs,
                  uint8_t code, uint32_t p) {
    bool mx = (w < 0) != (ws < 0), my = (h < 0) != (hs < 0);
    int64_t X = x, Y = y, W = w, H = h, XS = xs, YS = ys, WS = ws, HS = hs;
    if (W < 0) X += W, W = -W;
    if (H < 0) Y += H, H = -H;
    if (WS < 0) XS += WS, WS = -WS;
    if (HS < 0) YS += HS, HS = -HS;
    bool topDown = pic.dib.height < 0;
    int64_t top = topDown ? YS : pic.h - (YS + HS);
    for (int64_t j = 0; j < H; ++j)
        for (int64_t i = 0; i < W; ++i) {
            int64_t c = XS + Nearest(i, W, WS, mx), r = top + Nearest(j, H, HS, my);
            if (!Inside(d, X + i, Y + j) || c < 0 || r < 0 || c >= pic.w || r >= pic.h) continue;
            uint32_t& px = d.At(static_cast<int>(X + i), static_cast<int>(Y + j));
            px = ExpectedRop(code, p, pic.Colour(static_cast<int>(c), static_cast<int>(r)), px);
        }
}

// Where two pixmaps of one size first differ, for the failure message.
std::string FirstDifference(const Pixmap& got, const Pixmap& want) {
    for (int y = 0; y < want.cy; ++y)
        for (int x = 0; x < want.cx; ++x)
            if (got.At(x, y) != want.At(x, y)) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "pixel %d,%d is %06X, the model says %06X", x, y, got.At(x, y),
                              want.At(x, y));
                return buf;
            }
    return "none";
}

uint8_t RandomCode(Rng& rng) {
    // The operations the saver uses often, the rest of the 256 as well.
    static const uint8_t common[] = {0xCC, 0x88, 0xEE, 0x22, 0x66, 0xF0, 0x00, 0xFF, 0x55, 0xAA};
    return rng.In(0, 1) ? common[rng.In(0, 9)] : static_cast<uint8_t>(rng.In(0, 255));
}

void RunModel(unsigned seed, bool fast) {
    nubo::GdiSetFastPaths(fast);
    Rng rng(seed);
    MemDC a(23, 17), b(19, 13);
    for (uint32_t& p : a.Pm().px) p = rng.Word() & 0xFFFFFF;
    for (uint32_t& p : b.Pm().px) p = rng.Word() & 0xFFFFFF;
    Pixmap ma = a.Pm(), mb = b.Pm();
    std::vector<std::unique_ptr<Picture>> pics;
    for (int bpp : {1, 4, 8, 16, 24, 32})
        for (bool td : {false, true}) pics.push_back(std::make_unique<Picture>(rng.In(1, 14), rng.In(1, 9), bpp, td));

    for (int step = 0; step < 3000; ++step) {
        uint8_t code = RandomCode(rng);
        uint32_t pat = rng.Word() & 0xFFFFFF;
        HBRUSH hbr = CreateSolidBrush(nubo::ColorrefFromXrgb(pat));
        HGDIOBJ old = SelectObject(a.hdc, hbr);
        int kind = rng.In(0, 3);
        int x = rng.In(-12, 28), y = rng.In(-12, 20), w = rng.In(-16, 16), h = rng.In(-16, 16);
        if (kind == 0) {  // from the other bitmap
            int xs = rng.In(-8, 22), ys = rng.In(-8, 16);
            ASSERT_TRUE(BitBlt(a.hdc, x, y, w, h, b.hdc, xs, ys, static_cast<DWORD>(code) << 16));
            ModelBitBlt(ma, mb, x, y, w, h, xs, ys, code, pat);
        } else if (kind == 1) {  // onto itself
            int xs = x + rng.In(-5, 5), ys = y + rng.In(-5, 5);
            ASSERT_TRUE(BitBlt(a.hdc, x, y, w, h, a.hdc, xs, ys, static_cast<DWORD>(code) << 16));
            ModelBitBlt(ma, ma, x, y, w, h, xs, ys, code, pat);
        } else {  // a picture, one to one half of the time
            const Picture& pic = *pics[static_cast<std::size_t>(rng.In(0, static_cast<int>(pics.size()) - 1))];
            int xs = rng.In(-3, pic.w), ys = rng.In(-3, pic.h), ws = rng.In(-pic.w - 2, pic.w + 2),
                hs = rng.In(-pic.h - 2, pic.h + 2);
            if (kind == 2) w = ws, h = hs;
            if (w == 0 || h == 0 || ws == 0 || hs == 0) w = ws = 1, h = hs = 1;
            int lines = StretchDIBits(a.hdc, x, y, w, h, xs, ys, ws, hs, pic.dib.BitsC(), pic.dib.Info(),
                                      DIB_RGB_COLORS, static_cast<DWORD>(code) << 16);
            ASSERT_EQ(lines, hs < 0 ? -hs : hs);
            ModelStretch(ma, pic, x, y, w, h, xs, ys, ws, hs, code, pat);
        }
        SelectObject(a.hdc, old);
        DeleteObject(hbr);
        ASSERT_TRUE(a.Pm() == ma) << FirstDifference(a.Pm(), ma) << "; seed " << seed << " step " << step << " kind "
                                  << kind << " code " << int(code) << " fast " << fast;
    }
}

}  // namespace

TEST_F(PixelModel, RandomDrawingAgreesWithThePixelModelWithFastPaths) {
    for (unsigned seed : {1u, 2u, 3u}) RunModel(seed, true);
}

TEST_F(PixelModel, RandomDrawingAgreesWithThePixelModelWithoutFastPaths) {
    for (unsigned seed : {1u, 2u, 3u}) RunModel(seed, false);
}
