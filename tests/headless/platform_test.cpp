// The headless backend under the real window system: the program's clock is
// the virtual one, scripted input arrives as messages, drawing reaches the
// backend's screen, and a stop ends the message loop with code 124.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/backend/headless/headless.h"
#include "platform/backend/headless/script.h"
#include "platform/user/user.h"

#include <windows.h>

namespace nubo {
namespace {

struct Seen {
    UINT message;
    WPARAM wParam;
    DWORD time;
};
std::vector<Seen>* g_seen = nullptr;

LRESULT CALLBACK RecordProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (g_seen && (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_CHAR || msg == WM_SYSKEYDOWN || msg == WM_TIMER))
        g_seen->push_back({msg, wParam, GetTickCount()});
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// A visible popup window over the whole screen, as the saver makes it.
class OverHeadless : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen = &seen_;
        PlatformStart(backend_);
        WNDCLASS wc{};
        wc.lpfnWndProc = RecordProc;
        wc.lpszClassName = "HeadlessTestClass";
        ASSERT_TRUE(RegisterClass(&wc));
        hwnd_ = CreateWindowEx(0, "HeadlessTestClass", "", WS_POPUP | WS_VISIBLE, 0, 0, 320, 200, 0, 0, 0, nullptr);
        ASSERT_NE(hwnd_, 0);
    }
    void TearDown() override {
        PlatformStop();
        g_seen = nullptr;
    }
    // The program's loop until GetMessage says quit; its exit code.
    int Loop() {
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        return msg.wParam;
    }

    HeadlessBackend backend_{320, 200, 10000};
    HWND hwnd_ = 0;
    std::vector<Seen> seen_;
};

TEST_F(OverHeadless, ScriptedInputComesAtItsVirtualTimeAndTypedTextOnce) {
    std::vector<ScriptEvent> events;
    ScriptError err;
    ASSERT_TRUE(ParseInputScript("250 type ab\n400 key RETURN\n", 320, 200, &events, &err));
    backend_.Schedule(events);
    backend_.EndAt(1000);
    EXPECT_EQ(Loop(), 124);                // nothing here ends on a key, and no timer runs:
    EXPECT_EQ(backend_.Elapsed(), 5400u);  // stopped 5 s after the last input

    std::vector<Seen> keys;
    for (const Seen& s : seen_)
        if (s.message != WM_TIMER) keys.push_back(s);
    ASSERT_GE(keys.size(), 4u);
    // Typed characters are WM_CHAR only, each exactly once.
    EXPECT_EQ(keys[0].message, WM_CHAR);
    EXPECT_EQ(keys[0].wParam, 'a');
    EXPECT_EQ(keys[0].time, 10250u);
    EXPECT_EQ(keys[1].message, WM_CHAR);
    EXPECT_EQ(keys[1].wParam, 'b');
    EXPECT_EQ(keys[2].message, WM_KEYDOWN);
    EXPECT_EQ(keys[2].wParam, VK_RETURN);
    EXPECT_EQ(keys[2].time, 10400u);
    int a = 0, b = 0;
    for (const Seen& s : keys) {
        a += s.message == WM_CHAR && s.wParam == 'a';
        b += s.message == WM_CHAR && s.wParam == 'b';
    }
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    // Then the end key.
    bool space = false;
    for (const Seen& s : keys) space |= s.message == WM_KEYDOWN && s.wParam == VK_SPACE && s.time == 11000u;
    EXPECT_TRUE(space);
}

TEST_F(OverHeadless, TimersRunOnTheVirtualClock) {
    ASSERT_NE(SetTimer(hwnd_, 1, 10, nullptr), 0);
    backend_.EndAt(1000);
    EXPECT_EQ(Loop(), 124);
    std::vector<DWORD> ticks;
    for (const Seen& s : seen_)
        if (s.message == WM_TIMER) ticks.push_back(s.time);
    // 10 ms is rounded up to the 55 ms system tick; the clock only jumps.
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks[0], 10055u);
    for (size_t i = 1; i < ticks.size(); ++i) EXPECT_EQ(ticks[i] - ticks[i - 1], 55u);
    EXPECT_EQ(ticks.back(), 10000u + 6000u - 6000u % 55);  // until the stop 5 s after the end key
    KillTimer(hwnd_, 1);
}

TEST_F(OverHeadless, DrawingReachesTheBackendScreen) {
    HDC hdc = GetDC(hwnd_);
    ASSERT_NE(hdc, 0);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT rc{10, 20, 30, 40};
    FillRect(hdc, &rc, red);
    ReleaseDC(hwnd_, hdc);
    DeleteObject(red);
    backend_.EndAt(100);
    Loop();  // presents before it waits
    EXPECT_EQ(backend_.Pixel(10, 20), 0xFF0000u);
    EXPECT_EQ(backend_.Pixel(29, 39), 0xFF0000u);
    EXPECT_NE(backend_.Pixel(30, 40), 0xFF0000u);
    EXPECT_NE(backend_.Pixel(9, 20), 0xFF0000u);
}

}  // namespace
}  // namespace nubo
