// Activation and the keyboard focus.
//
// Changing the active window, as Windows 3.1 does it: the old window is asked
// with WM_NCACTIVATE(FALSE) and may refuse (returning 0 keeps it active), then
// gets WM_ACTIVATE(WA_INACTIVE); the new one gets WM_ACTIVATEAPP when the
// program had no active window, WM_NCACTIVATE(TRUE) and WM_ACTIVATE, and the
// focus moves into it.  When the program loses its last active window, its
// windows get WM_ACTIVATEAPP(FALSE) and the focus goes.
#include <vector>

#include "platform/user/internal.h"
#include "platform/user/user.h"

#include <windows.h>

namespace nubo::user {

namespace {

bool Within(HWND ancestor, HWND h) {
    for (Window* w = WindowFromHandle(h); w; w = w->parent ? WindowFromHandle(w->parent) : nullptr)
        if (w->hwnd == ancestor) return true;
    return false;
}

void SendActivateApp(BOOL active) {
    auto tops = UserState().topLevel;
    for (HWND h : tops)
        if (WindowFromHandle(h)) SendToWindow(h, WM_ACTIVATEAPP, active, 0);
}

}  // namespace

void ActivateWindow(HWND hwnd, WORD how) {
    State& s = UserState();
    Window* nw = hwnd ? WindowFromHandle(hwnd) : nullptr;
    if (hwnd && !nw) return;
    if (nw && nw->parent) nw = TopOf(nw);
    hwnd = nw ? nw->hwnd : 0;
    HWND old = s.active;
    if (old == hwnd) return;
    Window* ow = old ? WindowFromHandle(old) : nullptr;
    if (ow) {
        // A window may keep the activation by refusing to look inactive,
        // unless it is going away, hidden, or nothing takes its place.
        LRESULT ok = SendToWindow(old, WM_NCACTIVATE, FALSE, 0);
        ow = WindowFromHandle(old);
        // A hidden window cannot keep it.
        if (!ok && ow && !ow->destroying && (ow->style & WS_VISIBLE) && hwnd) return;
        if (ow) SendToWindow(old, WM_ACTIVATE, WA_INACTIVE, MAKELONG(hwnd, 0));
    }
    if (!(nw = hwnd ? WindowFromHandle(hwnd) : nullptr)) hwnd = 0;
    s.active = hwnd;
    if (hwnd) ZOrderTop(hwnd);  // the active window comes to the top of its band
    if (!hwnd) {
        if (old) SendActivateApp(FALSE);
        if (s.focus) SetFocus(0);
        return;
    }
    if (!old) SendActivateApp(TRUE);
    if (!WindowFromHandle(hwnd) || s.active != hwnd) return;
    SendToWindow(hwnd, WM_NCACTIVATE, TRUE, 0);
    if (!WindowFromHandle(hwnd) || s.active != hwnd) return;
    SendToWindow(hwnd, WM_ACTIVATE, how, MAKELONG(old, 0));
    if (!WindowFromHandle(hwnd) || s.active != hwnd) return;
    // The focus belongs inside the active window.
    if (!s.focus || !Within(hwnd, s.focus)) SetFocus(hwnd);
}

}  // namespace nubo::user

using namespace nubo;
using namespace nubo::user;

HWND WINAPI SetFocus(HWND hwnd) {
    State& s = UserState();
    HWND prev = s.focus;
    if (!hwnd) {
        if (prev) {
            s.focus = 0;
            if (WindowFromHandle(prev)) SendToWindow(prev, WM_KILLFOCUS, 0, 0);
        }
        return prev;
    }
    Window* w = WindowArgument(hwnd, "SetFocus");
    if (!w) return 0;
    Window* top = TopOf(w);
    if (top && top->hwnd != s.active) {
        ActivateWindow(top->hwnd, WA_ACTIVE);
        if (s.active != top->hwnd || !WindowFromHandle(hwnd)) return 0;
        prev = s.focus == hwnd ? prev : s.focus;
    }
    if (s.focus == hwnd) return prev;
    HWND old = s.focus;
    s.focus = hwnd;
    if (old && WindowFromHandle(old)) SendToWindow(old, WM_KILLFOCUS, hwnd, 0);
    if (s.focus == hwnd && WindowFromHandle(hwnd)) SendToWindow(hwnd, WM_SETFOCUS, old, 0);
    return prev;
}

HWND WINAPI GetFocus(void) { return UserState().focus; }

HWND WINAPI GetActiveWindow(void) { return UserState().active; }

HWND WINAPI SetActiveWindow(HWND hwnd) {
    State& s = UserState();
    HWND prev = s.active;
    Window* w = WindowArgument(hwnd, "SetActiveWindow");
    if (!w || w->parent) return 0;
    ActivateWindow(hwnd, WA_ACTIVE);
    return prev;
}
