// The message queue and loop: order, quit, the backend's wait and stop,
// posting and sending, registered messages.
#include <gtest/gtest.h>

#include "platform/kernel/fail.h"
#include "platform/kernel/handles.h"
#include "tests/support/fake_backend.h"
#include "tests/user/msglog.h"

#include <windows.h>

namespace nubo::test {
namespace {

// Drives the message queue through API calls against a fake backend whose clock and waits the
// tests can read. The fixture makes one topmost visible popup whose procedure records what it
// receives; Pump and Step carry messages from the queue to it, and Sequence compares the record
// with a table and empties it. The procedure records first and raises the nesting depth
// afterwards, so only a message being dispatched at depth zero counts as posted, and what the
// default procedure sends from inside counts as sent. Destroying the window posts quit code 7.
LRESULT CALLBACK LogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    LogMessage(hwnd, msg, wParam, lParam);
    DepthGuard g;
    if (msg == WM_DESTROY) PostQuitMessage(7);
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class Messages : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformStart(backend);
        WNDCLASS wc{};
        wc.lpfnWndProc = LogProc;
        wc.lpszClassName = "Msg";
        ASSERT_TRUE(RegisterClass(&wc));
        hwnd = CreateWindowEx(WS_EX_TOPMOST, "Msg", "", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, 0, 0, 0, nullptr);
        ASSERT_TRUE(hwnd);
        Pump();  // the first paint
        // Creating and painting the window has already filled these three records; emptied here,
        // they hold only what the test itself causes.
        Log().clear();
        backend.waits.clear();
        backend.presented.clear();
    }
    void TearDown() override {
        PlatformStop();
        // Counted after the stop, so a window that a test left open must have been released by
        // PlatformStop.
        EXPECT_EQ(HandleLiveCount(Kind::Window), 0u);
        FailReset();
    }
    // gtest builds a new fixture object for each test, so every test has its own clock and
    // records. TearDown runs before the member is destroyed, so the backend outlives PlatformStop.
    FakeBackend backend;
    HWND hwnd = 0;
};

TEST_F(Messages, QuitEndsGetMessageWithItsCode) {
    PostQuitMessage(3);
    MSG m;
    EXPECT_FALSE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3);
    // Fetching the quit message uses it up, so the second half starts with none pending.
    EXPECT_FALSE(UserQuitPending());
    // Posted messages come before the quit message.
    PostMessage(hwnd, WM_USER, 1, 2);
    PostQuitMessage(4);
    EXPECT_TRUE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.message, WM_USER);
    EXPECT_FALSE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.wParam, 4);
}

TEST_F(Messages, CloseDestroyQuitIsTheSaverEnding) {
    // DefWindowProc answers WM_CLOSE by destroying the window, and WM_DESTROY makes LogProc post
    // quit code 7. Step copies the message out before it returns false, so m holds the quit
    // message once the loop ends.
    PostMessage(hwnd, WM_CLOSE, 0, 0);
    MSG m;
    int steps = 0;
    while (Step(&m)) ++steps;
    EXPECT_EQ(m.wParam, 7);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(backend.waits.empty()) << "nothing waited for";
}

TEST_F(Messages, OrderPostedThenPaintThenTimer) {
    // All three ready at once: the posted messages in order, then the paint,
    // then the timer.
    SetTimer(hwnd, 5, 55, nullptr);
    // The clock is moved by hand past the 55 ms period, so the timer is due without a wait.
    backend.now += 100;
    // FALSE asks for no erasing; otherwise painting would send WM_ERASEBKGND and add an entry to
    // the log.
    InvalidateRect(hwnd, nullptr, FALSE);
    PostMessage(hwnd, WM_USER, 1, 0);
    PostMessage(hwnd, WM_USER, 2, 0);
    // One round for each of the four expected messages. Unlike Pump, Step would wait if one of
    // them were not ready.
    for (int i = 0; i < 4; ++i) Step();
    EXPECT_TRUE(Sequence({{WM_USER, posted | wparam, 1},
                          {WM_USER, posted | wparam, 2},
                          {WM_PAINT, posted},
                          {WM_TIMER, posted | wparam, 5}},
                         "queue order"));
    KillTimer(hwnd, 5);
}

TEST_F(Messages, PaintStaysUntilValidated) {
    // A lambda converts to a window procedure only without captures, so the switch is static. It
    // is set again below because a static keeps its value when the test is repeated in one
    // process.
    static bool validate;
    validate = false;
    WNDCLASS wc{};
    wc.lpszClassName = "Lazy";
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        LogMessage(h, m, w, l);
        if (m == WM_PAINT && !validate) return 0;  // does not paint
        return DefWindowProc(h, m, w, l);
    };
    RegisterClass(&wc);
    HWND lazy = CreateWindowEx(0, "Lazy", "", WS_POPUP | WS_VISIBLE, 0, 0, 8, 8, 0, 0, 0, nullptr);
    Log().clear();
    // Only the limit ends this Pump: the window is never validated, so another WM_PAINT is ready
    // after each one.
    EXPECT_EQ(Pump(5), 5) << "WM_PAINT comes again and again";
    validate = true;
    // Now DefWindowProc gets WM_PAINT and validates the window, so the next Pump finds nothing.
    Pump();
    Log().clear();
    EXPECT_EQ(Pump(), 0);
    DestroyWindow(lazy);
}

TEST_F(Messages, WaitsOnlyWhenIdleUntilTheNextTimer) {
    // With no window the call picks the id itself, so the result is kept for the wParam check and
    // for KillTimer.
    UINT id = SetTimer(0, 0, 100, [](HWND, UINT, UINT, DWORD) {});
    ASSERT_NE(id, 0);
    DWORD start = backend.now;
    MSG m;
    PostMessage(hwnd, WM_USER, 0, 0);
    ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.message, WM_USER);
    EXPECT_TRUE(backend.waits.empty());
    ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.hwnd, 0);
    EXPECT_EQ(m.wParam, id);
    // 100 ms is rounded up to two 55 ms ticks.
    ASSERT_FALSE(backend.waits.empty());
    // The deadline is a point in time, not a length: start + 2 * 55 = start + 110. The fake clock
    // stands exactly there after the wait, and the message carries the same time.
    EXPECT_EQ(backend.waits.back(), start + 110);
    EXPECT_EQ(backend.now, start + 110);
    EXPECT_EQ(m.time, start + 110);
    KillTimer(0, id);
}

TEST_F(Messages, StopFromTheBackendEndsEveryLoop) {
    backend.stopCode = 124;
    MSG m;
    // Nothing queued, no timer: the backend's wait has no deadline; this one stops.
    EXPECT_FALSE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 124);
    EXPECT_EQ(backend.waits.back(), std::nullopt);
    // Kept to show at the end that none of the calls below went back to the backend.
    std::size_t waits = backend.waits.size();
    // A nested loop sees the end too, without waiting again.
    EXPECT_FALSE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.wParam, 124);
    // Unlike a quit message the program posts, the stop is not used up by removing it: the calls
    // that follow get WM_QUIT again.
    EXPECT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    // Whatever the filter: a loop waiting for its own messages ends as well.
    EXPECT_FALSE(GetMessage(&m, hwnd, WM_USER, WM_USER));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_TRUE(PeekMessage(&m, 0, WM_USER, WM_USER, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    PostQuitMessage(0);
    EXPECT_FALSE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.wParam, 124) << "the stop code stays";
    EXPECT_EQ(backend.waits.size(), waits);
}

TEST_F(Messages, DamageIsPresentedBeforeWaiting) {
    HDC hdc = GetDC(hwnd);
    RECT r{10, 10, 20, 15};
    FillRect(hdc, &r, GetStockObject(WHITE_BRUSH));
    ReleaseDC(hwnd, hdc);
    EXPECT_TRUE(backend.presented.empty()) << "nothing shown before the loop is idle";
    // The quit message gives GetMessage something to return at once, so the loop is not idle and
    // the damage stays pending.
    PostQuitMessage(0);
    MSG m;
    GetMessage(&m, 0, 0, 0);
    EXPECT_TRUE(backend.presented.empty()) << "the loop did not wait";
    // Nothing is ready until the timer is due, so this time GetMessage has to wait, and the damage
    // goes out first.
    SetTimer(hwnd, 1, 1, nullptr);
    GetMessage(&m, 0, 0, 0);
    ASSERT_EQ(backend.presented.size(), 1u);
    EXPECT_EQ(backend.presented[0].left, 10);
    EXPECT_EQ(backend.presented[0].bottom, 15);
    EXPECT_EQ(backend.shown.At(12, 12), 0xFFFFFFu);
    KillTimer(hwnd, 1);
}

TEST_F(Messages, PostAndSend) {
    EXPECT_FALSE(PostMessage(HWND(0x7777), WM_USER, 0, 0));
    EXPECT_TRUE(PostMessage(0, WM_USER + 5, 1, 2)) << "a message for no window goes to the queue";
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, 0);
    EXPECT_EQ(m.message, WM_USER + 5);
    // There is no window and so no procedure to call; the dispatch returns 0 and logs nothing.
    EXPECT_EQ(DispatchMessage(&m), 0);
    // SendMessage calls the procedure at once.
    SendMessage(hwnd, WM_USER + 1, 9, 10);
    EXPECT_TRUE(Sequence({{WM_USER + 1, sent | wparam | lparam, 9, 10}}, "send"));
    // PeekMessage filters by window and range, and can leave the message.
    PostMessage(hwnd, WM_USER + 2, 0, 0);
    PostMessage(hwnd, WM_USER + 3, 0, 0);
    // The match lies behind WM_USER + 2, which was posted first; that one stays queued and comes
    // out once the filter is dropped.
    EXPECT_TRUE(PeekMessage(&m, hwnd, WM_USER + 3, WM_USER + 3, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 3);
    EXPECT_TRUE(PeekMessage(&m, hwnd, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 3);
    EXPECT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 2);
    // Messages for a window that is destroyed go with it.
    PostMessage(hwnd, WM_USER + 4, 0, 0);
    DestroyWindow(hwnd);  // its WM_DESTROY posts the quit message
    // WM_QUIT lies below WM_USER and so outside this range, yet it is returned; the WM_USER + 4
    // that would have matched went with its window.
    EXPECT_TRUE(PeekMessage(&m, 0, WM_USER, WM_USER + 100, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
}

TEST_F(Messages, PostMessageFailureInjection) {
    FailNth("PostMessage", 2);
    EXPECT_TRUE(PostMessage(hwnd, WM_USER, 1, 0));
    EXPECT_FALSE(PostMessage(hwnd, WM_USER, 2, 0));
    EXPECT_TRUE(PostMessage(hwnd, WM_USER, 3, 0));
    Pump();
    EXPECT_TRUE(Sequence({{WM_USER, posted | wparam, 1}, {WM_USER, posted | wparam, 3}}, "second post lost"));
}

TEST_F(Messages, RegisteredMessages) {
    struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        /* 1 */ {"Screen Saver.Nubo", "Screen Saver.Nubo", true},
        /* 2 */ {"Screen Saver.Nubo", "SCREEN SAVER.NUBO", true},
        /* 3 */ {"Screen Saver.Nubo", "Screen Saver.Nub", false},
        /* 4 */ {"\xE9t\xE9", "\xC9T\xC9", true},  // accented letters fold too
    };
    for (const auto& c : cases) {
        UINT a = RegisterWindowMessage(c.a);
        UINT b = RegisterWindowMessage(c.b);
        // Numbers from 0xC000 up are set apart for registered messages, so they cannot meet one
        // counted from WM_USER.
        EXPECT_GE(a, 0xC000u);
        EXPECT_GE(b, 0xC000u);
        EXPECT_EQ(a == b, c.same) << c.a << " / " << c.b;
    }
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
    EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
    // A registered message travels like any other.
    UINT help = RegisterWindowMessage("Screen Saver.Nubo");
    PostMessage(hwnd, help, 0, 0);
    Pump();
    EXPECT_TRUE(Sequence({{help, posted}}, "registered message"));
}

TEST_F(Messages, RunUntilIdleLeavesTheQuitForTheProgram) {
    PostMessage(hwnd, WM_USER, 0, 0);
    PostQuitMessage(5);
    PostMessage(hwnd, WM_USER, 1, 0);
    // Both posts are counted: the quit request made between them does not hold back the later one.
    EXPECT_EQ(UserRunUntilIdle(), 2);
    int code = 0;
    // This only looks at the request; GetMessage below still receives it with the same code.
    EXPECT_TRUE(UserQuitPending(&code));
    EXPECT_EQ(code, 5);
    MSG m;
    EXPECT_FALSE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.wParam, 5);
}

}  // namespace
}  // namespace nubo::test
