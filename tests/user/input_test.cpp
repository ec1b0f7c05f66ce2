// Input: keys and characters, the mouse and its buttons, the cursor.
#include <gtest/gtest.h>

#include "tests/support/fake_backend.h"
#include "tests/user/msglog.h"

#include <windows.h>

namespace nubo::test {
namespace {

// Scripts timed key, character and mouse events on a fake backend and checks which messages reach
// the window procedure, in what order and with what parameters. A test queues events, Run moves
// the clock from one to the next and pumps, and the procedure logs a message before DefWindowProc
// handles it. The log is shared and Sequence empties it after comparing, so messages from setup
// steps must be cleared before the input runs. Cursor, capture and metrics calls are checked
// through their results and the backend's records.
LRESULT CALLBACK LogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    LogMessage(hwnd, msg, wParam, lParam);
    DepthGuard g;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The window is 40 by 30 on a 64 by 48 screen and covers x 10 to 49, y 5 to 34. Tests turn a
// screen point into a client point by subtracting (11,6).
class Input : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformStart(backend);
        WNDCLASS wc{};
        wc.lpfnWndProc = LogProc;
        wc.lpszClassName = "In";
        // Without CS_DBLCLKS the second press of a pair would arrive as a plain WM_LBUTTONDOWN.
        wc.style = CS_DBLCLKS;
        ASSERT_TRUE(RegisterClass(&wc));
        // A bordered window at (10,5): client (0,0) is screen (11,6).
        hwnd = CreateWindowEx(0, "In", "", WS_POPUP | WS_BORDER | WS_VISIBLE, 10, 5, 40, 30, 0, 0, 0, nullptr);
        ASSERT_TRUE(hwnd);
        Pump();
        Log().clear();
    }
    void TearDown() override { PlatformStop(); }
    // Runs the loop over every scripted event, each at its time.
    void Run() {
        Pump();
        while (!backend.events.empty()) {
            // The signed difference orders times across the wrap of the 32-bit tick count: from
            // 0xFFFFFFFF to an event at 4 it is 5, so the clock advances. An event already due
            // gives zero or less and leaves the clock alone.
            if (static_cast<int32_t>(backend.events.front().first - backend.now) > 0)
                backend.now = backend.events.front().first;
            Pump();
        }
    }
    FakeBackend backend;
    HWND hwnd = 0;
};

TEST_F(Input, KeysBecomeKeyAndCharMessages) {
    DWORD t = backend.now;
    backend.Key(t + 1, 'A', true);
    backend.Key(t + 2, 'A', false);
    backend.Key(t + 3, VK_SHIFT, true);
    backend.Key(t + 4, '1', true);
    backend.Key(t + 5, '1', false);
    backend.Key(t + 6, VK_SHIFT, false);
    backend.Key(t + 7, VK_RETURN, true);
    backend.Key(t + 8, VK_F1, true);  // no character
    Run();
    // In lParam the low word is the repeat count 1 and 0x1E the scan code; the release adds bits
    // 30 and 31, which makes 0xC01E0001. VK_SHIFT yields no character itself but turns '1' into
    // '!'.
    EXPECT_TRUE(Sequence({{WM_KEYDOWN, posted | wparam | lparam, 'A', 0x001E0001},
                          {WM_CHAR, posted | wparam, 'a'},
                          {WM_KEYUP, posted | wparam | lparam, 'A', LPARAM(0xC01E0001u)},
                          {WM_KEYDOWN, posted | wparam, VK_SHIFT},
                          {WM_KEYDOWN, posted | wparam, '1'},
                          {WM_CHAR, posted | wparam, '!'},
                          {WM_KEYUP, posted | wparam, '1'},
                          {WM_KEYUP, posted | wparam, VK_SHIFT},
                          {WM_KEYDOWN, posted | wparam, VK_RETURN},
                          {WM_CHAR, posted | wparam, '\r'},
                          {WM_KEYDOWN, posted | wparam, VK_F1}},
                         "typing"));
}

TEST_F(Input, AltKeysAndF10AreSystemKeys) {
    DWORD t = backend.now;
    backend.Key(t + 1, VK_MENU, true, true);
    backend.Key(t + 2, 'X', true, true);
    backend.Key(t + 3, 'X', false, true);
    backend.Key(t + 4, VK_MENU, false, false);
    backend.Key(t + 5, VK_F10, true);
    backend.Key(t + 6, VK_F10, false);
    Run();
    // 0x202D0001 is repeat count 1, scan code 0x2D and bit 29, the Alt context bit. An extra
    // message fails Sequence, so F10 must give no WM_SYSCHAR and default processing must add
    // nothing.
    EXPECT_TRUE(Sequence({{WM_SYSKEYDOWN, posted | wparam, VK_MENU},
                          {WM_SYSKEYDOWN, posted | wparam | lparam, 'X', LPARAM(0x202D0001)},
                          {WM_SYSCHAR, posted | wparam, 'x'},
                          {WM_SYSKEYUP, posted | wparam, 'X'},
                          {WM_SYSKEYUP, posted | wparam, VK_MENU},
                          {WM_SYSKEYDOWN, posted | wparam, VK_F10},
                          {WM_SYSKEYUP, posted | wparam, VK_F10}},
                         "system keys"));
}

TEST_F(Input, KeysGoToTheFocusElseTheActiveWindowAsSystemKeys) {
    HWND child = CreateWindowEx(0, "In", "", WS_CHILD | WS_VISIBLE, 2, 2, 10, 10, hwnd, (HMENU)1, 0, nullptr);
    SetFocus(child);
    Pump();
    Log().clear();
    backend.Key(backend.now + 1, 'B', true);
    backend.At(backend.now + 2, InputEvent{InputEvent::Type::Char, 0, false, 'q'});
    Run();
    EXPECT_TRUE(Sequence({{WM_KEYDOWN, posted, 0, 0, &child},
                          {WM_CHAR, posted | wparam, 'b', 0, &child},
                          {WM_CHAR, posted | wparam, 'q', 0, &child}},
                         "to the focus"));
    // Clearing the focus leaves hwnd active, so the next key still has a target, but it arrives as
    // WM_SYSKEYUP instead of WM_KEYUP.
    SetFocus(0);
    Log().clear();
    backend.Key(backend.now + 1, 'B', false);
    Run();
    EXPECT_TRUE(Sequence({{WM_SYSKEYUP, posted | wparam, 'B', 0, &hwnd}}, "no focus: the active window"));
}

TEST_F(Input, ACharacterTheAnsiSetLacksIsABeepAndNoMessage) {
    SetFocus(hwnd);
    Pump();
    Log().clear();
    InputEvent refused{InputEvent::Type::Char};
    refused.refused = true;
    backend.At(backend.now + 1, refused);
    // Where char is signed this value is negative; the expected wParam 0xE9 requires widening the
    // byte without its sign.
    backend.At(backend.now + 2, InputEvent{InputEvent::Type::Char, 0, false, '\xE9'});
    Run();
    EXPECT_EQ(backend.beeps, 1);
    EXPECT_TRUE(Sequence({{WM_CHAR, posted | wparam, 0xE9, 0, &hwnd}}, "only the character that has a byte"));
    MessageBeep(MB_ICONSTOP);
    EXPECT_EQ(backend.beeps, 2) << "MessageBeep rings the display's bell";
}

TEST_F(Input, KeyStateFollowsTheMessagesRead) {
    backend.Key(backend.now + 1, VK_SHIFT, true);
    backend.Key(backend.now + 2, VK_CAPITAL, true);
    backend.Key(backend.now + 3, VK_CAPITAL, false);
    MSG m;
    // One GetMessage reads the Shift press alone, so the VK_CAPITAL events behind it must not show
    // in GetKeyState yet.
    ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
    EXPECT_LT(GetKeyState(VK_SHIFT), 0) << "down";
    EXPECT_EQ(GetKeyState(VK_CAPITAL), 0) << "the next key is not read yet";
    // These two reads take the press and release of VK_CAPITAL: the high bit is clear again and
    // the toggle bit stays set, giving 1.
    GetMessage(&m, 0, 0, 0);
    GetMessage(&m, 0, 0, 0);
    EXPECT_EQ(GetKeyState(VK_CAPITAL), 1) << "toggled, up";
    EXPECT_EQ(GetKeyState(-1), 0);
    EXPECT_EQ(GetKeyState(300), 0);
}

TEST_F(Input, MouseMessagesCarryClientCoordinatesAndButtons) {
    DWORD t = backend.now;
    backend.Move(t + 1, 20, 16);
    backend.Button(t + 2, 0, true, 20, 16);
    // The position has changed since the last event, so WM_MOUSEMOVE at client (10,10) must come
    // before WM_RBUTTONDOWN. The press at t + 2 is at an unchanged position and gives no move.
    backend.Button(t + 3, 1, true, 21, 16);
    backend.Button(t + 4, 1, false, 21, 16);
    backend.Button(t + 5, 0, false, 21, 16);
    Run();
    WPARAM none = 0;
    // WM_NCHITTEST carries the screen point (20,16), the posted message the client point (20-11,
    // 16-6) = (9,10). A button's wParam shows the state after the change: a press includes its own
    // button, a release leaves it out.
    EXPECT_TRUE(Sequence({{WM_NCHITTEST, sent | lparam, 0, MAKELONG(20, 16)},
                          {WM_SETCURSOR, sent | wparam | lparam, hwnd, MAKELONG(HTCLIENT, WM_MOUSEMOVE)},
                          {WM_MOUSEMOVE, posted | wparam | lparam, none, MAKELONG(9, 10)},
                          {WM_NCHITTEST, sent},
                          {WM_SETCURSOR, sent | lparam, 0, MAKELONG(HTCLIENT, WM_LBUTTONDOWN)},
                          {WM_LBUTTONDOWN, posted | wparam | lparam, MK_LBUTTON, MAKELONG(9, 10)},
                          {WM_NCHITTEST, sent},
                          {WM_SETCURSOR, sent},
                          {WM_MOUSEMOVE, posted | wparam | lparam, MK_LBUTTON, MAKELONG(10, 10)},
                          {WM_NCHITTEST, sent},
                          {WM_SETCURSOR, sent},
                          {WM_RBUTTONDOWN, posted | wparam, MK_LBUTTON | MK_RBUTTON},
                          {WM_NCHITTEST, sent},
                          {WM_SETCURSOR, sent},
                          {WM_RBUTTONUP, posted | wparam, MK_LBUTTON},
                          {WM_NCHITTEST, sent},
                          {WM_SETCURSOR, sent},
                          {WM_LBUTTONUP, posted | wparam, none}},
                         "mouse"));
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 21);
    EXPECT_EQ(p.y, 16);
}

TEST_F(Input, DoubleClicksNeedTheClassStyleTimeAndPlace) {
    struct {
        DWORD gap;
        int dx;
        bool dbl;
    } cases[] = {
        /* 1 */ {100, 0, true},
        /* 2 */ {500, 2, true},
        /* 3 */ {501, 0, false},  // too slow
        /* 4 */ {100, 3, false},  // too far
    };
    for (const auto& c : cases) {
        // Starting a second later keeps the previous case's press outside the double-click time;
        // otherwise it could pair with this case's first press.
        DWORD t = backend.now + 1000;
        backend.Button(t, 0, true, 20, 20);
        backend.Button(t + 1, 0, false, 20, 20);
        backend.Button(t + c.gap, 0, true, 20 + c.dx, 20);
        backend.Button(t + c.gap + 1, 0, false, 20 + c.dx, 20);
        Run();
        int downs = 0, dbls = 0;
        for (const Logged& l : Log()) {
            // WM_LBUTTONDBLCLK replaces the second WM_LBUTTONDOWN, so a double click counts one of
            // each and two separate clicks count two downs.
            downs += l.message == WM_LBUTTONDOWN;
            dbls += l.message == WM_LBUTTONDBLCLK;
        }
        Log().clear();
        EXPECT_EQ(dbls, c.dbl ? 1 : 0) << "gap " << c.gap << " dx " << c.dx;
        EXPECT_EQ(downs, c.dbl ? 1 : 2);
    }
}

TEST_F(Input, NoMouseMessagesForDisabledWindowsOrTheDesktop) {
    EnableWindow(hwnd, FALSE);
    Log().clear();
    backend.Move(backend.now + 1, 20, 16);
    backend.Button(backend.now + 2, 0, true, 20, 16);
    backend.Move(backend.now + 3, 60, 44);  // the desktop
    Run();
    EXPECT_TRUE(Sequence({}, "disabled"));
}

TEST_F(Input, ClickingAnInactiveWindowActivatesIt) {
    // Visible and created last, this window takes activation from hwnd. It starts at x 52, clear
    // of hwnd's right edge at 50, so the click at (20,16) hits hwnd.
    HWND other = CreateWindowEx(0, "In", "", WS_POPUP | WS_VISIBLE, 52, 0, 12, 12, 0, 0, 0, nullptr);
    EXPECT_EQ(GetActiveWindow(), other);
    Pump();
    Log().clear();
    backend.Button(backend.now + 1, 0, true, 20, 16);
    Run();
    EXPECT_EQ(GetActiveWindow(), hwnd);
    // The press moves the cursor there first.
    EXPECT_TRUE(Sequence({{WM_NCHITTEST, sent, 0, 0, &hwnd},
                          {WM_SETCURSOR, sent, 0, 0, &hwnd},
                          {WM_MOUSEMOVE, posted, 0, 0, &hwnd},
                          {WM_NCHITTEST, sent, 0, 0, &hwnd},
                          {WM_MOUSEACTIVATE, sent | wparam, hwnd, 0, &hwnd},
                          {WM_NCACTIVATE, sent | wparam, FALSE, 0, &other},
                          {WM_ACTIVATE, sent | wparam, WA_INACTIVE, 0, &other},
                          {WM_NCACTIVATE, sent | wparam, TRUE, 0, &hwnd},
                          {WM_ACTIVATE, sent | wparam, WA_CLICKACTIVE, 0, &hwnd},
                          {WM_KILLFOCUS, sent, 0, 0, &other},
                          {WM_SETFOCUS, sent, 0, 0, &hwnd},
                          {WM_SETCURSOR, sent, 0, 0, &hwnd},
                          {WM_LBUTTONDOWN, posted, 0, 0, &hwnd}},
                         "click-activate"));
}

TEST_F(Input, CaptureGetsTheMouseEverywhere) {
    SetCapture(hwnd);
    EXPECT_EQ(GetCapture(), hwnd);
    Log().clear();
    // (60,44) lies outside the window and still maps to client (60-11, 44-6) = (49,38). Under
    // capture neither a hit test nor WM_SETCURSOR precedes the move.
    backend.Move(backend.now + 1, 60, 44);
    Run();
    EXPECT_TRUE(Sequence({{WM_MOUSEMOVE, posted | lparam, 0, MAKELONG(49, 38)}}, "captured move"));
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), 0);
}

TEST_F(Input, SetCursorPosClampsWarpsAndMovesTheMouse) {
    struct {
        int x, y, wx, wy;
    } cases[] = {
        /* 1 */ {20, 16, 20, 16},
        /* 2 */ {-5, 3, 0, 3},
        /* 3 */ {64, 48, 63, 47},  // the lower right corner
        /* 4 */ {1000, -1000, 63, 0},
    };
    // The last valid point is (63,47). GetCursorPos and the backend's warp must both show the
    // clamped point: (1000,-1000) becomes (63,0).
    for (const auto& c : cases) {
        SetCursorPos(c.x, c.y);
        POINT p;
        GetCursorPos(&p);
        EXPECT_EQ(p.x, c.wx);
        EXPECT_EQ(p.y, c.wy);
        ASSERT_FALSE(backend.warps.empty());
        EXPECT_EQ(backend.warps.back(), std::make_pair(c.wx, c.wy));
    }
    // The saver's nudge reads the position straight back; a refused move
    // (already there) warps nothing.
    std::size_t warps = backend.warps.size();
    SetCursorPos(63, 0);
    EXPECT_EQ(backend.warps.size(), warps);
    // The move is a mouse movement, read at the next GetMessage.
    Log().clear();
    // The loop's moves were not pumped either, so they merge with these two into one WM_MOUSEMOVE
    // at (21-11, 17-6) = (10,11).
    SetCursorPos(20, 16);
    SetCursorPos(21, 17);  // unread moves coalesce
    Pump();
    EXPECT_TRUE(
        Sequence({{WM_NCHITTEST, sent}, {WM_SETCURSOR, sent}, {WM_MOUSEMOVE, posted | lparam, 0, MAKELONG(10, 11)}},
                 "moved cursor"));
}

TEST_F(Input, SetCursorNullHidesTheCursor) {
    HCURSOR arrow = LoadCursor(0, IDC_ARROW);
    ASSERT_TRUE(arrow);
    EXPECT_EQ(LoadCursor(0, IDC_ARROW), arrow);
    EXPECT_EQ(SetCursor(0), arrow);
    ASSERT_FALSE(backend.cursorShows.empty());
    EXPECT_FALSE(backend.cursorShows.back());
    EXPECT_EQ(SetCursor(arrow), 0);
    EXPECT_TRUE(backend.cursorShows.back());
    // The display count starts at 0 and the cursor shows while it is at least 0: FALSE takes it to
    // -1, TRUE back to 0.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_FALSE(backend.cursorShows.back());
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_TRUE(backend.cursorShows.back());
    EXPECT_EQ(SetCursor(HCURSOR(hwnd)), arrow) << "not a cursor: nothing changes";
    EXPECT_EQ(LoadCursor(0, MAKEINTRESOURCE(1)), 0);
}

TEST_F(Input, ClassCursorIsSetOverTheClientArea) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "Arrowed";
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    RegisterClass(&wc);
    HWND w = CreateWindowEx(WS_EX_TOPMOST, "Arrowed", "", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, 0, 0, 0, nullptr);
    // Starting with no cursor means that the arrow found after Run came from the default handling
    // of WM_SETCURSOR during the move.
    SetCursor(0);
    backend.Move(backend.now + 1, 3, 3);
    Run();
    EXPECT_EQ(SetCursor(0), wc.hCursor);
    DestroyWindow(w);
}

TEST_F(Input, SystemMetrics) {
    struct {
        int index, value;
    } cases[] = {
        {SM_CXSCREEN, 64}, {SM_CYSCREEN, 48}, {SM_CYCAPTION, 20}, {SM_CXBORDER, 1},     {SM_CXDLGFRAME, 4},
        {SM_CXICON, 32},   {SM_CYICON, 32},   {SM_PENWINDOWS, 0}, {SM_MOUSEPRESENT, 1}, {SM_DEBUG, 0},
        {-1, 0},           {1000, 0},
    };
    // The indexes -1 and 1000 name no metric and must read as 0.
    for (const auto& c : cases) EXPECT_EQ(GetSystemMetrics(c.index), c.value) << c.index;
}

}  // namespace
}  // namespace nubo::test
