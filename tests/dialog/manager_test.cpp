// The dialog manager over stand-in controls: making a dialog from its
// template, the modal loop, DefDlgProc, the dialog keyboard, the default
// push button, message boxes and the look of the frame and caption.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/text.h"
#include "platform/kernel/fail.h"
#include "platform/kernel/handles.h"
#include "platform/user/user.h"
#include "res/resource.h"
#include "tests/dialog/dialog_fixture.h"
#include "tests/dialog/stand_in_controls.h"

#include <windows.h>

using namespace dlgtest;

namespace {

// A dialog for the keyboard:
//   "&Name:" label, edit, [&Alpha, &Beta, Gamma (disabled)] as one group,
//   OK (default), Cancel, &Disabled.  Tab stops: edit, Alpha, OK, Cancel,
//   Disabled (skipped).
const std::vector<Item> kKeys = {
    {"STATIC", "&Name:", 10, SS_LEFT | WS_GROUP, 4, 4, 40, 10},
    {"EDIT", "", 11, WS_BORDER | WS_TABSTOP, 50, 4, 60, 12},
    {"BUTTON", "&Alpha", 12, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 4, 20, 60, 10},
    {"BUTTON", "&Beta", 13, BS_AUTOCHECKBOX, 4, 32, 60, 10},
    {"BUTTON", "&Gamma", 14, BS_AUTOCHECKBOX | WS_DISABLED, 4, 44, 60, 10},
    {"BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 140, 4, 40, 14},
    {"BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 140, 22, 40, 14},
    {"BUTTON", "&Disabled", 15, BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, 140, 40, 40, 14},
};

LONG StyleKind(HWND h) { return GetWindowLong(h, GWL_STYLE) & 0x0F; }

}  // namespace

// ---- making a dialog ----

TEST_F(DialogTest, StartUpSendsTheFontThenInitDialogWithTheFirstTabStop) {
    onMessage = [](HWND, UINT msg, WPARAM, LPARAM, BOOL* r) {
        if (msg != WM_INITDIALOG) return false;
        *r = TRUE;
        return true;
    };
    HWND hDlg = nubo::user::CreateDialogFrom(hInst_, Template(kKeys), 0, LogProc, 1234);
    ASSERT_NE(hDlg, 0);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0].msg, unsigned(WM_SETFONT)) << MsgName(log[0].msg);
    EXPECT_EQ(log[1].msg, unsigned(WM_INITDIALOG)) << MsgName(log[1].msg);
    EXPECT_EQ(log[1].wParam, GetDlgItem(hDlg, 11));  // the edit: the label takes no tab stop
    EXPECT_EQ(log[1].lParam, 1234);
    EXPECT_EQ(FocusId(), 11);  // TRUE: the focus goes to it
    EXPECT_EQ(GetActiveWindow(), hDlg);
    EXPECT_TRUE(IsWindowVisible(hDlg));
    EXPECT_EQ(HFONT(SendMessage(hDlg, WM_GETFONT, 0, 0)), HFONT(log[0].wParam));
}

TEST_F(DialogTest, InitDialogFalseKeepsTheFocusTheProcedureSet) {
    onMessage = [](HWND hDlg, UINT msg, WPARAM, LPARAM, BOOL* r) {
        if (msg != WM_INITDIALOG) return false;
        SetFocus(GetDlgItem(hDlg, IDCANCEL));
        *r = FALSE;
        return true;
    };
    HWND hDlg = Make(kKeys);
    ASSERT_NE(hDlg, 0);
    EXPECT_EQ(FocusId(), IDCANCEL);
}

TEST_F(DialogTest, DialogUnitsComeFromTheBoldDialogFont) {
    HWND hDlg = Make(kKeys);
    ASSERT_NE(hDlg, 0);
    HFONT hf = HFONT(SendMessage(hDlg, WM_GETFONT, 0, 0));
    int cx = 0, cy = 0;
    ASSERT_TRUE(nubo::GdiFontDialogUnits(hf, &cx, &cy));
    LOGFONT lf{};
    ASSERT_EQ(GetObject(hf, sizeof lf, &lf), int(sizeof lf));
    EXPECT_EQ(lf.lfHeight, -11);  // 8 points at 96 dpi
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    RECT rc;
    GetClientRect(hDlg, &rc);
    EXPECT_EQ(rc.right, (200 * cx + 2) / 4);
    EXPECT_EQ(rc.bottom, (100 * cy + 4) / 8);
    // The client area stands at the template's place; frame and caption around it.
    RECT rw;
    GetWindowRect(hDlg, &rw);
    EXPECT_EQ(rw.right - rw.left, rc.right + 2 * GetSystemMetrics(SM_CXDLGFRAME));
    EXPECT_EQ(rw.bottom - rw.top, rc.bottom + 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION) - 1);
    EXPECT_EQ(rw.left + GetSystemMetrics(SM_CXDLGFRAME), (10 * cx + 2) / 4);
    GetWindowRect(GetDlgItem(hDlg, IDOK), &rw);
    POINT o{0, 0};
    ClientToScreen(hDlg, &o);
    EXPECT_EQ(rw.left - o.x, (140 * cx + 2) / 4);
    EXPECT_EQ(rw.right - rw.left, (40 * cx + 2) / 4);
    EXPECT_EQ(rw.bottom - rw.top, (14 * cy + 4) / 8);
    MapDialogRect(hDlg, &(rc = RECT{4, 8, 40, 16}));
    EXPECT_EQ(rc.left, cx);
    EXPECT_EQ(rc.top, cy);
}

TEST_F(DialogTest, AWholeDialogStaysOnTheScreen) {
    nubo::user::DlgTemplate t = Template(kKeys);
    t.x = 2000;
    t.y = -50;
    HWND hDlg = nubo::user::CreateDialogFrom(hInst_, t, 0, LogProc, 0);
    ASSERT_NE(hDlg, 0);
    RECT rw;
    GetWindowRect(hDlg, &rw);
    EXPECT_EQ(rw.right, 640);
    EXPECT_EQ(rw.top, 0);
}

TEST_F(DialogTest, DialogBoxFailsWithMinusOneAndLeavesNothing) {
    std::size_t windows = nubo::HandleLiveCount(nubo::Kind::Window);
    std::size_t fonts = nubo::HandleLiveCount(nubo::Kind::Font);
    // 1. no such template
    EXPECT_EQ(DialogBox(hInst_, MAKEINTRESOURCE(4711), 0, LogProc), -1);
    // 2. an injected failure
    nubo::FailNth("DialogBox", 1);
    EXPECT_EQ(DialogBox(hInst_, MAKEINTRESOURCE(DLG_CONFIGURE), 0, LogProc), -1);
    nubo::FailReset();
    // 3. a control of a class nobody registered
    nubo::user::DlgTemplate t = Template({{"NOSUCHCLASS", "x", 5, 0}});
    EXPECT_EQ(nubo::user::CreateDialogFrom(hInst_, t, 0, LogProc, 0), 0);
    // 4. the window itself cannot be made
    nubo::FailNth("CreateWindowEx", 1);
    EXPECT_EQ(nubo::user::CreateDialogFrom(hInst_, Template(kKeys), 0, LogProc, 0), 0);
    nubo::FailReset();
    EXPECT_EQ(nubo::HandleLiveCount(nubo::Kind::Window), windows);
    EXPECT_EQ(nubo::HandleLiveCount(nubo::Kind::Font), fonts);
    EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const Seen& s) { return s.msg == WM_INITDIALOG; }));
}

// ---- the keyboard ----

struct KeyCase {
    const char* name;
    int startId;       // the control with the focus before
    const char* keys;  // T tab, S shift+tab, D down, U up, E enter, X escape, a-z typed, A-Z alt+letter, ' ' space
    int focusId;       // the focus after
    std::vector<int> commands;  // WM_COMMAND ids, in order
    const char* editText;       // the edit's text after
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class DialogKeys : public DialogTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(DialogKeys, MoveTheFocusAndPressButtons) {
    const KeyCase& c = GetParam();
    HWND hDlg = Make(kKeys);
    ASSERT_NE(hDlg, 0);
    SetFocus(GetDlgItem(hDlg, c.startId));
    log.clear();
    for (const char* k = c.keys; *k; ++k) {
        switch (*k) {
        case 'T': Key(hDlg, VK_TAB); break;
        case 'S': Key(hDlg, VK_TAB, false, true); break;
        case 'D': Key(hDlg, VK_DOWN); break;
        case 'U': Key(hDlg, VK_UP); break;
        case 'E': Key(hDlg, VK_RETURN); break;
        case 'X': Key(hDlg, VK_ESCAPE); break;
        case ' ': Key(hDlg, VK_SPACE); break;
        default:
            if (*k >= 'A' && *k <= 'Z') {
                Key(hDlg, WORD(*k), true);
            } else {
                Key(hDlg, WORD(*k - 'a' + 'A'));
            }
        }
    }
    EXPECT_EQ(FocusId(), c.focusId);
    EXPECT_EQ(Commands(), c.commands);
    char text[64];
    GetDlgItemText(hDlg, 11, text, sizeof text);
    EXPECT_STREQ(text, c.editText);
}

INSTANTIATE_TEST_SUITE_P(Table, DialogKeys,
                         ::testing::Values(
                             // 1. Tab goes round the tab stops, skipping the disabled one
                             KeyCase{"TabRound", 11, "TTTT", 11, {}, ""},
                             // 2. Shift+Tab goes back, from the first to the last
                             KeyCase{"ShiftTabBack", 11, "S", IDCANCEL, {}, ""},
                             // 3. arrows stay in the group and skip the disabled box
                             KeyCase{"ArrowsInGroup", 12, "DD", 12, {}, ""},
                             // 4. up from the first of the group wraps to its last usable one
                             KeyCase{"UpWraps", 12, "U", 13, {}, ""},
                             // 5. Enter in the edit presses the default button
                             KeyCase{"EnterDefault", 11, "E", 11, {IDOK}, ""},
                             // 6. Enter on a push button presses that one
                             KeyCase{"EnterFocusedButton", IDCANCEL, "E", IDCANCEL, {IDCANCEL}, ""},
                             // 7. Escape is Cancel wherever the focus is
                             KeyCase{"Escape", 12, "X", 12, {IDCANCEL}, ""},
                             // 8. a label's mnemonic takes the focus to the control after it
                             KeyCase{"LabelMnemonic", IDOK, "N", 11, {}, ""},
                             // 9. Alt+letter of a check box: focus and a click
                             KeyCase{"AltCheckBox", 11, "B", 13, {13}, ""},
                             // 10. a disabled control's mnemonic does nothing
                             KeyCase{"DisabledMnemonic", 11, "DG", 11, {}, ""},
                             // 11. a plain letter is a mnemonic where the focus takes no characters
                             KeyCase{"PlainLetterOnButton", IDOK, "a", 12, {12}, ""},
                             // 12. ... and typed text in the edit
                             KeyCase{"PlainLetterInEdit", 11, "ab", 11, {11, 11, 11, 11}, "ab"},
                             // 13. Space presses the focused button
                             KeyCase{"SpacePresses", IDCANCEL, " ", IDCANCEL, {IDCANCEL}, ""}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(DialogTest, TabOrderSkipsHiddenControlsToo) {
    HWND hDlg = Make(kKeys);
    ShowWindow(GetDlgItem(hDlg, 12), SW_HIDE);
    EXPECT_EQ(GetNextDlgTabItem(hDlg, GetDlgItem(hDlg, 11), FALSE), GetDlgItem(hDlg, IDOK));
    EXPECT_EQ(GetNextDlgTabItem(hDlg, 0, FALSE), GetDlgItem(hDlg, 11));
    EXPECT_EQ(GetNextDlgTabItem(hDlg, 0, TRUE), GetDlgItem(hDlg, IDCANCEL));
    EXPECT_EQ(GetNextDlgGroupItem(hDlg, GetDlgItem(hDlg, 13), FALSE), GetDlgItem(hDlg, 13));
}

TEST_F(DialogTest, TheDefaultButtonFollowsTheFocusAndDmSetDefId) {
    HWND hDlg = Make(kKeys);
    HWND ok = GetDlgItem(hDlg, IDOK), cancel = GetDlgItem(hDlg, IDCANCEL);
    EXPECT_EQ(SendMessage(hDlg, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
    // A push button with the focus looks like the default one.
    SendMessage(hDlg, WM_NEXTDLGCTL, cancel, TRUE);
    EXPECT_EQ(GetFocus(), cancel);
    EXPECT_EQ(StyleKind(cancel), BS_DEFPUSHBUTTON);
    EXPECT_EQ(StyleKind(ok), BS_PUSHBUTTON);
    // Elsewhere the dialog's default is again.
    SendMessage(hDlg, WM_NEXTDLGCTL, 0, FALSE);  // next after Cancel: the edit
    EXPECT_EQ(FocusId(), 11);
    EXPECT_EQ(StyleKind(ok), BS_DEFPUSHBUTTON);
    EXPECT_EQ(StyleKind(cancel), BS_PUSHBUTTON);
    // DM_SETDEFID moves it, and Enter follows.
    SendMessage(hDlg, DM_SETDEFID, IDCANCEL, 0);
    EXPECT_EQ(SendMessage(hDlg, DM_GETDEFID, 0, 0), MAKELONG(IDCANCEL, DC_HASDEFID));
    EXPECT_EQ(StyleKind(cancel), BS_DEFPUSHBUTTON);
    EXPECT_EQ(StyleKind(ok), BS_PUSHBUTTON);
    log.clear();
    Key(hDlg, VK_RETURN);
    EXPECT_EQ(Commands(), std::vector<int>{IDCANCEL});
    // A disabled default button is not pressed.
    EnableWindow(cancel, FALSE);
    log.clear();
    Key(hDlg, VK_RETURN);
    EXPECT_TRUE(Commands().empty());
    // WM_NEXTDLGCTL backwards from the edit wraps to the last tab stop.
    SendMessage(hDlg, WM_NEXTDLGCTL, 1, FALSE);
    EXPECT_EQ(FocusId(), IDOK);
}

// ---- DefDlgProc ----

TEST_F(DialogTest, AnAnswerIsDwlMsgResultExceptWhereTheBoolIsTheResult) {
    onMessage = [](HWND hDlg, UINT msg, WPARAM, LPARAM, BOOL* r) {
        if (msg == WM_USER + 7) {
            SetWindowLong(hDlg, DWL_MSGRESULT, 77);
            *r = TRUE;
            return true;
        }
        if (msg == WM_USER + 8) {  // handled, no result set
            *r = TRUE;
            return true;
        }
        if (msg == WM_CTLCOLOR) {
            *r = BOOL(GetStockObject(GRAY_BRUSH));
            return true;
        }
        return false;
    };
    HWND hDlg = Make(kKeys);
    EXPECT_EQ(SendMessage(hDlg, WM_USER + 7, 0, 0), 77);
    EXPECT_EQ(SendMessage(hDlg, WM_USER + 8, 0, 0), 0);
    EXPECT_EQ(SendMessage(hDlg, WM_CTLCOLOR, 0, MAKELONG(hDlg, CTLCOLOR_DLG)), LRESULT(GetStockObject(GRAY_BRUSH)));
    // Unanswered: the dialog manager's own handling.
    EXPECT_EQ(SendMessage(hDlg, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
}

TEST_F(DialogTest, CloseIsCancelAndAGreyedCloseRefusesAltF4) {
    HWND hDlg = Make(kKeys);
    SetFocus(GetDlgItem(hDlg, 11));
    SendMessage(hDlg, WM_CLOSE, 0, 0);
    Pump(hDlg);
    EXPECT_EQ(Commands(), std::vector<int>{IDCANCEL});
    log.clear();
    Key(hDlg, VK_F4, true);
    EXPECT_EQ(Commands(), std::vector<int>{IDCANCEL});  // Alt+F4: SC_CLOSE, WM_CLOSE, Cancel
    EnableMenuItem(GetSystemMenu(hDlg, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
    log.clear();
    Key(hDlg, VK_F4, true);
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const Seen& s) { return s.msg == WM_SYSCOMMAND; }));
    // Reverted, the system menu gives Close back.
    GetSystemMenu(hDlg, TRUE);
    Key(hDlg, VK_F4, true);
    EXPECT_EQ(Commands(), std::vector<int>{IDCANCEL});
}

// ---- the modal loop ----

namespace {

HWND MakeOwner() {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "TestOwner";
    RegisterClass(&wc);
    return CreateWindow("TestOwner", "Owner", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_BORDER, 0, 0, 400, 300, 0, 0, 0,
                        nullptr);
}

std::vector<std::string> g_filtered;
LRESULT CALLBACK RecordingFilter(int code, WPARAM, LPARAM lParam) {
    auto* m = static_cast<MSG*>(nubo::UserPointerFromLParam(lParam));
    if (m->message == WM_KEYDOWN) g_filtered.push_back(std::to_string(code) + ":" + std::to_string(m->wParam));
    return m->message == WM_KEYDOWN && m->wParam == VK_F2;  // F2 is eaten
}

int g_ticks = 0;
void CALLBACK CountTick(HWND, UINT, UINT, DWORD) { ++g_ticks; }

}  // namespace

TEST_F(DialogTest, TheOwnerIsDisabledWhileTheDialogRunsAndActiveAfter) {
    HWND owner = MakeOwner();
    ASSERT_EQ(GetActiveWindow(), owner);
    bool ownerEnabledInside = true;
    HWND seenOwner = 0;
    onMessage = [&](HWND hDlg, UINT msg, WPARAM wParam, LPARAM, BOOL*) {
        if (msg == WM_COMMAND && wParam == IDOK) {
            ownerEnabledInside = IsWindowEnabled(GetParent(hDlg)) != FALSE;
            seenOwner = GetParent(hDlg);
            EndDialog(hDlg, 42);
            // Only marked: the dialog is still there for the rest of this message.
            EXPECT_TRUE(IsWindow(hDlg));
            EXPECT_TRUE(IsWindowVisible(hDlg));
        }
        return false;
    };
    HWND hDlg = Make(kKeys, 0, owner);
    ASSERT_NE(hDlg, 0);
    backend_.InjectKey(VK_RETURN, true);
    backend_.InjectKey(VK_RETURN, false);
    EXPECT_EQ(nubo::user::RunModalDialog(hDlg, owner, MSGF_DIALOGBOX), 42);
    EXPECT_FALSE(ownerEnabledInside);
    EXPECT_EQ(seenOwner, owner);
    EXPECT_FALSE(IsWindow(hDlg));
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
}

TEST_F(DialogTest, MessageFiltersSeeTheDialogsMessagesFirst) {
    g_filtered.clear();
    ASSERT_EQ(SetWindowsHook(WH_MSGFILTER, RecordingFilter), nullptr);
    onMessage = [](HWND hDlg, UINT msg, WPARAM wParam, LPARAM, BOOL*) {
        if (msg == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) EndDialog(hDlg, int(wParam));
        return false;
    };
    HWND hDlg = Make(kKeys);
    for (WORD vk : {WORD(VK_F2), WORD(VK_TAB), WORD(VK_ESCAPE)}) {
        backend_.InjectKey(vk, true);
        backend_.InjectKey(vk, false);
    }
    SetFocus(GetDlgItem(hDlg, 11));
    EXPECT_EQ(nubo::user::RunModalDialog(hDlg, 0, MSGF_DIALOGBOX), IDCANCEL);
    EXPECT_EQ(g_filtered, (std::vector<std::string>{"0:113", "0:9", "0:27"}));
    UnhookWindowsHook(WH_MSGFILTER, RecordingFilter);
}

TEST_F(DialogTest, TimersTickInsideTheModalLoopAndTheQuitMessageEndsIt) {
    g_ticks = 0;
    UINT id = SetTimer(0, 0, 100, CountTick);
    ASSERT_NE(id, 0u);
    onMessage = [](HWND hDlg, UINT msg, WPARAM wParam, LPARAM, BOOL*) {
        if (msg == WM_COMMAND && wParam == IDCANCEL) PostQuitMessage(7);
        (void)hDlg;
        return false;
    };
    HWND hDlg = Make(kKeys);
    nubo::InputEvent esc;
    esc.type = nubo::InputEvent::Type::KeyDown;
    esc.vk = VK_ESCAPE;
    backend_.Schedule(1000, esc);
    EXPECT_EQ(nubo::user::RunModalDialog(hDlg, 0, MSGF_DIALOGBOX), 0);
    EXPECT_GE(g_ticks, 8);  // about one every 110 ms for a second
    EXPECT_FALSE(IsWindow(hDlg));
    int code = 0;
    EXPECT_TRUE(nubo::UserQuitPending(&code));  // left for the loop outside
    EXPECT_EQ(code, 7);
    KillTimer(0, id);
}

// ---- message boxes ----

TEST_F(DialogTest, AMessageBoxIsSizedToItsTextCentredAndModal) {
    RegisterStandInControls();  // a box is made of BUTTON and STATIC
    HWND owner = MakeOwner();
    struct Shown {
        RECT rc;
        bool ownerEnabled;
        HICON icon;
        std::string caption;
    };
    std::vector<Shown> shown;
    // Look at each box while it runs, then press Enter or Escape.
    static std::function<void()> inside;
    inside = [&] {
        HWND box = GetActiveWindow();
        Shown s{};
        GetWindowRect(box, &s.rc);
        s.ownerEnabled = IsWindowEnabled(owner) != FALSE;
        s.icon = HICON(SendDlgItemMessage(box, 20, STM_GETICON, 0, 0));
        char cap[64];
        GetWindowText(box, cap, sizeof cap);
        s.caption = cap;
        shown.push_back(s);
    };
    auto filter = [](int code, WPARAM, LPARAM lParam) -> LRESULT {
        auto* m = static_cast<MSG*>(nubo::UserPointerFromLParam(lParam));
        if (code == MSGF_MESSAGEBOX && m->message == WM_KEYDOWN && m->wParam == VK_F3) {
            inside();
            return 1;
        }
        return 0;
    };
    HOOKPROC hook = filter;
    SetWindowsHook(WH_MSGFILTER, hook);
    for (WORD vk : {WORD(VK_F3), WORD(VK_RETURN)}) backend_.InjectKey(vk, true);
    EXPECT_EQ(MessageBox(owner, "Short.", "One", MB_OK | MB_ICONSTOP), IDOK);
    for (WORD vk : {WORD(VK_F3), WORD(VK_ESCAPE)}) backend_.InjectKey(vk, true);
    EXPECT_EQ(MessageBox(owner, "A much longer text than the first one, which makes the box wider.", nullptr, MB_OK),
              IDOK);
    UnhookWindowsHook(WH_MSGFILTER, hook);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_FALSE(shown[0].ownerEnabled);
    EXPECT_EQ(shown[0].icon, LoadIcon(0, IDI_HAND));
    EXPECT_EQ(shown[0].caption, "One");
    EXPECT_EQ(shown[1].icon, HICON(0));
    EXPECT_EQ(shown[1].caption, "Error");
    EXPECT_GT(shown[1].rc.right - shown[1].rc.left, shown[0].rc.right - shown[0].rc.left);
    for (const Shown& s : shown) {
        EXPECT_LE(std::abs((s.rc.left + s.rc.right) - 640), 8);
        EXPECT_LE(std::abs((s.rc.top + s.rc.bottom) - 480), 8);
    }
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
    nubo::FailNth("MessageBox", 1);
    EXPECT_EQ(MessageBox(owner, "x", "y", MB_OK), 0);
}

// ---- the look of the frame and caption ----

TEST_F(DialogTest, TheCaptionIsDarkBlueWhileActiveAndWhiteWhileNot) {
    HWND hDlg = Make(kKeys);
    ASSERT_EQ(GetActiveWindow(), hDlg);
    nubo::UserPresent();
    RECT rw;
    GetWindowRect(hDlg, &rw);
    int b = GetSystemMetrics(SM_CXDLGFRAME);
    auto px = [&](int x, int y) { return backend_.Pixel(rw.left + x, rw.top + y) & 0xFFFFFF; };
    int sys = GetSystemMetrics(SM_CXSIZE);
    int mid = (rw.right - rw.left) / 2;
    EXPECT_EQ(px(0, 0), 0x000000u);                // the outer line
    EXPECT_EQ(px(1, 10), 0x000080u);               // the frame's band, in the caption colour
    EXPECT_EQ(px(b - 1, 30), 0x000000u);           // the inner line
    EXPECT_EQ(px(b + 2, b + 2), 0xC0C0C0u);        // the system-menu box
    EXPECT_EQ(px(b + sys + 2, b + 2), 0x000080u);  // the caption
    EXPECT_EQ(px(mid, b - 1 + GetSystemMetrics(SM_CYCAPTION) - 1), 0x000000u);  // the line under it
    EXPECT_EQ(px(mid, b + GetSystemMetrics(SM_CYCAPTION)), 0xFFFFFFu);          // the dialog's white client
    // Its title is in white: some pixels of the middle of the caption are.
    int white = 0;
    for (int x = b + sys; x < rw.right - rw.left - b; ++x)
        for (int y = b; y < b + 18; ++y) white += px(x, y) == 0xFFFFFFu;
    EXPECT_GT(white, 10);
    // Another window active: the caption turns white, its text black.
    HWND other = MakeOwner();
    SetActiveWindow(other);
    SetWindowPos(hDlg, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    nubo::UserPresent();
    EXPECT_EQ(px(b + sys + 2, b + 2), 0xFFFFFFu);
    EXPECT_EQ(px(1, 10), 0xFFFFFFu);
    int black = 0;
    for (int x = b + sys; x < rw.right - rw.left - b; ++x)
        for (int y = b; y < b + 18; ++y) black += px(x, y) == 0x000000u;
    EXPECT_GT(black, 10);
    // A new title is drawn at once.
    SetWindowText(hDlg, "");
    nubo::UserPresent();
    black = 0;
    for (int x = b + sys; x < rw.right - rw.left - b; ++x)
        for (int y = b; y < b + 18; ++y) black += px(x, y) == 0x000000u;
    EXPECT_EQ(black, 0);
}

namespace {
WNDPROC g_editProc = nullptr;
int g_editTextReads = 0;
LRESULT CALLBACK CountingEdit(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_GETTEXT) ++g_editTextReads;
    return CallWindowProc(g_editProc, h, msg, wParam, lParam);
}
}  // namespace

TEST_F(DialogTest, MnemonicsNeverReadAnEditsText) {
    HWND hDlg = Make(kKeys);
    HWND edit = GetDlgItem(hDlg, 11);
    SetWindowText(edit, "&x secret");
    // Subclass the edit the Windows way, through its procedure's token.
    LONG token = GetWindowLong(edit, GWL_WNDPROC);
    g_editProc = reinterpret_cast<WNDPROC>(static_cast<uintptr_t>(static_cast<DWORD>(token)));
    WNDCLASS wc{};
    wc.lpfnWndProc = CountingEdit;
    wc.lpszClassName = "TCountingEdit";
    RegisterClass(&wc);
    HWND probe = CreateWindow("TCountingEdit", "", WS_CHILD, 0, 0, 1, 1, hDlg, 0, 0, nullptr);
    SetWindowLong(edit, GWL_WNDPROC, GetWindowLong(probe, GWL_WNDPROC));
    DestroyWindow(probe);
    g_editTextReads = 0;
    SetFocus(GetDlgItem(hDlg, IDOK));
    log.clear();
    Key(hDlg, 'X', true);  // Alt+X: the edit's "&x" is no mnemonic
    Key(hDlg, 'X');        // nor is a plain x on a button
    EXPECT_EQ(g_editTextReads, 0);
    EXPECT_EQ(FocusId(), IDOK);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(DialogTest, ADialogThatKeepsTheActivationLosesItWhenItGoes) {
    // As the password prompt does: deactivation refused while it is up.
    onMessage = [](HWND hDlg, UINT msg, WPARAM wParam, LPARAM, BOOL* r) {
        if ((msg == WM_NCACTIVATE || msg == WM_ACTIVATE) && !wParam) {
            *r = TRUE;
            return true;
        }
        if (msg == WM_COMMAND && wParam == IDCANCEL) EndDialog(hDlg, 5);
        return false;
    };
    HWND owner = MakeOwner();
    HWND other = MakeOwner();
    HWND hDlg = Make(kKeys, 0, owner);
    ASSERT_EQ(GetActiveWindow(), hDlg);
    SetActiveWindow(other);
    EXPECT_EQ(GetActiveWindow(), hDlg);  // refused
    // Hidden, it cannot keep it.
    ShowWindow(hDlg, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), owner);
    ShowWindow(hDlg, SW_SHOWNORMAL);
    ASSERT_EQ(GetActiveWindow(), hDlg);
    backend_.InjectKey(VK_ESCAPE, true);
    EXPECT_EQ(nubo::user::RunModalDialog(hDlg, owner, MSGF_DIALOGBOX), 5);
    EXPECT_EQ(GetActiveWindow(), owner);
    // Its caption was drawn active again (its owner's is now).
    nubo::UserPresent();
    RECT rw;
    GetWindowRect(owner, &rw);
    EXPECT_EQ(backend_.Pixel(rw.left + 40, rw.top + 8) & 0xFFFFFF, 0x000080u);
}
