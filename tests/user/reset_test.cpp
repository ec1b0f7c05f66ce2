// What a reset leaves: the window system starts afresh after PlatformStop
// and PlatformStart, whatever ran before, except the stock objects, which
// live for the whole process.
#include <gtest/gtest.h>

#include "platform/kernel/handles.h"
#include "platform/kernel/module.h"
#include "platform/user/user.h"
#include "tests/support/fake_backend.h"

#include <windows.h>

namespace nubo::test {
namespace {

// Stops and starts the platform inside one test and compares what it hands out before and after.
// Each start registers the Plain class again and requires that to succeed. Positions, tokens, ids
// and handles from the first run are kept in locals: the counted ones must begin again from the
// same value, while the stock cursor and icon must come back with the same handle.
LRESULT CALLBACK Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

class Reset : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
    void TearDown() override { PlatformStop(); }
    void Start() {
        PlatformStart(backend);
        WNDCLASS wc{};
        wc.lpfnWndProc = Plain;
        wc.lpszClassName = "Plain";
        ASSERT_TRUE(RegisterClass(&wc));
    }
    void Restart() {
        PlatformStop();
        Start();
    }
    static RECT DefaultWindowRect() {
        // CW_USEDEFAULT as x leaves the place to the system, and y is then ignored. The window is
        // not destroyed here, so two calls in a row leave two windows open.
        HWND h = CreateWindowEx(0, "Plain", "", WS_OVERLAPPED, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, 0, 0, 0, nullptr);
        RECT r{};
        GetWindowRect(h, &r);
        return r;
    }
    FakeBackend backend{640, 480};
};

TEST_F(Reset, TheCascadeStartsAgainAtTheTopLeft) {
    RECT first = DefaultWindowRect();
    RECT second = DefaultWindowRect();
    EXPECT_EQ(first.left, 0);
    EXPECT_EQ(second.left, 16) << "each default window 16 pixels further";
    Restart();
    EXPECT_EQ(DefaultWindowRect().left, 0) << "a fresh window system places its first window where the first went";
}

LRESULT CALLBACK Other(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

TEST_F(Reset, WindowProcedureTokensAreHandedOutAfresh) {
    HWND h = CreateWindowEx(0, "Plain", "", WS_POPUP, 0, 0, 8, 8, 0, 0, 0, nullptr);
    LONG plain = GetWindowLong(h, GWL_WNDPROC);
    ASSERT_NE(plain, 0);
    Restart();
    WNDCLASS wc{};
    wc.lpfnWndProc = Other;
    wc.lpszClassName = "Other";
    ASSERT_TRUE(RegisterClass(&wc));
    h = CreateWindowEx(0, "Other", "", WS_POPUP, 0, 0, 8, 8, 0, 0, 0, nullptr);
    LONG other = GetWindowLong(h, GWL_WNDPROC);
    // Plain and Other are different functions, so equal values mean that the number is a token and
    // not an address. Nor is it tied to registration: the restart registers Plain before Other,
    // yet Other gets the first token.
    EXPECT_EQ(other, plain) << "the first procedure of a fresh window system gets the first token";
    EXPECT_EQ(SetWindowLong(h, GWL_WNDPROC, other + 1), 0) << "a token of the last run stands for nothing now";
}

TEST_F(Reset, TimersHooksAndRegisteredMessagesAreGone) {
    UINT id = SetTimer(0, 0, 100, [](HWND, UINT, UINT, DWORD) {});
    ASSERT_NE(id, 0u);
    UINT msg = RegisterWindowMessage("Reset.One");
    ASSERT_NE(msg, 0u);
    ASSERT_NE(RegisterWindowMessage("Reset.Two"), 0u);
    SetWindowsHook(WH_MSGFILTER, [](int, WPARAM, LPARAM) -> LRESULT { return 0; });
    Restart();
    EXPECT_EQ(UserLiveTimers(), 0u);
    EXPECT_EQ(UserLiveHooks(), 0u);
    EXPECT_EQ(SetTimer(0, 0, 100, [](HWND, UINT, UINT, DWORD) {}), id) << "timer ids start again";
    // Before the restart Reset.One was registered first and got this number. Now Reset.Two is the
    // first, so it takes the number that belonged to the other name.
    EXPECT_EQ(RegisterWindowMessage("Reset.Two"), msg) << "registered messages start again";
    EXPECT_EQ(UserSystemTick(), 55u);
}

TEST_F(Reset, StockObjectsOutliveItModuleIconsDoNot) {
    HCURSOR arrow = LoadCursor(0, IDC_ARROW);
    HICON hand = LoadIcon(0, IDI_HAND);
    HINSTANCE hinst = ModuleRegister(&g_moduleNuboResources);
    ASSERT_TRUE(hinst);
    HICON own = LoadIcon(hinst, MAKEINTRESOURCE(100));
    ASSERT_TRUE(own);
    // The stock hand loaded above is permanent and stays out of the count; only the module's icon
    // is in it.
    EXPECT_EQ(HandleLiveCount(Kind::Icon), 1u);
    Restart();
    EXPECT_EQ(HandleLiveCount(Kind::Icon), 0u) << "a module's icon goes with the reset";
    EXPECT_EQ(LoadCursor(0, IDC_ARROW), arrow) << "stock objects are made once per process";
    EXPECT_EQ(LoadIcon(0, IDI_HAND), hand);
    EXPECT_TRUE(HandleIsPermanent(arrow));
    // The module was registered by this test and not by the fixture, so it is given back here.
    ModuleUnregister(hinst);
}

}  // namespace
}  // namespace nubo::test
