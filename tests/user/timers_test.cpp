// Timers: the system tick, callbacks, killing, lateness and starvation.
#include <gtest/gtest.h>

#include <vector>

#include "platform/kernel/fail.h"
#include "tests/support/fake_backend.h"
#include "tests/user/msglog.h"

#include <windows.h>

namespace nubo::test {
namespace {

struct Tick {
    HWND hwnd;
    UINT msg;
    UINT id;
    DWORD time;
};
std::vector<Tick> ticks;

void CALLBACK Record(HWND hwnd, UINT msg, UINT id, DWORD time) { ticks.push_back(Tick{hwnd, msg, id, time}); }

class Timers : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformStart(backend);
        ticks.clear();
    }
    void TearDown() override {
        PlatformStop();
        EXPECT_EQ(UserLiveTimers(), 0u);
        FailReset();
        UserSetSystemTick(55);
    }
    // Runs the loop until n callbacks have come.
    void RunTicks(std::size_t n) {
        MSG m;
        while (ticks.size() < n && GetMessage(&m, 0, 0, 0)) DispatchMessage(&m);
    }
    FakeBackend backend;
};

TEST_F(Timers, PeriodsRoundUpToTheSystemTick) {
    struct {
        UINT tick;
        UINT request;
        DWORD period;
    } cases[] = {
        /* 1 */ {55, 10, 55},  // the saver's 10 ms timer
        /* 2 */ {55, 0, 55},
        /* 3 */ {55, 55, 55},
        /* 4 */ {55, 56, 110},
        /* 5 */ {55, 1000, 1045},
        /* 6 */ {10, 10, 10},  // --timer-ms 10
        /* 7 */ {20, 10, 20},
        /* 8 */ {1, 7, 7},
        /* 9 */ {0, 7, 7},  // 0 is taken as 1
        /* 10 */ {55, 65535, 65560},
    };
    for (const auto& c : cases) {
        UserSetSystemTick(c.tick);
        ticks.clear();
        DWORD start = backend.now;
        UINT id = SetTimer(0, 0, c.request, Record);
        ASSERT_NE(id, 0u);
        RunTicks(3);
        ASSERT_EQ(ticks.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(ticks[i].time, start + (i + 1) * c.period) << "tick " << c.tick << " request " << c.request;
            EXPECT_EQ(ticks[i].hwnd, 0);
            EXPECT_EQ(ticks[i].msg, WM_TIMER);
            EXPECT_EQ(ticks[i].id, id);
        }
        EXPECT_TRUE(KillTimer(0, id));
    }
}

TEST_F(Timers, KillTimerStopsTicksEvenOneAlreadyTaken) {
    UINT id = SetTimer(0, 0, 10, Record);
    RunTicks(2);
    MSG m;
    ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
    ASSERT_EQ(m.message, WM_TIMER);
    EXPECT_TRUE(KillTimer(0, id));
    EXPECT_FALSE(KillTimer(0, id));
    DispatchMessage(&m);
    EXPECT_EQ(ticks.size(), 2u) << "a killed timer's message calls nothing";
    // Nothing is left to wait for: the loop waits without a deadline.
    EXPECT_FALSE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(backend.waits.back(), std::nullopt);
}

TEST_F(Timers, ALateTimerFiresOnceAndKeepsItsPhase) {
    DWORD start = backend.now;
    UINT id = SetTimer(0, 0, 10, Record);
    backend.now += 500;  // the program was busy for nine ticks
    RunTicks(2);
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_EQ(ticks[0].time, start + 500);
    EXPECT_EQ(ticks[1].time, start + 550) << "the next tick on the old phase, not nine at once";
    KillTimer(0, id);
}

TEST_F(Timers, TimerOnlyWhenTheQueueIsEmpty) {
    static int posted;
    posted = 0;
    WNDCLASS wc{};
    wc.lpszClassName = "Busy";
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        // Each message posts the next: the queue is never empty.
        if (m == WM_USER && ++posted < 50) PostMessage(h, WM_USER, 0, 0);
        return DefWindowProc(h, m, w, l);
    };
    RegisterClass(&wc);
    HWND h = CreateWindowEx(0, "Busy", "", WS_POPUP, 0, 0, 4, 4, 0, 0, 0, nullptr);
    SetTimer(h, 1, 10, nullptr);
    backend.now += 1000;
    PostMessage(h, WM_USER, 0, 0);
    MSG m;
    int before = 0;
    for (;;) {
        ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
        if (m.message == WM_TIMER) break;
        ++before;
        DispatchMessage(&m);
    }
    EXPECT_EQ(before, 50);
    EXPECT_EQ(m.hwnd, h);
    EXPECT_EQ(m.wParam, 1);
    EXPECT_EQ(m.lParam, 0);
    // Taken once; the next is a tick away, even though the timer was 1000 ms late.
    EXPECT_FALSE(PeekMessage(&m, 0, WM_TIMER, WM_TIMER, PM_REMOVE));
    DestroyWindow(h);
    EXPECT_EQ(UserLiveTimers(), 0u) << "a window's timers go with it";
}

TEST_F(Timers, PeekWithoutRemovingLeavesTheTimerPending) {
    UINT id = SetTimer(0, 0, 10, Record);
    backend.now += 55;
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_TIMER);
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE)) << "at most one pending";
    KillTimer(0, id);
}

TEST_F(Timers, IdsWindowsAndRestarts) {
    UINT a = SetTimer(0, 0, 10, Record);
    UINT b = SetTimer(0, 77, 10, Record);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b) << "the system chooses distinct ids for timers without a window";
    EXPECT_FALSE(KillTimer(0, 77));
    WNDCLASS wc{};
    wc.lpszClassName = "T";
    wc.lpfnWndProc = DefWindowProc;
    RegisterClass(&wc);
    HWND h = CreateWindowEx(0, "T", "", WS_POPUP, 0, 0, 4, 4, 0, 0, 0, nullptr);
    EXPECT_EQ(SetTimer(h, 5, 10, nullptr), 5u);
    EXPECT_EQ(SetTimer(h, 5, 200, nullptr), 5u) << "setting it again restarts the same timer";
    EXPECT_EQ(UserLiveTimers(), 3u);
    EXPECT_FALSE(KillTimer(0, 5));
    EXPECT_TRUE(KillTimer(h, 5));
    KillTimer(0, a);
    KillTimer(0, b);
    FailNth("SetTimer", 1);
    EXPECT_EQ(SetTimer(0, 0, 10, Record), 0u);
    EXPECT_EQ(UserLiveTimers(), 0u);
    EXPECT_NE(SetTimer(0, 0, 10, Record), 0u);
    UserReset();
}

TEST_F(Timers, AWindowTimerWithACallbackCallsItWithTheWindow) {
    WNDCLASS wc{};
    wc.lpszClassName = "W";
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_TIMER) ADD_FAILURE() << "the callback takes the tick, not the window";
        return DefWindowProc(h, m, w, l);
    };
    RegisterClass(&wc);
    HWND h = CreateWindowEx(0, "W", "", WS_POPUP, 0, 0, 4, 4, 0, 0, 0, nullptr);
    EXPECT_EQ(SetTimer(h, 9, 55, Record), 9u);
    RunTicks(1);
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(ticks[0].hwnd, h);
    EXPECT_EQ(ticks[0].id, 9u);
    // A made-up WM_TIMER naming no live timer calls nothing.
    MSG fake{};
    fake.hwnd = h;
    fake.message = WM_TIMER;
    fake.wParam = 9;
    fake.lParam = 0x5555;
    DispatchMessage(&fake);
    EXPECT_EQ(ticks.size(), 1u);
    DestroyWindow(h);
}

TEST_F(Timers, AFilteredLoopDoesNotSpinOnAnotherWindowsTimer) {
    WNDCLASS wc{};
    wc.lpszClassName = "F";
    wc.lpfnWndProc = DefWindowProc;
    RegisterClass(&wc);
    HWND h = CreateWindowEx(0, "F", "", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, 0, 0, 0, nullptr);
    Pump();
    UINT id = SetTimer(0, 0, 10, Record);
    backend.now += 1000;  // due, but not for this window
    backend.Key(backend.now + 20, 'K', true);
    backend.waits.clear();
    MSG m;
    ASSERT_TRUE(GetMessage(&m, h, 0, 0));
    EXPECT_EQ(m.message, WM_KEYDOWN);
    ASSERT_FALSE(backend.waits.empty());
    EXPECT_EQ(backend.waits.back(), std::nullopt) << "no deadline from a timer the loop does not take";
    EXPECT_LE(backend.waits.size(), 3u);
    KillTimer(0, id);
    DestroyWindow(h);
}

// The tick count wraps from 0xFFFFFFFF to 0: a timer keeps its period across
// it, and 0xFFFFFFFF is a due time and a clock value like any other.
TEST_F(Timers, TicksComeOnTimeAcrossTheWrapOfTheTickCount) {
    struct {
        UINT tick;
        UINT request;
        DWORD period;
        DWORD start;
        const char* what;
    } cases[] = {
        {55, 10, 55, 0xFFFFFFFFu - 55, "the first tick due at 0xFFFFFFFF"},
        {55, 10, 55, 0xFFFFFFFFu - 3 * 55, "the third tick due at 0xFFFFFFFF"},
        {55, 10, 55, 0xFFFFFFF0u, "the wrap between two ticks"},
        {55, 10, 55, 0xFFFFFFFFu, "set at the clock 0xFFFFFFFF"},
        {10, 10, 10, 0xFFFFFFFFu - 20, "--timer-ms 10"},
        {1, 1, 1, 0xFFFFFFFDu, "every millisecond: 0xFFFFFFFE, 0xFFFFFFFF, 0, 1, ..."},
        {55, 65535, 65560, 0xFFFFFFFFu - 65560, "the longest period"},
    };
    backend.maxWaits = 50;  // a loop that spins stops here
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UserSetSystemTick(c.tick);
        ticks.clear();
        backend.waits.clear();
        backend.now = c.start;
        UINT id = SetTimer(0, 0, c.request, Record);
        ASSERT_NE(id, 0u);
        // Not due before its period, however large the start.
        MSG m;
        EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
        RunTicks(5);
        ASSERT_EQ(ticks.size(), 5u);
        for (DWORD i = 0; i < 5; ++i) EXPECT_EQ(ticks[i].time, DWORD(c.start + (i + 1) * c.period)) << i;
        EXPECT_LE(backend.waits.size(), 11u) << "one wait and one poll a tick";
        EXPECT_TRUE(KillTimer(0, id));
    }
}

TEST_F(Timers, TheClockAtTheLastTickBeforeTheWrapIsAnOrdinaryTime) {
    MSG m;
    // An idle loop that only looks (PeekMessage) finds nothing; the backend
    // does not read the poll as a wait for ever.
    backend.now = 0xFFFFFFFFu;
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(backend.waits.back(), DWORD(0xFFFFFFFFu));
    // A timer that is late at that clock is taken.
    backend.now = 0xFFFFFFFFu - 100;
    UINT id = SetTimer(0, 0, 10, Record);
    backend.now = 0xFFFFFFFFu;
    ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.time, 0xFFFFFFFFu);
    DispatchMessage(&m);
    // And the next one comes on its phase, after the wrap.
    RunTicks(2);
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_EQ(ticks[1].time, DWORD(0xFFFFFFFFu - 100 + 2 * 55));
    KillTimer(0, id);
}

TEST_F(Timers, SetAndKillNearTheWrap) {
    backend.maxWaits = 50;
    // One timer due at 0xFFFFFFFF, one at 0x6D, past the wrap.
    backend.now = 0xFFFFFFFFu - 55;
    UINT a = SetTimer(0, 0, 55, Record);
    UINT b = SetTimer(0, 0, 165, Record);
    RunTicks(1);
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(ticks[0].id, a);
    EXPECT_EQ(ticks[0].time, 0xFFFFFFFFu);
    // Killed at the last tick: the loop waits for the other, past the wrap.
    EXPECT_TRUE(KillTimer(0, a));
    RunTicks(2);
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_EQ(ticks[1].id, b);
    EXPECT_EQ(ticks[1].time, 0x6Du);
    EXPECT_EQ(backend.waits.back(), DWORD(0x6Du));
    // A window's timer set again just before the wrap restarts from then.
    WNDCLASS wc{};
    wc.lpszClassName = "Wrap";
    wc.lpfnWndProc = DefWindowProc;
    RegisterClass(&wc);
    HWND h = CreateWindowEx(0, "Wrap", "", WS_POPUP, 0, 0, 4, 4, 0, 0, 0, nullptr);
    EXPECT_TRUE(KillTimer(0, b));
    backend.now = 0xFFFFFFFFu - 110;
    ASSERT_EQ(SetTimer(h, 3, 55, Record), 3u);
    backend.now = 0xFFFFFFFFu - 60;
    ASSERT_EQ(SetTimer(h, 3, 55, Record), 3u);  // due at 0xFFFFFFFF - 5, not 0xFFFFFFFF - 55
    RunTicks(4);
    ASSERT_EQ(ticks.size(), 4u);
    EXPECT_EQ(ticks[2].time, 0xFFFFFFFFu - 5);
    EXPECT_EQ(ticks[3].time, 0x31u);
    DestroyWindow(h);
}

}  // namespace
}  // namespace nubo::test
