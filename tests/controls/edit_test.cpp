// The single-line edit driven by keys, characters and the mouse: what its
// text and selection become, what its parent hears, what it shows.
#include <string>
#include <vector>

#include "tests/controls/controls_fixture.h"

#include <windows.h>

namespace ctltest {
namespace {

class Edit : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        edit_ = Make("EDIT", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 20, 20, 150, 22, 104);
        ASSERT_NE(edit_, 0);
        SetFocus(edit_);
        Pump();
        got_.clear();
    }
    DWORD Sel() const { return SendMessage(edit_, EM_GETSEL, 0, 0); }
    HWND edit_ = 0;
};

// What keys do to the text "abcdef" with the caret where a row puts it.
struct KeyRow {
    const char* name;
    int selFrom, selTo;      // EM_SETSEL before the keys
    std::vector<WORD> keys;  // VK_SHIFT in the list holds Shift for the keys after it
    const char* text;        // the text after
    int wantFrom, wantTo;    // EM_GETSEL after
};
void PrintTo(const KeyRow& r, std::ostream* os) { *os << r.name; }

class EditKeys : public Edit, public ::testing::WithParamInterface<KeyRow> {};

TEST_P(EditKeys, ChangeTextAndSelection) {
    const KeyRow& r = GetParam();
    Type("abcdef");
    SendMessage(edit_, EM_SETSEL, 0, MAKELONG(r.selFrom, r.selTo));
    bool shift = false;
    for (WORD vk : r.keys) {
        if (vk == VK_SHIFT) {
            KeyDown(VK_SHIFT);
            shift = true;
            continue;
        }
        Key(vk);
    }
    if (shift) KeyUp(VK_SHIFT);
    EXPECT_EQ(Text(edit_), r.text);
    EXPECT_EQ(LOWORD(Sel()), r.wantFrom);
    EXPECT_EQ(HIWORD(Sel()), r.wantTo);
}

INSTANTIATE_TEST_SUITE_P(Rows, EditKeys,
                         ::testing::Values(
                             // 1: Backspace removes the character before the caret
                             KeyRow{"BackspaceBeforeCaret", 3, 3, {VK_BACK}, "abdef", 2, 2},
                             // 2: Backspace at the start does nothing
                             KeyRow{"BackspaceAtStart", 0, 0, {VK_BACK}, "abcdef", 0, 0},
                             // 3: Delete removes the character after the caret
                             KeyRow{"DeleteAfterCaret", 3, 3, {VK_DELETE}, "abcef", 3, 3},
                             // 4: Delete at the end does nothing
                             KeyRow{"DeleteAtEnd", 6, 6, {VK_DELETE}, "abcdef", 6, 6},
                             // 5: Backspace and Delete remove a selection whole
                             KeyRow{"BackspaceSelection", 1, 4, {VK_BACK}, "aef", 1, 1},
                             KeyRow{"DeleteSelection", 1, 4, {VK_DELETE}, "aef", 1, 1},
                             // 6: Home and End move the caret and drop the selection
                             KeyRow{"Home", 2, 4, {VK_HOME}, "abcdef", 0, 0},
                             KeyRow{"End", 2, 4, {VK_END}, "abcdef", 6, 6},
                             // 7: Left and Right move by one from the caret, stopping at the ends
                             KeyRow{"LeftTwice", 3, 3, {VK_LEFT, VK_LEFT}, "abcdef", 1, 1},
                             KeyRow{"LeftAtStart", 0, 0, {VK_LEFT}, "abcdef", 0, 0},
                             KeyRow{"RightAtEnd", 6, 6, {VK_RIGHT}, "abcdef", 6, 6},
                             // 8: Shift extends from the anchor, either way
                             KeyRow{"ShiftLeft", 4, 4, {VK_SHIFT, VK_LEFT, VK_LEFT}, "abcdef", 2, 4},
                             KeyRow{"ShiftRight", 1, 1, {VK_SHIFT, VK_RIGHT, VK_RIGHT}, "abcdef", 1, 3},
                             KeyRow{"ShiftHome", 3, 3, {VK_SHIFT, VK_HOME}, "abcdef", 0, 3},
                             KeyRow{"ShiftEnd", 3, 3, {VK_SHIFT, VK_END}, "abcdef", 3, 6},
                             // 9: Shift+Right from the start selects the first characters
                             KeyRow{"ShiftRightFromStart", 0, 0, {VK_SHIFT, VK_RIGHT, VK_RIGHT}, "abcdef", 0, 2}),
                         [](const ::testing::TestParamInfo<KeyRow>& i) { return std::string(i.param.name); });

TEST_F(Edit, TypedCharactersReplaceTheSelection) {
    Type("hello world");
    SendMessage(edit_, EM_SETSEL, 0, MAKELONG(6, -1));
    Type("there");
    EXPECT_EQ(Text(edit_), "hello there");
    // Tab, Enter and Escape are not text.
    Type("\t\r\x1b");
    EXPECT_EQ(Text(edit_), "hello there");
    EXPECT_EQ(GetWindowTextLength(edit_), 11);
}

TEST_F(Edit, EachChangeNotifiesUpdateThenChange) {
    Type("ab");
    Key(VK_BACK);
    Key(VK_LEFT);  // no change: no notification
    std::vector<Command> want;
    for (int i = 0; i < 3; ++i) {
        want.push_back({104, edit_, EN_UPDATE});
        want.push_back({104, edit_, EN_CHANGE});
    }
    EXPECT_EQ(got_, want);
    got_.clear();
    SetWindowText(edit_, "new");
    EXPECT_EQ(got_, (std::vector<Command>{{104, edit_, EN_UPDATE}, {104, edit_, EN_CHANGE}}));
    EXPECT_EQ(Sel(), MAKELONG(0, 0)) << "WM_SETTEXT puts the caret at the start";
}

TEST_F(Edit, FocusComesAndGoesWithNotifications) {
    HWND other = Make("EDIT", "", WS_BORDER, 20, 60, 150, 22, 105);
    got_.clear();
    SetFocus(other);
    EXPECT_EQ(got_, (std::vector<Command>{{104, edit_, EN_KILLFOCUS}, {105, other, EN_SETFOCUS}}));
    POINT pt;
    GetCaretPos(&pt);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 105);
}

TEST_F(Edit, LimitRefusesWhatDoesNotFit) {
    PostMessage(edit_, EM_LIMITTEXT, 5, 0);  // as the saver does it
    Pump();
    Type("abcdefgh");
    EXPECT_EQ(Text(edit_), "abcde");
    int maxtext = 0;
    for (const Command& c : got_) maxtext += c.code == EN_MAXTEXT;
    EXPECT_EQ(maxtext, 3) << "one EN_MAXTEXT per refused character";
    // A selection may still be typed over.
    SendMessage(edit_, EM_SETSEL, 0, MAKELONG(0, 5));
    Type("z");
    EXPECT_EQ(Text(edit_), "z");
}

TEST_F(Edit, WithoutAutoScrollTextMustFitTheWidth) {
    HWND narrow = Make("EDIT", "", WS_BORDER, 20, 60, 40, 22, 106);
    SetFocus(narrow);
    Type("WWWWWWWWWWWWWWWW");
    int n = GetWindowTextLength(narrow);
    EXPECT_GT(n, 0);
    EXPECT_LT(n, 16);
}

TEST_F(Edit, GetTextGivesAtMostTheCountLessOne) {
    Type("password");
    char buf[5];
    EXPECT_EQ(GetWindowText(edit_, buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "pass");
    EXPECT_EQ(SendMessage(edit_, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
}

TEST_F(Edit, MouseClickPlacesTheCaretAndDragSelects) {
    Type("abcdefghij");
    RECT rc = RectOf(edit_);
    int y = (rc.top + rc.bottom) / 2;
    Click(rc.left + 3, y);  // left of the first character
    EXPECT_EQ(Sel(), MAKELONG(0, 0));
    ButtonDown(rc.left + 3, y);
    MoveTo(rc.right - 3, y);
    ButtonUp(rc.right - 3, y);
    EXPECT_EQ(Sel(), MAKELONG(0, 10));
    EXPECT_EQ(GetCapture(), 0);
}

TEST_F(Edit, ShowsTheBorderTheSelectionAndTheCaret) {
    RECT rc = RectOf(edit_);
    Pump();
    // The border is drawn inside: black all round, white within.
    EXPECT_EQ(Px(rc.left, rc.top), kBlack);
    EXPECT_EQ(Px(rc.right - 1, rc.bottom - 1), kBlack);
    EXPECT_EQ(Px(rc.left + 1, rc.top + 1), kWhite);
    Type("mmmm");
    SendMessage(edit_, EM_SETSEL, 0, MAKELONG(0, 4));
    Pump();
    // The selection is highlighted while the edit has the focus...
    int highlighted = 0;
    for (int x = rc.left; x < rc.right; ++x) highlighted += Px(x, (rc.top + rc.bottom) / 2) == kHighlight;
    EXPECT_GT(highlighted, 10);
    // ...and the caret is one inverted column at its end.
    POINT pt;
    GetCaretPos(&pt);
    uint32_t atCaret = Px(rc.left + pt.x, rc.top + pt.y + 2);
    HideCaret(edit_);
    uint32_t hidden = Px(rc.left + pt.x, rc.top + pt.y + 2);
    EXPECT_EQ(atCaret ^ hidden, 0xFFFFFFu) << "the caret inverts what lies under it";
    ShowCaret(edit_);
    // Without the focus, no selection and no caret.
    SetFocus(parent_);
    Pump();
    highlighted = 0;
    for (int x = rc.left; x < rc.right; ++x) highlighted += Px(x, (rc.top + rc.bottom) / 2) == kHighlight;
    EXPECT_EQ(highlighted, 0);
}

}  // namespace
}  // namespace ctltest
