// Recorded message sequences, in the manner of Wine's message tests: window
// procedures log what they receive; a test compares the log with a table of
// expected messages (sent or posted, optional, wParam/lParam checked or not)
// and prints both on a mismatch.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/user/user.h"

#include <windows.h>

namespace nubo::test {

enum MsgFlags : unsigned {
    sent = 1u << 0,      // reached the procedure by SendMessage (or the system)
    posted = 1u << 1,    // reached it through the queue and DispatchMessage
    optional = 1u << 2,  // may be missing
    wparam = 1u << 3,    // wParam checked
    lparam = 1u << 4,    // lParam checked
};

struct Expected {
    UINT message;
    unsigned flags;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    HWND* hwnd = nullptr;  // when set, the window checked
};

struct Logged {
    HWND hwnd;
    UINT message;
    unsigned flags;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<Logged>& Log() {
    static std::vector<Logged> v;
    return v;
}

inline const MSG*& Dispatching() {
    static const MSG* m = nullptr;
    return m;
}

inline int& Depth() {
    static int d = 0;
    return d;
}

// Call at the top of a window procedure (before any nested call).
inline void LogMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const MSG* d = Dispatching();
    bool isPosted =
        Depth() == 0 && d && d->hwnd == hwnd && d->message == message && d->wParam == wParam && d->lParam == lParam;
    if (isPosted) Dispatching() = nullptr;
    Log().push_back(Logged{hwnd, message, isPosted ? unsigned(posted) : unsigned(sent), wParam, lParam});
}

struct DepthGuard {
    DepthGuard() { ++Depth(); }
    ~DepthGuard() { --Depth(); }
};

inline const char* MsgName(UINT m) {
    // clang-format off
    switch (m) {
#define N(x) \
    case x: return #x;
        N(WM_NULL) N(WM_CREATE) N(WM_DESTROY) N(WM_MOVE) N(WM_SIZE) N(WM_ACTIVATE) N(WM_SETFOCUS) N(WM_KILLFOCUS)
        N(WM_ENABLE) N(WM_SETTEXT) N(WM_GETTEXT) N(WM_GETTEXTLENGTH) N(WM_PAINT) N(WM_CLOSE) N(WM_QUIT)
        N(WM_ERASEBKGND) N(WM_SHOWWINDOW) N(WM_ACTIVATEAPP) N(WM_SETCURSOR) N(WM_MOUSEACTIVATE) N(WM_NCCREATE)
        N(WM_NCDESTROY) N(WM_NCCALCSIZE) N(WM_NCHITTEST) N(WM_NCACTIVATE) N(WM_KEYDOWN) N(WM_KEYUP) N(WM_CHAR)
        N(WM_SYSKEYDOWN) N(WM_SYSKEYUP) N(WM_SYSCHAR) N(WM_SYSCOMMAND) N(WM_TIMER) N(WM_MOUSEMOVE)
        N(WM_LBUTTONDOWN) N(WM_LBUTTONUP) N(WM_LBUTTONDBLCLK) N(WM_RBUTTONDOWN) N(WM_RBUTTONUP) N(WM_MBUTTONDOWN)
        N(WM_MBUTTONUP) N(WM_NCMOUSEMOVE) N(WM_NCLBUTTONDOWN)
#undef N
    default: return nullptr;
    }
    // clang-format on
}

inline std::string Describe(UINT m, unsigned flags, WPARAM w, LPARAM l, HWND h) {
    char buf[160];
    const char* n = MsgName(m);
    char num[16];
    std::snprintf(num, sizeof num, "0x%04X", m);
    std::snprintf(buf, sizeof buf, "%-16s %s%s%s hwnd=%u wParam=0x%04X lParam=0x%08X", n ? n : num,
                  (flags & posted) ? "posted" : "sent  ", (flags & optional) ? " opt" : "", "",
                  static_cast<unsigned>(h), static_cast<unsigned>(w), static_cast<unsigned>(l));
    return buf;
}

// Compares the log with the table (then clears the log).
inline ::testing::AssertionResult Sequence(const std::vector<Expected>& want, const char* what) {
    std::vector<Logged> got = Log();
    Log().clear();
    std::size_t g = 0;
    std::string why;
    for (std::size_t e = 0; e < want.size(); ++e) {
        const Expected& x = want[e];
        bool match =
            g < got.size() && got[g].message == x.message &&
            (!(x.flags & (sent | posted)) || (got[g].flags & (sent | posted)) == (x.flags & (sent | posted))) &&
            (!(x.flags & wparam) || got[g].wParam == x.wParam) && (!(x.flags & lparam) || got[g].lParam == x.lParam) &&
            (!x.hwnd || got[g].hwnd == *x.hwnd);
        if (match) {
            ++g;
            continue;
        }
        if (x.flags & optional) continue;
        why = "expected #" + std::to_string(e) + " not matched";
        break;
    }
    if (why.empty() && g != got.size()) why = "unexpected messages after the sequence";
    if (why.empty()) return ::testing::AssertionSuccess();
    std::string out = std::string(what) + ": " + why + "\n  expected:\n";
    for (const Expected& x : want)
        out += "    " + Describe(x.message, x.flags, x.wParam, x.lParam, x.hwnd ? *x.hwnd : 0) + "\n";
    out += "  received:\n";
    for (const Logged& l : got) out += "    " + Describe(l.message, l.flags, l.wParam, l.lParam, l.hwnd) + "\n";
    return ::testing::AssertionFailure() << out;
}

// A program's loop without waiting: every message that is ready.
inline int Pump(int limit = 10000) {
    int n = 0;
    MSG m;
    while (n < limit && PeekMessage(&m, 0, 0, 0, PM_NOREMOVE) && m.message != WM_QUIT) {
        if (!PeekMessage(&m, 0, 0, 0, PM_REMOVE)) break;
        TranslateMessage(&m);
        Dispatching() = &m;
        DispatchMessage(&m);
        Dispatching() = nullptr;
        ++n;
    }
    return n;
}

// One GetMessage/Translate/Dispatch round; false at WM_QUIT.
inline bool Step(MSG* out = nullptr) {
    MSG m;
    BOOL r = GetMessage(&m, 0, 0, 0);
    if (out) *out = m;
    if (!r) return false;
    TranslateMessage(&m);
    Dispatching() = &m;
    DispatchMessage(&m);
    Dispatching() = nullptr;
    return true;
}

}  // namespace nubo::test
