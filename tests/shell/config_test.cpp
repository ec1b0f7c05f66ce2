// The configuration dialog's procedure, driven with messages over a stand-in
// dialog: a plain window with child windows of the right ids that keep a
// check state, as check boxes do.  EndDialog and DialogBox are wrapped at
// link time to record how the dialog ends and which dialog it opens.
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/kernel/fail.h"
#include "platform/kernel/module.h"
#include "platform/user/user.h"
#include "tests/shell/shell_fixture.h"

#include "cc/globals.h"
#include "res/resource.h"
#include "scrnsave/scrnsave.h"

#include <windows.h>

using namespace shelltest;

extern "C" {
// With the linker's --wrap, the saver's calls to EndDialog arrive at __wrap_EndDialog, while
// __real_EndDialog still names the original. The asm labels give these declarations exactly those
// symbol names, which is how the link finds them.
void RealEndDialog(HWND, int) __asm__("__real_EndDialog");
void WrapEndDialog(HWND, int) __asm__("__wrap_EndDialog");
int RealDialogBox(HINSTANCE, LPCSTR, HWND, DLGPROC) __asm__("__real_DialogBox");
int WrapDialogBox(HINSTANCE, LPCSTR, HWND, DLGPROC) __asm__("__wrap_DialogBox");
}

namespace {

// Log of what the procedure caused, in order. Tests mostly compare the whole vector, so an extra,
// missing or reordered call fails them as well as a wrong one.
std::vector<std::string> g_calls;
std::map<HWND, UINT> g_checks;  // the stand-in check boxes' states

}  // namespace

// Logs first, then lets the real EndDialog run, so the window still goes through the normal end.
void WrapEndDialog(HWND hwnd, int result) {
    CountWrapped("EndDialog");
    g_calls.push_back("end " + std::to_string(hwnd) + " " + std::to_string(result));
    RealEndDialog(hwnd, result);
}

// Opens nothing and returns 1 at once, so a test never enters a nested dialog loop. The template
// is logged as a number because it is an integer id passed as a pointer. The instance adds text
// only when it differs from hMainInstance, so an expected entry without that text checks the
// instance too.
int WrapDialogBox(HINSTANCE inst, LPCSTR tmpl, HWND owner, DLGPROC proc) {
    CountWrapped("DialogBox");
    g_calls.push_back("dialog " + std::to_string((uintptr_t)tmpl) + " owner " + std::to_string(owner) +
                      (proc == DlgChangePassword ? " change" : " other") +
                      (inst == hMainInstance ? "" : " (another instance)"));
    return 1;
}

namespace {

// Keeps only the check state and does not flip on a click: a test plays that part by writing
// g_checks. A button never set reads as 0, since the map creates a missing entry with that value.
LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == BM_SETCHECK) {
        g_checks[hwnd] = wParam;
        return 0;
    }
    if (msg == BM_GETCHECK) return g_checks[hwnd];
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Makes the request to move the focus visible in the log, as the control's handle followed by
// lParam.
LRESULT CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NEXTDLGCTL) g_calls.push_back("next " + std::to_string(wParam) + " " + std::to_string(lParam));
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class ConfigTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        g_calls.clear();
        g_checks.clear();
        dlg_ = MakeWindow(DialogProc, WS_POPUP | WS_VISIBLE | WS_CAPTION, 300, 150);
        for (int id : {IDOK, IDCANCEL, 100, 101, 103}) {
            WNDCLASS wc{};
            wc.lpfnWndProc = ButtonProc;
            wc.hInstance = hInst_;
            wc.lpszClassName = "ShellTestButton";
            RegisterClass(&wc);
            HWND h = CreateWindowEx(0, "ShellTestButton", "", WS_CHILD | WS_VISIBLE, 0, 0, 20, 10, dlg_, (HMENU)id,
                                    hInst_, nullptr);
            // The procedure finds its controls by id, so a control that cannot be found that way
            // stops the set-up here.
            ASSERT_EQ(GetDlgItem(dlg_, id), h);
        }
        hMainInstance = hInst_;
        // Both are cleared so that OpenTest can tell that WM_INITDIALOG has set them.
        hMainWindow = 0;
        IsConfigure = 0;
    }

    // Calls the saver's procedure directly, with no dialog manager between, so the result is the
    // procedure's own answer.
    BOOL Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
        return ScreenSaverConfigureDialog(dlg_, msg, wParam, lParam);
    }
    // Builds the 16-bit form of WM_COMMAND: the id is in wParam, the notification code in the high
    // word of lParam and the control's handle, here 0, in the low word.
    BOOL Command(WPARAM id, WORD code = BN_CLICKED) { return Send(WM_COMMAND, id, MAKELPARAM(0, code)); }
    UINT Checked(int id) { return g_checks[GetDlgItem(dlg_, id)]; }
    bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(dlg_, id)); }
    // OK and Cancel are both expected to end with 0, so one expected entry serves for either.
    std::string End() const { return "end " + std::to_string(dlg_) + " 0"; }

    // The default "(none)" tells a key that was never written from one written as 0.
    std::string Key(const char* key) {
        char buf[32];
        GetPrivateProfileString("Screen Saver.Nubo", key, "(none)", buf, sizeof buf, "control.ini");
        return buf;
    }

    HWND dlg_ = 0;
};

struct OpenCase {
    const char* name;
    const char* ini;  // nullptr: no file
    UINT protect;
    UINT clear;
};

// GoogleTest prints a parameter through this function, so a failure shows the case's name instead
// of the raw bytes of the struct.
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class OpenTest : public ConfigTest, public ::testing::WithParamInterface<OpenCase> {};

// Opening reads the settings into the boxes, and button 101 follows the protection box. The log
// must stay empty, as opening neither ends the dialog nor starts another.
TEST_P(OpenTest, TheBoxesShowTheSettings) {
    const OpenCase c = GetParam();
    if (c.ini) WriteIni(c.ini);
    EXPECT_EQ(Send(WM_INITDIALOG), FALSE);  // the focus is left to the dialog manager
    EXPECT_EQ(hMainWindow, dlg_);
    EXPECT_EQ(IsConfigure, 1);
    EXPECT_EQ(Checked(100), c.protect);
    EXPECT_EQ(Checked(103), c.clear);
    EXPECT_EQ(Enabled(101), c.protect != 0);
    EXPECT_EQ(nubo::UserLiveTimers(), 0u);
    EXPECT_STREQ(szName, "Nubo");
    EXPECT_STREQ(szAppName, "Screen Saver.Nubo");
    EXPECT_TRUE(g_calls.empty());
}

// The two keys have different defaults: a missing PWProtected counts as 0 and a missing Clear as
// 1. Case 1 therefore expects 0 and 1 with no file, and case 3 gets its checked clear box from the
// default alone.
INSTANTIATE_TEST_SUITE_P(
    Files, OpenTest,
    ::testing::Values(OpenCase{"NoFile_ClearChecked", nullptr, 0, 1},                                              // 1
                      OpenCase{"ClearOff_ProtectChecked", "[Screen Saver.Nubo]\nPWProtected=1\nClear=0\n", 1, 0},  // 2
                      OpenCase{"NoClearKey_BothChecked", "[Screen Saver.Nubo]\nPWProtected=1\n", 1, 1},            // 3
                      OpenCase{"ClearKeyOnly_NoneChecked", "[Screen Saver.Nubo]\nClear=0\n", 0, 0}),               // 4
    CaseName());

// Here the procedure itself flips the value and sets the box to match. With no key stored it
// starts at 1, goes to 0 on the first click and back to 1 on the second.
TEST_F(ConfigTest, ClearScreenChangesOnlyWhenTold) {
    Send(WM_INITDIALOG);
    EXPECT_EQ(Command(103), TRUE);
    EXPECT_EQ(ClearScreen, 0);
    EXPECT_EQ(Checked(103), 0u);
    EXPECT_EQ(Command(103), TRUE);
    EXPECT_EQ(ClearScreen, 1);
    EXPECT_EQ(Checked(103), 1u);
    EXPECT_TRUE(g_calls.empty());
}

// Unlike box 103, this one is read and not flipped by the procedure: whatever state the box has
// goes into fPasswordProtected and decides whether button 101 is enabled.
TEST_F(ConfigTest, PasswordProtectedEnablesSetPassword) {
    Send(WM_INITDIALOG);
    ASSERT_FALSE(Enabled(101));
    g_checks[GetDlgItem(dlg_, 100)] = 1;  // the automatic box flips itself first
    EXPECT_EQ(Command(100), TRUE);
    EXPECT_EQ(fPasswordProtected, 1);
    EXPECT_EQ(Checked(100), 1u);
    EXPECT_TRUE(Enabled(101));
    g_checks[GetDlgItem(dlg_, 100)] = 0;
    EXPECT_EQ(Command(100), TRUE);
    EXPECT_EQ(fPasswordProtected, 0);
    EXPECT_FALSE(Enabled(101));
}

TEST_F(ConfigTest, OKWritesBothKeysFromTheBoxesEveryTime) {
    Send(WM_INITDIALOG);
    EXPECT_EQ(Command(IDOK), TRUE);
    // Nothing was clicked, yet both keys are written, with the defaults 0 and 1.
    EXPECT_EQ(Key("PWProtected"), "0");
    EXPECT_EQ(Key("Clear"), "1");
    EXPECT_EQ(g_calls, (std::vector<std::string>{End()}));

    // The boxes, not the variables, decide.
    g_checks[GetDlgItem(dlg_, 100)] = 1;
    // Only the boxes are changed, with no command sent, so the variables still hold 0 and 1 when
    // OK arrives. Values of 1 and 0 in the file can then come only from the boxes.
    g_checks[GetDlgItem(dlg_, 103)] = 0;
    EXPECT_EQ(Command(IDOK), TRUE);
    EXPECT_EQ(Key("PWProtected"), "1");
    EXPECT_EQ(Key("Clear"), "0");
    EXPECT_EQ(fPasswordProtected, 1);
    EXPECT_EQ(ClearScreen, 0);
}

// Both clicks run before Cancel, and the file's text must still be the same to the last character.
TEST_F(ConfigTest, CancelWritesNothing) {
    WriteIni("[Screen Saver.Nubo]\nPWProtected=1\nClear=1\n");
    Send(WM_INITDIALOG);
    Command(103);
    Command(100);
    EXPECT_EQ(Command(IDCANCEL), TRUE);
    EXPECT_EQ(ReadIni(), "[Screen Saver.Nubo]\nPWProtected=1\nClear=1\n");
    EXPECT_EQ(g_calls, (std::vector<std::string>{End()}));
}

TEST_F(ConfigTest, OtherCommandsAreNotHandled) {
    Send(WM_INITDIALOG);
    for (WPARAM id : {(WPARAM)102, (WPARAM)104, (WPARAM)0, (WPARAM)0xFFFF}) EXPECT_EQ(Command(id), FALSE) << id;
    // The help message that F1 posts is left alone too.
    MyHelpMessage = RegisterWindowMessage("Screen Saver.Nubo");
    EXPECT_EQ(Send(MyHelpMessage), FALSE);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_FALSE(nubo::UserQuitPending());
}

TEST_F(ConfigTest, SetPasswordRunsTheChangeDialogThenFocusesOK) {
    Send(WM_INITDIALOG);
    // Counted before the command and compared after it, so a procedure instance that is made for
    // the dialog and not freed shows up as a difference.
    const std::size_t procs = nubo::ProcInstanceLiveCount();
    EXPECT_EQ(Command(101), TRUE);
    // The order counts: the change dialog, template 2000, runs first, then the focus goes to OK.
    // The final 1 is the lParam that says wParam holds a control's handle.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"dialog 2000 owner " + std::to_string(dlg_) + " change",
                                                 "next " + std::to_string(GetDlgItem(dlg_, IDOK)) + " 1"}));
    EXPECT_EQ(nubo::ProcInstanceLiveCount(), procs);
}

TEST_F(ConfigTest, SetPasswordWithoutAProcedureInstanceDoesNothing) {
    Send(WM_INITDIALOG);
    // Makes the next MakeProcInstance call fail. Neither the dialog nor the focus message may
    // follow, and the command reports FALSE.
    nubo::FailNth("MakeProcInstance", 1);
    EXPECT_EQ(Command(101), FALSE);
    nubo::FailReset();
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(ConfigTest, DestructionStopsNoTimer) {
    Send(WM_INITDIALOG);
    // The timer's id is put in the saver's own idTimer, so a WM_DESTROY handler that killed that
    // timer would bring the live count from 1 to 0.
    idTimer = SetTimer(0, 0, 100, [](HWND, UINT, UINT, DWORD) {});  // someone else's
    ASSERT_NE(idTimer, 0);
    EXPECT_EQ(Send(WM_DESTROY), FALSE);
    EXPECT_EQ(nubo::UserLiveTimers(), 1u);
    EXPECT_TRUE(g_calls.empty());
}

struct DefaultCase {
    const char* name;
    UINT msg;
    WPARAM wParam;
    BOOL result;
    bool ends;
};

void PrintTo(const DefaultCase& c, std::ostream* os) { *os << c.name; }

class DefaultProcTest : public ConfigTest, public ::testing::WithParamInterface<DefaultCase> {};

// Tests ConfigureDialogProc on its own, without opening the dialog first. A case that ends must
// log exactly one entry, and the others none.
TEST_P(DefaultProcTest, OnlyOKAndCancelEndTheDialog) {
    const DefaultCase c = GetParam();
    EXPECT_EQ(ConfigureDialogProc(dlg_, c.msg, c.wParam, 0), c.result);
    if (c.ends)
        EXPECT_EQ(g_calls, (std::vector<std::string>{End()}));
    else
        EXPECT_TRUE(g_calls.empty());
}

// Case 4 shows that the password button means nothing to this procedure, though
// ScreenSaverConfigureDialog acts on it. Case 6 sends the OK id under another message, so the id
// alone must not end the dialog.
INSTANTIATE_TEST_SUITE_P(
    Messages, DefaultProcTest,
    ::testing::Values(DefaultCase{"CommandOK_Ends", WM_COMMAND, IDOK, TRUE, true},               // 1
                      DefaultCase{"CommandCancel_Ends", WM_COMMAND, IDCANCEL, TRUE, true},       // 2: the same result
                      DefaultCase{"CommandThree_Ignored", WM_COMMAND, 3, FALSE, false},          // 3
                      DefaultCase{"CommandSetPassword_Ignored", WM_COMMAND, 101, FALSE, false},  // 4
                      DefaultCase{"InitDialog_Ignored", WM_INITDIALOG, 0, FALSE, false},         // 5
                      DefaultCase{"SysCommandOK_Ignored", WM_SYSCOMMAND, IDOK, FALSE, false},    // 6
                      DefaultCase{"Destroy_Ignored", WM_DESTROY, 0, FALSE, false}),              // 7
    CaseName());

TEST_F(ConfigTest, RegisterDialogClassesAgrees) { EXPECT_EQ(RegisterDialogClasses(hInst_), TRUE); }

}  // namespace

// ---- the wraps ----

namespace {

// Each wrap of this binary takes: the saver's own call reaches the replacement.
class WrapTakesTest : public ConfigTest, public ::testing::WithParamInterface<std::string> {};

// The same messages run for each wrapped name, so between them they have to reach every function
// on the list.
TEST_P(WrapTakesTest, TheSaverReachesTheReplacement) {
    Send(WM_INITDIALOG);
    Command(IDC_SETPASSWORD);  // DialogBox
    Command(IDCANCEL);         // EndDialog
    EXPECT_GT(WrappedCalls(GetParam()), 0)
        << GetParam() << " is wrapped but its replacement was never called: the --wrap name matches no call";
}

// The list of names comes from SHELL_WRAPPED. A name added there needs a step in the test above
// that makes the saver call it.
INSTANTIATE_TEST_SUITE_P(ConfigWraps, WrapTakesTest, ::testing::ValuesIn(SplitNames(SHELL_WRAPPED)), WrapName{});

}  // namespace
