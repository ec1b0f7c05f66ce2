// GdiReset: what the GDI still owed live bitmaps is made before it forgets,
// and nothing of the state drawing leaves survives it.
#include "tests/gdi/gdi_fixture.h"

#include "platform/gdi/pool.h"

using namespace gditest;

class GdiStateReset : public GdiCleanTest {};

namespace {

// A 1-bit mask, black (0) in its left half, white (1) in its right half.
TestDib HalfMask(int w, int h) {
    TestDib mask(w, h, 1);
    mask.SetColor(0, 0x000000);
    mask.SetColor(1, 0xFFFFFF);
    for (int y = 0; y < h; ++y)
        for (int x = w / 2; x < w; ++x) mask.Set(x, y, 1);
    return mask;
}

}  // namespace

TEST_F(GdiStateReset, APendingMaskIsDrawnBeforeTheResetForgetsIt) {
    BareBitmap b(16, 4);
    ASSERT_TRUE(PatBlt(b.hdc, 0, 0, 16, 4, WHITENESS));
    // Drawn whole with SRCAND into a bitmap: the mask waits for its picture.
    ASSERT_EQ(HalfMask(16, 4).Draw(b.hdc, 0, 0, SRCAND), 4);
    nubo::GdiReset();
    const nubo::Pixmap& pm = b.Pixels();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) EXPECT_EQ(pm.At(x, y), x < 8 ? 0u : 0xFFFFFFu) << x << "," << y;
}

TEST_F(GdiStateReset, ADeferredCopyIsMadeBeforeTheResetForgetsItsSource) {
    nubo::Pixmap screen(8, 4, 0x336699);
    nubo::GdiTrackPixmap(&screen);
    HDC hdcScreen = nubo::GdiCreateSurfaceDC(&screen, POINT{0, 0}, RECT{0, 0, 8, 4});
    {
        BareBitmap b(8, 4);
        // A whole copy out of a tracked pixmap is only noted.
        ASSERT_TRUE(BitBlt(b.hdc, 0, 0, 8, 4, hdcScreen, 0, 0, SRCCOPY));
        nubo::GdiReset();
        // The owner changes its pixmap, telling a GDI that no longer tracks it.
        nubo::GdiPixmapChanging(&screen);
        std::fill(screen.px.begin(), screen.px.end(), 0xFF0000u);
        const nubo::Pixmap& pm = b.Pixels();
        for (uint32_t px : pm.px) ASSERT_EQ(px, 0x336699u) << "the copy saw the pixmap after the reset";
    }
    EXPECT_TRUE(nubo::GdiDeleteSurfaceDC(hdcScreen));
    nubo::GdiUntrackPixmap(&screen);
}

TEST_F(GdiStateReset, NoBufferIsKeptForTheNextBitmap) {
    { BareBitmap b(32, 32); }  // its buffer goes to the pool
    ASSERT_GT(nubo::gdi::PooledBuffers(), 0u);
    nubo::GdiReset();
    EXPECT_EQ(nubo::gdi::PooledBuffers(), 0u);
    EXPECT_EQ(nubo::gdi::PooledPixels(), 0u);
}
