// The saver window's message handling: the default saver procedure that
// ends the saver on input, the saver's own procedure around it, and the
// start-up both modes share.
//
// The default window procedure, the password gate, the default saver
// procedure and KillTimer are wrapped at link time: each wrapper writes the
// call into the log and then (unless the test fakes the gate) calls the real
// function.  Most tests drive DefScreenSaverProc directly with messages for
// a plain window and compare the log with a table.
#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/kernel/fail.h"
#include "platform/kernel/handles.h"
#include "platform/user/user.h"
#include "tests/shell/shell_fixture.h"

#include "cc/globals.h"
#include "nubo/nubo.h"
#include "scrnsave/scrnsave.h"

#include <windows.h>

using namespace shelltest;

// ---- the wrapped calls ----

extern "C" {
// The linker's --wrap option sends a call to DefWindowProc to __wrap_DefWindowProc and leaves the
// original reachable as __real_DefWindowProc. The asm labels tie readable C++ names to those
// symbols, so each Real/Wrap pair must keep the signature of the function it stands for.
LRESULT RealDefWindowProc(HWND, UINT, WPARAM, LPARAM) __asm__("__real_DefWindowProc");
LRESULT WrapDefWindowProc(HWND, UINT, WPARAM, LPARAM) __asm__("__wrap_DefWindowProc");
BOOL RealGate(HWND) __asm__("__real_fnGetPassword");
BOOL WrapGate(HWND) __asm__("__wrap_fnGetPassword");
LRESULT RealDefSaverProc(HWND, UINT, WPARAM, LPARAM) __asm__("__real_DefScreenSaverProc");
LRESULT WrapDefSaverProc(HWND, UINT, WPARAM, LPARAM) __asm__("__wrap_DefScreenSaverProc");
BOOL RealKillTimer(HWND, UINT) __asm__("__real_KillTimer");
BOOL WrapKillTimer(HWND, UINT) __asm__("__wrap_KillTimer");
}

namespace {

// How WrapGate answers: Real asks the actual password gate, while Allow and Refuse answer at once
// without calling it.
enum class Gate { Real, Allow, Refuse };

Gate g_gate = Gate::Allow;
std::function<void(HWND)> g_inGate;           // runs inside the gate before it answers
std::function<void(UINT)> g_atDefWindowProc;  // runs when DefWindowProc gets a watched message
std::function<void(UINT)> g_atDefSaverProc;   // likewise for DefScreenSaverProc
// Applies only to the watched window. While it is on, the real default handling does not run for
// that window, so a WM_CLOSE, for example, does not destroy it.
bool g_fakeDefResult = false;                 // DefWindowProc answers kDefResult instead
// Nonzero on purpose: a result of 0 then means the saver procedure swallowed the message, and this
// value means it passed the message on and returned the default result unchanged.
constexpr LRESULT kDefResult = 0x5A5A1234;
// While this is 0 the two window procedure wrappers log nothing. The gate and KillTimer wrappers
// log regardless of it.
HWND g_watch = 0;                // the window whose messages are logged
bool g_watchFirstSaver = false;  // watch the first window the saver procedure sees
bool g_logSaverDef = false;      // log DefScreenSaverProc too (not only what it calls)

// Packs the cursor position into one log value, x in the low word and y in the high word.
// NudgeTest builds its expected value with the same MAKELONG order.
LONG CursorNow() {
    POINT pt;
    GetCursorPos(&pt);
    return MAKELONG(pt.x, pt.y);
}

}  // namespace

// The call is counted before the window filter, so WrappedCalls sees calls for any window while
// the log holds just those for the watched one.
LRESULT WrapDefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    CountWrapped("DefWindowProc");
    if (g_watch && hwnd == g_watch) {
        Record(Who::DefWindowProc, msg, wParam);
        // Runs after logging but before any default handling, so a hook sees the state the saver
        // had set up by the time it passed the message on.
        if (g_atDefWindowProc) g_atDefWindowProc(msg);
        if (g_fakeDefResult) return kDefResult;
    }
    return RealDefWindowProc(hwnd, msg, wParam, lParam);
}

// Logs the window the gate was asked about and where the cursor was at that moment. The log entry
// is written before the hook runs, so anything the hook triggers appears after it.
BOOL WrapGate(HWND hwnd) {
    CountWrapped("fnGetPassword");
    Record(Who::Gate, 0, hwnd, CursorNow());
    if (g_inGate) {
        auto inGate = std::move(g_inGate);  // once only: it may ask the gate again
        // A moved-from std::function has an unspecified value, so it is emptied explicitly.
        // Otherwise a nested or later gate call could run the hook again.
        g_inGate = nullptr;
        inGate(hwnd);
    }
    switch (g_gate) {
    case Gate::Real: return RealGate(hwnd);
    case Gate::Allow: return TRUE;
    case Gate::Refuse: return FALSE;
    }
    // Reached only if g_gate holds none of the three enumerators; it gives the function a result
    // on that path too.
    return FALSE;
}

// Unlike the DefWindowProc wrapper this one does not fake a result: the real saver procedure runs
// in each case, since it is the code under test.
LRESULT WrapDefSaverProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    CountWrapped("DefScreenSaverProc");
    if (g_watchFirstSaver && !g_watch) g_watch = hwnd;  // the saver window, from its first message
    if (g_logSaverDef && g_watch && hwnd == g_watch) {
        Record(Who::DefScreenSaverProc, msg, wParam);
        if (g_atDefSaverProc) g_atDefSaverProc(msg);
    }
    return RealDefSaverProc(hwnd, msg, wParam, lParam);
}

// Logs before the real call, so the second value describes the moment at which the saver asked for
// the timer to go, 1 if GetScreenSaverState still returned a record and 0 if not.
BOOL WrapKillTimer(HWND hwnd, UINT id) {
    CountWrapped("KillTimer");
    // b: whether the creature's record was still there when the timer went.
    Record(Who::KillTimer, 0, id, GetScreenSaverState() != nullptr);
    return RealKillTimer(hwnd, id);
}

namespace {

// The test windows' own procedure: what the platform sends them is not the
// saver's doing, so it bypasses the log.
LRESULT CALLBACK QuietProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return RealDefWindowProc(hwnd, msg, wParam, lParam);
}

// WM_CLOSE messages waiting for a window, taken out of the queue.
int TakeCloses(HWND hwnd) {
    // WM_CLOSE as both lower and upper bound limits the search to that message. The messages are
    // removed, so a second call counts only closes posted since the first.
    MSG msg;
    int n = 0;
    while (PeekMessage(&msg, hwnd, WM_CLOSE, WM_CLOSE, PM_REMOVE)) n++;
    return n;
}

POINT Cursor() {
    POINT pt;
    GetCursorPos(&pt);
    return pt;
}

// A plain window standing in for the saver window; messages go to the
// default saver procedure by direct calls.
class DefProcTest : public ShellTest {
protected:
    // The wrapper settings are file-level globals that outlive a test, so each one is put back
    // here. The window is made before g_watch is set and the log cleared, which keeps creation
    // traffic out of the tables.
    void SetUp() override {
        ShellTest::SetUp();
        g_gate = Gate::Allow;
        g_inGate = nullptr;
        g_atDefWindowProc = nullptr;
        g_atDefSaverProc = nullptr;
        g_fakeDefResult = true;
        g_logSaverDef = false;
        hwnd_ = MakeWindow(QuietProc, WS_POPUP | WS_VISIBLE, 200, 100);
        // Stops the test here if no window was made. With g_watch at 0 nothing would be logged,
        // and a check for an empty log would pass for the wrong reason.
        ASSERT_NE(hwnd_, 0);
        // The gate is asked about hMainWindow, not about the window that got the input, so both
        // must be the same window for GateFor(hwnd_) to match.
        hMainWindow = hwnd_;
        g_watch = hwnd_;
        Log().clear();
    }
    // The hooks may capture locals of the finished test body by reference, so they are dropped
    // before the base class cleans up. Clearing g_watch first keeps messages sent during that
    // cleanup out of the log.
    void TearDown() override {
        g_watch = 0;
        g_inGate = nullptr;
        g_atDefWindowProc = nullptr;
        g_atDefSaverProc = nullptr;
        ShellTest::TearDown();
    }

    // lParam is never looked at: every message carries a position far away.
    LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = MAKELPARAM(600, 400)) {
        return DefScreenSaverProc(hwnd_, msg, wParam, lParam);
    }
    // The cursor is placed first because the saver procedure takes the position from the cursor
    // itself, not from the message.
    LRESULT MoveTo(int x, int y) {
        SetCursorPos(x, y);
        return Send(WM_MOUSEMOVE);
    }

    HWND hwnd_ = 0;
};

// Def matches a DefWindowProc call by message alone, DefW also compares wParam. In Expect a true
// switches on the comparison of the value that follows it.
Expect Def(UINT msg) { return Expect{Who::DefWindowProc, msg}; }
Expect DefW(UINT msg, LONG wParam) { return Expect{Who::DefWindowProc, msg, true, wParam}; }
Expect GateFor(HWND hwnd) { return Expect{Who::Gate, 0, true, hwnd}; }

// ---- movement ----

TEST_F(DefProcTest, FirstMovementOnlyRecordsTheReference) {
    // With no reference yet there is nothing to measure from, so even a position far from the
    // origin asks no gate and posts no close.
    EXPECT_EQ(MoveTo(500, 20), kDefResult);
    EXPECT_TRUE(LogMatches({Def(WM_MOUSEMOVE)}));
    EXPECT_EQ(TakeCloses(hwnd_), 0);
}

// One step from the reference at (300, 200), and whether it should end the saver.
struct MoveCase {
    const char* name;
    int dx, dy;
    bool closes;
};

// GoogleTest finds this overload by argument type and prints the case name in failure messages
// instead of the raw bytes of the struct. The other case types below do the same.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class MovementTest : public DefProcTest, public ::testing::WithParamInterface<MoveCase> {};

// The distance is |dx| + |dy|, and it must exceed 3. (1, -2) gives 3 and stays open; (2, 2) gives
// 4 and closes, although neither axis alone moved more than 3.
TEST_P(MovementTest, ClosesOnlyBeyondThreePixels) {
    const MoveCase c = GetParam();
    // The first movement sets the reference and is the first WM_MOUSEMOVE in both tables below.
    MoveTo(300, 200);
    EXPECT_EQ(MoveTo(300 + c.dx, 200 + c.dy), kDefResult);
    if (c.closes) {
        // The gate is asked before the default handling of the second movement. An allowed attempt
        // posts the close rather than sending it, so the message still reaches DefWindowProc and
        // returns its result.
        EXPECT_TRUE(LogMatches({Def(WM_MOUSEMOVE), GateFor(hwnd_), Def(WM_MOUSEMOVE)}));
        EXPECT_EQ(TakeCloses(hwnd_), 1);
    } else {
        EXPECT_TRUE(LogMatches({Def(WM_MOUSEMOVE), Def(WM_MOUSEMOVE)}));
        EXPECT_EQ(TakeCloses(hwnd_), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Distances, MovementTest,
                         ::testing::Values(MoveCase{"Still_StaysOpen", 0, 0, false},            // 1: no movement at all
                                           MoveCase{"TwoRightOneDown_StaysOpen", 2, 1, false},  // 2: 3 in all
                                           MoveCase{"OneRightTwoUp_StaysOpen", 1, -2, false},  // 3: up counts like down
                                           MoveCase{"ThreeLeft_StaysOpen", -3, 0, false},      // 4: 3 to the left
                                           MoveCase{"TwoRightTwoDown_Closes", 2, 2, true},     // 5: 4 in all
                                           MoveCase{"FourLeft_Closes", -4, 0, true},           // 6: 4 to the left
                                           MoveCase{"FourUp_Closes", 0, -4, true},             // 7: 4 up
                                           MoveCase{"TwoLeftTwoDown_Closes", -2, 2, true},     // 8: mixed signs add up
                                           MoveCase{"FarAway_Closes", 200, 150, true}),        // 9: far
                         CaseName());

// The distances from (300, 200) are 1, 3, 2 and finally 4. No single step is longer than 2, so a
// reference that followed the cursor would let a slow drift go on without ending the saver.
TEST_F(DefProcTest, SlowDriftAddsUpFromTheFirstPosition) {
    MoveTo(300, 200);
    MoveTo(301, 200);
    MoveTo(302, 201);
    MoveTo(302, 200);
    EXPECT_EQ(TakeCloses(hwnd_), 0);
    MoveTo(303, 201);  // 4 from where the cursor was first seen
    EXPECT_EQ(TakeCloses(hwnd_), 1);
}

// After a refused movement the old reference is dropped and the next movement records a new one,
// without a test against either earlier position.
TEST_F(DefProcTest, RefusedMovementStartsANewReference) {
    g_gate = Gate::Refuse;
    HWND other = MakeWindow(QuietProc, WS_POPUP | WS_VISIBLE, 50, 50);
    // Moves the focus away first, so that finding it on hwnd_ after the refusal shows that the
    // saver took it back.
    SetFocus(other);
    g_watch = hwnd_;
    Log().clear();

    MoveTo(300, 200);
    MoveTo(310, 200);  // refused
    EXPECT_EQ(GetFocus(), hwnd_);
    // This is 300 away from the first reference, yet the gate is not asked. The next two positions
    // are 3 and 4 away from (100, 100), so only the last one starts an attempt.
    MoveTo(100, 100);  // only the new reference
    MoveTo(102, 101);
    MoveTo(104, 100);  // 4 from the new reference
    EXPECT_TRUE(LogMatches({Def(WM_MOUSEMOVE), GateFor(hwnd_), Def(WM_MOUSEMOVE), Def(WM_MOUSEMOVE), Def(WM_MOUSEMOVE),
                            GateFor(hwnd_), Def(WM_MOUSEMOVE)}));
    EXPECT_EQ(TakeCloses(hwnd_), 0);
}

// Only a refused WM_MOUSEMOVE discards the reference. Here the button, the deactivation at (310,
// 200) and the last movement each ask the gate, three times in all.
TEST_F(DefProcTest, RefusalOfAButtonOrADeactivationKeepsTheReference) {
    g_gate = Gate::Refuse;
    MoveTo(300, 200);
    Send(WM_LBUTTONDOWN);
    SetCursorPos(303, 200);
    Send(WM_ACTIVATE, WA_INACTIVE);  // 3 away: nothing
    SetCursorPos(310, 200);
    Send(WM_ACTIVATEAPP, 0);  // refused attempt
    // 5 away from the kept reference, so the gate is asked again. Had the refusal before it
    // dropped the reference, this movement would merely record a new one and the table would end
    // without a third gate entry.
    MoveTo(305, 200);         // still measured from (300, 200)
    EXPECT_TRUE(LogMatches({Def(WM_MOUSEMOVE), GateFor(hwnd_), Def(WM_LBUTTONDOWN), Def(WM_ACTIVATE), GateFor(hwnd_),
                            Def(WM_ACTIVATEAPP), GateFor(hwnd_), Def(WM_MOUSEMOVE)}));
}

// ---- deactivation ----

class DeactivationTest : public DefProcTest, public ::testing::WithParamInterface<UINT> {};

// A deactivation (wParam 0) counts as a movement test, so as the first one it stores the cursor
// position (400, 300). The movement to (404, 300) is then 4 away and asks the gate; without the
// stored position it would only have recorded its own.
TEST_P(DeactivationTest, BeforeTheReferenceItOnlyRecordsIt) {
    const UINT msg = GetParam();
    SetCursorPos(400, 300);
    EXPECT_EQ(Send(msg, 0), kDefResult);
    MoveTo(404, 300);
    EXPECT_TRUE(LogMatches({DefW(msg, 0), GateFor(hwnd_), Def(WM_MOUSEMOVE)}));
}

// Measured from (400, 300), the cursor is first 1 + 2 = 3 away, which does nothing, and then 1 + 3
// = 4 away, which asks the gate and posts one close.
TEST_P(DeactivationTest, AfterTheReferenceItIsAMovementTest) {
    const UINT msg = GetParam();
    MoveTo(400, 300);
    SetCursorPos(401, 302);
    Send(msg, 0);
    EXPECT_EQ(TakeCloses(hwnd_), 0);
    SetCursorPos(401, 303);
    Send(msg, 0);
    EXPECT_EQ(TakeCloses(hwnd_), 1);
    EXPECT_TRUE(LogMatches({Def(WM_MOUSEMOVE), DefW(msg, 0), GateFor(hwnd_), DefW(msg, 0)}));
}

// Both messages carry a nonzero wParam when the window or application is being activated, and then
// the cursor is not compared at all.
TEST_P(DeactivationTest, ActivationIsNotAMovementTest) {
    const UINT msg = GetParam();
    MoveTo(400, 300);
    SetCursorPos(10, 10);
    EXPECT_EQ(Send(msg, WA_CLICKACTIVE), kDefResult);  // far away, but an activation
    EXPECT_TRUE(LogMatches({Def(WM_MOUSEMOVE), DefW(msg, WA_CLICKACTIVE)}));
    EXPECT_EQ(TakeCloses(hwnd_), 0);
}

INSTANTIATE_TEST_SUITE_P(Messages, DeactivationTest, ::testing::Values(WM_ACTIVATE, WM_ACTIVATEAPP),
                         [](const auto& info) { return MsgName(info.param); });

// If either activation had stored (10, 10), the movement to (200, 90) would be 190 + 80 = 270 away
// and would ask the gate. The log without a gate entry shows that neither did.
TEST_F(DefProcTest, ActivationBeforeAnyMovementRecordsNothing) {
    SetCursorPos(10, 10);
    Send(WM_ACTIVATE, WA_ACTIVE);
    Send(WM_ACTIVATEAPP, 1);
    MoveTo(200, 90);  // the first movement test: only records
    EXPECT_TRUE(LogMatches({DefW(WM_ACTIVATE, WA_ACTIVE), DefW(WM_ACTIVATEAPP, 1), Def(WM_MOUSEMOVE)}));
}

// ---- keys and buttons ----

struct InputCase {
    const char* name;
    UINT msg;
    WPARAM wParam;
    // Whether the message should ask the gate.
    bool starts;
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

class InputTest : public DefProcTest, public ::testing::WithParamInterface<InputCase> {};

// Keys and buttons need no reference position: each case runs on a window that has seen no
// movement, and a press asks the gate at once. In both outcomes the message goes on to the default
// procedure.
TEST_P(InputTest, OnlyPressesStartAnAttempt) {
    const InputCase c = GetParam();
    EXPECT_EQ(Send(c.msg, c.wParam), kDefResult);
    if (c.starts) {
        EXPECT_TRUE(LogMatches({GateFor(hwnd_), DefW(c.msg, c.wParam)}));
        EXPECT_EQ(TakeCloses(hwnd_), 1);
    } else {
        EXPECT_TRUE(LogMatches({DefW(c.msg, c.wParam)}));
        EXPECT_EQ(TakeCloses(hwnd_), 0);
    }
}

// Double clicks can be ignored without losing an attempt: Windows delivers the first press of a
// double click as an ordinary button-down message, which has already asked the gate.
INSTANTIATE_TEST_SUITE_P(Messages, InputTest,
                         ::testing::Values(InputCase{"KeyDownSpace_Starts", WM_KEYDOWN, VK_SPACE, true},  // 1
                                           InputCase{"KeyDownShift_Starts", WM_KEYDOWN, VK_SHIFT, true},  // 2: any key
                                           InputCase{"SysKeyDownAlt_Starts", WM_SYSKEYDOWN, VK_MENU, true},         // 3
                                           InputCase{"LeftButtonDown_Starts", WM_LBUTTONDOWN, MK_LBUTTON, true},    // 4
                                           InputCase{"RightButtonDown_Starts", WM_RBUTTONDOWN, MK_RBUTTON, true},   // 5
                                           InputCase{"MiddleButtonDown_Starts", WM_MBUTTONDOWN, MK_MBUTTON, true},  // 6
                                           InputCase{"KeyUp_Ignored", WM_KEYUP, VK_SPACE, false},                   // 7
                                           InputCase{"Char_Ignored", WM_CHAR, 'a', false},                          // 8
                                           InputCase{"SysKeyUp_Ignored", WM_SYSKEYUP, VK_MENU, false},              // 9
                                           InputCase{"SysChar_Ignored", WM_SYSCHAR, 'x', false},                 // 10
                                           InputCase{"LeftButtonUp_Ignored", WM_LBUTTONUP, 0, false},            // 11
                                           InputCase{"RightButtonUp_Ignored", WM_RBUTTONUP, 0, false},           // 12
                                           InputCase{"MiddleButtonUp_Ignored", WM_MBUTTONUP, 0, false},          // 13
                                           InputCase{"LeftDoubleClick_Ignored", WM_LBUTTONDBLCLK, 0, false},     // 14
                                           InputCase{"RightDoubleClick_Ignored", WM_RBUTTONDBLCLK, 0, false},    // 15
                                           InputCase{"MiddleDoubleClick_Ignored", WM_MBUTTONDBLCLK, 0, false}),  // 16
                         CaseName());

// A button press at (x, y) and the position the saver is expected to move the cursor to. If the
// two are equal, the press must leave the cursor alone.
struct NudgeCase {
    const char* name;
    UINT msg;
    int x, y;        // where the cursor is at the press
    int xEnd, yEnd;  // where it is when the gate is asked
};

void PrintTo(const NudgeCase& c, std::ostream* os) { *os << c.name; }

class NudgeTest : public DefProcTest, public ::testing::WithParamInterface<NudgeCase> {};

// The cursor goes one pixel right and one up where the screen has room: (100, 100) becomes (101,
// 99). At y = 0 it does not go up, and at x = 639 it does not go right, except that the lower
// right corner (639, 479) goes left to (638, 478).
TEST_P(NudgeTest, ButtonMovesTheCursorBeforeTheGate) {
    const NudgeCase c = GetParam();
    SetCursorPos(c.x, c.y);
    Send(c.msg);
    // The position in the gate entry was taken when the gate was called, which proves that the
    // nudge came first. The check of the cursor afterwards shows that it is not put back.
    EXPECT_TRUE(LogMatches({Expect{Who::Gate, 0, true, hwnd_, true, MAKELONG(c.xEnd, c.yEnd)}, Def(c.msg)}));
    const POINT pt = Cursor();
    EXPECT_EQ(pt.x, c.xEnd);
    EXPECT_EQ(pt.y, c.yEnd);
}

// The fake screen is 640 x 480.
INSTANTIATE_TEST_SUITE_P(
    Corners, NudgeTest,
    ::testing::Values(
        NudgeCase{"LeftInside_MovesRightAndUp", WM_LBUTTONDOWN, 100, 100, 101, 99},  // 1: right and up
                                                                                     // 2: lower right: left
        NudgeCase{"RightAtLowerRight_MovesLeftAndUp", WM_RBUTTONDOWN, 639, 479, 638, 478},
        NudgeCase{"MiddleAtUpperRight_Stays", WM_MBUTTONDOWN, 639, 0, 639, 0},                // 3: upper right: stays
        NudgeCase{"LeftAtUpperLeft_MovesRight", WM_LBUTTONDOWN, 0, 0, 1, 0},                  // 4: upper left
        NudgeCase{"RightAtLowerLeft_MovesRightAndUp", WM_RBUTTONDOWN, 0, 479, 1, 478},        // 5: lower left
        NudgeCase{"MiddleAtBottomEdge_MovesRightAndUp", WM_MBUTTONDOWN, 320, 479, 321, 478},  // 6: bottom edge
        NudgeCase{"LeftAtRightEdge_MovesUp", WM_LBUTTONDOWN, 639, 200, 639, 199}),            // 7: right edge
    CaseName());

// ---- system commands and the rest ----

struct SysCase {
    const char* name;
    WPARAM cmd;
    // Refused means a result of 0 with no call to the default procedure.
    bool refused;
};

void PrintTo(const SysCase& c, std::ostream* os) { *os << c.name; }

class SysCommandTest : public DefProcTest, public ::testing::WithParamInterface<SysCase> {};

// The command is expected to match exactly, so the same commands with a low bit set go to the
// default procedure like any other.
TEST_P(SysCommandTest, ScreenSaveAndCloseAreRefused) {
    const SysCase c = GetParam();
    const LRESULT r = Send(WM_SYSCOMMAND, c.cmd, 0);
    if (c.refused) {
        EXPECT_EQ(r, 0);
        EXPECT_TRUE(LogMatches({}));
    } else {
        EXPECT_EQ(r, kDefResult);
        EXPECT_TRUE(LogMatches({DefW(WM_SYSCOMMAND, c.cmd)}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, SysCommandTest,
    ::testing::Values(SysCase{"ScreenSave_Refused", SC_SCREENSAVE, true},        // 1
                      SysCase{"Close_Refused", SC_CLOSE, true},                  // 2
                      SysCase{"CloseWithLowBit_PassedOn", SC_CLOSE | 1, false},  // 3: compared as a whole
                      SysCase{"ScreenSaveWithLowBit_PassedOn", SC_SCREENSAVE | 2, false},
                      SysCase{"TaskList_PassedOn", SC_TASKLIST, false},  // 5
                      SysCase{"HotKey_PassedOn", SC_HOTKEY, false}, SysCase{"Restore_PassedOn", SC_RESTORE, false},
                      SysCase{"NextWindow_PassedOn", SC_NEXTWINDOW, false}),
    CaseName());

// Windows takes a result of 0 for a WM_NCACTIVATE with wParam FALSE as a refusal to lose the
// active state. The saver answers so while it runs normally, and lets the deactivation through
// once an allowed close is waiting. The refused message does not show up in the log.
TEST_F(DefProcTest, NonClientDeactivationIsRefusedUnlessAnAttemptIsPending) {
    EXPECT_EQ(Send(WM_NCACTIVATE, FALSE), 0);
    EXPECT_EQ(Send(WM_NCACTIVATE, TRUE), kDefResult);
    Send(WM_KEYDOWN, VK_SPACE);  // allowed: stays pending
    EXPECT_EQ(Send(WM_NCACTIVATE, FALSE), kDefResult);
    EXPECT_TRUE(LogMatches({DefW(WM_NCACTIVATE, TRUE), GateFor(hwnd_), Def(WM_KEYDOWN), DefW(WM_NCACTIVATE, FALSE)}));
}

TEST_F(DefProcTest, SetCursorHidesTheCursor) {
    // Makes the cursor visible first; otherwise the check for a hidden one could pass without the
    // saver doing anything.
    SetCursor(LoadCursor(0, IDC_ARROW));
    ASSERT_TRUE(backend_.cursorVisible);
    EXPECT_EQ(Send(WM_SETCURSOR, hwnd_, 0), kDefResult);
    EXPECT_FALSE(backend_.cursorVisible);
    EXPECT_TRUE(LogMatches({Def(WM_SETCURSOR)}));
}

TEST_F(DefProcTest, DestroyPostsQuitBeforeTheDefaultHandling) {
    bool quitSeenByDefault = false;
    // Starts at a value that is not the expected exit code, so 0 can only come from the pending
    // quit.
    int code = -1;
    // The quit is looked for inside the DefWindowProc wrapper. A check after Send returned could
    // not tell whether the quit was posted before or after the default handling.
    g_atDefWindowProc = [&](UINT msg) {
        if (msg == WM_DESTROY) quitSeenByDefault = nubo::UserQuitPending(&code);
    };
    EXPECT_EQ(Send(WM_DESTROY), kDefResult);
    EXPECT_TRUE(quitSeenByDefault);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(LogMatches({Def(WM_DESTROY)}));
}

TEST_F(DefProcTest, OtherMessagesPassOnWithTheirResult) {
    // The casts give the list elements one common type, which a braced list in a range-based for
    // needs.
    for (UINT msg : {(UINT)WM_PAINT, (UINT)WM_TIMER, (UINT)WM_SHOWWINDOW, (UINT)(WM_USER + 7)})
        EXPECT_EQ(Send(msg, 3, 4), kDefResult) << MsgName(msg);
    EXPECT_TRUE(LogMatches({DefW(WM_PAINT, 3), DefW(WM_TIMER, 3), DefW(WM_SHOWWINDOW, 3), DefW(WM_USER + 7, 3)}));
}

TEST_F(DefProcTest, CloseReachesTheDefaultProcedureWhichDestroysTheWindow) {
    // Destroying the window is the work of the real default procedure, so its result must not be
    // faked here. The resulting WM_DESTROY goes to QuietProc, which bypasses the log, so the table
    // holds WM_CLOSE alone.
    g_fakeDefResult = false;
    Send(WM_CLOSE);
    EXPECT_TRUE(LogMatches({Def(WM_CLOSE)}));
    EXPECT_FALSE(IsWindow(hwnd_));
}

// ---- close attempts ----

TEST_F(DefProcTest, AnAllowedAttemptPostsExactlyOneClose) {
    // Sets a reference, so that the later movement to (400, 300), 200 away, would be a real
    // attempt if none were pending.
    MoveTo(300, 200);
    EXPECT_EQ(Send(WM_KEYDOWN, VK_RETURN), kDefResult);
    Log().clear();

    // Everything after it is turned away, without the default handling.
    EXPECT_EQ(Send(WM_KEYDOWN, 'A'), 0);
    EXPECT_EQ(Send(WM_SYSKEYDOWN, VK_MENU), 0);
    SetCursorPos(100, 100);
    EXPECT_EQ(Send(WM_RBUTTONDOWN), 0);
    EXPECT_EQ(Cursor().x, 101);  // the press still nudged the cursor
    EXPECT_EQ(MoveTo(400, 300), 0);
    SetCursorPos(10, 10);
    EXPECT_EQ(Send(WM_ACTIVATE, 0), 0);
    EXPECT_TRUE(LogMatches({}));
    // The close stays in the queue throughout the test, so this count covers the first press and
    // everything sent after it.
    EXPECT_EQ(TakeCloses(hwnd_), 1);
}

TEST_F(DefProcTest, AnAllowedAttemptWhoseCloseCannotBePostedDestroysTheWindow) {
    // A full queue: the allowed close cannot wait in it, and a close left
    // pending would turn every later input away for good.
    MoveTo(300, 200);
    Log().clear();
    nubo::FailNth("PostMessage", 1);
    // Returns 0 because the window is already gone when the press is finished: no default handling
    // follows, and the log ends with the gate entry.
    EXPECT_EQ(Send(WM_KEYDOWN, VK_RETURN), 0);
    nubo::FailReset();
    EXPECT_FALSE(IsWindow(hwnd_));
    EXPECT_EQ(TakeCloses(hwnd_), 0);
    EXPECT_TRUE(LogMatches({GateFor(hwnd_)}));
}

// The hook plays the part of a prompt with its own message loop: its messages reach the saver
// procedure while the outer call is still waiting for the gate.
TEST_F(DefProcTest, InputWhileThePromptIsUpStartsNothing) {
    std::vector<LRESULT> inside;
    POINT afterPress{};
    g_gate = Gate::Refuse;
    MoveTo(300, 200);
    // The three inputs return 0 and ask no second gate, even the movement, which is 200 + 200 away
    // from the reference. The deactivation is passed on, as the prompt could otherwise not take
    // the active state from the saver.
    g_inGate = [&](HWND) {
        inside.push_back(Send(WM_KEYDOWN, VK_SPACE));
        SetCursorPos(50, 50);
        inside.push_back(Send(WM_LBUTTONDOWN));
        afterPress = Cursor();
        inside.push_back(MoveTo(500, 400));
        inside.push_back(Send(WM_NCACTIVATE, FALSE));  // the prompt may become active
    };
    Log().clear();
    Send(WM_SYSKEYDOWN, VK_F10);
    EXPECT_EQ(inside, (std::vector<LRESULT>{0, 0, 0, kDefResult}));
    // The press is swallowed but still nudges the cursor, from (50, 50) to (51, 49).
    EXPECT_EQ(afterPress.x, 51);
    EXPECT_EQ(afterPress.y, 49);
    // The deactivation is logged between the gate and the key, because it was sent from within the
    // gate call.
    EXPECT_TRUE(LogMatches({GateFor(hwnd_), DefW(WM_NCACTIVATE, FALSE), Def(WM_SYSKEYDOWN)}));

    // Refused: the saver runs on and the next press asks again.
    EXPECT_EQ(Send(WM_NCACTIVATE, FALSE), 0);
    Send(WM_KEYDOWN, VK_SPACE);
    // Three entries from the table above, then the new gate call and its WM_KEYDOWN. The refused
    // WM_NCACTIVATE adds none, so the second gate call has index 3.
    EXPECT_EQ(Log().size(), 5u);
    EXPECT_EQ(Log()[3].who, Who::Gate);
    EXPECT_EQ(TakeCloses(hwnd_), 0);
}

// Separates the two windows that the other tests keep equal: the gate gets hMainWindow, while the
// close is posted to the window that received the input.
TEST_F(DefProcTest, TheGateIsAskedForTheMainWindow) {
    HWND other = MakeWindow(QuietProc, WS_POPUP, 10, 10);
    hMainWindow = other;
    Send(WM_KEYDOWN, VK_SPACE);
    EXPECT_TRUE(LogMatches({GateFor(other), Def(WM_KEYDOWN)}));
    EXPECT_EQ(TakeCloses(hwnd_), 1);  // the close goes to the window that got the key
}

// With the real gate: protection off allows at once.
TEST_F(DefProcTest, RealGateWithoutProtectionClosesAtOnce) {
    g_gate = Gate::Real;
    // The real gate looks up its setting by these names: section, key and file. InitSaverCommon
    // loads them, but this test does not run it, so they are filled in by hand.
    lstrcpy(szAppName, "Screen Saver.Nubo");
    lstrcpy(szIsPassword, "PWProtected");
    lstrcpy(szIniFile, "control.ini");
    WriteIni("[Screen Saver.Nubo]\nPWProtected=0\n");
    Send(WM_KEYDOWN, VK_SPACE);
    EXPECT_EQ(TakeCloses(hwnd_), 1);
}

// With the real gate: protection on and no prompt to be had refuses.
TEST_F(DefProcTest, RealGateThatCannotShowThePromptKeepsTheSaverRunning) {
    g_gate = Gate::Real;
    lstrcpy(szAppName, "Screen Saver.Nubo");
    lstrcpy(szIsPassword, "PWProtected");
    lstrcpy(szIniFile, "control.ini");
    WriteIni("[Screen Saver.Nubo]\nPWProtected=1\n");
    Send(WM_KEYDOWN, VK_SPACE);
    // A refusal must leave no close behind. The second press then shows that it also leaves no
    // attempt pending, since a pending one would swallow the key before the gate.
    EXPECT_EQ(TakeCloses(hwnd_), 0);
    Send(WM_KEYDOWN, VK_SPACE);  // not stuck pending: it asks again
    EXPECT_EQ(TakeCloses(hwnd_), 0);
    EXPECT_EQ(std::count_if(Log().begin(), Log().end(), [](const Call& c) { return c.who == Who::Gate; }), 2);

    WriteIni("[Screen Saver.Nubo]\nPWProtected=0\n");  // read afresh at every attempt
    Send(WM_KEYDOWN, VK_SPACE);
    EXPECT_EQ(TakeCloses(hwnd_), 1);
}

// ---- the saver's own procedure ----

class EraseTest : public DefProcTest, public ::testing::WithParamInterface<short> {};

// The area is painted white beforehand, so both outcomes can be seen: black if ClearScreen is set,
// still white if it is not. The result is 0 in both cases and the message reaches neither logged
// default procedure.
TEST_P(EraseTest, BlackOrNothingAndNeverPassedOn) {
    ClearScreen = GetParam();
    HDC hdc = GetDC(hwnd_);
    RECT rc{0, 0, 200, 100};
    FillRect(hdc, &rc, (HBRUSH)GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(ScreenSaverProc(hwnd_, WM_ERASEBKGND, hdc, 0), 0);
    ReleaseDC(hwnd_, hdc);
    EXPECT_TRUE(LogMatches({}));

    const nubo::Pixmap* store = nubo::UserWindowPixmap(hwnd_);
    ASSERT_NE(store, nullptr);
    const uint32_t want = ClearScreen ? 0x000000u : 0xFFFFFFu;
    // The four corners and the middle of the 200 x 100 window, so a fill that stops short of an
    // edge is noticed.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{199, 0}, std::pair{0, 99}, std::pair{199, 99}, std::pair{100, 50}})
        EXPECT_EQ(store->At(x, y) & nubo::kXrgbMask, want) << x << "," << y;
}

// The parameter type is spelled out as short to match EraseTest; the literals 0 and 1 are
// converted to it.
INSTANTIATE_TEST_SUITE_P(Clear, EraseTest, ::testing::Values(0, 1), [](const ::testing::TestParamInfo<short>& info) {
    return std::string(info.param ? "ClearOn_Black" : "ClearOff_LeftAlone");
});

// With both layers logged, WM_KEYUP appears twice, first in the saver procedure and then in the
// default one. SC_CLOSE appears once, because DefScreenSaverProc refuses it and returns 0.
TEST_F(DefProcTest, OtherMessagesGoThroughTheDefaultSaverProcedure) {
    g_logSaverDef = true;
    EXPECT_EQ(ScreenSaverProc(hwnd_, WM_KEYUP, VK_SPACE, 0), kDefResult);
    EXPECT_EQ(ScreenSaverProc(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0), 0);
    EXPECT_TRUE(LogMatches(
        {Expect{Who::DefScreenSaverProc, WM_KEYUP}, Def(WM_KEYUP), Expect{Who::DefScreenSaverProc, WM_SYSCOMMAND}}));
}

// The real saver window, made by AppInit: creation and destruction.
class SaverWindowTest : public ShellTest {
protected:
    // No window is made here. Each test sets g_watchFirstSaver and calls AppInit, and the wrapper
    // adopts the window that this creates. Results are not faked, because a real window needs the
    // real default handling.
    void SetUp() override {
        ShellTest::SetUp();
        g_gate = Gate::Allow;
        g_fakeDefResult = false;
        g_logSaverDef = true;
        g_atDefWindowProc = nullptr;
        g_atDefSaverProc = nullptr;
    }
    // g_watch has to go back to 0, as the wrapper adopts a new saver window only while it is 0. A
    // handle left over from one test would keep the next saver window out of the log.
    void TearDown() override {
        g_watch = 0;
        g_watchFirstSaver = false;
        g_atDefWindowProc = nullptr;
        g_atDefSaverProc = nullptr;
        ShellTest::TearDown();
    }

    // The log of creation and destruction only.
    static std::vector<Call> Lifecycle() {
        std::vector<Call> v;
        for (const Call& c : Log())
            if (c.who == Who::KillTimer || c.msg == WM_CREATE || c.msg == WM_DESTROY) v.push_back(c);
        return v;
    }
};

TEST_F(SaverWindowTest, CreationStartsTheSaverBeforeTheDefaultHandling) {
    // State copied at the moment WM_CREATE reaches DefScreenSaverProc. The initial values differ
    // from the expected ones, so a hook that never ran makes the test fail.
    struct {
        HWND main = 0;
        BOOL configure = -1;
        std::size_t timers = 0;
        bool record = false;
        std::string appName;
    } atCreate;
    g_atDefSaverProc = [&](UINT msg) {
        if (msg != WM_CREATE) return;
        atCreate.main = hMainWindow;
        atCreate.configure = IsConfigure;
        atCreate.timers = nubo::UserLiveTimers();
        atCreate.record = GetScreenSaverState() != nullptr;
        atCreate.appName = szAppName;
    };
    // Both globals start with wrong values, so the checks show that creating the window sets them,
    // and does so before the default handling.
    IsConfigure = 1;  // creation puts the saver mode back
    hMainWindow = 0;
    hMainInstance = hInst_;
    g_watchFirstSaver = true;
    ASSERT_TRUE(AppInit(hInst_, 0, SW_SHOWNORMAL, (LPSTR) ""));
    EXPECT_EQ(hMainWindow, g_watch);
    EXPECT_TRUE(LogMatches({Expect{Who::DefScreenSaverProc, WM_CREATE}, Def(WM_CREATE)}, Lifecycle()));
    EXPECT_EQ(atCreate.main, g_watch);
    EXPECT_EQ(atCreate.configure, 0);
    EXPECT_EQ(atCreate.timers, 1u);
    EXPECT_TRUE(atCreate.record);
    EXPECT_EQ(atCreate.appName, "Screen Saver.Nubo");
    EXPECT_STREQ(szName, "Nubo");
}

TEST_F(SaverWindowTest, DestructionKillsTheTimerBeforeTheRecordGoes) {
    // Live handles are counted before AppInit and compared after destruction, so a memory block,
    // bitmap or device context that the saver fails to release shows up as a difference.
    const std::size_t globals = nubo::HandleLiveCount(nubo::Kind::Global);
    const std::size_t bitmaps = nubo::HandleLiveCount(nubo::Kind::Bitmap);
    const std::size_t dcs = nubo::HandleLiveCount(nubo::Kind::Dc);
    hMainInstance = hInst_;
    g_watchFirstSaver = true;
    ASSERT_TRUE(AppInit(hInst_, 0, SW_SHOWNORMAL, (LPSTR) ""));
    // Copied while the saver runs, so that the expected KillTimer entry does not depend on what
    // destruction does to idTimer.
    const UINT id = idTimer;
    EXPECT_NE(id, 0);
    struct {
        // Both members start opposite to the expected result, so the test fails if WM_DESTROY
        // never reaches the hook.
        std::size_t timers = 99;
        bool record = true;
    } atDestroy;
    g_atDefSaverProc = [&](UINT msg) {
        if (msg != WM_DESTROY) return;
        atDestroy.timers = nubo::UserLiveTimers();
        atDestroy.record = GetScreenSaverState() != nullptr;
    };
    Log().clear();
    DestroyWindow(hMainWindow);
    // The expected order is the timer first, with the record still there (the final 1), then the
    // record, and only then the default saver procedure, where the hook finds neither timer nor
    // record.
    EXPECT_TRUE(LogMatches(
        {Expect{Who::KillTimer, 0, true, id, true, 1}, Expect{Who::DefScreenSaverProc, WM_DESTROY}, Def(WM_DESTROY)},
        Lifecycle()));
    EXPECT_EQ(atDestroy.timers, 0u);
    EXPECT_FALSE(atDestroy.record);
    int code = -1;
    EXPECT_TRUE(nubo::UserQuitPending(&code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(nubo::HandleLiveCount(nubo::Kind::Global), globals);
    EXPECT_EQ(nubo::HandleLiveCount(nubo::Kind::Bitmap), bitmaps);
    EXPECT_EQ(nubo::HandleLiveCount(nubo::Kind::Dc), dcs);
}

// A failed SetTimer is not fatal: idTimer stays 0, the window is shown with its record in place,
// and destroying it still posts the quit.
TEST_F(SaverWindowTest, WithoutATimerTheSaverStillStartsAndEnds) {
    nubo::FailNth("SetTimer", 1);
    hMainInstance = hInst_;
    g_watchFirstSaver = true;
    ASSERT_TRUE(AppInit(hInst_, 0, SW_SHOWNORMAL, (LPSTR) ""));
    nubo::FailReset();
    EXPECT_EQ(idTimer, 0);
    EXPECT_NE(GetScreenSaverState(), nullptr);
    EXPECT_TRUE(IsWindowVisible(hMainWindow));
    DestroyWindow(hMainWindow);
    EXPECT_EQ(nubo::UserLiveTimers(), 0u);
    EXPECT_TRUE(nubo::UserQuitPending());
}

// ---- the start-up shared by both modes ----

struct SettingsCase {
    const char* name;
    const char* ini;  // nullptr: no file
    // The values expected in fPasswordProtected and ClearScreen after start-up. Without a file,
    // section or key they are 0 and 1: no protection, clearing on.
    short protect;
    short clear;
};

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

class StartupTest : public ShellTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(StartupTest, ConfigureModeReadsTheSettingsAndStartsNoTimer) {
    const SettingsCase c = GetParam();
    if (c.ini) WriteIni(c.ini);
    // Any non-null pointer will do as a leftover record, since the test only checks that start-up
    // resets it to null. It is static so that the address stays valid after the test returns.
    static int dummy;
    SetScreenSaverState(&dummy);
    hMainInstance = hInst_;
    hMainWindow = 0;
    // Configure mode is what keeps the timer count at 0; in saver mode the same start-up leaves
    // one timer running, as the creation test above checks.
    IsConfigure = 1;
    InitSaverCommon();
    EXPECT_EQ(fPasswordProtected, c.protect);
    EXPECT_EQ(ClearScreen, c.clear);
    EXPECT_EQ(nubo::UserLiveTimers(), 0u);
    EXPECT_EQ(GetScreenSaverState(), nullptr);
    EXPECT_STREQ(szName, "Nubo");
}

INSTANTIATE_TEST_SUITE_P(
    Files, StartupTest,
    ::testing::Values(
        SettingsCase{"NoFile_Defaults", nullptr, 0, 1},                                            // 1: no file
        SettingsCase{"ProtectOnClearOff", "[Screen Saver.Nubo]\nPWProtected=1\nClear=0\n", 1, 0},  // 2
        SettingsCase{"OtherSection_Defaults", "[Other]\nPWProtected=1\nClear=0\n", 0, 1},          // 3: no section
        SettingsCase{"NoClearKey_ClearStaysOn", "[Screen Saver.Nubo]\nPWProtected=1\n", 1, 1},     // 4: no Clear
        SettingsCase{"AnyLetterCase", "[screen saver.nubo]\npwprotected = 1\nCLEAR=0\n", 1, 0},    // 5: any case
        SettingsCase{"LookalikeSection", "[ScreenSaver]\nClear=0\n[Screen Saver.Nubo]\nClear=1\n", 0, 1}),  // 6
    CaseName());

// The texts are written out in full, so two strings loaded into each other's globals are noticed.
// The section, key and file names matter most: the settings are looked up by them.
TEST_F(ShellTest, StartupLoadsTheTenStringsIntoTheirGlobals) {
    hMainInstance = hInst_;
    IsConfigure = 1;
    InitSaverCommon();
    EXPECT_STREQ(szIsPassword, "PWProtected");
    EXPECT_STREQ(szIniFile, "control.ini");
    EXPECT_STREQ(szScreenSaver, "ScreenSaver");
    EXPECT_STREQ(szPassword, "Password");
    EXPECT_STREQ(szDifferentPW, "The values for New Password and Retype New Password do not match.\n\nTry again.");
    EXPECT_STREQ(szChangePW, "Change Password");
    EXPECT_STREQ(szBadOldPW,
                 "The value for Old Password is not correct.\n\nCheck your screen-saver password, and then try again.");
    EXPECT_STREQ(szAppName, "Screen Saver.Nubo");
    EXPECT_STREQ(szNoHelpMemory,
                 "Not enough memory to start Help.\n\nQuit one or more applications to increase available memory, "
                 "and then try again.");
    EXPECT_STREQ(szHelpFile, "control.hlp");
}

}  // namespace

// ---- the wraps ----

namespace {

// Each wrap of this binary takes: the saver's own call reaches the replacement.
class WrapTakesTest : public DefProcTest, public ::testing::WithParamInterface<std::string> {};

// The same messages are sent for each name, and together they lead to all four wrapped functions;
// only the counter that is checked differs.
TEST_P(WrapTakesTest, TheSaverReachesTheReplacement) {
    ScreenSaverProc(hwnd_, WM_SETCURSOR, hwnd_, 0);      // DefScreenSaverProc, then DefWindowProc
    DefScreenSaverProc(hwnd_, WM_KEYDOWN, VK_SPACE, 0);  // the password gate
    // Selects saver mode explicitly, because configure mode starts no timer and the next message
    // is there to reach KillTimer.
    IsConfigure = 0;
    ScreenSaverProc(hwnd_, WM_DESTROY, 0, 0);  // KillTimer
    EXPECT_GT(WrappedCalls(GetParam()), 0)
        << GetParam() << " is wrapped but its replacement was never called: the --wrap name matches no call";
}

// The names come from the SHELL_WRAPPED macro, split into one test each, so a failure names the
// wrap that did not take.
INSTANTIATE_TEST_SUITE_P(WindowWraps, WrapTakesTest, ::testing::ValuesIn(SplitNames(SHELL_WRAPPED)), WrapName{});

}  // namespace
