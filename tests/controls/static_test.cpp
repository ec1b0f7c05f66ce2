// Statics: text with mnemonics, line feeds and word wrap; icons set and
// read back; no input of their own.
#include <vector>

#include "tests/controls/controls_fixture.h"

#include <windows.h>

namespace ctltest {
namespace {

// Checks statics by the pixels they leave on the screen rather than by their internal state.
// InkRows collects the rows of a rectangle that hold a given colour, and Lines turns those rows
// into a count of text lines. Other tests compare hashes of a control's rectangle before and after
// a change, or ask which window lies under a point.
class Static : public ControlsTest {
protected:
    // The rows of rc that hold ink.
    std::vector<int> InkRows(const RECT& rc, uint32_t ink = kBlack) const {
        std::vector<int> rows;
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x)
                if (Px(x, y) == ink) {
                    rows.push_back(y);
                    // One hit is enough, so each row is listed once and in rising order, which
                    // Lines relies on.
                    break;
                }
        return rows;
    }
    // Bands of consecutive inked rows: one per line of text.
    static int Lines(const std::vector<int>& rows) {
        int n = 0;
        // A band starts at the first row or after a gap: rows 3, 4, 5, 9, 10 give 2, since 9 is
        // more than 5 + 1. No rows give 0, and the i == 0 test keeps rows[i - 1] from being read
        // there.
        for (std::size_t i = 0; i < rows.size(); ++i) n += i == 0 || rows[i] > rows[i - 1] + 1;
        return n;
    }
};

TEST_F(Static, LineFeedsAndWordWrapMakeLines) {
    HWND one = Make("STATIC", "Password:", SS_LEFT, 10, 10, 200, 40, 1);
    HWND feeds = Make("STATIC", "Incorrect password;\n\nCheck it.", SS_LEFT, 10, 60, 200, 60, 2);
    HWND wrap = Make("STATIC", "The screen saver you are using is password protected.", SS_LEFT, 10, 130, 90, 80, 3);
    EXPECT_EQ(Lines(InkRows(RectOf(one))), 1);
    EXPECT_EQ(Lines(InkRows(RectOf(feeds))), 2) << "two lines with an empty one between";
    // Only a lower bound, because where the words break in 90 pixels depends on the font.
    EXPECT_GE(Lines(InkRows(RectOf(wrap))), 3);
    EXPECT_EQ(SendMessage(one, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

TEST_F(Static, MnemonicIsUnderlinedUnlessNoPrefix) {
    HWND plain = Make("STATIC", "Old Password:", SS_LEFT, 10, 10, 200, 20, 1);
    HWND amp = Make("STATIC", "&Old Password:", SS_LEFT, 10, 40, 200, 20, 2);
    HWND noprefix = Make("STATIC", "&Old Password:", SS_LEFT | SS_NOPREFIX, 10, 70, 200, 20, 3);
    RECT a = RectOf(plain), b = RectOf(amp);
    std::vector<int> ra = InkRows(a), rb = InkRows(b);
    ASSERT_FALSE(ra.empty());
    ASSERT_FALSE(rb.empty());
    // The controls stand at different heights, so each last row is taken relative to its own top.
    // No letter of "Old Password:" descends below the baseline, so a lower row can only be the
    // underline.
    EXPECT_GT(rb.back() - b.top, ra.back() - a.top) << "the underline lies below the letters";
    EXPECT_NE(Hash(RectOf(noprefix)), Hash(b)) << "the & is shown, not an underline";
}

TEST_F(Static, DisabledTextIsGreyAndSetTextRedraws) {
    HWND s = Make("STATIC", "&New Password:", SS_LEFT, 10, 10, 200, 20, 1);
    uint64_t before = Hash(RectOf(s));
    EnableWindow(s, FALSE);
    Pump();
    EXPECT_TRUE(InkRows(RectOf(s)).empty()) << "no black left";
    EXPECT_FALSE(InkRows(RectOf(s), kShadow).empty());
    EnableWindow(s, TRUE);
    Pump();
    EXPECT_EQ(Hash(RectOf(s)), before);
    SetWindowText(s, "Other");
    Pump();
    EXPECT_NE(Hash(RectOf(s)), before);
}

TEST_F(Static, IconIsSetReadBackAndSizesTheControl) {
    // Made with no size at all; the 32 by 32 checked below comes from setting the icon.
    HWND ic = Make("STATIC", "", SS_ICON, 10, 10, 0, 0, 108);
    HICON excl = LoadIcon(0, IDI_EXCLAMATION);
    HICON hand = LoadIcon(0, IDI_HAND);
    EXPECT_EQ(SendMessage(ic, STM_SETICON, excl, 0), 0);
    Pump();
    EXPECT_EQ(SendMessage(ic, STM_GETICON, 0, 0), excl);
    RECT rc = RectOf(ic);
    EXPECT_EQ(rc.right - rc.left, 32);
    EXPECT_EQ(rc.bottom - rc.top, 32);
    uint64_t shown = Hash(rc);
    // The comparison square has the same size but lies clear of the control, which covers 10 to 42
    // both ways.
    EXPECT_NE(shown, Hash(RECT{100, 100, 132, 132})) << "the icon is drawn";
    EXPECT_EQ(SendMessage(ic, STM_SETICON, hand, 0), excl) << "the previous icon comes back";
    Pump();
    EXPECT_NE(Hash(rc), shown);
}

TEST_F(Static, ClicksGoToTheParent) {
    HWND s = Make("STATIC", "Label", SS_LEFT, 10, 10, 100, 20, 1);
    RECT rc = RectOf(s);
    POINT p{rc.left + 5, rc.top + 5};
    EXPECT_EQ(WindowFromPoint(p), parent_);
}

}  // namespace
}  // namespace ctltest
