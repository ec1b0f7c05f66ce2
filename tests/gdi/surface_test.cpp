// Surface DCs: drawing into a pixmap that belongs to the window system, at an
// origin, within a clip, with every write reported as damage.
#include "tests/gdi/gdi_fixture.h"

using namespace gditest;

// Every case ends with nothing left alive and the GDI reset (gdi_fixture.h).
class SurfaceDCs : public GdiCleanTest {};

namespace {

// A 20x12 "screen" and a "window" DC over it at (5, 3) whose client area is
// 8x6 (pixmap rectangle 5,3 - 13,9).
struct Screen {
    nubo::Pixmap pm{20, 12, 0x101010};
    std::vector<RECT> damage;
    HDC hdc = 0;
    Screen() {
        hdc = nubo::GdiCreateSurfaceDC(&pm, POINT{5, 3}, RECT{5, 3, 13, 9},
                                       [this](const RECT& rc) { damage.push_back(rc); });
    }
    ~Screen() { EXPECT_TRUE(nubo::GdiDeleteSurfaceDC(hdc)); }
    // The pixels that differ from the starting grey.
    RECT Changed() const {
        RECT r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (int y = 0; y < pm.cy; ++y)
            for (int x = 0; x < pm.cx; ++x)
                if (pm.At(x, y) != 0x101010) {
                    r.left = std::min(r.left, x);
                    r.top = std::min(r.top, y);
                    r.right = std::max(r.right, x + 1);
                    r.bottom = std::max(r.bottom, y + 1);
                }
        return r.left == INT32_MAX ? RECT{0, 0, 0, 0} : r;
    }
};

}  // namespace

TEST_F(SurfaceDCs, SurfaceDCDrawsAtItsOriginWithinItsClipAndReportsDamage) {
    MemDC src(4, 4, 0xFFFFFF);
    TestDib dib(3, 3, 24);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) dib.Set(x, y, 0x00FF00);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    struct Row {
        const char* what;
        void (*draw)(HDC hdc, HDC src, const TestDib& dib, HBRUSH red);
        RECT damage;  // pixmap coordinates; empty: no report at all
    } rows[] = {
        {"BitBlt inside",
         [](HDC h, HDC s, const TestDib&, HBRUSH) { BitBlt(h, 1, 1, 2, 2, s, 0, 0, SRCCOPY); },
         {6, 4, 8, 6}},
        {"BitBlt over the clip",
         [](HDC h, HDC s, const TestDib&, HBRUSH) { BitBlt(h, -2, 4, 4, 4, s, 0, 0, SRCCOPY); },
         {5, 7, 7, 9}},
        {"PatBlt past the right",
         [](HDC h, HDC, const TestDib&, HBRUSH) { PatBlt(h, 6, 0, 10, 1, BLACKNESS); },
         {11, 3, 13, 4}},
        {"StretchDIBits", [](HDC h, HDC, const TestDib& d, HBRUSH) { d.Draw(h, 7, 5, SRCCOPY); }, {12, 8, 13, 9}},
        {"SetPixel", [](HDC h, HDC, const TestDib&, HBRUSH) { SetPixel(h, 0, 0, RGB(1, 1, 1)); }, {5, 3, 6, 4}},
        {"FillRect",
         [](HDC h, HDC, const TestDib&, HBRUSH r) {
             RECT rc{2, 2, 3, 50};
             FillRect(h, &rc, r);
         },
         {7, 5, 8, 9}},
        {"wholly outside the clip",
         [](HDC h, HDC s, const TestDib&, HBRUSH) { BitBlt(h, 8, 0, 4, 4, s, 0, 0, SRCCOPY); },
         {0, 0, 0, 0}},
        {"SetPixel outside", [](HDC h, HDC, const TestDib&, HBRUSH) { SetPixel(h, -1, 0, 0); }, {0, 0, 0, 0}},
    };
    for (const Row& r : rows) {
        Screen s;
        r.draw(s.hdc, src.hdc, dib, red);
        bool none = r.damage.right == 0;
        ASSERT_EQ(s.damage.size(), none ? 0u : 1u) << r.what;
        EXPECT_EQ(s.Changed(), r.damage) << r.what;  // what changed is what was reported
        if (!none) {
            EXPECT_EQ(s.damage[0], r.damage) << r.what;
        }
    }
    DeleteObject(red);
}

TEST_F(SurfaceDCs, SurfaceDCReadsThroughItsOriginAndClip) {
    Screen s;
    for (int y = 0; y < s.pm.cy; ++y)
        for (int x = 0; x < s.pm.cx; ++x) s.pm.At(x, y) = static_cast<uint32_t>(y * 100 + x);
    EXPECT_EQ(GetPixel(s.hdc, 2, 1), nubo::ColorrefFromXrgb(4 * 100 + 7));
    EXPECT_EQ(GetPixel(s.hdc, -1, 0), CLR_INVALID);  // outside the client area
    // Copying out of it gives what lies under the client area, and nothing
    // where the source rectangle leaves the clip.
    MemDC dst(4, 4, 0xABCDEF);
    BitBlt(dst.hdc, 0, 0, 4, 4, s.hdc, 6, 3, SRCCOPY);
    // logical (6, 3) is pixmap (11, 6); the clip ends at x 13 and y 9
    EXPECT_EQ(dst.At(0, 0), 6u * 100 + 11);
    EXPECT_EQ(dst.At(1, 2), 8u * 100 + 12);
    EXPECT_EQ(dst.At(2, 0), 0xABCDEFu);
    EXPECT_EQ(dst.At(0, 3), 0xABCDEFu);
}

TEST_F(SurfaceDCs, TwoSurfaceDCsOverOnePixmapCopyOverlapSafely) {
    // A window DC and a screen DC over the same pixmap: a copy between them
    // that overlaps must read every source pixel before overwriting it.
    nubo::Pixmap pm(10, 1);
    for (int x = 0; x < 10; ++x) pm.At(x, 0) = static_cast<uint32_t>(x + 1);
    HDC screen = nubo::GdiCreateSurfaceDC(&pm, POINT{0, 0}, RECT{0, 0, 10, 1});
    HDC window = nubo::GdiCreateSurfaceDC(&pm, POINT{2, 0}, RECT{0, 0, 10, 1});
    BitBlt(window, 0, 0, 6, 1, screen, 0, 0, SRCCOPY);  // pixels 0..5 to 2..7
    const uint32_t want[10] = {1, 2, 1, 2, 3, 4, 5, 6, 9, 10};
    for (int x = 0; x < 10; ++x) EXPECT_EQ(pm.At(x, 0), want[x]) << x;
    nubo::GdiDeleteSurfaceDC(window);
    nubo::GdiDeleteSurfaceDC(screen);
}

TEST_F(SurfaceDCs, SurfaceDCFollowsItsPixmapAndMoves) {
    Screen s;
    // The owner shrinks its pixmap: drawing clips to what is left.
    s.pm = nubo::Pixmap(8, 5, 0x101010);
    EXPECT_TRUE(PatBlt(s.hdc, 0, 0, 100, 100, WHITENESS));
    EXPECT_EQ(s.Changed(), (RECT{5, 3, 8, 5}));
    // Moved to another origin and clip.
    ASSERT_TRUE(nubo::GdiSetSurfaceDC(s.hdc, POINT{0, 0}, RECT{0, 0, 2, 2}));
    s.pm = nubo::Pixmap(8, 5, 0x101010);
    PatBlt(s.hdc, 0, 0, 100, 100, BLACKNESS);
    EXPECT_EQ(s.Changed(), (RECT{0, 0, 2, 2}));
    // A pixmap emptied altogether takes no drawing at all.
    s.pm = nubo::Pixmap();
    EXPECT_TRUE(PatBlt(s.hdc, 0, 0, 1, 1, BLACKNESS));
    EXPECT_EQ(SetPixel(s.hdc, 0, 0, 0), CLR_INVALID);
}

TEST_F(SurfaceDCs, SurfaceDCRules) {
    nubo::Pixmap pm(4, 4);
    EXPECT_EQ(nubo::GdiCreateSurfaceDC(nullptr, POINT{0, 0}, RECT{0, 0, 4, 4}), 0);
    HDC hdc = nubo::GdiCreateSurfaceDC(&pm, POINT{0, 0}, RECT{0, 0, 4, 4});
    ASSERT_NE(hdc, 0);
    EXPECT_EQ(nubo::GdiDCPixmap(hdc), &pm);
    // No bitmap goes into it, and it is freed only its own way.
    HDC mem = CreateCompatibleDC(hdc);
    HBITMAP hbm = CreateCompatibleBitmap(hdc, 2, 2);
    EXPECT_EQ(SelectObject(hdc, hbm), 0);
    EXPECT_FALSE(DeleteDC(hdc));
    EXPECT_FALSE(nubo::GdiDeleteSurfaceDC(mem));
    EXPECT_FALSE(nubo::GdiSetSurfaceDC(mem, POINT{0, 0}, RECT{0, 0, 1, 1}));
    // It carries the defaults of every DC.
    EXPECT_EQ(SelectPalette(hdc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE),
              GetStockObject(DEFAULT_PALETTE));
    HBRUSH br = CreateSolidBrush(0);
    EXPECT_EQ(SelectObject(hdc, br), GetStockObject(WHITE_BRUSH));
    // Freeing it releases its brush.
    EXPECT_TRUE(nubo::GdiDeleteSurfaceDC(hdc));
    EXPECT_FALSE(nubo::GdiDeleteSurfaceDC(hdc));
    EXPECT_TRUE(DeleteObject(br));
    DeleteObject(hbm);
    DeleteDC(mem);
}
