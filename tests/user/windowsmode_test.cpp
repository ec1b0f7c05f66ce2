// Windows mode as the window system sees it: a display that shows each
// top-level window on its own reports what its window manager or
// compositor did to one, and the window system applies its own rules.  A
// press on a caption (by the window system's hit test) asks the display to
// move the window; its close request is the system menu's Close; the
// keyboard it gives a window activates it.  The same rules for X11 and
// Wayland, kept here alone.
#include <gtest/gtest.h>

#include "tests/support/fake_backend.h"
#include "tests/user/msglog.h"

#include <windows.h>

namespace nubo::test {
namespace {

// A display whose window manager moves windows: it records each move asked
// for, and reports the release at once, as a manager that takes the
// pointer does.
class ManagedDisplay : public FakeBackend {
public:
    bool BeginMove(uint32_t id, int x, int y) override {
        moves.push_back({id, x, y});
        InputEvent up;
        up.type = InputEvent::Type::ButtonUp;
        up.x = x;
        up.y = y;
        At(now, up);
        return true;
    }
    struct Move {
        uint32_t id;
        int x, y;
    };
    std::vector<Move> moves;
};

LRESULT CALLBACK LogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    LogMessage(hwnd, msg, wParam, lParam);
    DepthGuard g;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class WindowsMode : public ::testing::Test {
protected:
    void SetUp() override {
        display.width = 320;
        display.height = 240;
        PlatformStart(display);
        WNDCLASS wc{};
        wc.lpfnWndProc = LogProc;
        wc.lpszClassName = "Top";
        ASSERT_TRUE(RegisterClass(&wc));
        const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
        first = CreateWindowEx(0, "Top", "First", style, 10, 10, 120, 80, 0, 0, 0, nullptr);
        second = CreateWindowEx(0, "Top", "Second", style, 150, 100, 120, 80, 0, 0, 0, nullptr);
        ASSERT_TRUE(first && second);
        Pump();
        Log().clear();
    }
    void TearDown() override { PlatformStop(); }
    void Run() {
        Pump();
        while (!display.events.empty()) {
            if (static_cast<int32_t>(display.events.front().first - display.now) > 0)
                display.now = display.events.front().first;
            Pump();
        }
    }
    void Report(InputEvent::Type type, HWND h, int x = 0, int y = 0) {
        InputEvent e;
        e.type = type;
        e.window = h;
        e.x = x;
        e.y = y;
        display.At(display.now + 1, e);
        Run();
    }
    // A click of the left button at (x, y) on the screen.
    void Click(int x, int y) {
        display.Button(display.now + 1, 0, true, x, y);
        display.Button(display.now + 2, 0, false, x, y);
        Run();
    }
    int Count(HWND h, UINT message) {
        int n = 0;
        for (const Logged& l : Log()) n += l.hwnd == h && l.message == message;
        return n;
    }
    POINT CaptionMiddle(HWND h) {
        RECT rw, rc;
        GetWindowRect(h, &rw);
        POINT client{0, 0};
        ClientToScreen(h, &client);
        GetClientRect(h, &rc);
        return POINT{(rw.left + rw.right) / 2, (rw.top + client.y) / 2};
    }

    ManagedDisplay display;
    HWND first = 0, second = 0;
};

TEST_F(WindowsMode, APressOnTheCaptionAsksTheDisplayToMoveTheWindowAndNowhereElse) {
    POINT c = CaptionMiddle(first);
    Click(c.x, c.y);
    ASSERT_EQ(display.moves.size(), 1u);
    EXPECT_EQ(display.moves[0].id, uint32_t(first));
    EXPECT_EQ(display.moves[0].x, c.x);
    EXPECT_EQ(display.moves[0].y, c.y);
    // The system-menu box, the client area, the border: no move.
    RECT rw;
    GetWindowRect(first, &rw);
    POINT client{0, 0};
    ClientToScreen(first, &client);
    const int box = GetSystemMetrics(SM_CXSIZE);
    Click(client.x + box / 2, c.y);
    Click(client.x + 20, client.y + 20);
    Click(rw.left, rw.top);
    EXPECT_EQ(display.moves.size(), 1u);
    // A window disabled under a modal dialog moves no more than it clicks.
    EnableWindow(second, FALSE);
    c = CaptionMiddle(second);
    Click(c.x, c.y);
    EXPECT_EQ(display.moves.size(), 1u);
}

TEST_F(WindowsMode, TheDisplaysMoveIsWhereTheWindowIs) {
    Report(InputEvent::Type::WindowMoved, first, 40, 30);
    RECT rw;
    GetWindowRect(first, &rw);
    EXPECT_EQ(rw.left, 40);
    EXPECT_EQ(rw.top, 30);
    EXPECT_EQ(rw.right - rw.left, 120);
}

TEST_F(WindowsMode, TheDisplaysCloseIsTheSystemMenusCloseButNotWhileItIsGreyedOrTheWindowDisabled) {
    EnableMenuItem(GetSystemMenu(first, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    Report(InputEvent::Type::WindowClose, first);
    EnableWindow(second, FALSE);
    Report(InputEvent::Type::WindowClose, second);
    EXPECT_EQ(Count(first, WM_SYSCOMMAND), 0);
    EXPECT_EQ(Count(second, WM_SYSCOMMAND), 0);
    EnableWindow(second, TRUE);
    Report(InputEvent::Type::WindowClose, second);
    EXPECT_EQ(Count(second, WM_SYSCOMMAND), 1);
    EXPECT_EQ(Count(second, WM_CLOSE), 1);
    EXPECT_FALSE(IsWindow(second)) << "DefWindowProc's WM_CLOSE destroys it";
}

TEST_F(WindowsMode, TheKeyboardTheDisplayGivesAWindowActivatesItUnlessItIsDisabled) {
    ASSERT_EQ(GetActiveWindow(), second);
    Report(InputEvent::Type::WindowActivated, first);
    EXPECT_EQ(GetActiveWindow(), first);
    EnableWindow(second, FALSE);
    Report(InputEvent::Type::WindowActivated, second);
    EXPECT_EQ(GetActiveWindow(), first) << "a window disabled under a modal dialog";
    // Of a window gone, nothing.
    DestroyWindow(second);
    Report(InputEvent::Type::WindowActivated, second);
    EXPECT_EQ(GetActiveWindow(), first);
}

}  // namespace
}  // namespace nubo::test
