// Every control in each of its looks on one screen.  With NUBO_CONTROLS_PNG
// set, the screen is also written there as a picture to look at.
#include <cstdlib>

#include "tests/controls/controls_fixture.h"

#include <windows.h>

namespace ctltest {
namespace {

// Puts buttons, check boxes, statics and edits on one screen in their normal, focused, pressed,
// checked and disabled states, then tests that painting is repeatable. The controls are made
// first, and messages then bring them into states that creation does not give. The screen is
// hashed, the parent is invalidated and repainted, and the second hash must equal the first.
class Gallery : public ControlsTest {};

TEST_F(Gallery, EveryLookDrawsAndStaysPut) {
    int y = 8;
    HWND push = Make("BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 8, y, 80, 24, 10);
    HWND focused = Make("BUTTON", "&Help", BS_PUSHBUTTON | WS_TABSTOP, 96, y, 80, 24, 11);
    HWND pressed = Make("BUTTON", "Pressed", BS_PUSHBUTTON | WS_TABSTOP, 184, y, 80, 24, 12);
    HWND def = Make("BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 272, y, 80, 24, 13);
    y += 32;
    HWND disabled = Make("BUTTON", "&Set Password...", BS_PUSHBUTTON | WS_DISABLED, 8, y, 100, 24, 14);
    HWND group = Make("BUTTON", "Password Options", BS_GROUPBOX, 120, y, 240, 80, 15);
    y += 32;
    HWND unchecked = Make("BUTTON", "&Clear Screen First", BS_CHECKBOX | WS_TABSTOP, 8, y, 110, 16, 16);
    HWND checked = Make("BUTTON", "&Password Protected", BS_AUTOCHECKBOX | WS_TABSTOP, 128, y + 4, 140, 16, 17);
    y += 22;
    HWND cfocus = Make("BUTTON", "Focused", BS_AUTOCHECKBOX | WS_TABSTOP, 8, y, 100, 16, 18);
    HWND cdis = Make("BUTTON", "Disabled", BS_CHECKBOX | WS_DISABLED, 128, y + 4, 100, 16, 19);
    HWND cpress = Make("BUTTON", "Pressed", BS_CHECKBOX, 240, y + 4, 100, 16, 20);
    // From 94 to 134, which clears the group box: it starts at 40 and is 80 high, so it ends at
    // 120.
    y += 40;
    Make("STATIC", "&Old Password:", SS_LEFT, 8, y, 110, 22, 21);
    HWND edit = Make("EDIT", "Some text", WS_BORDER | WS_TABSTOP, 120, y, 110, 22, 22);
    HWND pwd = Make("EDIT", "", WS_BORDER | WS_TABSTOP | ES_PASSWORD, 240, y, 110, 22, 23);
    y += 28;
    Make("STATIC", "Incorrect password;\n\nCheck your screen saver password and try again.", SS_LEFT, 48, y, 180, 60,
         24);
    HWND icon = Make("STATIC", "", SS_ICON, 8, y, 0, 0, 25);
    HWND edis = Make("EDIT", "Disabled", WS_BORDER | WS_DISABLED, 240, y, 110, 22, 26);
    (void)push;
    (void)def;
    (void)disabled;
    (void)group;
    (void)unchecked;
    (void)edis;

    SendMessage(checked, BM_SETCHECK, BST_CHECKED, 0);
    SendMessage(cfocus, BM_SETCHECK, BST_CHECKED, 0);
    SendMessage(cdis, BM_SETCHECK, BST_CHECKED, 0);
    SendMessage(icon, STM_SETICON, LoadIcon(0, IDI_EXCLAMATION), 0);
    SendMessage(pressed, BM_SETSTATE, TRUE, 0);
    SendMessage(cpress, BM_SETSTATE, TRUE, 0);
    // Typed characters go to the window with the focus, so the password edit needs it before Type;
    // the focus then moves on to the plain edit.
    SetFocus(pwd);
    Type("secret");
    SetFocus(edit);
    // Offsets 5 to 9 select "text" in "Some text". The selection is highlighted only while the
    // edit has the focus, so SetFocus comes first.
    SendMessage(edit, EM_SETSEL, 0, MAKELONG(5, 9));
    // Looks of the focus on controls that do not hold it now.
    SendMessage(focused, WM_SETFOCUS, 0, 0);
    SendMessage(cfocus, WM_SETFOCUS, 0, 0);
    Pump();

    if (const char* path = std::getenv("NUBO_CONTROLS_PNG")) {
        EXPECT_TRUE(WriteScreen(path));
    }
    // Drawing the whole screen again changes nothing.
    RECT all{0, 0, kScreenW, kScreenH};
    uint64_t before = Hash(all);
    // The caret inverts the pixels under it, so it is off while they are repainted. ShowCaret must
    // follow before the second hash, because the first was taken with the caret showing.
    HideCaret(edit);
    InvalidateRect(parent_, nullptr, TRUE);
    UpdateWindow(parent_);
    ShowCaret(edit);
    Pump();
    EXPECT_EQ(Hash(all), before);
}

}  // namespace
}  // namespace ctltest
