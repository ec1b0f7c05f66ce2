// Buttons driven as a user drives them: the mouse (press, move off and
// back, release), Space, BM_CLICK; what the parent hears, what they answer
// the dialog manager, how they look.
#include <vector>

#include "tests/controls/controls_fixture.h"

#include <windows.h>

namespace ctltest {
namespace {

class Button : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        push_ = Make("BUTTON", "OK", BS_PUSHBUTTON | WS_TABSTOP, 20, 20, 80, 24, 1);
        check_ = Make("BUTTON", "&Password Protected", BS_AUTOCHECKBOX | WS_TABSTOP, 20, 60, 140, 16, 100);
        plain_ = Make("BUTTON", "&Clear Screen First", BS_CHECKBOX | WS_TABSTOP, 20, 90, 140, 16, 103);
        ASSERT_TRUE(push_ && check_ && plain_);
    }
    POINT Mid(HWND h) const {
        RECT rc = RectOf(h);
        return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    }
    bool LooksPressed(HWND h) const {
        // A raised button has white in its bevel; a pressed one has none.
        RECT rc = RectOf(h);
        return Px(rc.left + 2, rc.top + 2) != kWhite;
    }
    HWND push_ = 0, check_ = 0, plain_ = 0;
};

TEST_F(Button, ClickIsPressAndReleaseInside) {
    POINT m = Mid(push_);
    ButtonDown(m.x, m.y);
    EXPECT_TRUE(LooksPressed(push_));
    EXPECT_EQ(GetCapture(), push_);
    EXPECT_EQ(GetFocus(), push_) << "a clicked button takes the focus";
    EXPECT_TRUE(got_.empty()) << "nothing before the release";
    ButtonUp(m.x, m.y);
    EXPECT_FALSE(LooksPressed(push_));
    EXPECT_EQ(GetCapture(), 0);
    EXPECT_EQ(got_, (std::vector<Command>{{1, push_, BN_CLICKED}}));
}

TEST_F(Button, ReleaseOutsideIsNoClickAndComingBackPressesAgain) {
    POINT m = Mid(push_);
    ButtonDown(m.x, m.y);
    MoveTo(m.x + 200, m.y);
    EXPECT_FALSE(LooksPressed(push_)) << "the pointer left it";
    MoveTo(m.x, m.y);
    EXPECT_TRUE(LooksPressed(push_)) << "the pointer came back";
    MoveTo(m.x + 200, m.y);
    ButtonUp(m.x + 200, m.y);
    EXPECT_TRUE(got_.empty());
    EXPECT_EQ(GetCapture(), 0);
}

TEST_F(Button, SpacePressesOnDownAndClicksOnUp) {
    SetFocus(push_);
    Pump();
    KeyDown(VK_SPACE);
    EXPECT_TRUE(LooksPressed(push_));
    EXPECT_TRUE(got_.empty());
    KeyUp(VK_SPACE);
    EXPECT_FALSE(LooksPressed(push_));
    EXPECT_EQ(got_, (std::vector<Command>{{1, push_, BN_CLICKED}}));
}

TEST_F(Button, LosingTheFocusWhileSpaceIsDownCancels) {
    SetFocus(push_);
    KeyDown(VK_SPACE);
    SetFocus(check_);
    KeyUp(VK_SPACE);
    EXPECT_FALSE(LooksPressed(push_));
    EXPECT_TRUE(got_.empty());
}

TEST_F(Button, AutoCheckBoxFlipsBeforeItsParentHears) {
    // The parent reads the check as it gets the command.
    POINT m = Mid(check_);
    Click(m.x, m.y);
    EXPECT_EQ(checkAtCommand_, BST_CHECKED);
    EXPECT_EQ(SendMessage(check_, BM_GETCHECK, 0, 0), BST_CHECKED);
    SetFocus(check_);
    Key(VK_SPACE);
    EXPECT_EQ(checkAtCommand_, BST_UNCHECKED);
    EXPECT_EQ(got_, (std::vector<Command>{{100, check_, BN_CLICKED}, {100, check_, BN_CLICKED}}));
}

TEST_F(Button, PlainCheckBoxChangesOnlyWhenTold) {
    POINT m = Mid(plain_);
    Click(m.x, m.y);
    EXPECT_EQ(SendMessage(plain_, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(got_, (std::vector<Command>{{103, plain_, BN_CLICKED}}));
    CheckDlgButton(parent_, 103, BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(parent_, 103), BST_CHECKED);
    // A push button has no check.
    SendMessage(push_, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessage(push_, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(Button, BmClickClicksWithoutTheMouseUnlessDisabled) {
    SendMessage(check_, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessage(check_, BM_GETCHECK, 0, 0), BST_CHECKED);
    EnableWindow(push_, FALSE);
    SendMessage(push_, BM_CLICK, 0, 0);
    EXPECT_EQ(got_, (std::vector<Command>{{100, check_, BN_CLICKED}}));
    // A disabled button gets no mouse input at all.
    POINT m = Mid(push_);
    Click(m.x, m.y);
    EXPECT_EQ(got_.size(), 1u);
}

TEST_F(Button, DialogCodesAndDefaultStyle) {
    EXPECT_EQ(SendMessage(push_, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
    EXPECT_EQ(SendMessage(check_, WM_GETDLGCODE, 0, 0), DLGC_BUTTON);
    HWND group = Make("BUTTON", "Group", BS_GROUPBOX, 200, 20, 100, 60, 50);
    EXPECT_EQ(SendMessage(group, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
    RECT rc = RectOf(push_);
    EXPECT_EQ(Px(rc.left + 1, rc.top + 1), kWhite) << "plain: one pixel of frame";
    SendMessage(push_, BM_SETSTYLE, BS_DEFPUSHBUTTON, MAKELONG(TRUE, 0));
    Pump();
    EXPECT_EQ(SendMessage(push_, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    EXPECT_EQ(GetWindowLong(push_, GWL_STYLE) & 0x0F, BS_DEFPUSHBUTTON);
    EXPECT_EQ(Px(rc.left + 1, rc.top + 1), kBlack) << "default: the heavy frame";
    EXPECT_EQ(Px(rc.left + 2, rc.top + 2), kWhite);
}

TEST_F(Button, PushButtonPixels) {
    RECT rc = RectOf(push_);
    int r = rc.right - 1, b = rc.bottom - 1;
    // The corners are cut: they show the parent.
    EXPECT_EQ(Px(rc.left, rc.top), kWhite);
    EXPECT_EQ(Px(r, b), kWhite);
    EXPECT_EQ(Px(rc.left + 1, rc.top), kBlack);
    EXPECT_EQ(Px(rc.left, rc.top + 1), kBlack);
    // Two pixels of highlight at the top left, of shadow at the bottom right.
    EXPECT_EQ(Px(rc.left + 1, rc.top + 1), kWhite);
    EXPECT_EQ(Px(rc.left + 2, rc.top + 2), kWhite);
    EXPECT_EQ(Px(r - 1, b - 1), kShadow);
    EXPECT_EQ(Px(r - 2, b - 2), kShadow);
    EXPECT_EQ(Px(rc.left + 3, rc.top + 3), kFace);
    // The label is centred black text on the face.
    int ink = 0;
    for (int y = rc.top + 4; y < b - 3; ++y)
        for (int x = rc.left + 4; x < r - 3; ++x) ink += Px(x, y) == kBlack;
    EXPECT_GT(ink, 10);
}

TEST_F(Button, CheckBoxPixelsAndFocusFrame) {
    RECT rc = RectOf(plain_);
    int top = rc.top + (rc.bottom - rc.top - 13) / 2;
    uint64_t empty = Hash(RECT{rc.left, top, rc.left + 13, top + 13});
    EXPECT_EQ(Px(rc.left, top), kBlack);
    EXPECT_EQ(Px(rc.left + 12, top + 12), kBlack);
    EXPECT_EQ(Px(rc.left + 6, top + 6), kWhite);
    CheckDlgButton(parent_, 103, BST_CHECKED);
    Pump();
    // The cross: both diagonals, meeting in the middle.
    for (int i = 1; i < 12; ++i) {
        EXPECT_EQ(Px(rc.left + i, top + i), kBlack) << i;
        EXPECT_EQ(Px(rc.left + 12 - i, top + i), kBlack) << i;
    }
    EXPECT_EQ(Px(rc.left + 3, top + 6), kWhite);
    CheckDlgButton(parent_, 103, BST_UNCHECKED);
    Pump();
    EXPECT_EQ(Hash(RECT{rc.left, top, rc.left + 13, top + 13}), empty);
    // The focus frame is dotted round the text, and goes with the focus.
    RECT text{rc.left + 14, rc.top, rc.right, rc.bottom};
    uint64_t unfocused = Hash(text);
    SetFocus(plain_);
    Pump();
    EXPECT_NE(Hash(text), unfocused);
    SetFocus(push_);
    Pump();
    EXPECT_EQ(Hash(text), unfocused);
}

TEST_F(Button, DisabledLabelIsGrey) {
    RECT rc = RectOf(check_);
    EnableWindow(check_, FALSE);
    Pump();
    int grey = 0, black = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left + 17; x < rc.right; ++x) {
            grey += Px(x, y) == kShadow;
            black += Px(x, y) == kBlack;
        }
    EXPECT_GT(grey, 20);
    EXPECT_EQ(black, 0);
}

TEST_F(Button, ClicksPassThroughAGroupBoxToTheBoxInside) {
    // Made first, the group box lies above the check box in z-order.
    HWND group = Make("BUTTON", "Password Options", BS_GROUPBOX, 200, 100, 180, 80, 60);
    HWND inner = Make("BUTTON", "Inside", BS_AUTOCHECKBOX, 210, 130, 100, 16, 61);
    RECT rc = RectOf(inner);
    Click(rc.left + 5, (rc.top + rc.bottom) / 2);
    EXPECT_EQ(SendMessage(inner, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(got_, (std::vector<Command>{{61, inner, BN_CLICKED}}));
    // Its frame is black, its top line through the text's middle.
    RECT g = RectOf(group);
    EXPECT_EQ(Px(g.left, g.bottom - 1), kBlack);
    EXPECT_EQ(Px(g.right - 1, g.bottom - 1), kBlack);
    EXPECT_EQ(Px(g.left + 2, g.bottom - 2), kWhite) << "the inside is the parent's";
}

}  // namespace
}  // namespace ctltest
