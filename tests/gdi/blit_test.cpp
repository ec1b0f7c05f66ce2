// BitBlt, PatBlt, FillRect, SetPixel and GetPixel: where pixels land, what
// clipping keeps, and copies of a bitmap onto itself.
#include "tests/gdi/gdi_fixture.h"

using namespace gditest;

// Every case ends with nothing left alive and the GDI reset (gdi_fixture.h).
class Blits : public GdiCleanTest {};

namespace {

// Every pixel a different value, so that a misplaced pixel shows.
void Number(MemDC& m) {
    nubo::Pixmap& pm = m.Pm();
    for (int y = 0; y < pm.cy; ++y)
        for (int x = 0; x < pm.cx; ++x) pm.At(x, y) = static_cast<uint32_t>(0x10000 + y * 256 + x);
}

}  // namespace

TEST_F(Blits, BitBltOntoItselfInEveryDirection) {
    // A 6x5 block moved by 2 pixels in each of the 8 directions and onto
    // itself, so that the source and destination overlap every way; the
    // result must be that of a copy through a separate buffer.
    const int kSize = 12;
    const DWORD kRops[] = {SRCCOPY, SRCINVERT, 0x001D0000};
    for (bool fast : {true, false}) {
        nubo::GdiSetFastPaths(fast);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                MemDC m(kSize, kSize);
                Number(m);
                const int sx = 3, sy = 3, w = 6, h = 5;
                int tx = sx + 2 * dx, ty = sy + 2 * dy;
                for (DWORD rop : kRops) {
                    nubo::Pixmap expect = m.Pm();
                    nubo::Pixmap srcCopy = m.Pm();
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x) {
                            uint32_t s = srcCopy.At(sx + x, sy + y), d = expect.At(tx + x, ty + y);
                            uint32_t r = rop == SRCCOPY     ? s
                                         : rop == SRCINVERT ? (s ^ d)
                                                            : ExpectedRop(0x1D, 0xFFFFFF, s, d);
                            expect.At(tx + x, ty + y) = r;
                        }
                    ASSERT_TRUE(BitBlt(m.hdc, tx, ty, w, h, m.hdc, sx, sy, rop));
                    EXPECT_EQ(m.Pm(), expect)
                        << "dx " << dx << " dy " << dy << " rop " << std::hex << rop << " fast " << fast;
                }
            }
    }
}

TEST_F(Blits, BitBltClipsAgainstDestinationAndSource) {
    // Source 4x4 numbered; destination 8x8 grey.  Each row: a blit and where
    // its pixels must land (the destination rectangle written, and the source
    // pixel at its upper-left corner); everything else stays grey.
    struct Row {
        int x, y, cx, cy, xs, ys;
        RECT written;
        int sx, sy;
    } rows[] = {
        /* 1: inside */ {2, 2, 4, 4, 0, 0, {2, 2, 6, 6}, 0, 0},
        /* 2: off the left */ {-2, 1, 4, 4, 0, 0, {0, 1, 2, 5}, 2, 0},
        /* 3: off the top */ {1, -3, 4, 4, 0, 0, {1, 0, 5, 1}, 0, 3},
        /* 4: off the right */ {6, 0, 4, 4, 0, 0, {6, 0, 8, 4}, 0, 0},
        /* 5: off the bottom */ {0, 7, 4, 4, 0, 0, {0, 7, 4, 8}, 0, 0},
        /* 6: over every edge */ {-1, -1, 10, 10, -1, -1, {0, 0, 4, 4}, 0, 0},
        /* 7: source partly outside: only the part that exists */ {0, 0, 4, 4, 2, 1, {0, 0, 2, 3}, 2, 1},
        /* 8: source left of its bitmap */ {3, 3, 4, 4, -2, -1, {5, 4, 7, 7}, 0, 0},
        /* 9: wholly outside */ {8, 8, 4, 4, 0, 0, {0, 0, 0, 0}, 0, 0},
        /* 10: source wholly outside */ {0, 0, 4, 4, 4, 0, {0, 0, 0, 0}, 0, 0},
        /* 11: negative extents: the rectangle to the left and up */ {4, 4, -2, -2, 2, 2, {2, 2, 4, 4}, 0, 0},
        /* 12: empty */ {1, 1, 0, 3, 0, 0, {0, 0, 0, 0}, 0, 0},
    };
    int i = 0;
    for (const Row& r : rows) {
        ++i;
        MemDC src(4, 4), dst(8, 8, 0x808080);
        Number(src);
        EXPECT_TRUE(BitBlt(dst.hdc, r.x, r.y, r.cx, r.cy, src.hdc, r.xs, r.ys, SRCCOPY)) << "row " << i;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                bool in = x >= r.written.left && x < r.written.right && y >= r.written.top && y < r.written.bottom;
                uint32_t want = in ? src.At(r.sx + x - r.written.left, r.sy + y - r.written.top) : 0x808080u;
                ASSERT_EQ(dst.At(x, y), want) << "row " << i << " at " << x << "," << y;
            }
    }
}

TEST_F(Blits, PatBltAndFillRectUseTheBrush) {
    MemDC m(6, 6, 0x0000FF);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(m.hdc, red);
    // PatBlt takes the DC's brush; negative extents reach left and up.
    EXPECT_TRUE(PatBlt(m.hdc, 3, 3, -2, -2, PATCOPY));
    EXPECT_EQ(m.At(1, 1), 0xFF0000u);
    EXPECT_EQ(m.At(2, 2), 0xFF0000u);
    EXPECT_EQ(m.At(3, 3), 0x0000FFu);
    EXPECT_TRUE(PatBlt(m.hdc, 0, 0, 6, 1, PATINVERT));  // P ^ D
    EXPECT_EQ(m.At(0, 0), 0xFF00FFu);
    SelectObject(m.hdc, old);
    // FillRect takes its own brush, not the DC's, and leaves the DC's alone.
    RECT rc{4, 4, 10, 10};
    EXPECT_EQ(FillRect(m.hdc, &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 1);
    EXPECT_EQ(m.At(5, 5), 0u);
    EXPECT_EQ(m.At(3, 5), 0x0000FFu);
    EXPECT_EQ(SelectObject(m.hdc, old), old);
    // An upside-down rectangle and the null brush draw nothing; a bad brush fails.
    RECT inverted{5, 5, 1, 1};
    EXPECT_EQ(FillRect(m.hdc, &inverted, red), 1);
    RECT all{0, 0, 6, 6};
    EXPECT_EQ(FillRect(m.hdc, &all, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 1);
    EXPECT_EQ(m.At(2, 4), 0x0000FFu);
    EXPECT_EQ(FillRect(m.hdc, &all, 0), 0);
    EXPECT_EQ(FillRect(m.hdc, nullptr, red), 0);
    EXPECT_EQ(FillRect(0, &all, red), 0);
    // The whole plane of int coordinates clips without overflow.
    RECT whole{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    EXPECT_EQ(FillRect(m.hdc, &whole, red), 1);
    EXPECT_EQ(m.At(0, 0), 0xFF0000u);
    EXPECT_EQ(m.At(5, 5), 0xFF0000u);
    DeleteObject(red);
}

TEST_F(Blits, StockBrushesHaveTheWindowsGreys) {
    struct Row {
        int index;
        uint32_t xrgb;
    } rows[] = {{WHITE_BRUSH, 0xFFFFFF},
                {LTGRAY_BRUSH, 0xC0C0C0},
                {GRAY_BRUSH, 0x808080},
                {DKGRAY_BRUSH, 0x404040},
                {BLACK_BRUSH, 0x000000}};
    MemDC m(1, 1, 0x123456);
    for (const Row& r : rows) {
        RECT rc{0, 0, 1, 1};
        FillRect(m.hdc, &rc, static_cast<HBRUSH>(GetStockObject(r.index)));
        EXPECT_EQ(m.At(0, 0), r.xrgb) << r.index;
    }
}

TEST_F(Blits, SetPixelAndGetPixelSpeakCOLORREF) {
    MemDC m(3, 2);
    EXPECT_EQ(SetPixel(m.hdc, 1, 1, RGB(0x12, 0x34, 0x56)), RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(m.At(1, 1), 0x123456u);  // stored as XRGB
    EXPECT_EQ(GetPixel(m.hdc, 1, 1), RGB(0x12, 0x34, 0x56));
    // Outside the bitmap, or on a bad DC: CLR_INVALID, and nothing written.
    for (POINT p : {POINT{-1, 0}, POINT{3, 0}, POINT{0, 2}, POINT{0, -1}, POINT{INT32_MAX, INT32_MAX}}) {
        EXPECT_EQ(SetPixel(m.hdc, p.x, p.y, 0), CLR_INVALID);
        EXPECT_EQ(GetPixel(m.hdc, p.x, p.y), CLR_INVALID);
    }
    EXPECT_EQ(GetPixel(0, 0, 0), CLR_INVALID);
    EXPECT_EQ(SetPixel(0x4321, 0, 0, 0), CLR_INVALID);
}

TEST_F(Blits, BlitsFailOnBadDCsAndSucceedOnEmptyWork) {
    MemDC m(4, 4, 0x111111);
    HDC gone = CreateCompatibleDC(NULL);
    DeleteDC(gone);
    EXPECT_FALSE(BitBlt(0, 0, 0, 4, 4, m.hdc, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(gone, 0, 0, 4, 4, m.hdc, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(m.hdc, 0, 0, 4, 4, gone, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(m.hdc, 0, 0, 4, 4, m.hbm, 0, 0, SRCCOPY));  // a bitmap is no DC
    EXPECT_FALSE(PatBlt(gone, 0, 0, 4, 4, BLACKNESS));
    // A DC still holding its 1x1 stock bitmap draws on that one pixel only.
    HDC bare = CreateCompatibleDC(NULL);
    EXPECT_TRUE(BitBlt(bare, -5, -5, 100, 100, m.hdc, 0, 0, SRCCOPY));
    EXPECT_TRUE(BitBlt(m.hdc, 0, 0, 4, 4, bare, 0, 0, SRCCOPY));
    EXPECT_EQ(m.At(0, 0), 0u);  // the stock pixel, black
    EXPECT_EQ(m.At(1, 0), 0x111111u);
    // Extremes of int travel through the clipping without overflow.
    EXPECT_TRUE(BitBlt(m.hdc, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, m.hdc, INT32_MIN, INT32_MIN, SRCCOPY));
    EXPECT_TRUE(BitBlt(m.hdc, INT32_MIN, 0, INT32_MIN, 4, m.hdc, 0, 0, SRCCOPY));
    EXPECT_TRUE(PatBlt(m.hdc, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, BLACKNESS));
    EXPECT_EQ(m.At(3, 3), 0x111111u);
    DeleteDC(bare);
}
