/*
 * Blits a 1-bit mask with SRCAND onto a solid memory DC: white mask pixels keep the destination,
 * black ones clear it to 0.
 */
#include "tests/gdi/gdi_fixture.h"

using namespace gditest;

TEST_F(GdiTest, MaskThenImage) {
    MemDC dst(8, 4, 0x123456);
    TestDib mask(8, 4, 1);
    mask.SetColor(0, 0x000000);
    mask.SetColor(1, 0xFFFFFF);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) mask.Set(x, y, x < 4 ? 1 : 0);
    EXPECT_EQ(mask.Draw(dst.hdc, 0, 0, SRCAND), 4);
    EXPECT_EQ(dst.At(0, 0), 0x123456u);
    EXPECT_EQ(dst.At(5, 3), 0u);
}
