// Windows: creation and destruction as the window procedure sees them,
// activation, z-order, geometry, the window's words, bad handles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kernel/fail.h"
#include "platform/kernel/handles.h"
#include "tests/support/fake_backend.h"
#include "tests/user/msglog.h"

#include <windows.h>

namespace nubo::test {
namespace {

// Creates, activates, moves and destroys windows and checks the messages their procedure sees,
// together with the state that the query functions report afterwards. The shared procedure logs a
// message and then obeys two file-wide switches through which a test refuses creation or
// deactivation. Tests compare the log with a table, and Sequence empties it, so the next table
// starts fresh. Work that comes through the queue, such as a first paint or a posted WM_CLOSE,
// needs a Pump first. After a test the fixture stops the platform and checks that no windows,
// device contexts, timers or hooks remain.
LRESULT createResult = 0;    // what WM_CREATE answers
BOOL ncActivateAnswer = -1;  // -1: default processing

// Logging must come before DepthGuard: a dispatched message is recognised as posted only at depth
// 0, and what DefWindowProc sends from inside counts as sent. The second switch acts only when
// wParam is FALSE, so activation keeps its default processing; an answer of FALSE refuses the
// deactivation.
LRESULT CALLBACK LogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    LogMessage(hwnd, msg, wParam, lParam);
    DepthGuard g;
    if (msg == WM_CREATE && createResult) return createResult;
    if (msg == WM_NCACTIVATE && !wParam && ncActivateAnswer >= 0) return ncActivateAnswer;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The two switches and the log outlive a test, so SetUp resets them. Tests may leave windows open:
// the live counts are read after PlatformStop, which has to release them.
class Windows : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformStart(backend);
        WNDCLASS wc{};
        wc.lpfnWndProc = LogProc;
        wc.lpszClassName = "TestClass";
        wc.hbrBackground = GetStockObject(BLACK_BRUSH);
        ASSERT_TRUE(RegisterClass(&wc));
        Log().clear();
        createResult = 0;
        ncActivateAnswer = -1;
    }
    void TearDown() override {
        PlatformStop();
        EXPECT_EQ(HandleLiveCount(Kind::Window), 0u);
        EXPECT_EQ(HandleLiveCount(Kind::Dc), 0u);
        EXPECT_EQ(UserLiveTimers(), 0u);
        EXPECT_EQ(UserLiveHooks(), 0u);
        FailReset();
    }
    // r holds screen edges and is turned into a width and height; the default is as large as the
    // 64 by 48 screen. The default style includes WS_VISIBLE, so a plain Popup() also activates
    // the new window.
    HWND Popup(DWORD ex = WS_EX_TOPMOST, DWORD style = WS_POPUP | WS_VISIBLE, RECT r = {0, 0, 64, 48}) {
        return CreateWindowEx(ex, "TestClass", "", style, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, 0,
                              nullptr);
    }
    FakeBackend backend;
};

TEST_F(Windows, CreationSendsCreateBeforeReturningThenActivates) {
    HWND hwnd = Popup();
    ASSERT_TRUE(hwnd);
    // WM_CREATE arrives while CreateWindowEx runs; a visible window is shown
    // and becomes the active window with the focus.
    EXPECT_TRUE(Sequence({{WM_NCCREATE, sent},
                          {WM_NCCALCSIZE, sent | optional},
                          {WM_CREATE, sent},
                          {WM_SIZE, sent | optional},
                          {WM_MOVE, sent | optional},
                          {WM_SHOWWINDOW, sent | wparam, TRUE},
                          {WM_ACTIVATEAPP, sent | wparam, TRUE},
                          {WM_NCACTIVATE, sent | wparam, TRUE},
                          {WM_ACTIVATE, sent | wparam, WA_ACTIVE},
                          {WM_SETFOCUS, sent}},
                         "create visible popup"));
    EXPECT_EQ(GetActiveWindow(), hwnd);
    EXPECT_EQ(GetFocus(), hwnd);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    // Then the first paint, whose BeginPaint erases the background.
    Pump();
    EXPECT_TRUE(Sequence({{WM_PAINT, posted}, {WM_ERASEBKGND, sent}}, "first paint"));
    Pump();
    // BeginPaint has validated the window; an area left invalid would bring another WM_PAINT here.
    EXPECT_TRUE(Sequence({}, "nothing more to paint"));
}

TEST_F(Windows, CreateStructReachesCreateInLowMemory) {
    // The procedure is a lambda without captures, as a WNDPROC must be, so its results go through
    // statics.
    static CREATESTRUCT seen;
    static int calls;
    calls = 0;
    WNDCLASS wc{};
    wc.lpszClassName = "CsClass";
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_CREATE) {
            // Widening through DWORD fills the upper half of the address with zeros, where a
            // negative LPARAM widened directly would fill it with ones. This needs the structure
            // to lie below 4 GB.
            seen = *reinterpret_cast<CREATESTRUCT*>(static_cast<uintptr_t>(static_cast<DWORD>(l)));
            ++calls;
        }
        return DefWindowProc(h, m, w, l);
    };
    ASSERT_TRUE(RegisterClass(&wc));
    int param = 42;
    // The class was registered as CsClass, so the lookup must ignore case. &param must come back
    // as the same pointer.
    HWND hwnd = CreateWindowEx(WS_EX_TOPMOST, "cSCLASS", "Title", WS_POPUP, 3, 4, 20, 10, 0, 0, 7, &param);
    ASSERT_TRUE(hwnd);
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(seen.lpCreateParams, &param);
    EXPECT_EQ(seen.x, 3);
    EXPECT_EQ(seen.y, 4);
    EXPECT_EQ(seen.cx, 20);
    EXPECT_EQ(seen.cy, 10);
    EXPECT_EQ(seen.hInstance, 7);
    EXPECT_EQ(seen.dwExStyle, DWORD(WS_EX_TOPMOST));
    EXPECT_STREQ(seen.lpszName, "Title");
    char text[16];
    EXPECT_EQ(GetWindowText(hwnd, text, sizeof text), 5);
    EXPECT_STREQ(text, "Title");
    EXPECT_FALSE(IsWindowVisible(hwnd));  // no WS_VISIBLE: not shown, not active
    EXPECT_EQ(GetActiveWindow(), 0);
}

TEST_F(Windows, CreateAnsweringMinusOneDestroysAndFails) {
    // The window already exists when WM_CREATE is refused, so it must still get WM_DESTROY and
    // WM_NCDESTROY, lose its handle and leave the z-order. WM_SHOWWINDOW is not reached.
    createResult = -1;
    EXPECT_EQ(Popup(), 0);
    EXPECT_TRUE(Sequence({{WM_NCCREATE, sent},
                          {WM_NCCALCSIZE, sent | optional},
                          {WM_CREATE, sent},
                          {WM_DESTROY, sent},
                          {WM_NCDESTROY, sent}},
                         "refused creation"));
    EXPECT_EQ(HandleLiveCount(Kind::Window), 0u);
    EXPECT_TRUE(UserTopLevelWindows().empty());
}

TEST_F(Windows, DefaultCloseDestroys) {
    HWND hwnd = Popup();
    Pump();
    Log().clear();
    ASSERT_TRUE(PostMessage(hwnd, WM_CLOSE, 0, 0));
    Pump();
    // WM_CLOSE comes through the queue; the rest is sent while DefWindowProc destroys the window.
    // Deactivation and loss of focus precede WM_DESTROY, so the window still exists when it hears
    // of them.
    EXPECT_TRUE(Sequence({{WM_CLOSE, posted},
                          {WM_SHOWWINDOW, sent | wparam | optional, FALSE},
                          {WM_NCACTIVATE, sent | wparam, FALSE},
                          {WM_ACTIVATE, sent | wparam, WA_INACTIVE},
                          {WM_ACTIVATEAPP, sent | wparam, FALSE},
                          {WM_KILLFOCUS, sent},
                          {WM_DESTROY, sent},
                          {WM_NCDESTROY, sent}},
                         "WM_CLOSE"));
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(GetActiveWindow(), 0);
    EXPECT_EQ(GetFocus(), 0);
}

TEST_F(Windows, SysCommandCloseClosesAndAltF4AsksForIt) {
    HWND hwnd = Popup();
    Pump();
    Log().clear();
    // Alt+F4 asks for SC_CLOSE, which sends WM_CLOSE.
    SendMessage(hwnd, WM_SYSKEYDOWN, VK_F4, 1 | (1L << 29));
    // DefWindowProc answers the key by posting WM_SYSCOMMAND, so the window lives until this pump.
    // The key's lParam holds repeat count 1 and bit 29, Alt held.
    Pump();
    EXPECT_TRUE(Sequence({{WM_SYSKEYDOWN, sent},
                          {WM_SYSCOMMAND, posted | wparam, SC_CLOSE},
                          {WM_CLOSE, sent},
                          {WM_SHOWWINDOW, sent | optional},
                          {WM_NCACTIVATE, sent},
                          {WM_ACTIVATE, sent},
                          {WM_ACTIVATEAPP, sent},
                          {WM_KILLFOCUS, sent},
                          {WM_DESTROY, sent},
                          {WM_NCDESTROY, sent}},
                         "Alt+F4"));
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(Windows, DestroyTakesOwnedWindowsAndChildren) {
    HWND owner = Popup();
    // Without WS_CHILD the parent argument names an owner. With it, as in the next call, it names
    // the parent, and the menu argument becomes the child id, here 12. GetParent reports either
    // one.
    HWND owned = CreateWindowEx(0, "TestClass", "", WS_POPUP, 0, 0, 10, 10, owner, 0, 0, nullptr);
    HWND child = CreateWindowEx(0, "TestClass", "", WS_CHILD | WS_VISIBLE, 1, 1, 5, 5, owner, (HMENU)12, 0, nullptr);
    ASSERT_TRUE(owned && child);
    EXPECT_EQ(GetParent(child), owner);
    EXPECT_EQ(GetParent(owned), owner);
    EXPECT_EQ(GetWindowWord(child, GWW_ID), 12);
    EXPECT_EQ(GetDlgItem(owner, 12), child);
    // An owned window of a topmost owner is topmost too: above it.
    EXPECT_EQ(UserTopLevelWindows().front(), owned);
    Log().clear();
    // The owner handles WM_DESTROY while its child still exists, and its own WM_NCDESTROY comes
    // last, after the child is gone.
    ASSERT_TRUE(DestroyWindow(owner));
    EXPECT_FALSE(IsWindow(owned));
    EXPECT_FALSE(IsWindow(child));
    // The owned window goes first; WM_DESTROY goes parent first, WM_NCDESTROY child first.
    EXPECT_TRUE(Sequence({{WM_DESTROY, sent, 0, 0, &owned},
                          {WM_NCDESTROY, sent, 0, 0, &owned},
                          {WM_SHOWWINDOW, sent | optional},
                          {WM_NCACTIVATE, sent, 0, 0, &owner},
                          {WM_ACTIVATE, sent, 0, 0, &owner},
                          {WM_ACTIVATEAPP, sent, 0, 0, &owner},
                          {WM_KILLFOCUS, sent},
                          {WM_DESTROY, sent, 0, 0, &owner},
                          {WM_DESTROY, sent, 0, 0, &child},
                          {WM_NCDESTROY, sent, 0, 0, &child},
                          {WM_NCDESTROY, sent, 0, 0, &owner}},
                         "destroy owner"));
    EXPECT_FALSE(DestroyWindow(owner));
}

// IsChild follows the parent chain at any depth, and never the owner.
TEST_F(Windows, IsChildFollowsParentsNotOwners) {
    HWND top = Popup();
    HWND owned = CreateWindowEx(0, "TestClass", "", WS_POPUP, 0, 0, 10, 10, top, 0, 0, nullptr);
    HWND child = CreateWindowEx(0, "TestClass", "", WS_CHILD, 1, 1, 8, 8, top, (HMENU)1, 0, nullptr);
    HWND grandchild = CreateWindowEx(0, "TestClass", "", WS_CHILD, 1, 1, 4, 4, child, (HMENU)2, 0, nullptr);
    ASSERT_TRUE(owned && child && grandchild);
    EXPECT_TRUE(IsChild(top, child));
    EXPECT_TRUE(IsChild(top, grandchild));
    EXPECT_TRUE(IsChild(child, grandchild));
    EXPECT_FALSE(IsChild(top, owned)) << "owned, not a child";
    EXPECT_FALSE(IsChild(top, top));
    EXPECT_FALSE(IsChild(grandchild, child));
    EXPECT_FALSE(IsChild(owned, grandchild));
    DestroyWindow(child);
    EXPECT_FALSE(IsChild(top, grandchild)) << "a stale handle";
    // The parent chain of a top-level window ends in 0; a null first argument must not match that
    // end.
    EXPECT_FALSE(IsChild(0, owned));
    DestroyWindow(top);
}

TEST_F(Windows, DeactivationRefusedByNcActivateKeepsTheWindowActive) {
    HWND first = Popup();
    ncActivateAnswer = FALSE;
    HWND second = Popup(WS_EX_TOPMOST, WS_POPUP, {0, 0, 10, 10});
    // A new topmost window goes in front, so second is moved down first; otherwise the front()
    // checks could not tell whether activation raised it. It was created hidden, so creation did
    // not activate it.
    SetWindowPos(second, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Log().clear();
    // The previously active window is returned even when the change is refused, so first comes
    // back here and again below. GetActiveWindow tells the two outcomes apart.
    EXPECT_EQ(SetActiveWindow(second), first);
    EXPECT_EQ(GetActiveWindow(), first);
    EXPECT_EQ(UserTopLevelWindows().front(), first) << "a refused activation raises nothing";
    EXPECT_TRUE(Sequence({{WM_NCACTIVATE, sent | wparam, FALSE, 0, &first}}, "refused deactivation"));
    ncActivateAnswer = -1;
    EXPECT_EQ(SetActiveWindow(second), first);
    EXPECT_EQ(GetActiveWindow(), second);
    EXPECT_EQ(GetFocus(), second);
    EXPECT_EQ(UserTopLevelWindows().front(), second);
    // The old window goes inactive before the new one becomes active, and the focus moves last.
    // WM_ACTIVATE names the other window in the low word of lParam; WM_KILLFOCUS names the window
    // gaining the focus, WM_SETFOCUS the one losing it.
    EXPECT_TRUE(Sequence({{WM_NCACTIVATE, sent | wparam, FALSE, 0, &first},
                          {WM_ACTIVATE, sent | wparam | lparam, WA_INACTIVE, MAKELONG(second, 0), &first},
                          {WM_NCACTIVATE, sent | wparam, TRUE, 0, &second},
                          {WM_ACTIVATE, sent | wparam | lparam, WA_ACTIVE, MAKELONG(first, 0), &second},
                          {WM_KILLFOCUS, sent | wparam, second, 0, &first},
                          {WM_SETFOCUS, sent | wparam, first, 0, &second}},
                         "activation moves"));
}

TEST_F(Windows, TopmostWindowsStayAbovePlainOnes) {
    HWND top = Popup(WS_EX_TOPMOST, WS_POPUP | WS_VISIBLE);
    HWND plain = Popup(0, WS_POPUP | WS_VISIBLE, {5, 5, 20, 20});
    HWND plain2 = Popup(0, WS_POPUP | WS_VISIBLE, {6, 6, 20, 20});
    // Activation brings a plain window to the top of the plain ones only.
    EXPECT_EQ(UserTopLevelWindows(), (std::vector<HWND>{top, plain2, plain}));
    SetActiveWindow(plain);
    EXPECT_EQ(UserTopLevelWindows(), (std::vector<HWND>{top, plain, plain2}));
    // The order has two bands, topmost windows in front. HWND_TOPMOST lifts plain2 to the front of
    // the upper band, above top; HWND_NOTOPMOST puts it at the front of the lower one, above
    // plain. SWP_NOACTIVATE keeps activation from changing the order too.
    SetWindowPos(plain2, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(UserTopLevelWindows(), (std::vector<HWND>{plain2, top, plain}));
    SetWindowPos(plain2, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(UserTopLevelWindows(), (std::vector<HWND>{top, plain2, plain}));
    // Asking to put a plain window after the bottom one keeps the bands.
    SetWindowPos(top, plain, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(UserTopLevelWindows().front(), top);
    SetWindowPos(plain2, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(UserTopLevelWindows().back(), plain2);
}

TEST_F(Windows, GeometryAndNonClientArea) {
    // A border takes 1 pixel a side, and in case 3 a caption adds 19 below it, so the client
    // starts at 20. With a 4-pixel frame the top is 4 + 19 = 23 and the far edges are 100 - 4 = 96
    // and 80 - 4 = 76.
    struct Case {
        DWORD style, ex;
        RECT client;  // expected client rectangle in window coordinates
    } cases[] = {
        /* 1 */ {WS_POPUP, 0, {0, 0, 100, 80}},
        /* 2 */ {WS_POPUP | WS_BORDER, 0, {1, 1, 99, 79}},
        /* 3 */ {WS_POPUP | WS_CAPTION, 0, {1, 20, 99, 79}},
        /* 4 */ {WS_POPUP | WS_CAPTION, WS_EX_DLGMODALFRAME, {4, 23, 96, 76}},
        /* 5 */ {WS_OVERLAPPEDWINDOW, 0, {4, 23, 96, 76}},
    };
    for (const Case& c : cases) {
        HWND h = CreateWindowEx(c.ex, "TestClass", "", c.style, 10, 20, 100, 80, 0, 0, 0, nullptr);
        ASSERT_TRUE(h);
        RECT rw, rc;
        GetWindowRect(h, &rw);
        GetClientRect(h, &rc);
        EXPECT_EQ(rw.left, 10);
        EXPECT_EQ(rw.bottom, 100);
        // A client rectangle starts at (0,0), so right and bottom are sizes: case 4 gives 96 - 4 =
        // 92 and 76 - 23 = 53. Its origin on screen is (10 + 4, 20 + 23) = (14,43).
        EXPECT_EQ(rc.right, c.client.right - c.client.left) << std::hex << c.style;
        EXPECT_EQ(rc.bottom, c.client.bottom - c.client.top) << std::hex << c.style;
        POINT p{0, 0};
        ClientToScreen(h, &p);
        EXPECT_EQ(p.x, 10 + c.client.left);
        EXPECT_EQ(p.y, 20 + c.client.top);
        DestroyWindow(h);
    }
    HWND h = Popup(0, WS_POPUP, {0, 0, 30, 30});
    Log().clear();
    // A frameless popup has a client area as large as the window, so WM_SIZE carries 40 by 20 and
    // comes before WM_MOVE. The window's pixmap must follow the new size.
    EXPECT_TRUE(MoveWindow(h, 5, 6, 40, 20, TRUE));
    EXPECT_TRUE(Sequence({{WM_SIZE, sent | lparam, 0, MAKELONG(40, 20)}, {WM_MOVE, sent | lparam, 0, MAKELONG(5, 6)}},
                         "MoveWindow"));
    EXPECT_EQ(UserWindowPixmap(h)->cx, 40);
    EXPECT_EQ(UserWindowPixmap(h)->cy, 20);
}

TEST_F(Windows, WindowLongAndWords) {
    HWND h = CreateWindowEx(WS_EX_TOPMOST, "TestClass", "", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, 0, 0, 9, nullptr);
    HWND child = CreateWindowEx(0, "TestClass", "", WS_CHILD, 0, 0, 5, 5, h, (HMENU)77, 9, nullptr);
    EXPECT_EQ(DWORD(GetWindowLong(h, GWL_STYLE)), DWORD(WS_POPUP | WS_VISIBLE));
    EXPECT_EQ(DWORD(GetWindowLong(h, GWL_EXSTYLE)), DWORD(WS_EX_TOPMOST));
    EXPECT_TRUE(GetWindowLong(child, GWL_STYLE) & WS_CHILD);
    EXPECT_EQ(GetWindowWord(child, GWW_HWNDPARENT), h);
    EXPECT_EQ(GetWindowWord(h, GWW_HWNDPARENT), 0);
    EXPECT_EQ(GetWindowWord(child, GWW_HINSTANCE), 9);
    EXPECT_EQ(GetDlgCtrlID(child), 77);

    // A subclassed procedure comes back as a token that CallWindowProc understands.
    LONG old = GetWindowLong(h, GWL_WNDPROC);
    ASSERT_NE(old, 0);
    // The lambda cannot capture, so the old token reaches it through a static. Being a token, it
    // has to go through CallWindowProc and is not called directly.
    static LONG prev;
    prev = old;
    WNDPROC sub = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_USER) return 1234;
        return CallWindowProc(reinterpret_cast<WNDPROC>(static_cast<uintptr_t>(static_cast<DWORD>(prev))), w, m, wp,
                              lp);
    };
    // Register the new procedure as a token too, through a second window's long.
    HWND other = Popup(0, WS_POPUP);
    SetWindowLong(other, GWL_WNDPROC, old);
    // The refusal must leave the procedure in place: the next SetWindowLong on h still returns
    // old.
    EXPECT_EQ(SetWindowLong(h, GWL_WNDPROC, 0x12345678), 0) << "an unknown procedure is refused";
    WNDCLASS wc{};
    wc.lpfnWndProc = sub;
    wc.lpszClassName = "Sub";
    RegisterClass(&wc);
    // A window of a class that uses sub is a way to obtain its token, since a function pointer may
    // not fit in a LONG.
    HWND subbed = CreateWindowEx(0, "Sub", "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
    LONG subToken = GetWindowLong(subbed, GWL_WNDPROC);
    EXPECT_EQ(SetWindowLong(h, GWL_WNDPROC, subToken), old);
    EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 1234);
    Log().clear();
    SendMessage(h, WM_USER + 1, 0, 0);
    EXPECT_TRUE(Sequence({{WM_USER + 1, sent}}, "passed on to the old procedure"));
}

TEST_F(Windows, BadHandlesFailQuietly) {
    HWND h = Popup(0, WS_POPUP);
    DestroyWindow(h);
    HGDIOBJ brush = GetStockObject(BLACK_BRUSH);
    // Four sorts of bad handle: null, a destroyed window, a number no creation here returned, and
    // a live handle of another kind, the brush.
    for (HWND bad : {HWND(0), h, HWND(0xFFF0), HWND(brush)}) {
        SCOPED_TRACE(bad);
        RECT r{1, 2, 3, 4};
        EXPECT_FALSE(IsWindow(bad));
        EXPECT_FALSE(IsWindowVisible(bad));
        EXPECT_FALSE(DestroyWindow(bad));
        EXPECT_FALSE(ShowWindow(bad, SW_SHOW));
        EXPECT_FALSE(MoveWindow(bad, 0, 0, 1, 1, TRUE));
        EXPECT_FALSE(SetWindowPos(bad, 0, 0, 0, 1, 1, 0));
        EXPECT_EQ(GetWindowLong(bad, GWL_STYLE), 0);
        EXPECT_EQ(SetWindowLong(bad, GWL_STYLE, 1), 0);
        EXPECT_EQ(GetWindowWord(bad, GWW_ID), 0);
        EXPECT_EQ(GetParent(bad), 0);
        GetClientRect(bad, &r);
        EXPECT_EQ(r.right, 0);
        GetWindowRect(bad, &r);
        EXPECT_EQ(r.right, 0);
        EXPECT_EQ(SendMessage(bad, WM_USER, 0, 0), 0);
        EXPECT_EQ(DefWindowProc(bad, WM_CLOSE, 0, 0), 0);
        char buf[4] = "xyz";
        EXPECT_EQ(GetWindowText(bad, buf, sizeof buf), 0);
        EXPECT_EQ(buf[0], 0);
        SetWindowText(bad, "x");
        // Null has its own meaning for InvalidateRect, which then redraws windows in general, and
        // for SetTimer, which makes a timer without a window. The null pass uses 0xFFF0 for both.
        InvalidateRect(bad ? bad : HWND(0xFFF0), nullptr, TRUE);
        ValidateRect(bad, nullptr);
        UpdateWindow(bad);
        PAINTSTRUCT ps;
        EXPECT_EQ(BeginPaint(bad, &ps), 0);
        EXPECT_EQ(GetSystemMenu(bad, FALSE), 0);
        EXPECT_EQ(SetTimer(bad ? bad : HWND(0xFFF0), 1, 10, nullptr), 0);
        EXPECT_FALSE(KillTimer(bad, 1));
        // Null is valid input for these calls: GetDC(0) gives the screen, SetFocus(0) clears the
        // focus and GetMessage takes messages for any window. The null pass skips them.
        if (bad) {
            EXPECT_EQ(GetDC(bad), 0);
            EXPECT_FALSE(PostMessage(bad, WM_USER, 0, 0));
            EXPECT_EQ(SetFocus(bad), 0);
            EXPECT_EQ(SetActiveWindow(bad), 0);
            MSG m;
            EXPECT_EQ(GetMessage(&m, bad, 0, 0), -1);
            EXPECT_FALSE(PeekMessage(&m, bad, 0, 0, PM_REMOVE));
        }
    }
    // A child cannot be made without a parent; nor a window of an unknown class.
    EXPECT_EQ(CreateWindowEx(0, "TestClass", "", WS_CHILD, 0, 0, 1, 1, 0, 0, 0, nullptr), 0);
    // h was destroyed above, so creation must fail on the stale owner instead of making an unowned
    // window.
    EXPECT_EQ(CreateWindowEx(0, "TestClass", "", WS_POPUP, 0, 0, 1, 1, h, 0, 0, nullptr), 0);
    EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(CreateWindowEx(0, nullptr, "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr), 0);
}

TEST_F(Windows, ClassesIgnoreCaseAndCannotGoWhileUsed) {
    WNDCLASS wc{};
    wc.lpfnWndProc = LogProc;
    wc.lpszClassName = "TESTCLASS";
    EXPECT_FALSE(RegisterClass(&wc)) << "the same name in another case is the same class";
    wc.lpszClassName = nullptr;
    EXPECT_FALSE(RegisterClass(&wc));
    wc.lpszClassName = "NoProc";
    wc.lpfnWndProc = nullptr;
    EXPECT_FALSE(RegisterClass(&wc));
    EXPECT_FALSE(RegisterClass(nullptr));
    HWND h = Popup(0, WS_POPUP);
    EXPECT_FALSE(UnregisterClass("testclass", 0)) << "a window of the class exists";
    DestroyWindow(h);
    EXPECT_TRUE(UnregisterClass("testclass", 0));
    EXPECT_FALSE(UnregisterClass("testclass", 0));
    // Popup names the class just unregistered, so it returns 0.
    EXPECT_EQ(Popup(0, WS_POPUP), 0);
}

TEST_F(Windows, FailureInjection) {
    WNDCLASS wc{};
    wc.lpfnWndProc = LogProc;
    wc.lpszClassName = "Another";
    // FailNth with 1 fails the next call alone. The same registration then succeeds, so the failed
    // one left no class behind.
    FailNth("RegisterClass", 1);
    EXPECT_FALSE(RegisterClass(&wc));
    EXPECT_TRUE(RegisterClass(&wc));
    FailNth("CreateWindowEx", 1);
    Log().clear();
    EXPECT_EQ(Popup(), 0);
    EXPECT_TRUE(Sequence({}, "a failed creation sends nothing"));
    EXPECT_TRUE(Popup());
    // One failed and one successful creation leave one live window: the failure leaked no handle.
    EXPECT_EQ(HandleLiveCount(Kind::Window), 1u);
}

TEST_F(Windows, ShowHideAndEnable) {
    HWND a = Popup(0, WS_POPUP | WS_VISIBLE, {0, 0, 10, 10});
    HWND b = Popup(0, WS_POPUP | WS_VISIBLE, {0, 0, 10, 10});
    EXPECT_EQ(GetActiveWindow(), b);
    // ShowWindow returns whether the window was visible before: TRUE here, FALSE for the SW_SHOWNA
    // below, which shows b without activating it.
    EXPECT_TRUE(ShowWindow(b, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(b));
    EXPECT_EQ(GetActiveWindow(), a) << "hiding the active window activates the next";
    EXPECT_FALSE(ShowWindow(b, SW_SHOWNA));
    EXPECT_EQ(GetActiveWindow(), a);
    Log().clear();
    // EnableWindow returns whether the window was disabled before: FALSE, then TRUE twice. The
    // repeated disable sends nothing, so the table has one WM_ENABLE for each direction. Disabling
    // takes the focus away first, and enabling does not give it back.
    EXPECT_FALSE(EnableWindow(a, FALSE));
    EXPECT_FALSE(IsWindowEnabled(a));
    EXPECT_TRUE(EnableWindow(a, FALSE));
    EXPECT_TRUE(EnableWindow(a, TRUE));
    EXPECT_TRUE(Sequence({{WM_KILLFOCUS, sent}, {WM_ENABLE, sent | wparam, FALSE}, {WM_ENABLE, sent | wparam, TRUE}},
                         "enable"));
    EXPECT_EQ(GetFocus(), 0);
}

TEST_F(Windows, TextThroughMessages) {
    HWND h = Popup(0, WS_POPUP);
    SetWindowText(h, "Hello, world");
    EXPECT_EQ(GetWindowTextLength(h), 12);
    char small[6];
    // Six bytes hold five characters and the terminator, which the return value leaves out.
    EXPECT_EQ(GetWindowText(h, small, sizeof small), 5);
    EXPECT_STREQ(small, "Hello");
    EXPECT_EQ(GetWindowText(h, small, 0), 0);
    SetWindowText(h, nullptr);
    EXPECT_EQ(GetWindowTextLength(h), 0);
}

TEST_F(Windows, SystemMenu) {
    HWND h = Popup(0, WS_POPUP | WS_CAPTION | WS_SYSMENU);
    HMENU m = GetSystemMenu(h, FALSE);
    ASSERT_TRUE(m);
    EXPECT_EQ(GetSystemMenu(h, FALSE), m);
    // EnableMenuItem returns the item's previous state, so graying gives MF_ENABLED and enabling
    // again gives MF_GRAYED. An unknown item or a null menu gives -1.
    EXPECT_EQ(EnableMenuItem(m, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(UserMenuItemState(m, SC_CLOSE), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(m, SC_CLOSE, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(m, 0x1234, MF_BYCOMMAND | MF_GRAYED), -1);
    EXPECT_EQ(EnableMenuItem(0, SC_CLOSE, MF_GRAYED), -1);
    EXPECT_EQ(HandleLiveCount(Kind::Menu), 1u);
    // TRUE drops the window's menu and returns 0. The FALSE call after it makes a new one, so
    // destroying the window has a menu to free.
    EXPECT_EQ(GetSystemMenu(h, TRUE), 0);
    EXPECT_EQ(HandleLiveCount(Kind::Menu), 0u);
    GetSystemMenu(h, FALSE);
    DestroyWindow(h);
    EXPECT_EQ(HandleLiveCount(Kind::Menu), 0u) << "the menu goes with its window";
}

}  // namespace
}  // namespace nubo::test
