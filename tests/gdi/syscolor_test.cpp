// System colours: the Windows 3.1 defaults, their brushes, and FillRect
// with (HBRUSH)(COLOR_x + 1).
#include "tests/gdi/gdi_fixture.h"

#include <windows.h>

using namespace gditest;

namespace {

class SystemColours : public GdiCleanTest {};

TEST_F(SystemColours, SystemColoursAreTheWindows31Defaults) {
    struct Row {
        int index;
        COLORREF color;
    } const rows[] = {
        {COLOR_SCROLLBAR, RGB(192, 192, 192)},
        {COLOR_BACKGROUND, RGB(192, 192, 192)},
        {COLOR_ACTIVECAPTION, RGB(0, 0, 128)},
        {COLOR_INACTIVECAPTION, RGB(255, 255, 255)},
        {COLOR_MENU, RGB(255, 255, 255)},
        {COLOR_WINDOW, RGB(255, 255, 255)},
        {COLOR_WINDOWFRAME, RGB(0, 0, 0)},
        {COLOR_MENUTEXT, RGB(0, 0, 0)},
        {COLOR_WINDOWTEXT, RGB(0, 0, 0)},
        {COLOR_CAPTIONTEXT, RGB(255, 255, 255)},
        {COLOR_ACTIVEBORDER, RGB(192, 192, 192)},
        {COLOR_INACTIVEBORDER, RGB(192, 192, 192)},
        {COLOR_APPWORKSPACE, RGB(255, 255, 255)},
        {COLOR_HIGHLIGHT, RGB(0, 0, 128)},
        {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)},
        {COLOR_BTNFACE, RGB(192, 192, 192)},
        {COLOR_BTNSHADOW, RGB(128, 128, 128)},
        {COLOR_GRAYTEXT, RGB(128, 128, 128)},
        {COLOR_BTNTEXT, RGB(0, 0, 0)},
        {COLOR_INACTIVECAPTIONTEXT, RGB(0, 0, 0)},
        {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)},
    };
    // COLOR_ENDCOLORS is the last index, not a count, hence the + 1; a colour added without a row
    // here stops the build.
    static_assert(sizeof rows / sizeof rows[0] == COLOR_ENDCOLORS + 1, "every colour");
    for (const Row& r : rows) EXPECT_EQ(GetSysColor(r.index), r.color) << r.index;
    // Just outside either end the result is 0, the same value as black, so 0 alone does not tell a
    // bad index from COLOR_WINDOWTEXT.
    EXPECT_EQ(GetSysColor(-1), 0u);
    EXPECT_EQ(GetSysColor(COLOR_ENDCOLORS + 1), 0u);
}

TEST_F(SystemColours, SystemColourBrushesBelongToTheSystem) {
    for (int i = 0; i <= COLOR_ENDCOLORS; ++i) {
        HBRUSH h = GetSysColorBrush(i);
        ASSERT_NE(h, 0) << i;
        EXPECT_EQ(GetSysColorBrush(i), h) << "one brush per colour";
        LOGBRUSH lb;
        // GetObject returns the bytes it copied; a full LOGBRUSH must have arrived before its
        // fields are read.
        ASSERT_EQ(GetObject(h, sizeof lb, &lb), static_cast<int>(sizeof lb));
        EXPECT_EQ(lb.lbStyle, BS_SOLID);
        EXPECT_EQ(lb.lbColor, GetSysColor(i)) << i;
        // The handle is shared by all who ask for this colour, so DeleteObject has to refuse it.
        EXPECT_FALSE(DeleteObject(h)) << i;
    }
    EXPECT_EQ(GetSysColorBrush(COLOR_ENDCOLORS + 1), 0);
    // (The fixture checks that none of them counts as a leaked brush.)
}

TEST_F(SystemColours, FillRectTakesSystemColourIndexesPlusOne) {
    MemDC m(8, 4, 0x123456);
    RECT rc{1, 1, 5, 3};
    for (int i = 0; i <= COLOR_ENDCOLORS; ++i) {
        // Start afresh each round, or pixels left by the previous colour could pass for this
        // one's.
        m.Fill(0x123456);
        ASSERT_EQ(FillRect(m.hdc, &rc, static_cast<HBRUSH>(i + 1)), 1) << i;
        // COLORREF keeps red in the low byte, the pixmap keeps blue there: RGB(0, 0, 128) is
        // 0x800000 as a COLORREF and 0x000080 as a pixel.
        uint32_t want = nubo::XrgbFromColorref(GetSysColor(i));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) {
                // Right and bottom are exclusive: 1,1 - 5,3 covers x 1 to 4 and y 1 to 2.
                bool in = x >= 1 && x < 5 && y >= 1 && y < 3;
                ASSERT_EQ(m.At(x, y), in ? want : 0x123456u) << i << " at " << x << "," << y;
            }
    }
    // Past the last colour there is no brush.
    EXPECT_EQ(FillRect(m.hdc, &rc, static_cast<HBRUSH>(COLOR_ENDCOLORS + 2)), 0);
    // A null brush is refused too, which is why indexes are passed plus one: colour 0 would
    // otherwise be this handle.
    EXPECT_EQ(FillRect(m.hdc, &rc, 0), 0);
}

TEST_F(SystemColours, NoObjectHandleLooksLikeASystemColour) {
    // Handles below 32 are never handed out, so (HBRUSH)(COLOR_x + 1) can
    // never be mistaken for a real brush.
    std::vector<HBRUSH> brushes;
    // All 64 stay alive together, so no handle can be a reused one. The table above has 21
    // colours, so the values 1 to 21 are taken, well under 32.
    for (int i = 0; i < 64; ++i) {
        brushes.push_back(CreateSolidBrush(RGB(i, 0, 0)));
        EXPECT_GE(brushes.back(), 32);
    }
    // Freed before the fixture looks for leaked brushes.
    for (HBRUSH h : brushes) DeleteObject(h);
}

}  // namespace
