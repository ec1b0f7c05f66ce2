// Message-filter hooks: the chain through DefHookProc, the MSG in lParam.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/fake_backend.h"
#include "tests/user/msglog.h"

#include <windows.h>

namespace nubo::test {
namespace {

// One letter for each hook call, in call order; the tests clear it between steps.
std::string trail;
// The hook that was installed before each one, as SetWindowsHook returned it. DefHookProc gets its
// address to find whom to call next.
HHOOK nextOfA, nextOfB, nextOfC;

// Going through DWORD keeps an address with its top bit set from being sign-extended: 0x80001000
// stays that and does not become 0xFFFFFFFF80001000.
LPMSG MsgOf(LPARAM l) { return reinterpret_cast<LPMSG>(static_cast<uintptr_t>(static_cast<DWORD>(l))); }

LRESULT CALLBACK HookA(int code, WPARAM w, LPARAM l) {
    trail += "A";
    return DefHookProc(code, w, l, &nextOfA);
}
LRESULT CALLBACK HookB(int code, WPARAM w, LPARAM l) {
    trail += "B";
    // B consumes F1 key-downs in dialog boxes, like the saver's help hook.
    if (code == MSGF_DIALOGBOX && MsgOf(l)->message == WM_KEYDOWN && MsgOf(l)->wParam == VK_F1) return 1;
    return DefHookProc(code, w, l, &nextOfB);
}
LRESULT CALLBACK HookC(int code, WPARAM w, LPARAM l) {
    trail += "C";
    return DefHookProc(code, w, l, &nextOfC);
}

class Hooks : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformStart(backend);
        trail.clear();
    }
    void TearDown() override {
        PlatformStop();
        // Counted after the stop, so hooks that a test leaves installed must be removed by
        // PlatformStop itself.
        EXPECT_EQ(UserLiveHooks(), 0u);
    }
    FakeBackend backend;
};

TEST_F(Hooks, ChainThroughDefHookProc) {
    // The assignment inside the check stores the link that HookA will follow later.
    EXPECT_EQ(nextOfA = SetWindowsHook(WH_MSGFILTER, HookA), nullptr) << "no hook before the first";
    EXPECT_EQ(nextOfB = SetWindowsHook(WH_MSGFILTER, HookB), HookA);
    EXPECT_EQ(nextOfC = SetWindowsHook(WH_MSGFILTER, HookC), HookB);
    MSG m{};
    m.message = WM_KEYDOWN;
    m.wParam = VK_F2;
    EXPECT_FALSE(CallMsgFilter(&m, MSGF_DIALOGBOX));
    EXPECT_EQ(trail, "CBA") << "newest first, each passing on to the one before";
    trail.clear();
    // B returns 1 without calling DefHookProc, so A is not reached and the filter reports the
    // message as consumed.
    m.wParam = VK_F1;
    EXPECT_TRUE(UserCallMsgFilter(&m, MSGF_DIALOGBOX));
    EXPECT_EQ(trail, "CB") << "B consumed it";
    // Removing the middle hook: C's stored next is now stale and is not called.
    EXPECT_TRUE(UnhookWindowsHook(WH_MSGFILTER, HookB));
    EXPECT_FALSE(UnhookWindowsHook(WH_MSGFILTER, HookB));
    trail.clear();
    EXPECT_FALSE(CallMsgFilter(&m, MSGF_DIALOGBOX));
    // nextOfC still holds HookB. The chain ends there and does not skip ahead to A, although A is
    // still installed.
    EXPECT_EQ(trail, "C");
    EXPECT_TRUE(UnhookWindowsHook(WH_MSGFILTER, HookC));
    EXPECT_TRUE(UnhookWindowsHook(WH_MSGFILTER, HookA));
    trail.clear();
    EXPECT_FALSE(CallMsgFilter(&m, MSGF_DIALOGBOX));
    EXPECT_EQ(trail, "") << "no hooks: nothing called";
}

TEST_F(Hooks, TheHookSeesAndMayChangeTheMessage) {
    // Static, because a lambda that converts to a plain function pointer cannot capture locals.
    static MSG seen;
    static int code;
    HOOKPROC p = [](int c, WPARAM, LPARAM l) -> LRESULT {
        // Copied before wParam is changed, so `seen` keeps the message as it arrived.
        seen = *MsgOf(l);
        code = c;
        MsgOf(l)->wParam = 'Z';
        return 0;
    };
    SetWindowsHook(WH_MSGFILTER, p);
    MSG m{};
    m.hwnd = 12;
    m.message = WM_CHAR;
    m.wParam = 'a';
    m.lParam = 0x11223344;
    m.time = 99;
    EXPECT_FALSE(UserCallMsgFilter(&m, MSGF_MESSAGEBOX));
    EXPECT_EQ(code, MSGF_MESSAGEBOX);
    EXPECT_EQ(seen.hwnd, 12);
    EXPECT_EQ(seen.lParam, 0x11223344);
    EXPECT_EQ(seen.time, 99u);
    EXPECT_EQ(m.wParam, 'Z');
    // The hook is still installed and would read through the pointer, so a null message must be
    // turned away before it is called.
    EXPECT_FALSE(UserCallMsgFilter(nullptr, 0));
    UnhookWindowsHook(WH_MSGFILTER, p);
}

TEST_F(Hooks, BadHookCalls) {
    EXPECT_EQ(SetWindowsHook(WH_MSGFILTER, nullptr), nullptr);
    EXPECT_EQ(SetWindowsHook(99, HookA), nullptr);
    EXPECT_EQ(UserLiveHooks(), 0u);
    EXPECT_FALSE(UnhookWindowsHook(WH_MSGFILTER, HookA));
    EXPECT_EQ(DefHookProc(0, 0, 0, nullptr), 0);
    HHOOK none = nullptr;
    EXPECT_EQ(DefHookProc(0, 0, 0, &none), 0);
    HHOOK stale = HookA;  // never installed
    // HookA would add to the trail if it ran; the empty trail below shows that a stale link is not
    // followed.
    EXPECT_EQ(DefHookProc(0, 0, 0, &stale), 0);
    EXPECT_EQ(trail, "");
    // The same procedure twice would call itself forever: refused.
    nextOfA = SetWindowsHook(WH_MSGFILTER, HookA);
    // A first hook also returns null, so the count below is what tells the refusal from a success.
    EXPECT_EQ(SetWindowsHook(WH_MSGFILTER, HookA), nullptr);
    EXPECT_EQ(UserLiveHooks(), 1u);
    // Hooks of another kind are kept apart.
    EXPECT_EQ(SetWindowsHook(WH_KEYBOARD, HookB), nullptr);
    MSG m{};
    CallMsgFilter(&m, 0);
    EXPECT_EQ(trail, "A");
    // PlatformStop removes what is left.
}

}  // namespace
}  // namespace nubo::test
