// The three password dialogs' procedures, driven with messages over
// stand-in dialogs: plain windows whose child windows carry the controls'
// ids and texts.  EndDialog, DialogBox, MessageBox and WinHelp are wrapped at
// link time to record how a dialog ends and what it shows.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/kernel/fail.h"
#include "platform/user/user.h"
#include "tests/shell/shell_fixture.h"

#include "cc/globals.h"
#include "res/resource.h"
#include "scrnsave/scrnsave.h"

#include <windows.h>

using namespace shelltest;

extern "C" {
// Only EndDialog has its original declared here, because its replacement passes the call on. The
// other three replacements answer by themselves and open nothing.
void RealEndDialog(HWND, int) __asm__("__real_EndDialog");
void WrapEndDialog(HWND, int) __asm__("__wrap_EndDialog");
int WrapDialogBox(HINSTANCE, LPCSTR, HWND, DLGPROC) __asm__("__wrap_DialogBox");
int WrapMessageBox(HWND, LPCSTR, LPCSTR, UINT) __asm__("__wrap_MessageBox");
BOOL WrapWinHelp(HWND, LPCSTR, UINT, DWORD) __asm__("__wrap_WinHelp");
}

namespace {

std::vector<std::string> g_calls;
std::vector<BOOL> g_helpResults;          // what WinHelp answers, in turn (then FALSE)
// Lets a test act in the middle of the prompt's OK handling, at the point where the real program
// would be waiting for the notice to close.
std::function<void(HWND)> g_inDialogBox;  // runs while a nested dialog is up

// A null pointer becomes visible text, since building a std::string from null is not allowed.
std::string Text(LPCSTR s) { return s ? s : "(null)"; }

}  // namespace

void WrapEndDialog(HWND hwnd, int result) {
    CountWrapped("EndDialog");
    g_calls.push_back("end " + std::to_string(result));
    RealEndDialog(hwnd, result);
}

// The hook runs after the entry is logged and before the return, so messages it sends reach the
// prompt while its own DialogBox call is still unfinished.
int WrapDialogBox(HINSTANCE, LPCSTR tmpl, HWND owner, DLGPROC proc) {
    CountWrapped("DialogBox");
    g_calls.push_back("dialog " + std::to_string((uintptr_t)tmpl) + " owner " + std::to_string(owner) +
                      (proc == DlgInvalidPassword ? " notice" : " other"));
    if (g_inDialogBox) g_inDialogBox(owner);
    return TRUE;
}

// Returns at once as if OK had been pressed. The style is logged as a number, so the tests check
// the icon and buttons along with the two texts.
int WrapMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
    CountWrapped("MessageBox");
    g_calls.push_back("box " + std::to_string(owner) + " [" + Text(text) + "] [" + Text(caption) + "] " +
                      std::to_string(style));
    return IDOK;
}

// Answers are taken from the front: with {TRUE, FALSE} the first call succeeds and the second
// fails. Once the list is empty every call fails, which is also what a test that sets no answers
// gets.
BOOL WrapWinHelp(HWND hwnd, LPCSTR file, UINT cmd, DWORD data) {
    CountWrapped("WinHelp");
    g_calls.push_back("help " + std::to_string(hwnd) + " " + Text(file) + " " + std::to_string(cmd) + " " +
                      std::to_string(data));
    if (g_helpResults.empty()) return FALSE;
    BOOL r = g_helpResults.front();
    g_helpResults.erase(g_helpResults.begin());
    return r;
}

namespace {

// Records which control was given which icon, for instance "icon 108" followed by the icon's
// handle.
LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == STM_SETICON)
        g_calls.push_back("icon " + std::to_string(GetDlgCtrlID(hwnd)) + " " + std::to_string(wParam));
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Records a change of the default button by its id: "default 1" is OK and "default 2" is Cancel.
LRESULT CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == DM_SETDEFID) g_calls.push_back("default " + std::to_string(wParam));
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class PasswordDialogTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        g_calls.clear();
        g_helpResults.clear();
        // Hooks capture a test's local variables by reference, so one left over from an earlier
        // test must not be run again.
        g_inDialogBox = nullptr;
        // The procedures take their names and texts from these globals, so each test starts with
        // known values. Short ones such as "bad old" and "different" show in the log which message
        // was chosen.
        lstrcpy(szAppName, "Screen Saver.Nubo");
        lstrcpy(szIsPassword, "PWProtected");
        lstrcpy(szIniFile, "control.ini");
        lstrcpy(szScreenSaver, "ScreenSaver");
        lstrcpy(szPassword, "Password");
        lstrcpy(szName, "Nubo");
        lstrcpy(szChangePW, "Change Password");
        lstrcpy(szBadOldPW, "bad old");
        lstrcpy(szDifferentPW, "different");
        lstrcpy(szNoHelpMemory, "no help");
        lstrcpy(szHelpFile, "control.hlp");
        WNDCLASS wc{};
        wc.lpfnWndProc = ControlProc;
        wc.hInstance = hInst_;
        wc.lpszClassName = "ShellTestControl";
        RegisterClass(&wc);
    }

    // A stand-in dialog at (x, y) of cx x cy with child controls of these ids.
    HWND MakeDialog(std::initializer_list<int> ids, int x = 50, int y = 60, int cx = 300, int cy = 150) {
        HWND dlg = MakeWindow(DialogProc, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, cx, cy);
        MoveWindow(dlg, x, y, cx, cy, FALSE);
        for (int id : ids)
            CreateWindowEx(0, "ShellTestControl", "", WS_CHILD | WS_VISIBLE, 0, 0, 40, 12, dlg, (HMENU)id, hInst_,
                           nullptr);
        // Drops whatever was logged while the windows were made, so a test sees only what its own
        // messages cause.
        g_calls.clear();
        return dlg;
    }

    // Runs the saver's own ConvertString, which works in place, on a copy. Expected values thus
    // follow the saver's scrambling and are not spelled out in the tests. The text must fit in 64
    // bytes with its ending zero.
    static std::string Scrambled(const char* typed) {
        char buf[64];
        lstrcpy(buf, typed);
        ConvertString(buf);
        return buf;
    }
    // Uses the same section, key and file names that SetUp puts into szScreenSaver, szPassword and
    // szIniFile, so the procedures read what is written here.
    void StorePassword(const char* typed) { WriteIni("[ScreenSaver]\nPassword=" + Scrambled(typed) + "\n"); }
    // Returns the text still scrambled, so it has to be compared with Scrambled() and not with
    // what was typed.
    std::string StoredPassword() {
        char buf[64];
        GetPrivateProfileString("ScreenSaver", "Password", "(none)", buf, sizeof buf, "control.ini");
        return buf;
    }

    // Sets the text without telling the dialog procedure. ChangeTest::Edit adds the notification
    // where a test needs one.
    static void Type(HWND dlg, int id, const char* text) { SetWindowText(GetDlgItem(dlg, id), text); }
    static std::string TextOf(HWND dlg, int id) {
        char buf[64];
        GetWindowText(GetDlgItem(dlg, id), buf, sizeof buf);
        return buf;
    }
    static bool Enabled(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)); }

    // EM_LIMITTEXT messages posted to a control, taken out of the queue.
    static std::vector<WPARAM> Limits(HWND control) {
        std::vector<WPARAM> v;
        MSG msg;
        while (PeekMessage(&msg, control, EM_LIMITTEXT, EM_LIMITTEXT, PM_REMOVE)) v.push_back(msg.wParam);
        return v;
    }

    // Whether the Close command of the window's menu is greyed (and leaves it as it was).
    static bool CloseGreyed(HWND dlg) {
        // The state can be read only by changing it: EnableMenuItem returns the previous flags, so
        // the item is enabled for a moment and then given its old flags back. Greyed means that
        // both MF_GRAYED and MF_DISABLED were set.
        HMENU menu = GetSystemMenu(dlg, FALSE);
        const BOOL was = EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
        EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | (UINT)was);
        return was == (MF_GRAYED | MF_DISABLED);
    }
};

std::string Str(const char* prefix, WPARAM w) { return prefix + std::to_string(w); }

// ---- the prompt ----

class PromptTest : public PasswordDialogTest {
protected:
    void SetUp() override {
        PasswordDialogTest::SetUp();
        // 107 is the password edit and 108 the icon. The odd size 301 by 151 makes the centring
        // halve odd numbers, so the test also fixes how they are rounded.
        dlg_ = MakeDialog({103, 107, IDOK, IDCANCEL, 108}, 50, 60, 301, 151);
    }
    BOOL Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) { return DlgGetPassword(dlg_, msg, wParam, lParam); }
    HWND dlg_ = 0;
};

TEST_F(PromptTest, OpensCentredWithTheWarningIconAndNoClose) {
    // A caption that must be gone after opening, replaced by the saver's name from szName.
    SetWindowText(dlg_, "<name of screensaver>");
    EXPECT_EQ(Send(WM_INITDIALOG), TRUE);
    EXPECT_EQ(g_calls, (std::vector<std::string>{Str("icon 108 ", LoadIcon(0, IDI_EXCLAMATION))}));
    char caption[64];
    GetWindowText(dlg_, caption, sizeof caption);
    EXPECT_STREQ(caption, "Nubo");
    RECT rc;
    GetWindowRect(dlg_, &rc);
    // 640 / 2 + (50 - 351) / 2 and 480 / 2 + (60 - 211) / 2, each truncated toward zero.
    EXPECT_EQ(rc.left, 170);
    // In numbers, left is 320 - 150 = 170 and top is 240 - 75 = 165. Rounding the halves down
    // instead would give 169 and 164.
    EXPECT_EQ(rc.top, 165);
    EXPECT_EQ(rc.right - rc.left, 301);
    EXPECT_EQ(rc.bottom - rc.top, 151);
    // The limit of 20 characters is posted, not sent, so it is found in the message queue.
    EXPECT_EQ(Limits(GetDlgItem(dlg_, 107)), (std::vector<WPARAM>{20}));
    EXPECT_TRUE(IsWindowVisible(dlg_));
    EXPECT_TRUE(CloseGreyed(dlg_));
}

struct PromptCase {
    const char* name;
    const char* stored;  // typed when it was set; nullptr: no password stored
    const char* typed;
    bool matches;
};

void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

class PromptCheckTest : public PromptTest, public ::testing::WithParamInterface<PromptCase> {};

// Follows one OK from the typed text to the end of the dialog. A match ends it with 1 and no
// notice. A mismatch shows the notice first, then ends with 0 and gives the default system menu
// back.
TEST_P(PromptCheckTest, OKComparesTheScrambledText) {
    const PromptCase c = GetParam();
    if (c.stored) StorePassword(c.stored);
    Send(WM_INITDIALOG);
    g_calls.clear();
    Type(dlg_, 107, c.typed);
    bool noticeUpDuringNotice = false;
    // Starts as TRUE, the opposite of what is expected, so the check fails if the hook never runs.
    BOOL keepsScreenDuringNotice = TRUE;
    g_inDialogBox = [&](HWND) {
        // While the notice runs, the prompt lets the activation go to it.
        keepsScreenDuringNotice = Send(WM_NCACTIVATE, FALSE);
        noticeUpDuringNotice = true;
    };
    const BOOL r = Send(WM_COMMAND, IDOK);
    if (c.matches) {
        EXPECT_EQ(r, TRUE);
        EXPECT_EQ(g_calls, (std::vector<std::string>{"end 1"}));
    } else {
        EXPECT_EQ(r, FALSE);
        // Template 2002 is the notice, owned by the prompt, and it must come before the prompt
        // ends.
        EXPECT_EQ(g_calls,
                  (std::vector<std::string>{"dialog 2002 owner " + std::to_string(dlg_) + " notice", "end 0"}));
        EXPECT_TRUE(noticeUpDuringNotice);
        EXPECT_EQ(keepsScreenDuringNotice, FALSE);
        EXPECT_FALSE(CloseGreyed(dlg_)) << "the default system menu is restored";
        EXPECT_EQ(Send(WM_NCACTIVATE, FALSE), TRUE) << "the notice is over";
    }
}

// In case 7 the bytes E9 and C9 are the small and capital forms of the same accented letter in the
// Windows character set, so ignoring case must reach beyond A to Z. Case 8 uses the full 20
// characters that the edit allows.
INSTANTIATE_TEST_SUITE_P(
    Passwords, PromptCheckTest,
    ::testing::Values(PromptCase{"SameText_Matches", "Secret", "Secret", true},         // 1
                      PromptCase{"OtherLetterCase_Matches", "Secret", "sECRET", true},  // 2: any letter case
                      PromptCase{"Shorter_Fails", "Secret", "Secre", false},            // 3
                      PromptCase{"Empty_Fails", "Secret", "", false},                   // 4
                      PromptCase{"NoneSetEmpty_Matches", nullptr, "", true},            // 5: nothing set: empty matches
                      PromptCase{"NoneSetTyped_Fails", nullptr, "x", false},            // 6
                      PromptCase{"AccentedOtherCase_Matches", "\xE9t\xE9", "\xC9T\xC9", true},  // 7: accented letters
                      PromptCase{"TwentyCharacters_Matches", "12345678901234567890", "12345678901234567890",
                                 true}),  // 8
    CaseName());

// The password is replaced after the prompt has opened, and the new one must match. The change
// dialog does the opposite and keeps the one it read when it opened.
TEST_F(PromptTest, TheStoredValueIsReadAtEveryOK) {
    StorePassword("one");
    Send(WM_INITDIALOG);
    StorePassword("two");
    Type(dlg_, 107, "two");
    g_calls.clear();
    EXPECT_EQ(Send(WM_COMMAND, IDOK), TRUE);
}

TEST_F(PromptTest, CancelEndsWithFalseAndRestoresTheMenu) {
    Send(WM_INITDIALOG);
    g_calls.clear();
    EXPECT_EQ(Send(WM_COMMAND, IDCANCEL), FALSE);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"end 0"}));
    EXPECT_FALSE(CloseGreyed(dlg_));
    // A command from the edit, or with an id that no control has, is left unhandled and logs
    // nothing, so the count stays at the one entry from Cancel.
    EXPECT_EQ(Send(WM_COMMAND, 107), FALSE);
    EXPECT_EQ(Send(WM_COMMAND, 3), FALSE);
    EXPECT_EQ(g_calls.size(), 1u);
}

// Shared by the prompt's and the notice's tables. The handle is not known when a table is built,
// so -1 stands for it and each test puts in its own dialog.
struct ReplyCase {
    const char* name;
    UINT msg;
    WPARAM wParam;
    int result;  // -1: the dialog's own handle
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class PromptReplyTest : public PromptTest, public ::testing::WithParamInterface<ReplyCase> {};

// Runs with no notice up, the state in which the prompt holds on to the activation. A nonzero
// answer means that the procedure has dealt with the message itself.
TEST_P(PromptReplyTest, KeepsTheScreenAndRefusesToBeLeft) {
    const ReplyCase c = GetParam();
    EXPECT_EQ(Send(c.msg, c.wParam), c.result == -1 ? (BOOL)dlg_ : c.result);
    EXPECT_TRUE(g_calls.empty());
}

// Losing the activation is answered with TRUE, while gaining it is left alone. Case 12 sets a low
// bit that Windows programs usually mask off; here the whole value is compared, so it no longer
// counts as Close.
INSTANTIATE_TEST_SUITE_P(
    Messages, PromptReplyTest,
    ::testing::Values(ReplyCase{"ActivateInactive_Kept", WM_ACTIVATE, 0, TRUE},                    // 1
                      ReplyCase{"ActivateAppOff_Kept", WM_ACTIVATEAPP, 0, TRUE},                   // 2
                      ReplyCase{"NcActivateOff_Kept", WM_NCACTIVATE, 0, TRUE},                     // 3
                      ReplyCase{"ActivateActive_NotHandled", WM_ACTIVATE, WA_ACTIVE, FALSE},       // 4
                      ReplyCase{"NcActivateOn_NotHandled", WM_NCACTIVATE, 1, FALSE},               // 5
                      ReplyCase{"Close_Refused", WM_SYSCOMMAND, SC_CLOSE, TRUE},                   // 6
                      ReplyCase{"TaskList_Refused", WM_SYSCOMMAND, SC_TASKLIST, TRUE},             // 7
                      ReplyCase{"HotKey_Refused", WM_SYSCOMMAND, SC_HOTKEY, TRUE},                 // 8
                      ReplyCase{"NextWindow_ReturnsTheDialog", WM_SYSCOMMAND, SC_NEXTWINDOW, -1},  // 9
                      ReplyCase{"PrevWindow_ReturnsTheDialog", WM_SYSCOMMAND, SC_PREVWINDOW, -1},  // 10
                      ReplyCase{"Minimize_NotHandled", WM_SYSCOMMAND, SC_MINIMIZE, FALSE},         // 11
                      ReplyCase{"CloseWithLowBit_NotHandled", WM_SYSCOMMAND, SC_CLOSE | 1,
                                FALSE},                                    // 12: the whole value
                      ReplyCase{"Paint_NotHandled", WM_PAINT, 0, FALSE}),  // 13
    CaseName());

// All four messages are sent from inside the notice's DialogBox call. The first three, refused at
// other times, are now left alone so the notice can take the activation. Close gives TRUE even
// then.
TEST_F(PromptTest, WhileTheNoticeIsUpWindowSwitchingIsLeftAlone) {
    StorePassword("right");
    Send(WM_INITDIALOG);
    Type(dlg_, 107, "wrong");
    std::vector<BOOL> during;
    g_inDialogBox = [&](HWND) {
        during.push_back(Send(WM_SYSCOMMAND, SC_NEXTWINDOW));
        during.push_back(Send(WM_SYSCOMMAND, SC_PREVWINDOW));
        during.push_back(Send(WM_ACTIVATE, 0));
        during.push_back(Send(WM_SYSCOMMAND, SC_CLOSE));
    };
    Send(WM_COMMAND, IDOK);
    EXPECT_EQ(during, (std::vector<BOOL>{FALSE, FALSE, FALSE, TRUE}));
}

// If no procedure instance can be made, the prompt still ends with 0, only without the notice.
TEST_F(PromptTest, WithoutAProcedureInstanceTheNoticeIsSkipped) {
    StorePassword("right");
    Send(WM_INITDIALOG);
    Type(dlg_, 107, "wrong");
    g_calls.clear();
    nubo::FailNth("MakeProcInstance", 1);
    EXPECT_EQ(Send(WM_COMMAND, IDOK), FALSE);
    nubo::FailReset();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"end 0"}));
    // The prompt must be back to keeping the activation, so skipping the notice may not leave it
    // in the state meant for a notice that is up.
    EXPECT_EQ(Send(WM_NCACTIVATE, FALSE), TRUE);
}

// ---- the notice ----

class NoticeTest : public PasswordDialogTest {
protected:
    void SetUp() override {
        PasswordDialogTest::SetUp();
        // Placed at 12, 34, away from the centre, so that a notice that moved itself would be
        // seen.
        dlg_ = MakeDialog({108, IDOK}, 12, 34);
    }
    BOOL Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) { return DlgInvalidPassword(dlg_, msg, wParam, lParam); }
    HWND dlg_ = 0;
};

// Unlike the prompt, the notice stays where it was created. It uses the stop icon and takes its
// caption from szName in the same way.
TEST_F(NoticeTest, OpensInPlaceWithTheStopIcon) {
    EXPECT_EQ(Send(WM_INITDIALOG), TRUE);
    EXPECT_EQ(g_calls, (std::vector<std::string>{Str("icon 108 ", LoadIcon(0, IDI_HAND))}));
    char caption[64];
    GetWindowText(dlg_, caption, sizeof caption);
    EXPECT_STREQ(caption, "Nubo");
    RECT rc;
    GetWindowRect(dlg_, &rc);
    EXPECT_EQ(rc.left, 12);
    EXPECT_EQ(rc.top, 34);
    EXPECT_TRUE(IsWindowVisible(dlg_));
}

// The same message gets two answers: WM_NCACTIVATE with FALSE is refused while the notice is open
// and let through after a command has ended it. The procedure therefore keeps state between
// messages, and the order of these steps matters.
TEST_F(NoticeTest, AnyCommandEndsItAndThenItLetsTheActivationGo) {
    Send(WM_INITDIALOG);
    g_calls.clear();
    EXPECT_EQ(Send(WM_NCACTIVATE, FALSE), TRUE);
    EXPECT_EQ(Send(WM_NCACTIVATE, TRUE), FALSE);
    // The id belongs to no control, which shows that the notice looks only at the message and not
    // at which command it was.
    EXPECT_EQ(Send(WM_COMMAND, 12345), TRUE);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"end 1"}));
    EXPECT_EQ(Send(WM_NCACTIVATE, FALSE), FALSE);
}

class NoticeReplyTest : public NoticeTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(NoticeReplyTest, RefusesWindowSwitching) {
    const ReplyCase c = GetParam();
    EXPECT_EQ(Send(c.msg, c.wParam), c.result == -1 ? (BOOL)dlg_ : c.result);
}

// Close and the loss of activation, both refused by the prompt, are not handled here.
// WM_NCACTIVATE is not in the table because its answer depends on whether the notice has ended.
INSTANTIATE_TEST_SUITE_P(
    Messages, NoticeReplyTest,
    ::testing::Values(ReplyCase{"NextWindow_ReturnsTheDialog", WM_SYSCOMMAND, SC_NEXTWINDOW, -1},  // 1
                      ReplyCase{"PrevWindow_ReturnsTheDialog", WM_SYSCOMMAND, SC_PREVWINDOW, -1},  // 2
                      ReplyCase{"TaskList_Refused", WM_SYSCOMMAND, SC_TASKLIST, TRUE},             // 3
                      ReplyCase{"HotKey_Refused", WM_SYSCOMMAND, SC_HOTKEY, TRUE},                 // 4
                      ReplyCase{"Close_NotHandled", WM_SYSCOMMAND, SC_CLOSE, FALSE},               // 5
                      ReplyCase{"ActivateInactive_NotHandled", WM_ACTIVATE, 0, FALSE},             // 6
                      ReplyCase{"ActivateAppOff_NotHandled", WM_ACTIVATEAPP, 0, FALSE}),           // 7
    CaseName());

// ---- the change-password dialog ----

class ChangeTest : public PasswordDialogTest {
protected:
    void SetUp() override {
        PasswordDialogTest::SetUp();
        // The ids go in pairs that are enabled together: 100 with edit 104 for the old password,
        // 101 with 105 for the new one and 102 with 106 for the retyped one. 109 is the help
        // button.
        dlg_ = MakeDialog({100, 104, 101, 105, 102, 106, IDOK, 109, IDCANCEL});
    }
    BOOL Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) { return DlgChangePassword(dlg_, msg, wParam, lParam); }
    // An edit's change notification: only the id counts.
    BOOL Edit(int id, const char* text, WORD code = EN_CHANGE) {
        // The text goes in before the notification, because the procedure reads the edit while it
        // handles the command.
        Type(dlg_, id, text);
        return Send(WM_COMMAND, (WPARAM)id, MAKELPARAM(GetDlgItem(dlg_, id), code));
    }
    // Drops the opening's own entries, such as "default 2" when no password is set, so that later
    // checks start from an empty log.
    void Open() {
        EXPECT_EQ(Send(WM_INITDIALOG), FALSE);  // it sets the focus itself
        g_calls.clear();
    }
    // Builds the entry that WrapMessageBox logs, with this dialog as the owner.
    std::string Box(const char* text, const char* caption, UINT style) const {
        return "box " + std::to_string(dlg_) + " [" + text + "] [" + caption + "] " + std::to_string(style);
    }
    HWND dlg_ = 0;
};

TEST_F(ChangeTest, WithNoPasswordSetOnlyTheNewPasswordIsAsked) {
    EXPECT_EQ(Send(WM_INITDIALOG), FALSE);
    // OK starts disabled because there is no new password yet, so Cancel, id 2, is made the
    // default button in its place.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"default 2"}));
    EXPECT_FALSE(Enabled(dlg_, 104));
    EXPECT_FALSE(Enabled(dlg_, 100));
    EXPECT_FALSE(Enabled(dlg_, IDOK));
    for (int id : {101, 105, 102, 106, IDCANCEL, 109}) EXPECT_TRUE(Enabled(dlg_, id)) << id;
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, 105));
    for (int id : {104, 105, 106}) EXPECT_EQ(Limits(GetDlgItem(dlg_, id)), (std::vector<WPARAM>{20})) << id;
}

// The old password opens the way to the rest: the new and retype pairs are enabled only while edit
// 104 holds some text. OK is enabled from the start, so the default button is not changed.
TEST_F(ChangeTest, WithAPasswordSetTheOldOneComesFirst) {
    StorePassword("old");
    EXPECT_EQ(Send(WM_INITDIALOG), FALSE);
    EXPECT_TRUE(g_calls.empty());
    for (int id : {105, 101, 106, 102}) EXPECT_FALSE(Enabled(dlg_, id)) << id;
    for (int id : {100, 104, IDOK}) EXPECT_TRUE(Enabled(dlg_, id)) << id;
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, 104));

    EXPECT_EQ(Edit(104, "o"), FALSE);
    for (int id : {105, 101, 106, 102}) EXPECT_TRUE(Enabled(dlg_, id)) << id;
    // Emptying the edit disables the pairs again. The code is now EN_UPDATE and no longer
    // EN_CHANGE, yet the effect is the same, as the id alone decides.
    EXPECT_EQ(Edit(104, "", EN_UPDATE), FALSE);
    for (int id : {105, 101, 106, 102}) EXPECT_FALSE(Enabled(dlg_, id)) << id;
    EXPECT_EQ(Edit(105, "x"), FALSE);
    EXPECT_EQ(Edit(105, ""), FALSE);
    EXPECT_TRUE(Enabled(dlg_, IDOK)) << "OK stays enabled when a password is set";
    EXPECT_TRUE(g_calls.empty());
}

// With nothing stored, OK is enabled only while edit 105 holds text, and the default button moves
// with it: to OK after "n" is typed and back to Cancel once the edit is empty.
TEST_F(ChangeTest, WithNoPasswordSetOKFollowsTheNewPassword) {
    Open();
    EXPECT_EQ(Edit(106, "typed"), FALSE);  // the retype edit changes nothing
    EXPECT_FALSE(Enabled(dlg_, IDOK));
    EXPECT_EQ(Edit(105, "n"), FALSE);
    EXPECT_TRUE(Enabled(dlg_, IDOK));
    EXPECT_EQ(Edit(105, "", EN_KILLFOCUS), FALSE);
    EXPECT_FALSE(Enabled(dlg_, IDOK));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"default 1", "default 2"}));
}

struct ChangeCase {
    const char* name;
    const char* stored;  // nullptr: none
    const char* oldPw;
    const char* newPw;
    const char* retype;
    int outcome;  // 0 written, 1 bad old password, 2 retype differs
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class ChangeOKTest : public ChangeTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangeOKTest, WritesOnlyAConfirmedPassword) {
    const ChangeCase c = GetParam();
    if (c.stored) StorePassword(c.stored);
    const std::string before = ReadIni();
    Open();
    // The texts are set without notifications, so the buttons do not follow them. The check at OK
    // has to read the three edits itself.
    Type(dlg_, 104, c.oldPw);
    Type(dlg_, 105, c.newPw);
    Type(dlg_, 106, c.retype);
    const BOOL r = Send(WM_COMMAND, IDOK);
    switch (c.outcome) {
    case 0:
        EXPECT_EQ(r, TRUE);
        EXPECT_EQ(g_calls, (std::vector<std::string>{"end 1"}));
        // The value is stored in the form of the new password, not the retyped one, though the two
        // may differ in letter case.
        EXPECT_EQ(StoredPassword(), Scrambled(c.newPw));
        break;
    case 1:
        EXPECT_EQ(r, FALSE);
        EXPECT_EQ(g_calls, (std::vector<std::string>{Box("bad old", "Change Password", MB_OK | MB_ICONSTOP)}));
        // With a wrong old password, all three edits are emptied and the focus goes back to the
        // first.
        EXPECT_EQ(TextOf(dlg_, 104), "");
        EXPECT_EQ(TextOf(dlg_, 105), "");
        EXPECT_EQ(TextOf(dlg_, 106), "");
        EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, 104));
        EXPECT_EQ(ReadIni(), before);
        break;
    case 2:
        EXPECT_EQ(r, FALSE);
        EXPECT_EQ(g_calls, (std::vector<std::string>{Box("different", "Change Password", MB_OK | MB_ICONSTOP)}));
        // The old password was right and stays in its edit. Only the two new ones must be typed
        // again, so the focus goes to edit 105.
        EXPECT_EQ(TextOf(dlg_, 104), c.oldPw);
        EXPECT_EQ(TextOf(dlg_, 105), "");
        EXPECT_EQ(TextOf(dlg_, 106), "");
        EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, 105));
        EXPECT_EQ(ReadIni(), before);
        break;
    }
}

// Case 2 has text in the old edit, which is ignored because no password is stored. Case 10 gets
// both the old and the retyped password wrong, and only the message for the old one appears, so
// that is checked first.
INSTANTIATE_TEST_SUITE_P(
    Entries, ChangeOKTest,
    ::testing::Values(
        ChangeCase{"FirstPassword_Written", nullptr, "", "Secret", "Secret", 0},  // 1: the first password
                                                                                  // 2: retyped in another case
        ChangeCase{"RetypedInOtherCase_Written", nullptr, "ignored", "abc", "ABC", 0},
        ChangeCase{"RetypeOneLetterOff_Different", nullptr, "", "abc", "abd", 2},  // 3
        ChangeCase{"RetypeEmpty_Different", nullptr, "", "abc", "", 2},            // 4
        ChangeCase{"OldInOtherCase_Written", "old", "OLD", "new", "new", 0},       // 5: the old one in another case
        ChangeCase{"EmptyNew_WrittenAsNone", "old", "old", "", "", 0},             // 6: an empty value: no password
        ChangeCase{"OldWithExtraLetter_BadOld", "old", "olde", "new", "new", 1},   // 7
        ChangeCase{"OldEmpty_BadOld", "old", "", "new", "new", 1},                 // 8
        // 9: old right, retype wrong
        ChangeCase{"OldRightRetypeWrong_Different", "old", "old", "new", "newer", 2},
        ChangeCase{"BothWrong_BadOldFirst", "old", "bad", "new", "newer", 1}),  // 10: the old password first
    CaseName());

// The file changes to another password while the dialog is open, yet "first" is still accepted as
// the old one, and the new password replaces "second" in the file.
TEST_F(ChangeTest, TheOldPasswordIsTheOneReadAtOpening) {
    StorePassword("first");
    Open();
    StorePassword("second");
    Type(dlg_, 104, "first");
    Type(dlg_, 105, "third");
    Type(dlg_, 106, "third");
    EXPECT_EQ(Send(WM_COMMAND, IDOK), TRUE);
    EXPECT_EQ(StoredPassword(), Scrambled("third"));
}

// The three texts would have been accepted by OK, so only the choice of Cancel keeps the file
// unchanged.
TEST_F(ChangeTest, CancelWritesNothing) {
    StorePassword("old");
    const std::string before = ReadIni();
    Open();
    Type(dlg_, 104, "old");
    Type(dlg_, 105, "new");
    Type(dlg_, 106, "new");
    EXPECT_EQ(Send(WM_COMMAND, IDCANCEL), FALSE);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"end 0"}));
    EXPECT_EQ(ReadIni(), before);
}

TEST_F(ChangeTest, HelpOpensTopic9000AndQuitsWithTheDialog) {
    Open();
    g_helpResults = {TRUE};
    EXPECT_EQ(Send(WM_COMMAND, 109), FALSE);
    const std::string d = std::to_string(dlg_);
    // Command 1 is HELP_CONTEXT, which opens the topic given as the data, here 9000.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"help " + d + " control.hlp 1 9000"}));
    g_calls.clear();
    EXPECT_EQ(Send(WM_COMMAND, IDCANCEL), FALSE);
    // Command 2 is HELP_QUIT. It is sent after the dialog has ended, and only because help had
    // been started.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"end 0", "help " + d + " control.hlp 2 0"}));
}

// The registered message takes the same path as button 109. This time OK closes the dialog, so
// leaving by either button has to quit help.
TEST_F(ChangeTest, TheHelpMessageCountsAsTheHelpButton) {
    MyHelpMessage = RegisterWindowMessage("Screen Saver.Nubo");
    Open();
    g_helpResults = {TRUE};
    EXPECT_EQ(Send(MyHelpMessage), FALSE);
    Type(dlg_, 105, "pw");
    Type(dlg_, 106, "pw");
    EXPECT_EQ(Send(WM_COMMAND, IDOK), TRUE);
    const std::string d = std::to_string(dlg_);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"help " + d + " control.hlp 1 9000", "end 1",
                                                 "help " + d + " control.hlp 2 0"}));
}

// Help starts on the first try and fails on the second, which brings up the message box. The last
// result counts, so Cancel then sends no HELP_QUIT.
TEST_F(ChangeTest, HelpThatCannotStartSaysSoAndIsNotQuit) {
    Open();
    g_helpResults = {TRUE, FALSE};
    Send(WM_COMMAND, 109);
    Send(WM_COMMAND, 109, MAKELPARAM(0, BN_CLICKED));
    EXPECT_EQ(g_calls.back(), Box("no help", "Nubo", MB_OK));
    g_calls.clear();
    Send(WM_COMMAND, IDCANCEL);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"end 0"}));
}

// WM_NULL is also 0, so a plain comparison with MyHelpMessage would take it for the help request.
// The procedure must leave out an unregistered value of 0.
TEST_F(ChangeTest, WithoutARegisteredHelpMessageNothingIsTakenForIt) {
    MyHelpMessage = 0;
    Open();
    EXPECT_EQ(Send(WM_NULL), FALSE);
    EXPECT_TRUE(g_calls.empty());
}

// The retype edit 106 and the label 100 are among these ids: a command from either changes nothing
// and is reported as not handled.
TEST_F(ChangeTest, OtherIdsAreNotHandled) {
    Open();
    for (WPARAM id : {(WPARAM)106, (WPARAM)110, (WPARAM)200, (WPARAM)100, (WPARAM)3})
        EXPECT_EQ(Send(WM_COMMAND, id), FALSE) << id;
    EXPECT_EQ(Send(WM_PAINT), FALSE);
    EXPECT_TRUE(g_calls.empty());
}

}  // namespace

// ---- the wraps ----

namespace {

// Each wrap of this binary takes: the saver's own call reaches the replacement.
class WrapTakesTest : public PasswordDialogTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(WrapTakesTest, TheSaverReachesTheReplacement) {
    // With protection switched on, fnGetPassword goes on to ask for the password, which is the
    // step that calls DialogBox.
    WriteIni("[Screen Saver.Nubo]\nPWProtected=1\n");
    fnGetPassword(MakeWindow());  // DialogBox
    // A dialog with no controls is enough, since the help and Cancel commands have to work here
    // without any edits.
    HWND dlg = MakeDialog({});
    // SetUp leaves the list of help answers empty, so WinHelp fails and the procedure goes on to
    // MessageBox: one command reaches two of the wraps.
    DlgChangePassword(dlg, WM_COMMAND, IDC_HELP, 0);  // WinHelp, which fails: MessageBox
    DlgChangePassword(dlg, WM_COMMAND, IDCANCEL, 0);  // EndDialog
    EXPECT_GT(WrappedCalls(GetParam()), 0)
        << GetParam() << " is wrapped but its replacement was never called: the --wrap name matches no call";
}

// One test for each name in SHELL_WRAPPED. A function added to that list must also be reached by
// one of the steps above, or its test fails.
INSTANTIATE_TEST_SUITE_P(PasswordWraps, WrapTakesTest, ::testing::ValuesIn(SplitNames(SHELL_WRAPPED)), WrapName{});

}  // namespace
