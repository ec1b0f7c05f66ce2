// Bitmaps made from the pixels of deleted ones: they must behave exactly as
// new black bitmaps, whatever is done to them first, although their buffer
// is cleared only when something first needs it to be.
#include "tests/gdi/gdi_fixture.h"

#include <functional>

#include "platform/gdi/pool.h"

using namespace gditest;

// Every case ends with nothing left alive and the GDI reset (gdi_fixture.h).
class BitmapRecycling : public GdiCleanTest {};

namespace {

constexpr int kW = 23, kH = 11;

using Bitmap = BareBitmap;

// What the first call does to a kW x kH bitmap (dc), with a patterned source
// (src) at hand; afterwards the bitmap's pixels are compared.
using FirstUse = std::function<void(HDC dc, HDC src)>;

nubo::Pixmap AfterFirstUse(const FirstUse& use, const MemDC& src, bool recycled) {
    nubo::GdiFreeCaches();
    if (recycled) {
        // A bitmap of the same size full of white, deleted: its buffer waits.
        Bitmap junk(kW, kH);
        PatBlt(junk.hdc, 0, 0, kW, kH, WHITENESS);
        SetPixel(junk.hdc, 1, 1, RGB(1, 2, 3));
    }
    EXPECT_EQ(nubo::gdi::PooledBuffers(), recycled ? 1u : 0u);
    Bitmap b(kW, kH);
    EXPECT_EQ(nubo::gdi::PooledBuffers(), 0u) << "the new bitmap took the buffer";
    use(b.hdc, src.hdc);
    return *nubo::GdiBitmapPixmap(b.hbm);
}

}  // namespace

TEST_F(BitmapRecycling, RecycledBitmapsBehaveAsNewBlackOnes) {
    MemDC src(kW + 4, kH + 4);
    for (std::size_t i = 0; i < src.Pm().px.size(); ++i) src.Pm().px[i] = static_cast<uint32_t>(i * 0x30507) & 0xFFFFFF;
    TestDib pic(kW, kH, 4);
    for (int i = 0; i < 16; ++i) pic.SetColor(i, i == 0 ? 0 : 0x101010u * static_cast<uint32_t>(i));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) pic.Set(x, y, static_cast<uint32_t>((x / 5 + y) % 3 == 0 ? 0 : x % 16));
    HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
    const struct {
        const char* what;
        FirstUse use;
    } cases[] = {
        {"1: nothing, only looked at", [](HDC, HDC) {}},
        {"2: one pixel read", [](HDC dc, HDC) { EXPECT_EQ(GetPixel(dc, 4, 3), RGB(0, 0, 0)); }},
        {"3: copied out of", [](HDC dc, HDC src) { BitBlt(src, 0, 0, kW, kH, dc, 0, 0, SRCCOPY); }},
        {"4: one pixel set", [](HDC dc, HDC) { SetPixel(dc, 2, 2, RGB(9, 9, 9)); }},
        {"5: copied into, in part", [](HDC dc, HDC src) { BitBlt(dc, 3, 2, 5, 4, src, 0, 0, SRCCOPY); }},
        {"6: copied into, whole", [](HDC dc, HDC src) { BitBlt(dc, 0, 0, kW, kH, src, 1, 2, SRCCOPY); }},
        {"7: a whole copy from a source too small",
         [](HDC dc, HDC src) { BitBlt(dc, 0, 0, kW, kH, src, 8, 8, SRCCOPY); }},
        {"8: a whole copy clipped at the top left",
         [](HDC dc, HDC src) { BitBlt(dc, -2, -1, kW + 2, kH + 1, src, 0, 0, SRCCOPY); }},
        {"9: a whole operation that reads it", [](HDC dc, HDC src) { BitBlt(dc, 0, 0, kW, kH, src, 0, 0, SRCPAINT); }},
        {"10: inverted whole", [](HDC dc, HDC) { PatBlt(dc, 0, 0, kW, kH, DSTINVERT); }},
        {"11: filled whole",
         [red](HDC dc, HDC) {
             RECT r{0, 0, kW, kH};
             FillRect(dc, &r, red);
         }},
        {"12: filled in part",
         [red](HDC dc, HDC) {
             RECT r{0, 0, kW, 3};
             FillRect(dc, &r, red);
         }},
        {"13: a picture ORed on", [&pic](HDC dc, HDC) { pic.Draw(dc, 0, 0, SRCPAINT); }},
        {"14: a picture copied on, in part", [&pic](HDC dc, HDC) { pic.Draw(dc, 5, 1, SRCCOPY); }},
    };
    for (const auto& c : cases) {
        nubo::Pixmap fresh = AfterFirstUse(c.use, src, false);
        nubo::Pixmap recycled = AfterFirstUse(c.use, src, true);
        EXPECT_EQ(recycled, fresh) << c.what;
    }
    DeleteObject(red);
}

TEST_F(BitmapRecycling, DeletedLargeBitmapsAreNotKept) {
    nubo::GdiFreeCaches();
    {
        Bitmap screen(1920, 1080);
        PatBlt(screen.hdc, 0, 0, 1920, 1080, WHITENESS);
    }
    EXPECT_EQ(nubo::gdi::PooledPixels(), 0u) << "a screen-sized buffer goes back to the system";
    { Bitmap sprite(166, 200); }
    EXPECT_EQ(nubo::gdi::PooledBuffers(), 1u) << "a sprite-sized one waits for the next sprite";
    nubo::GdiFreeCaches();
    EXPECT_EQ(nubo::gdi::PooledPixels(), 0u);
}
