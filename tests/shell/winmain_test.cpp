// The entry point: the command line, the saver window it makes, the
// configuration dialog it runs, Pen Windows, the F1 hook of the dialogs,
// the password gate, and whole runs of the saver.
//
// RegisterClass, CreateWindowEx, DialogBox, RegisterDialogClasses,
// RegisterWindowMessage, SetWindowsHook, UnhookWindowsHook, GetProcAddress,
// GetSystemMetrics and OutputDebugString are wrapped at link time: the
// wrappers log the call and, unless a test says otherwise, call the real one.
#include <ostream>
#include <string>
#include <vector>

#include "platform/kernel/fail.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/module.h"
#include "platform/user/user.h"
#include "tests/shell/shell_fixture.h"

#include "cc/globals.h"
#include "nubo/nubo.h"
#include "scrnsave/scrnsave.h"

#include <windows.h>

using namespace shelltest;

extern "C" {
// The asm labels bind these C++ names to the symbols of the linker's --wrap option: a call to
// RegisterClass from another object lands in __wrap_RegisterClass, and __real_RegisterClass is the
// untouched function. The Wrap definitions must stay at global scope to match these declarations,
// which is why the unnamed namespace closes before them.
BOOL RealRegisterClass(const WNDCLASS*) __asm__("__real_RegisterClass");
BOOL WrapRegisterClass(const WNDCLASS*) __asm__("__wrap_RegisterClass");
HWND RealCreateWindowEx(DWORD, LPCSTR, LPCSTR, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE,
                        void*) __asm__("__real_CreateWindowEx");
HWND WrapCreateWindowEx(DWORD, LPCSTR, LPCSTR, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE,
                        void*) __asm__("__wrap_CreateWindowEx");
int RealDialogBox(HINSTANCE, LPCSTR, HWND, DLGPROC) __asm__("__real_DialogBox");
int WrapDialogBox(HINSTANCE, LPCSTR, HWND, DLGPROC) __asm__("__wrap_DialogBox");
BOOL RealRegisterDialogClasses(HINSTANCE) __asm__("__real_RegisterDialogClasses");
BOOL WrapRegisterDialogClasses(HINSTANCE) __asm__("__wrap_RegisterDialogClasses");
UINT RealRegisterWindowMessage(LPCSTR) __asm__("__real_RegisterWindowMessage");
UINT WrapRegisterWindowMessage(LPCSTR) __asm__("__wrap_RegisterWindowMessage");
HHOOK RealSetWindowsHook(int, HOOKPROC) __asm__("__real_SetWindowsHook");
HHOOK WrapSetWindowsHook(int, HOOKPROC) __asm__("__wrap_SetWindowsHook");
BOOL RealUnhookWindowsHook(int, HOOKPROC) __asm__("__real_UnhookWindowsHook");
BOOL WrapUnhookWindowsHook(int, HOOKPROC) __asm__("__wrap_UnhookWindowsHook");
FARPROC RealGetProcAddress(HINSTANCE, LPCSTR) __asm__("__real_GetProcAddress");
FARPROC WrapGetProcAddress(HINSTANCE, LPCSTR) __asm__("__wrap_GetProcAddress");
int RealGetSystemMetrics(int) __asm__("__real_GetSystemMetrics");
int WrapGetSystemMetrics(int) __asm__("__wrap_GetSystemMetrics");
void RealOutputDebugString(LPCSTR) __asm__("__real_OutputDebugString");
void WrapOutputDebugString(LPCSTR) __asm__("__wrap_OutputDebugString");
}

namespace {

// What the entry point asked for, and how the wrappers answer.
struct Seen {
    // Tests compare this list whole, so one extra, absent or swapped entry fails them. A wrapper
    // that starts to log something new changes the expected lists too.
    std::vector<std::string> calls;  // in order: "class", "window", "dialog 2003", "hook", "unhook", "pen 1"...
    WNDCLASS cls{};
    // Copied as text at the time of the call, because cls keeps just the caller's pointer to the
    // name.
    std::string className;
    DWORD exStyle = 0, style = 0;
    std::string wndClass, title;
    // The start values here and below are ones the tests do not expect (-1, 1, 0xFFFF, 99). An
    // expected 0 can then pass only if a wrapper really recorded it.
    int x = -1, y = -1, cx = -1, cy = -1;
    HWND parent = 1;
    HMENU menu = 1;
    HINSTANCE wndInst = 0;
    HWND owner = 0xFFFF;
    HINSTANCE dlgInst = 0;
    // hMainWindow as it stood when the dialog was asked for; reading the global after WinMain
    // returns would not show that moment.
    HWND mainAtDialog = 0xFFFF;
    std::size_t hooksAtDialog = 99;
    HOOKPROC hooked = nullptr;
    // Calls to OutputDebugString, which stand for animation steps when g_debug is on.
    int steps = 0;
} g;

// Applies to the class WindowsScreenSaverClass alone; windows of other classes are still made.
bool g_failCreate = false;  // CreateWindowEx makes nothing
bool g_fakeDialog = true;   // DialogBox records and returns g_dialogResult
int g_dialogResult = 0;
bool g_refuseDialogClasses = false;
bool g_noMessage = false;   // RegisterWindowMessage fails
// Has two uses: it is the answer to SM_PENWINDOWS and the module for which WrapGetProcAddress
// hands out the fake entry. 0 means there is no Pen Windows.
HINSTANCE g_penModule = 0;  // what SM_PENWINDOWS answers
bool g_penHasEntry = true;
bool g_debug = false;

// Integer resource ids are turned into text without being dereferenced, so template 2003 gives
// "#2003" and a real string gives its own characters.
std::string Name(LPCSTR s) {
    return IS_INTRESOURCE(s) ? "#" + std::to_string((uintptr_t)s) : std::string(s ? s : "(null)");
}

// Stands in for RegisterPenApp. It logs the flags and then the register argument, so "pen 1 1" is
// the registration and "pen 1 0" its undoing.
void FAR PASCAL FakeRegisterPenApp(WORD wFlags, BOOL fRegister) {
    g.calls.push_back("pen " + std::to_string(wFlags) + " " + std::to_string(fRegister));
}

}  // namespace

BOOL WrapRegisterClass(const WNDCLASS* wc) {
    // Each wrapper counts itself first, before it can refuse or fake the call, so WrapTakesTest
    // sees the call whatever the answer is.
    CountWrapped("RegisterClass");
    g.calls.push_back("class");
    g.cls = *wc;
    g.className = Name(wc->lpszClassName);
    return RealRegisterClass(wc);
}

HWND WrapCreateWindowEx(DWORD ex, LPCSTR cls, LPCSTR title, DWORD style, int x, int y, int cx, int cy, HWND parent,
                        HMENU menu, HINSTANCE inst, void* param) {
    CountWrapped("CreateWindowEx");
    // The filter keeps windows made by the tests out of the record and lets them through even
    // while g_failCreate is set.
    if (Name(cls) == "WindowsScreenSaverClass") {
        g.calls.push_back("window");
        g.exStyle = ex;
        g.wndClass = Name(cls);
        g.title = Name(title);
        g.style = style;
        g.x = x, g.y = y, g.cx = cx, g.cy = cy;
        g.parent = parent;
        g.menu = menu;
        g.wndInst = inst;
        // The refusal comes after the recording, so a test can inspect every argument of a window
        // that was never made.
        if (g_failCreate) return 0;
    }
    return RealCreateWindowEx(ex, cls, title, style, x, y, cx, cy, parent, menu, inst, param);
}

int WrapDialogBox(HINSTANCE inst, LPCSTR tmpl, HWND owner, DLGPROC proc) {
    CountWrapped("DialogBox");
    // substr(1) drops the "#" that Name puts before an integer id: "#2003" is logged as "dialog
    // 2003".
    g.calls.push_back("dialog " + Name(tmpl).substr(1));
    g.dlgInst = inst;
    g.owner = owner;
    g.mainAtDialog = hMainWindow;
    g.hooksAtDialog = nubo::UserLiveHooks();
    // The faked answer needs neither a template nor a message loop. With g_fakeDialog off the real
    // call runs and its result goes back to the caller.
    if (g_fakeDialog) return g_dialogResult;
    return RealDialogBox(inst, tmpl, owner, proc);
}

BOOL WrapRegisterDialogClasses(HINSTANCE inst) {
    CountWrapped("RegisterDialogClasses");
    // Logged before the refusal, so a refused attempt still shows in the list.
    g.calls.push_back("dialog classes");
    if (g_refuseDialogClasses) return FALSE;
    return RealRegisterDialogClasses(inst);
}

UINT WrapRegisterWindowMessage(LPCSTR name) {
    CountWrapped("RegisterWindowMessage");
    // 0 is how RegisterWindowMessage reports failure. This wrapper adds nothing to g.calls, so the
    // expected lists do not mention the registration.
    if (g_noMessage) return 0;
    return RealRegisterWindowMessage(name);
}

HHOOK WrapSetWindowsHook(int id, HOOKPROC proc) {
    CountWrapped("SetWindowsHook");
    g.calls.push_back("hook " + std::to_string(id));
    // Kept so that the unhook wrapper can tell whether the same procedure is being removed.
    g.hooked = proc;
    return RealSetWindowsHook(id, proc);
}

BOOL WrapUnhookWindowsHook(int id, HOOKPROC proc) {
    CountWrapped("UnhookWindowsHook");
    // Removing a different procedure adds a suffix to the entry, which makes the exact list
    // comparisons fail.
    g.calls.push_back(std::string("unhook ") + std::to_string(id) + (proc == g.hooked ? "" : " (another procedure)"));
    return RealUnhookWindowsHook(id, proc);
}

FARPROC WrapGetProcAddress(HINSTANCE inst, LPCSTR name) {
    CountWrapped("GetProcAddress");
    // The test for a nonzero g_penModule matters: without it a lookup with module 0 would match
    // the "no Pen Windows" setting and get the fake entry.
    if (g_penModule && inst == g_penModule) {
        g.calls.push_back("lookup " + Name(name));
        // The step through void (*)(void) lets the compiler convert between unlike function
        // pointer types without a warning.
        return g_penHasEntry ? (FARPROC)(void (*)(void))FakeRegisterPenApp : nullptr;
    }
    return RealGetProcAddress(inst, name);
}

int WrapGetSystemMetrics(int n) {
    CountWrapped("GetSystemMetrics");
    // The metric is the module handle of Pen Windows, not a flag, so the caller can pass the
    // answer straight to GetProcAddress.
    if (n == SM_PENWINDOWS) return g_penModule;
    // A debug system makes the saver trace its steps through OutputDebugString, and that is what
    // g.steps counts.
    if (n == SM_DEBUG) return g_debug;
    return RealGetSystemMetrics(n);
}

void WrapOutputDebugString(LPCSTR s) {
    CountWrapped("OutputDebugString");
    g.steps++;
    RealOutputDebugString(s);
}

namespace {

class WinMainTest : public ShellTest {
protected:
    void SetUp() override {
        // Must be set before the base SetUp runs. The platform then starts when a test calls
        // StartPlatform, which leaves time to queue input or write settings first.
        startInSetUp_ = false;
        ShellTest::SetUp();
        // The record and the switches are globals shared by the tests of one process, so each test
        // has to put them back.
        g = Seen{};
        // Refusing the saver window is the default here, so a "/s" run returns at once instead of
        // entering its message loop. RunTest turns this off.
        g_failCreate = true;
        g_fakeDialog = true;
        g_dialogResult = 0;
        g_refuseDialogClasses = false;
        g_noMessage = false;
        g_penModule = 0;
        g_penHasEntry = true;
        g_debug = false;
    }
    void StartPlatform() {
        Start();
        // Counted after the start, so procedure instances made by the platform's own start are not
        // mistaken for leaks of WinMain.
        procsBefore_ = nubo::ProcInstanceLiveCount();
    }
    int Run(const char* cmdLine, HINSTANCE hPrev = 0) {
        // WinMain takes a writable command line, so it gets a copy that lives until the call
        // returns.
        std::string line = cmdLine;
        return WinMain(hInst_, hPrev, line.data(), SW_SHOWNORMAL);
    }
    std::size_t procsBefore_ = 0;
};

// ---- the command line ----

// Names a command-line case: "/s" is slash_s, "-S" dash_S.
std::string SwitchName(const ::testing::TestParamInfo<const char*>& info) {
    std::string n = info.param;
    if (n[0] == '/') n = "slash_" + n.substr(1);
    if (n[0] == '-') n = "dash_" + n.substr(1);
    return n;
}

class SaverSwitchTest : public WinMainTest, public ::testing::WithParamInterface<const char*> {};

// The expected list also fixes the order inside WinMain: the hook goes in before the class is
// registered, and it comes out again although the window could not be made.
TEST_P(SaverSwitchTest, MakesTheFullScreenTopmostWindow) {
    StartPlatform();
    EXPECT_EQ(Run(GetParam()), 0);  // the window is refused: exit 0
    EXPECT_EQ(g.calls, (std::vector<std::string>{"hook -1", "class", "window", "unhook -1"}));
    EXPECT_EQ(g.className, "WindowsScreenSaverClass");
    EXPECT_EQ(g.cls.style, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS);
    // The same style as a number: 0x0001 + 0x0002 + 0x0008 + 0x0800 = 0x080B. It checks the values
    // of the constants as well as their choice.
    EXPECT_EQ(g.cls.style, 0x080B);
    EXPECT_EQ(g.cls.lpfnWndProc, ScreenSaverProc);
    EXPECT_EQ(g.cls.cbClsExtra, 0);
    EXPECT_EQ(g.cls.cbWndExtra, 0);
    EXPECT_EQ(g.cls.hInstance, hInst_);
    EXPECT_EQ(g.cls.hCursor, 0);
    EXPECT_EQ(g.cls.hbrBackground, (HBRUSH)GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(g.cls.lpszMenuName, nullptr);
    EXPECT_EQ(g.exStyle, (DWORD)WS_EX_TOPMOST);
    EXPECT_EQ(g.title, "");
    EXPECT_EQ(g.style, (DWORD)(WS_POPUP | WS_VISIBLE));
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(g.cx, 640);
    EXPECT_EQ(g.cy, 480);
    EXPECT_EQ(g.parent, 0);
    EXPECT_EQ(g.menu, 0);
    EXPECT_EQ(g.wndInst, hInst_);
    EXPECT_EQ(hMainInstance, hInst_);
}

INSTANTIATE_TEST_SUITE_P(Lines, SaverSwitchTest, ::testing::Values("/s", "-s", "s", "/S", "-S", "S"), SwitchName);

class ConfigureSwitchTest : public WinMainTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ConfigureSwitchTest, TheActiveWindowOwnsTheDialog) {
    StartPlatform();
    HWND active = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, 100, 100);
    ASSERT_EQ(GetActiveWindow(), active);
    g.calls.clear();
    // A stale handle, put there so that the 0 expected in g.mainAtDialog proves WinMain clears
    // hMainWindow before it opens the dialog.
    hMainWindow = 0x1234;
    // The exit code is 1 although the faked dialog returns 0; the two are unrelated.
    EXPECT_EQ(Run(GetParam()), 1);
    EXPECT_EQ(g.calls, (std::vector<std::string>{"hook -1", "dialog classes", "dialog 2003", "unhook -1"}));
    EXPECT_EQ(g.owner, active);
    EXPECT_EQ(g.dlgInst, hInst_);
    EXPECT_EQ(g.mainAtDialog, 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, ConfigureSwitchTest, ::testing::Values("/c", "-c", "c", "/C", "-C", "C"), SwitchName);

struct LineCase {
    const char* name;
    const char* line;
};

// GoogleTest finds this by argument lookup when it prints a parameter, so it has to stay in the
// namespace of LineCase.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name << " \"" << c.line << "\""; }

class OtherLineTest : public WinMainTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(OtherLineTest, ConfiguresWithoutOwner) {
    StartPlatform();
    // An active window exists, so an owner of 0 shows that WinMain chose no owner and not that
    // there was none to find.
    MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, 100, 100);
    g.calls.clear();
    EXPECT_EQ(Run(GetParam().line), 1);
    EXPECT_EQ(g.calls, (std::vector<std::string>{"hook -1", "dialog classes", "dialog 2003", "unhook -1"}));
    EXPECT_EQ(g.owner, 0);
}

// A switch counts only as the whole line: one letter, or "/" or "-" and one letter. "/s " and "/c
// 1234" fail on length, "ss" on its first character, and they all end in the configuration dialog
// without an owner.
INSTANTIATE_TEST_SUITE_P(Lines, OtherLineTest,
                         ::testing::Values(LineCase{"Empty", ""},                // 1: nothing at all
                                           LineCase{"SwitchThenBlank", "/s "},   // 2: a switch followed by anything
                                           LineCase{"LeadingBlank", " /s"},      // 3: a leading blank
                                           LineCase{"SwitchThenLetter", "/sx"},  // 4
                                           LineCase{"ConfigureWithHandle", "/c 1234"},  // 5
                                           LineCase{"UnknownSwitch", "/p"},             // 6: an unknown switch
                                           LineCase{"SlashAlone", "/"},                 // 7
                                           LineCase{"DashAlone", "-"},                  // 8
                                           LineCase{"DoubledLetter", "ss"},             // 9
                                           LineCase{"OtherLetter", "/a"}),              // 10
                         CaseName());

TEST_F(WinMainTest, NoCommandLineAtAllConfiguresWithoutOwner) {
    StartPlatform();
    MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, 100, 100);
    g.calls.clear();
    // WinMain is called directly because Run builds a std::string, which cannot be made from a
    // null pointer.
    EXPECT_EQ(WinMain(hInst_, 0, nullptr, SW_SHOWNORMAL), 1);
    EXPECT_EQ(g.calls, (std::vector<std::string>{"hook -1", "dialog classes", "dialog 2003", "unhook -1"}));
    EXPECT_EQ(g.owner, 0);
}

TEST_F(WinMainTest, AnotherInstanceMakesNoWindow) {
    StartPlatform();
    // A nonzero previous instance ends the saver mode before the class is registered. The help
    // hook is still installed and removed around it.
    EXPECT_EQ(Run("/s", hInst_), 0);
    EXPECT_EQ(g.calls, (std::vector<std::string>{"hook -1", "unhook -1"}));
    EXPECT_EQ(nubo::UserLiveHooks(), 0u);
}

TEST_F(WinMainTest, TheDialogsResultIsNotTheExitCode) {
    StartPlatform();
    // -1 is DialogBox's failure value, 0 and 2 are ordinary results; none of them changes the exit
    // code.
    for (int r : {-1, 0, 2}) {
        g_dialogResult = r;
        EXPECT_EQ(Run("/c"), 1) << r;
    }
}

TEST_F(WinMainTest, RefusedDialogClassesSkipTheDialog) {
    StartPlatform();
    g_refuseDialogClasses = true;
    // Refused classes do not count as an error in the exit code: the result is still 1, with no
    // dialog shown.
    EXPECT_EQ(Run(""), 1);
    EXPECT_EQ(g.calls, (std::vector<std::string>{"hook -1", "dialog classes", "unhook -1"}));
}

// ---- the hook ----

TEST_F(WinMainTest, TheHelpHookIsThereWhileAModeRuns) {
    StartPlatform();
    EXPECT_EQ(Run("/c"), 1);
    EXPECT_EQ(g.hooksAtDialog, 1u);
    EXPECT_EQ(g.hooked, HelpMessageFilterHookFunction);
    // Registered message names ignore case, so the upper-case spelling must give the same number.
    // The real function is called to keep this lookup out of the wrapper's count.
    EXPECT_EQ(MyHelpMessage, RealRegisterWindowMessage("SCREEN SAVER.NUBO"));
    // Registered messages are numbered from 0xC000 up, so this also rules out the failure value 0.
    EXPECT_GE(MyHelpMessage, 0xC000);
    EXPECT_EQ(nubo::UserLiveHooks(), 0u);
    EXPECT_EQ(nubo::ProcInstanceLiveCount(), procsBefore_);
}

TEST_F(WinMainTest, WithoutAHelpMessageThereIsNoHook) {
    StartPlatform();
    g_noMessage = true;
    EXPECT_EQ(Run("/c"), 1);
    // With no hook installed there must be no unhook either, and no procedure instance may be left
    // behind.
    EXPECT_EQ(g.calls, (std::vector<std::string>{"dialog classes", "dialog 2003"}));
    EXPECT_EQ(nubo::ProcInstanceLiveCount(), procsBefore_);
}

TEST_F(WinMainTest, WithoutAProcedureInstanceForTheHookTheRunGoesOn) {
    StartPlatform();
    // The first procedure instance of a run belongs to the hook and the second to the dialog.
    // These numbers depend on that order in WinMain.
    nubo::FailNth("MakeProcInstance", 1);
    EXPECT_EQ(Run("/c"), 1);
    nubo::FailReset();
    EXPECT_EQ(g.calls, (std::vector<std::string>{"dialog classes", "dialog 2003"}));
    EXPECT_EQ(nubo::UserLiveHooks(), 0u);
    EXPECT_EQ(nubo::ProcInstanceLiveCount(), procsBefore_);
}

TEST_F(WinMainTest, WithoutAProcedureInstanceForTheDialogTheExitCodeIs0) {
    StartPlatform();
    nubo::FailNth("MakeProcInstance", 2);
    EXPECT_EQ(Run("/c"), 0);
    nubo::FailReset();
    // The list lacks "dialog classes" too: the dialog's procedure instance is made before the
    // classes are registered, and without it that whole part is skipped.
    EXPECT_EQ(g.calls, (std::vector<std::string>{"hook -1", "unhook -1"}));
    EXPECT_EQ(nubo::ProcInstanceLiveCount(), procsBefore_);
}

// ---- Pen Windows ----

TEST_F(WinMainTest, PenWindowsIsRegisteredAroundTheMode) {
    StartPlatform();
    // Any nonzero number will do, because the wrappers answer for this module and the real
    // GetProcAddress never sees it.
    g_penModule = 0x4321;
    EXPECT_EQ(Run("/c"), 1);
    // Pen Windows is registered before the hook is set and released before the hook is removed, so
    // the two pairs overlap and do not nest.
    EXPECT_EQ(g.calls, (std::vector<std::string>{"lookup RegisterPenApp", "pen 1 1", "hook -1", "dialog classes",
                                                 "dialog 2003", "pen 1 0", "unhook -1"}));
}

TEST_F(WinMainTest, PenWindowsWithoutTheEntryIsNotCalled) {
    StartPlatform();
    g_penModule = 0x4321;
    g_penHasEntry = false;
    // With a previous instance the run has no window and no dialog, which leaves just the lookup
    // and the hook in the list.
    EXPECT_EQ(Run("/s", hInst_), 0);
    EXPECT_EQ(g.calls, (std::vector<std::string>{"lookup RegisterPenApp", "hook -1", "unhook -1"}));
}

TEST_F(WinMainTest, WithoutPenWindowsNothingIsLookedUp) {
    StartPlatform();
    EXPECT_EQ(Run("/c"), 1);
    for (const std::string& c : g.calls) EXPECT_EQ(c.find("lookup"), std::string::npos) << c;
}

// ---- F1 in the dialogs ----

LRESULT CALLBACK PreviousHook(int code, WPARAM, LPARAM lParam) {
    // The cast through DWORD keeps the address from being sign-extended when it is widened to a
    // 64-bit pointer.
    const MSG* msg = (const MSG*)(uintptr_t)(DWORD)lParam;
    g.calls.push_back("previous " + std::to_string(code) + " " + MsgName(msg ? msg->message : 0));
    // 77 is a value our hook does not produce by itself in these cases, so getting it back proves
    // that the previous hook's result was returned unchanged.
    return 77;
}

enum Target { kControl, kDialog, kOwned, kNoWindow };

struct HelpCase {
    const char* name;
    int code;
    UINT msg;
    WPARAM key;
    Target target;
    // 1 means the hook took the message, 0 that it dropped it, and 77 that PreviousHook answered.
    LRESULT result;
    bool passedOn;
    int posts;  // help messages posted to the top-level window
};

void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.name; }

class HelpHookTest : public ShellTest, public ::testing::WithParamInterface<HelpCase> {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        g = Seen{};
        // WinMain does not run in these tests, so the message number it would register is set by
        // hand.
        MyHelpMessage = RealRegisterWindowMessage("Screen Saver.Nubo");
        dialog_ = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE | WS_CAPTION, 300, 200);
        // The control sits two levels below the dialog, so help reaches the dialog only if the
        // hook climbs past the first parent.
        group_ = MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, 200, 100, dialog_);
        control_ = MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, 50, 20, group_);
        owned_ = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, 50, 50, dialog_);
        ASSERT_NE(group_, 0);
        ASSERT_NE(control_, 0);
        ASSERT_NE(owned_, 0);
        // The hook that was there before ours, then ours, as WinMain installs it.
        SetWindowsHook(WH_MSGFILTER, PreviousHook);
        // SetWindowsHook returns the procedure that was installed before. The hook passes messages
        // on through this global, so it must be filled before the first message arrives.
        _fnNextMsgFilterHookFunc = SetWindowsHook(WH_MSGFILTER, HelpMessageFilterHookFunction);
        ASSERT_EQ(_fnNextMsgFilterHookFunc, PreviousHook);
        // Setting the two hooks went through the wrapper and logged two entries, which would spoil
        // the check for an empty list.
        g.calls.clear();
    }
    // Counts the help messages waiting for a window and removes them, so asking twice for the same
    // window gives 0 the second time.
    int HelpPosts(HWND hwnd) {
        MSG msg;
        int n = 0;
        while (PeekMessage(&msg, hwnd, MyHelpMessage, MyHelpMessage, PM_REMOVE)) n++;
        return n;
    }
    HWND dialog_ = 0, group_ = 0, control_ = 0, owned_ = 0;
};

TEST_P(HelpHookTest, F1InADialogBecomesHelpForTheDialog) {
    const HelpCase c = GetParam();
    MSG msg{};
    msg.hwnd = c.target == kControl ? control_ : c.target == kDialog ? dialog_ : c.target == kOwned ? owned_ : 0;
    msg.message = c.msg;
    msg.wParam = c.key;
    EXPECT_EQ(HelpMessageFilterHookFunction(c.code, 0, LowMsg(msg)), c.result);
    if (c.passedOn)
        EXPECT_EQ(g.calls, (std::vector<std::string>{"previous " + std::to_string(c.code) + " " + MsgName(c.msg)}));
    else
        EXPECT_TRUE(g.calls.empty());
    // For kControl, kDialog and kNoWindow the window to look at is the dialog. An owned popup has
    // an owner but is not a child, so it is its own top.
    const HWND top = c.target == kOwned ? owned_ : dialog_;
    EXPECT_EQ(HelpPosts(top), c.posts);
    // The other windows must have received nothing. The last term picks whichever of the dialog
    // and the popup was not counted above.
    EXPECT_EQ(HelpPosts(control_) + HelpPosts(group_) + HelpPosts(top == dialog_ ? owned_ : dialog_), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, HelpHookTest,
    // 1: up to the dialog
    ::testing::Values(
        HelpCase{"F1OnAControl_HelpsTheDialog", MSGF_DIALOGBOX, WM_KEYDOWN, VK_F1, kControl, 1, false, 1},
        // 2: the dialog itself
        HelpCase{"F1OnTheDialog_HelpsTheDialog", MSGF_DIALOGBOX, WM_KEYDOWN, VK_F1, kDialog, 1, false, 1},
        // 3: owned is not a child
        HelpCase{"F1OnOwnedWindow_HelpsIt", MSGF_DIALOGBOX, WM_KEYDOWN, VK_F1, kOwned, 1, false, 1},
        HelpCase{"F2_PassedOn", MSGF_DIALOGBOX, WM_KEYDOWN, VK_F2, kControl, 77, true, 0},  // 4: another key
        // 5: F1 released
        HelpCase{"F1Released_PassedOn", MSGF_DIALOGBOX, WM_KEYUP, VK_F1, kControl, 77, true, 0},
        HelpCase{"CharF1_PassedOn", MSGF_DIALOGBOX, WM_CHAR, VK_F1, kControl, 77, true, 0},              // 6
        HelpCase{"SysKeyDownF1_PassedOn", MSGF_DIALOGBOX, WM_SYSKEYDOWN, VK_F1, kControl, 77, true, 0},  // 7
        // 8: no window to help
        HelpCase{"F1WithoutAWindow_PassedOn", MSGF_DIALOGBOX, WM_KEYDOWN, VK_F1, kNoWindow, 77, true, 0},
        // 9: negative: passed on
        HelpCase{"NegativeCode_PassedOn", -1, WM_KEYDOWN, VK_F1, kControl, 77, true, 0},
        HelpCase{"NegativeCodeF2_PassedOn", -5, WM_KEYDOWN, VK_F2, kControl, 77, true, 0},  // 10
        // 11: positive: dropped
        HelpCase{"MessageBoxF1_Dropped", MSGF_MESSAGEBOX, WM_KEYDOWN, VK_F1, kControl, 0, false, 0},
        HelpCase{"MenuF1_Dropped", MSGF_MENU, WM_KEYDOWN, VK_F1, kControl, 0, false, 0},   // 12
        HelpCase{"MenuF2_Dropped", MSGF_MENU, WM_KEYDOWN, VK_F2, kControl, 0, false, 0}),  // 13
    CaseName());

TEST_P(HelpHookTest, AModalLoopSeesTheSameThroughTheHookChain) {
    const HelpCase c = GetParam();
    if (c.code < 0) return;  // a modal loop calls the chain with its own code
    MSG msg{};
    msg.hwnd = c.target == kControl ? control_ : c.target == kDialog ? dialog_ : c.target == kOwned ? owned_ : 0;
    msg.message = c.msg;
    msg.wParam = c.key;
    // The filter answers yes or no, so 1 and 77 both count as true and 0 as false.
    EXPECT_EQ(nubo::UserCallMsgFilter(&msg, c.code), c.result != 0);
    const HWND top = c.target == kOwned ? owned_ : dialog_;
    EXPECT_EQ(HelpPosts(top), c.posts);
}

// ---- the password gate ----

class GateTest : public WinMainTest {
protected:
    void SetUp() override {
        WinMainTest::SetUp();
        StartPlatform();
        // The gate looks up its setting through these globals: section, key and file. They are
        // filled by hand because no saver run does it here.
        lstrcpy(szAppName, "Screen Saver.Nubo");
        lstrcpy(szIsPassword, "PWProtected");
        lstrcpy(szIniFile, "control.ini");
        saver_ = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, 640, 480);
        g.calls.clear();
    }
    HWND saver_ = 0;
};

struct GateCase {
    const char* name;
    const char* ini;  // nullptr: no file
    bool asks;
    // What the faked prompt returns; -1 is DialogBox's failure and must not pass as a nonzero
    // "yes".
    int dialogResult;
    BOOL allowed;
};

void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }

class GateResultTest : public GateTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(GateResultTest, AsksOnlyWhenProtected) {
    const GateCase c = GetParam();
    if (c.ini) WriteIni(c.ini);
    g_dialogResult = c.dialogResult;
    EXPECT_EQ(fnGetPassword(saver_), c.allowed);
    if (c.asks) {
        EXPECT_EQ(g.calls, (std::vector<std::string>{"dialog 2001"}));
        EXPECT_EQ(g.owner, saver_);
        EXPECT_EQ(g.dlgInst, hInst_);  // the asking window's module holds the prompt
    } else {
        EXPECT_TRUE(g.calls.empty());
    }
    // Holds whether or not the prompt was shown: a procedure instance made for it has to be freed
    // again.
    EXPECT_EQ(nubo::ProcInstanceLiveCount(), procsBefore_);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, GateResultTest,
    ::testing::Values(
        GateCase{"NoFile_Allowed", nullptr, false, 0, TRUE},                                        // 1: no file
        GateCase{"NoKey_Allowed", "[Screen Saver.Nubo]\nClear=0\n", false, 0, TRUE},                // 2: no key
        GateCase{"ProtectionOff_Allowed", "[Screen Saver.Nubo]\nPWProtected=0\n", false, 0, TRUE},  // 3: off
        GateCase{"OtherSection_Allowed", "[Other]\nPWProtected=1\n", false, 0, TRUE},  // 4: another section
        // 5: right password
        GateCase{"RightPassword_Allowed", "[Screen Saver.Nubo]\nPWProtected=1\n", true, TRUE, TRUE},
        // 6: wrong or cancelled
        GateCase{"WrongOrCancelled_Refused", "[Screen Saver.Nubo]\nPWProtected=1\n", true, FALSE, FALSE},
        GateCase{"NoPrompt_Refused", "[Screen Saver.Nubo]\nPWProtected=1\n", true, -1, FALSE},  // 7: no prompt
        // 8: any nonzero
        GateCase{"AnyNonzero_AsksAndAllows", "[Screen Saver.Nubo]\nPWProtected=2\n", true, TRUE, TRUE}),
    CaseName());

TEST_F(GateTest, APromptThatCannotBeMadeRefuses) {
    WriteIni("[Screen Saver.Nubo]\nPWProtected=1\n");
    g_fakeDialog = false;  // the fixture module has no dialog templates
    EXPECT_FALSE(fnGetPassword(saver_));
    EXPECT_EQ(nubo::ProcInstanceLiveCount(), procsBefore_);
}

TEST_F(GateTest, WithoutAProcedureInstanceThereIsNoPrompt) {
    WriteIni("[Screen Saver.Nubo]\nPWProtected=1\n");
    // Had the prompt been shown, it would have allowed the exit, so the refusal can only come from
    // the failed procedure instance.
    g_dialogResult = TRUE;
    nubo::FailNth("MakeProcInstance", 1);
    EXPECT_FALSE(fnGetPassword(saver_));
    nubo::FailReset();
    EXPECT_TRUE(g.calls.empty());
}

TEST_F(GateTest, TheSettingIsReadAtEveryAttempt) {
    g_dialogResult = FALSE;
    WriteIni("[Screen Saver.Nubo]\nPWProtected=1\n");
    // The second call must follow the rewritten file; a value remembered from this one would
    // refuse again.
    EXPECT_FALSE(fnGetPassword(saver_));
    WriteIni("[Screen Saver.Nubo]\nPWProtected=0\n");
    EXPECT_TRUE(fnGetPassword(saver_));
}

// ---- whole runs ----

class RunTest : public WinMainTest {
protected:
    void SetUp() override {
        // The base SetUp resets the same switches, so the changes below have to come after it.
        WinMainTest::SetUp();
        g_failCreate = false;
        g_fakeDialog = false;
        g_debug = true;  // count the steps
    }
    void Check(int exitCode, int minSteps) {
        StartPlatform();
        // The counts are taken once the platform is up, and the run has to return to them.
        const std::size_t globals = nubo::HandleLiveCount(nubo::Kind::Global);
        const std::size_t bitmaps = nubo::HandleLiveCount(nubo::Kind::Bitmap);
        const std::size_t dcs = nubo::HandleLiveCount(nubo::Kind::Dc);
        EXPECT_EQ(Run("/s"), exitCode);
        EXPECT_GE(g.steps, minSteps);
        // Exit code 0 is the saver closing itself, after which its handles must be gone. Code 124
        // means the display stopped the run midway, so windows and timers may still exist; the
        // hook and the procedure instances are checked either way.
        if (exitCode == 0) {
            EXPECT_EQ(nubo::HandleLiveCount(nubo::Kind::Window), 0u);
            EXPECT_EQ(nubo::UserLiveTimers(), 0u);
            EXPECT_EQ(nubo::HandleLiveCount(nubo::Kind::Global), globals);
            EXPECT_EQ(nubo::HandleLiveCount(nubo::Kind::Bitmap), bitmaps);
            EXPECT_EQ(nubo::HandleLiveCount(nubo::Kind::Dc), dcs);
        }
        EXPECT_EQ(nubo::UserLiveHooks(), 0u);
        EXPECT_EQ(nubo::ProcInstanceLiveCount(), procsBefore_);
    }
};

TEST_F(RunTest, AKeyEndsTheSaver) {
    backend_.KeyPress(backend_.now + 3000, VK_SPACE);
    backend_.stopAt = backend_.now + 60000;
    // 3000 / 165 gives about 18 steps, so asking for 10 leaves room for the start.
    Check(0, 10);  // three seconds at a step every 165 ms
    EXPECT_LT(backend_.now, backend_.stopAt);
}

TEST_F(RunTest, TheMouseEndsTheSaverOnlyWhenItMovesFarEnough) {
    const DWORD t0 = backend_.now;
    backend_.Move(t0 + 1000, 100, 100);  // recorded
    backend_.Move(t0 + 2000, 102, 101);  // 3 away
    // The distance is the sum of both axes from the recorded point: |102-100| + |101-100| = 3
    // stays, |104-100| + 0 = 4 ends. Measured from the previous move this one would be 2 + 1 = 3
    // and the saver would run on.
    backend_.Move(t0 + 3000, 104, 100);  // 4 away: the end
    backend_.stopAt = t0 + 60000;
    Check(0, 10);
    EXPECT_GE(backend_.now, t0 + 3000);
    EXPECT_LT(backend_.now, backend_.stopAt);
}

TEST_F(RunTest, WithProtectionAndNoPromptTheSaverRunsOn) {
    WriteIni("[Screen Saver.Nubo]\nPWProtected=1\n");
    backend_.KeyPress(backend_.now + 1000, VK_SPACE);
    backend_.stopAt = backend_.now + 5000;
    // The key comes after about 6 steps and the stop after about 30, so 20 steps prove that the
    // animation went on after the refused exit.
    Check(124, 20);  // stopped by the display, not by the key
}

TEST_F(RunTest, ConfigureRunsTheDialogAndReturns1) {
    StartPlatform();
    // The real DialogBox runs here and finds no template in the fixture module, yet the exit code
    // stays 1 and nothing is left over.
    EXPECT_EQ(Run("/c"), 1);
    EXPECT_EQ(nubo::HandleLiveCount(nubo::Kind::Window), 0u);
    EXPECT_EQ(nubo::UserLiveHooks(), 0u);
    EXPECT_EQ(nubo::ProcInstanceLiveCount(), procsBefore_);
}

}  // namespace

// ---- the wraps ----

namespace {

// Each wrap of this binary takes: the saver's own call reaches the replacement.
class WrapTakesTest : public WinMainTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(WrapTakesTest, TheSaverReachesTheReplacement) {
    StartPlatform();
    g_penModule = hInst_;  // with Pen Windows: GetProcAddress
    EXPECT_EQ(Run("/c"),
              1);  // RegisterWindowMessage, SetWindowsHook, RegisterDialogClasses, DialogBox, UnhookWindowsHook
    EXPECT_EQ(Run("/s"), 0);   // RegisterClass, CreateWindowEx (refused)
    HWND hwnd = MakeWindow();  // one traced step: OutputDebugString
    // No WinMain run is in progress now, so the test sets the globals itself; TimerProc below is
    // handed window 0.
    hMainWindow = hwnd;
    hMainInstance = hInst_;
    g_debug = true;
    InitScreenSaver(hInst_, hwnd, FALSE);
    TimerProc(0, WM_TIMER, 1, GetTickCount());
    // Pairs with InitScreenSaver above, so the single step leaves nothing of the saver behind.
    ExitScreenSaver(hInst_, hwnd, FALSE);
    EXPECT_GT(WrappedCalls(GetParam()), 0)
        << GetParam() << " is wrapped but its replacement was never called: the --wrap name matches no call";
}

// One test for each name in SHELL_WRAPPED. A function added to that list needs a call somewhere on
// the route above, or its test fails.
INSTANTIATE_TEST_SUITE_P(WinMainWraps, WrapTakesTest, ::testing::ValuesIn(SplitNames(SHELL_WRAPPED)), WrapName{});

}  // namespace
