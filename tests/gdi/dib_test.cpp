// StretchDIBits: pictures of every depth land in the right place in the
// right colours, bottom-up and top-down, clipped at every edge, stretched,
// mirrored and combined by raster operation.
#include "tests/gdi/gdi_fixture.h"

using namespace gditest;

// Every case ends with nothing left alive and the GDI reset (gdi_fixture.h).
class DibDrawing : public GdiCleanTest {};

namespace {

constexpr uint32_t kGrey = 0x808080;

const int kDepths[] = {1, 4, 8, 16, 24, 32};

}  // namespace

TEST_F(DibDrawing, PicturesOfEveryDepthLandInPlaceAtEveryClip) {
    // An odd width, so that rows end inside a byte and starts fall on every
    // bit and nibble; placed at every offset that crosses an edge of the 8x4
    // destination, and wholly outside too.
    for (int bpp : kDepths)
        for (bool topDown : {false, true}) {
            Picture pic(13, 5, bpp, topDown);
            for (int oy = -6; oy <= 5; ++oy)
                for (int ox = -14; ox <= 9; ++ox) {
                    MemDC dst(8, 4, kGrey);
                    ASSERT_EQ(pic.dib.Draw(dst.hdc, ox, oy, SRCCOPY), 5);
                    for (int y = 0; y < 4; ++y)
                        for (int x = 0; x < 8; ++x) {
                            int px = x - ox, py = y - oy;
                            bool in = px >= 0 && px < pic.w && py >= 0 && py < pic.h;
                            ASSERT_EQ(dst.At(x, y), in ? pic.Colour(px, py) : kGrey)
                                << bpp << " bpp, top-down " << topDown << ", at " << ox << "," << oy << ", pixel " << x
                                << "," << y;
                        }
                }
        }
}

TEST_F(DibDrawing, SourceRectangleOriginIsTheLowerLeftOfABottomUpPicture) {
    // A 3x2 part of a 6x4 picture, from source point (2, 0): for a bottom-up
    // picture y counts from its bottom row, so the part is its lower two
    // rows; for a top-down one its upper two.
    for (bool topDown : {false, true}) {
        Picture pic(6, 4, 24, topDown);
        MemDC dst(3, 2, kGrey);
        EXPECT_EQ(
            StretchDIBits(dst.hdc, 0, 0, 3, 2, 2, 0, 3, 2, pic.dib.BitsC(), pic.dib.Info(), DIB_RGB_COLORS, SRCCOPY),
            2);
        int top = topDown ? 0 : 2;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(dst.At(x, y), pic.Colour(2 + x, top + y)) << topDown;
    }
}

TEST_F(DibDrawing, StretchingPicksTheNearestPixel) {
    struct Row {
        const char* what;
        int x, y, cx, cy;      // destination
        int xs, ys, cxs, cys;  // source (of a 3x2 picture)
        int dw, dh;            // the destination area that must be filled
        bool mirrorX, mirrorY;
    } rows[] = {
        {"twice", 0, 0, 6, 4, 0, 0, 3, 2, 6, 4, false, false},
        {"three times", 0, 0, 9, 6, 0, 0, 3, 2, 9, 6, false, false},
        {"mirrored by destination width", 6, 0, -6, 4, 0, 0, 3, 2, 6, 4, true, false},
        {"mirrored by destination height", 0, 4, 6, -4, 0, 0, 3, 2, 6, 4, false, true},
        {"mirrored by source width", 0, 0, 6, 4, 3, 0, -3, 2, 6, 4, true, false},
        {"mirrored both ways", 6, 4, -6, -4, 0, 0, 3, 2, 6, 4, true, true},
        {"one to one, mirrored", 3, 0, -3, 2, 0, 0, 3, 2, 3, 2, true, false},
    };
    for (int bpp : kDepths) {
        Picture pic(3, 2, bpp, false);
        for (const Row& r : rows) {
            MemDC dst(10, 7, kGrey);
            EXPECT_EQ(StretchDIBits(dst.hdc, r.x, r.y, r.cx, r.cy, r.xs, r.ys, r.cxs, r.cys, pic.dib.BitsC(),
                                    pic.dib.Info(), DIB_RGB_COLORS, SRCCOPY),
                      2);
            int fx = r.dw / 3, fy = r.dh / 2;
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 10; ++x) {
                    uint32_t want = kGrey;
                    if (x < r.dw && y < r.dh) {
                        int sx = x / fx, sy = y / fy;
                        if (r.mirrorX) sx = 2 - sx;
                        if (r.mirrorY) sy = 1 - sy;
                        want = pic.Colour(sx, sy);
                    }
                    ASSERT_EQ(dst.At(x, y), want) << r.what << ", " << bpp << " bpp, at " << x << "," << y;
                }
        }
    }
}

TEST_F(DibDrawing, ShrinkingKeepsOnePixelOfEachBlock) {
    // 2x2 blocks of one colour, halved: every block gives its own colour,
    // whichever of its pixels is taken.
    TestDib dib(8, 6, 8);
    for (int i = 0; i < 12; ++i) dib.SetColor(i, 0x111111u * static_cast<uint32_t>(i + 1));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) dib.Set(x, y, static_cast<uint32_t>((y / 2) * 4 + x / 2));
    MemDC dst(4, 3, kGrey);
    StretchDIBits(dst.hdc, 0, 0, 4, 3, 0, 0, 8, 6, dib.BitsC(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.At(x, y), 0x111111u * static_cast<uint32_t>(y * 4 + x + 1));
}

TEST_F(DibDrawing, StretchedPictureClipsAtTheEdges) {
    // A 3x2 picture doubled and hanging over the top-left corner, and a source
    // rectangle reaching past the picture: only pixels with a source are drawn.
    Picture pic(3, 2, 4, false);
    MemDC dst(6, 4, kGrey);
    StretchDIBits(dst.hdc, -1, -1, 6, 4, 0, 0, 3, 2, pic.dib.BitsC(), pic.dib.Info(), DIB_RGB_COLORS, SRCCOPY);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            int gx = x + 1, gy = y + 1;
            uint32_t want = gx < 6 && gy < 4 ? pic.Colour(gx / 2, gy / 2) : kGrey;
            ASSERT_EQ(dst.At(x, y), want) << x << "," << y;
        }
    MemDC dst2(6, 2, kGrey);
    // Source columns 1..4 of a 3-wide picture, one to one: columns 3 and 4 do not exist.
    StretchDIBits(dst2.hdc, 0, 0, 4, 2, 1, 0, 4, 2, pic.dib.BitsC(), pic.dib.Info(), DIB_RGB_COLORS, SRCCOPY);
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(dst2.At(0, y), pic.Colour(1, y));
        EXPECT_EQ(dst2.At(1, y), pic.Colour(2, y));
        EXPECT_EQ(dst2.At(2, y), kGrey);
        EXPECT_EQ(dst2.At(3, y), kGrey);
    }
}

TEST_F(DibDrawing, MaskWithSrcAndKeepsWhereOneAndBlackensWhereZero) {
    // A background with a value per pixel; a 1-bit mask (index 0 black,
    // index 1 white) of a ring; then a 4-bit picture of the figure on black
    // with SRCPAINT: background around the figure, the figure in its colours.
    for (bool fast : {true, false}) {
        nubo::GdiSetFastPaths(fast);
        const int w = 21, h = 9;
        MemDC dst(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) dst.Pm().At(x, y) = static_cast<uint32_t>(0x203040 + x * 0x10101 + y);
        nubo::Pixmap bg = dst.Pm();
        auto figure = [](int x, int y) { return (x - 10) * (x - 10) + (y - 4) * (y - 4) * 4 < 60; };
        TestDib mask(w, h, 1), image(w, h, 4);
        mask.SetColor(0, 0x000000);
        mask.SetColor(1, 0xFFFFFF);
        image.SetColor(0, 0x000000);
        image.SetColor(9, 0xF08020);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                mask.Set(x, y, figure(x, y) ? 0 : 1);
                image.Set(x, y, figure(x, y) ? 9 : 0);
            }
        mask.Draw(dst.hdc, 0, 0, SRCAND);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(dst.At(x, y), figure(x, y) ? 0u : bg.At(x, y)) << x << "," << y;
        image.Draw(dst.hdc, 0, 0, SRCPAINT);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(dst.At(x, y), figure(x, y) ? 0xF08020u : bg.At(x, y));
        // A white mark with D AND NOT S blackens under the mark and keeps the rest.
        TestDib mark(w, h, 1);
        mark.SetColor(0, 0x000000);
        mark.SetColor(1, 0xFFFFFF);
        for (int x = 0; x < w; ++x) mark.Set(x, 0, 1);
        mark.Draw(dst.hdc, 0, 0, DSNA);
        for (int x = 0; x < w; ++x) {
            EXPECT_EQ(dst.At(x, 0), 0u);
            EXPECT_EQ(dst.At(x, 1), figure(x, 1) ? 0xF08020u : bg.At(x, 1));
        }
    }
}

TEST_F(DibDrawing, ColourTableRules) {
    // A short table (biClrUsed 3): indices past it are black, and the bits
    // start right after the three entries.
    TestDib dib(4, 1, 4, 3);
    dib.SetColor(0, 0x0000FF);
    dib.SetColor(1, 0x00FF00);
    dib.SetColor(2, 0xFF0000);
    for (int x = 0; x < 4; ++x) dib.Set(x, 0, static_cast<uint32_t>(x * 2));  // 0, 2, 4, 6
    MemDC dst(4, 1, kGrey);
    dib.Draw(dst.hdc, 0, 0, SRCCOPY);
    EXPECT_EQ(dst.At(0, 0), 0x0000FFu);
    EXPECT_EQ(dst.At(1, 0), 0xFF0000u);
    EXPECT_EQ(dst.At(2, 0), 0u);
    EXPECT_EQ(dst.At(3, 0), 0u);

    // A 1-bit picture takes its colours from its table, not black and white.
    TestDib two(2, 1, 1);
    two.SetColor(0, 0x336699);
    two.SetColor(1, 0x996633);
    two.Set(1, 0, 1);
    two.Draw(dst.hdc, 0, 0, SRCCOPY);
    EXPECT_EQ(dst.At(0, 0), 0x336699u);
    EXPECT_EQ(dst.At(1, 0), 0x996633u);
}

TEST_F(DibDrawing, PaletteIndexedPictureTakesTheDCsPalette) {
    // DIB_PAL_COLORS: the table holds indices into the selected palette.
    alignas(LOGPALETTE) uint8_t buf[sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY)] = {};
    auto* lp = reinterpret_cast<LOGPALETTE*>(buf);
    lp->palVersion = 0x300;
    lp->palNumEntries = 3;
    PALETTEENTRY* e = lp->palPalEntry;
    e[0] = {0x10, 0x20, 0x30, 0};
    e[1] = {0xA0, 0xB0, 0xC0, 0};
    e[2] = {0xFF, 0x00, 0x80, 0};
    HPALETTE hpal = CreatePalette(lp);
    ASSERT_NE(hpal, 0);
    TestDib dib(3, 1, 8, 3);
    dib.PalIndices()[0] = 2;
    dib.PalIndices()[1] = 0;
    dib.PalIndices()[2] = 7;  // past the palette: black
    for (int x = 0; x < 3; ++x) dib.Set(x, 0, static_cast<uint32_t>(x));
    MemDC dst(3, 1, kGrey);
    HPALETTE old = SelectPalette(dst.hdc, hpal, FALSE);
    EXPECT_EQ(StretchDIBits(dst.hdc, 0, 0, 3, 1, 0, 0, 3, 1, dib.BitsC(), dib.Info(), DIB_PAL_COLORS, SRCCOPY), 1);
    EXPECT_EQ(dst.At(0, 0), 0xFF0080u);
    EXPECT_EQ(dst.At(1, 0), 0x102030u);
    EXPECT_EQ(dst.At(2, 0), 0u);
    // With the default palette back, index 2 is its dark green.
    SelectPalette(dst.hdc, old, FALSE);
    StretchDIBits(dst.hdc, 0, 0, 3, 1, 0, 0, 3, 1, dib.BitsC(), dib.Info(), DIB_PAL_COLORS, SRCCOPY);
    EXPECT_EQ(dst.At(0, 0), 0x008000u);
    DeleteObject(hpal);
}

TEST_F(DibDrawing, StretchDIBitsRefusesWhatItCannotDraw) {
    struct Row {
        const char* what;
        void (*spoil)(TestDib&);
        int cx, cy;
        UINT usage;
    } rows[] = {
        {"core header", [](TestDib& d) { d.Header().biSize = 12; }, 4, 2, DIB_RGB_COLORS},
        {"zero width", [](TestDib& d) { d.Header().biWidth = 0; }, 4, 2, DIB_RGB_COLORS},
        {"negative width", [](TestDib& d) { d.Header().biWidth = -4; }, 4, 2, DIB_RGB_COLORS},
        {"zero height", [](TestDib& d) { d.Header().biHeight = 0; }, 4, 2, DIB_RGB_COLORS},
        {"2 bits per pixel", [](TestDib& d) { d.Header().biBitCount = 2; }, 4, 2, DIB_RGB_COLORS},
        {"run-length compressed", [](TestDib& d) { d.Header().biCompression = BI_RLE4; }, 4, 2, DIB_RGB_COLORS},
        {"unknown colour use", [](TestDib&) {}, 4, 2, 2},
        {"empty destination", [](TestDib&) {}, 0, 2, DIB_RGB_COLORS},
        {"empty source height", [](TestDib&) {}, 4, 0, DIB_RGB_COLORS},
    };
    for (const Row& r : rows) {
        TestDib dib(4, 2, 4);
        dib.SetColor(1, 0xFFFFFF);
        std::memset(dib.Bits(), 0x11, dib.stride * 2);
        r.spoil(dib);
        MemDC dst(4, 2, kGrey);
        int cys = std::string(r.what) == "empty source height" ? 0 : 2;
        EXPECT_EQ(StretchDIBits(dst.hdc, 0, 0, r.cx, r.cy, 0, 0, 4, cys, dib.BitsC(), dib.Info(), r.usage, SRCCOPY), 0)
            << r.what;
        EXPECT_EQ(dst.At(0, 0), kGrey) << r.what;
    }
    TestDib dib(4, 2, 4);
    MemDC dst(4, 2, kGrey);
    EXPECT_EQ(StretchDIBits(dst.hdc, 0, 0, 4, 2, 0, 0, 4, 2, nullptr, dib.Info(), DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(StretchDIBits(dst.hdc, 0, 0, 4, 2, 0, 0, 4, 2, dib.BitsC(), nullptr, DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(StretchDIBits(0, 0, 0, 4, 2, 0, 0, 4, 2, dib.BitsC(), dib.Info(), DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(dst.At(0, 0), kGrey);
    // Wholly clipped is still success: the scan lines asked for.
    EXPECT_EQ(StretchDIBits(dst.hdc, 100, 100, 4, 2, 0, 0, 4, 2, dib.BitsC(), dib.Info(), DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(StretchDIBits(dst.hdc, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MIN,
                            INT32_MIN, dib.BitsC(), dib.Info(), DIB_RGB_COLORS, SRCCOPY),
              INT32_MAX);
    EXPECT_EQ(dst.At(0, 0), kGrey);
}
