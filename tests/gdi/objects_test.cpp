// Device contexts and drawing objects: what SelectObject hands back, what
// DeleteObject refuses, stock objects, bad and stale handles, failure
// injection, and that everything made is freed again.
#include "tests/gdi/gdi_fixture.h"

using namespace gditest;

// Every case ends with nothing left alive and the GDI reset (gdi_fixture.h).
class GdiObjects : public GdiCleanTest {};

TEST_F(GdiObjects, NewMemoryDCHoldsTheStockMonochromeBitmap) {
    HDC a = CreateCompatibleDC(NULL);
    HDC b = CreateCompatibleDC(a);  // compatible with a memory DC is fine too
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    HBITMAP hbm = CreateCompatibleBitmap(a, 5, 3);
    HBITMAP hbm2 = CreateCompatibleBitmap(b, 2, 2);
    HBITMAP stockA = static_cast<HBITMAP>(SelectObject(a, hbm));
    HBITMAP stockB = static_cast<HBITMAP>(SelectObject(b, hbm2));
    ASSERT_NE(stockA, 0);
    EXPECT_EQ(stockA, stockB);  // one stock bitmap for all
    BITMAP bm{};
    EXPECT_EQ(GetObject(stockA, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmHeight, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_EQ(bm.bmPlanes, 1);
    EXPECT_EQ(bm.bmWidthBytes, 2);
    // The stock bitmap cannot be deleted and goes on working.
    EXPECT_FALSE(DeleteObject(stockA));
    // Selecting it back hands out the program's bitmap again.
    EXPECT_EQ(SelectObject(a, stockA), hbm);
    EXPECT_EQ(SelectObject(b, stockB), hbm2);
    EXPECT_TRUE(DeleteObject(hbm));
    EXPECT_TRUE(DeleteObject(hbm2));
    EXPECT_TRUE(DeleteDC(b));
    EXPECT_TRUE(DeleteDC(a));
}

TEST_F(GdiObjects, CompatibleBitmapIsBlackXrgbOfTheAskedSize) {
    HDC hdc = CreateCompatibleDC(NULL);
    HBITMAP hbm = CreateCompatibleBitmap(hdc, 7, 4);
    BITMAP bm{};
    ASSERT_EQ(GetObject(hbm, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 7);
    EXPECT_EQ(bm.bmHeight, 4);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmWidthBytes, 28);
    EXPECT_EQ(GetObject(hbm, 0, nullptr), static_cast<int>(sizeof bm));  // the size needed
    EXPECT_EQ(GetObject(hbm, 4, &bm), 4);                                // a short buffer: that much
    const nubo::Pixmap* pm = nubo::GdiBitmapPixmap(hbm);
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(*pm, nubo::Pixmap(7, 4, 0));
    // An empty size gives the 1x1 stock bitmap, as in Windows; a negative one
    // or one too large for memory fails; so does a bad DC.
    HBITMAP zero = CreateCompatibleBitmap(hdc, 0, 5);
    EXPECT_EQ(zero, SelectObject(hdc, hbm));
    EXPECT_EQ(SelectObject(hdc, zero), hbm);
    EXPECT_EQ(CreateCompatibleBitmap(hdc, -1, 5), 0);
    EXPECT_EQ(CreateCompatibleBitmap(hdc, 40000, 1), 0);
    EXPECT_EQ(CreateCompatibleBitmap(hdc, 30000, 30000), 0);
    EXPECT_EQ(CreateCompatibleBitmap(0x5555, 4, 4), 0);
    EXPECT_EQ(CreateCompatibleBitmap(NULL, 4, 4), 0);
    EXPECT_TRUE(DeleteObject(hbm));
    EXPECT_TRUE(DeleteDC(hdc));
}

TEST_F(GdiObjects, SelectObjectHandsBackWhatItReplaces) {
    HDC hdc = CreateCompatibleDC(NULL);
    HBRUSH hbr = CreateSolidBrush(RGB(1, 2, 3));
    // A new DC holds the white brush, the black pen and the system font.
    EXPECT_EQ(SelectObject(hdc, hbr), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(hdc, GetStockObject(NULL_PEN)), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(hdc, GetStockObject(ANSI_VAR_FONT)), GetStockObject(SYSTEM_FONT));
    // Selecting what is already there hands it back.
    EXPECT_EQ(SelectObject(hdc, hbr), hbr);
    // A selected brush cannot be deleted; once deselected it can.
    EXPECT_FALSE(DeleteObject(hbr));
    EXPECT_EQ(SelectObject(hdc, GetStockObject(BLACK_BRUSH)), hbr);
    EXPECT_TRUE(DeleteObject(hbr));
    // Palettes are selected with SelectPalette only; a DC is no object.
    EXPECT_EQ(SelectObject(hdc, GetStockObject(DEFAULT_PALETTE)), 0);
    EXPECT_EQ(SelectObject(hdc, hdc), 0);
    EXPECT_TRUE(DeleteDC(hdc));
}

TEST_F(GdiObjects, ABitmapLivesInOneDCAtATime) {
    HDC a = CreateCompatibleDC(NULL), b = CreateCompatibleDC(NULL);
    HBITMAP hbm = CreateCompatibleBitmap(a, 2, 2);
    HGDIOBJ oldA = SelectObject(a, hbm);
    EXPECT_EQ(SelectObject(b, hbm), 0);
    EXPECT_FALSE(DeleteObject(hbm));  // still selected
    // Deleting the DC releases its bitmap, which lives on.
    EXPECT_TRUE(DeleteDC(a));
    HGDIOBJ oldB = SelectObject(b, hbm);
    EXPECT_EQ(oldB, oldA);
    EXPECT_EQ(SelectObject(b, oldB), hbm);
    EXPECT_TRUE(DeleteObject(hbm));
    EXPECT_TRUE(DeleteDC(b));
}

TEST_F(GdiObjects, StockObjectsArePermanentAndOfTheirKind) {
    struct Row {
        int index;
        nubo::Kind kind;
    } rows[] = {{WHITE_BRUSH, nubo::Kind::Brush},
                {LTGRAY_BRUSH, nubo::Kind::Brush},
                {GRAY_BRUSH, nubo::Kind::Brush},
                {DKGRAY_BRUSH, nubo::Kind::Brush},
                {BLACK_BRUSH, nubo::Kind::Brush},
                {NULL_BRUSH, nubo::Kind::Brush},
                {WHITE_PEN, nubo::Kind::Pen},
                {BLACK_PEN, nubo::Kind::Pen},
                {NULL_PEN, nubo::Kind::Pen},
                {OEM_FIXED_FONT, nubo::Kind::Font},
                {ANSI_FIXED_FONT, nubo::Kind::Font},
                {ANSI_VAR_FONT, nubo::Kind::Font},
                {SYSTEM_FONT, nubo::Kind::Font},
                {DEVICE_DEFAULT_FONT, nubo::Kind::Font},
                {DEFAULT_PALETTE, nubo::Kind::Palette},
                {SYSTEM_FIXED_FONT, nubo::Kind::Font}};
    for (const Row& r : rows) {
        HGDIOBJ h = GetStockObject(r.index);
        ASSERT_NE(h, 0) << r.index;
        EXPECT_EQ(nubo::HandleKind(h), r.kind) << r.index;
        EXPECT_EQ(GetStockObject(r.index), h) << "the same handle every time";
        EXPECT_FALSE(DeleteObject(h)) << r.index;
        EXPECT_EQ(nubo::HandleKind(h), r.kind) << "still alive after DeleteObject";
    }
    for (int bad : {-1, 9, 17, 1000}) EXPECT_EQ(GetStockObject(bad), 0) << bad;
}

TEST_F(GdiObjects, BadAndStaleHandlesFailTheDocumentedWay) {
    HDC hdc = CreateCompatibleDC(NULL);
    HBITMAP hbm = CreateCompatibleBitmap(hdc, 2, 2);
    HBRUSH hbr = CreateSolidBrush(0);
    HDC deadDc = CreateCompatibleDC(NULL);
    HBITMAP deadBm = CreateCompatibleBitmap(hdc, 2, 2);
    HBRUSH deadBr = CreateSolidBrush(0);
    DeleteDC(deadDc);
    DeleteObject(deadBm);
    DeleteObject(deadBr);
    for (HANDLE bad : {HANDLE{0}, deadDc, deadBm, deadBr, HANDLE{0xFFFF}}) {
        EXPECT_EQ(SelectObject(bad, hbm), 0);
        EXPECT_EQ(SelectObject(hdc, bad), 0);
        EXPECT_FALSE(DeleteObject(bad));
        EXPECT_FALSE(DeleteDC(bad));
        EXPECT_EQ(GetObject(bad, sizeof(BITMAP), nullptr), 0);
        if (bad != 0) {
            EXPECT_EQ(CreateCompatibleDC(bad), 0);  // NULL means the screen
        }
        EXPECT_EQ(SetTextColor(bad, 0), CLR_INVALID);
        EXPECT_EQ(SetBkColor(bad, 0), CLR_INVALID);
        EXPECT_EQ(SetBkMode(bad, OPAQUE), 0);
        EXPECT_EQ(nubo::GdiDCPixmap(bad), nullptr);
        EXPECT_EQ(nubo::GdiBitmapPixmap(bad), nullptr);
        EXPECT_FALSE(UnrealizeObject(bad));
    }
    // Wrong kinds: a bitmap for a DC and a DC for a bitmap.
    EXPECT_FALSE(DeleteDC(hbm));
    EXPECT_FALSE(DeleteObject(hdc));
    EXPECT_EQ(CreateCompatibleDC(hbm), 0);
    EXPECT_EQ(nubo::GdiBitmapPixmap(hdc), nullptr);
    // The live ones were untouched by all that.
    EXPECT_NE(SelectObject(hdc, hbm), 0);
    EXPECT_EQ(SelectObject(hdc, hbr), GetStockObject(WHITE_BRUSH));
    SelectObject(hdc, GetStockObject(WHITE_BRUSH));
    DeleteObject(hbr);
    DeleteDC(hdc);  // releases hbm
    EXPECT_TRUE(DeleteObject(hbm));
}

TEST_F(GdiObjects, DCStateCallsHandBackThePreviousValue) {
    HDC hdc = CreateCompatibleDC(NULL);
    EXPECT_EQ(SetTextColor(hdc, RGB(1, 2, 3)), RGB(0, 0, 0));
    EXPECT_EQ(SetTextColor(hdc, 0), RGB(1, 2, 3));
    EXPECT_EQ(SetBkColor(hdc, RGB(9, 9, 9)), RGB(255, 255, 255));
    EXPECT_EQ(SetBkMode(hdc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetBkMode(hdc, 7), 0);  // no such mode
    EXPECT_EQ(SetBkMode(hdc, OPAQUE), TRANSPARENT);
    DeleteDC(hdc);
}

TEST_F(GdiObjects, FailureInjectionOfEachService) {
    // Each named service fails on its armed call, the documented way, leaves
    // nothing behind, and works again on the next call.
    HDC hdc = CreateCompatibleDC(NULL);
    nubo::FailNth("CreateCompatibleDC", 1);
    EXPECT_EQ(CreateCompatibleDC(hdc), 0);
    HDC again = CreateCompatibleDC(hdc);
    EXPECT_NE(again, 0);
    DeleteDC(again);

    nubo::FailNth("CreateCompatibleBitmap", 2);
    HBITMAP first = CreateCompatibleBitmap(hdc, 3, 3);
    EXPECT_NE(first, 0);
    EXPECT_EQ(CreateCompatibleBitmap(hdc, 3, 3), 0);
    HBITMAP third = CreateCompatibleBitmap(hdc, 3, 3);
    EXPECT_NE(third, 0);
    DeleteObject(first);
    DeleteObject(third);

    LOGPALETTE lp{0x300, 1, {{1, 2, 3, 0}}};
    nubo::FailNth("CreatePalette", 1);
    EXPECT_EQ(CreatePalette(&lp), 0);
    HPALETTE hpal = CreatePalette(&lp);
    EXPECT_NE(hpal, 0);
    DeleteObject(hpal);

    MemDC dst(2, 1, 0x808080);
    TestDib dib(2, 1, 24);
    dib.Set(0, 0, 0x00FF00);
    nubo::FailNth("StretchDIBits", 1);
    EXPECT_EQ(dib.Draw(dst.hdc, 0, 0, SRCCOPY), 0);
    EXPECT_EQ(dst.At(0, 0), 0x808080u);
    EXPECT_EQ(dib.Draw(dst.hdc, 0, 0, SRCCOPY), 1);
    EXPECT_EQ(dst.At(0, 0), 0x00FF00u);
    DeleteDC(hdc);
}

TEST_F(GdiObjects, ManyObjectsMadeAndFreedLeaveNothing) {
    // The saver's rhythm: two surfaces made and freed on every step.
    for (int step = 0; step < 500; ++step) {
        HDC hdc = CreateCompatibleDC(NULL);
        HBITMAP hbm = CreateCompatibleBitmap(hdc, 16 + step % 7, 9);
        HGDIOBJ old = SelectObject(hdc, hbm);
        PatBlt(hdc, 0, 0, 4, 4, WHITENESS);
        SelectObject(hdc, old);
        ASSERT_TRUE(DeleteObject(hbm));
        ASSERT_TRUE(DeleteDC(hdc));
    }
    // (the fixture checks that no DC or bitmap is left)
}
