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
    for (Window* w = Win(h); w; w = w->parent ? Win(w->parent) : nullptr)
        if (w->hwnd == ancestor) return true;
    return false;
}

void SendActivateApp(BOOL active) {
    auto tops = S().topLevel;
    for (HWND h : tops)
        if (Win(h)) Send(h, WM_ACTIVATEAPP, active, 0);
}

}  // namespace

void ActivateWindow(HWND hwnd, WORD how) {
    State& s = S();
    Window* nw = hwnd ? Win(hwnd) : nullptr;
    if (hwnd && !nw) return;
    if (nw && nw->parent) nw = TopOf(nw);
    hwnd = nw ? nw->hwnd : 0;
    HWND old = s.active;
    if (old == hwnd) return;
    Window* ow = old ? Win(old) : nullptr;
    if (ow) {
        // A window may keep the activation by refusing to look inactive,
        // unless it is going away, hidden, or nothing takes its place.
        LRESULT ok = Send(old, WM_NCACTIVATE, FALSE, 0);
        ow = Win(old);
        // A hidden window cannot keep it.
        if (!ok && ow && !ow->destroying && (ow->style & WS_VISIBLE) && hwnd) return;
        if (ow) Send(old, WM_ACTIVATE, WA_INACTIVE, MAKELONG(hwnd, 0));
    }
    if (!(nw = hwnd ? Win(hwnd) : nullptr)) hwnd = 0;
    s.active = hwnd;
    if (hwnd) ZOrderTop(hwnd);  // the active window comes to the top of its band
    if (!hwnd) {
        if (old) SendActivateApp(FALSE);
        if (s.focus) SetFocus(0);
        return;
    }
    if (!old) SendActivateApp(TRUE);
    if (!Win(hwnd) || s.active != hwnd) return;
    Send(hwnd, WM_NCACTIVATE, TRUE, 0);
    if (!Win(hwnd) || s.active != hwnd) return;
    Send(hwnd, WM_ACTIVATE, how, MAKELONG(old, 0));
    if (!Win(hwnd) || s.active != hwnd) return;
    // The focus belongs inside the active window.
    if (!s.focus || !Within(hwnd, s.focus)) SetFocus(hwnd);
}

}  // namespace nubo::user

using namespace nubo;
using namespace nubo::user;

HWND WINAPI SetFocus(HWND hwnd) {
    State& s = S();
    HWND prev = s.focus;
    if (!hwnd) {
        if (prev) {
            s.focus = 0;
            if (Win(prev)) Send(prev, WM_KILLFOCUS, 0, 0);
        }
        return prev;
    }
    Window* w = Win(hwnd);
    if (!w) return 0;
    Window* top = TopOf(w);
    if (top && top->hwnd != s.active) {
        ActivateWindow(top->hwnd, WA_ACTIVE);
        if (s.active != top->hwnd || !Win(hwnd)) return 0;
        prev = s.focus == hwnd ? prev : s.focus;
    }
    if (s.focus == hwnd) return prev;
    HWND old = s.focus;
    s.focus = hwnd;
    if (old && Win(old)) Send(old, WM_KILLFOCUS, hwnd, 0);
    if (s.focus == hwnd && Win(hwnd)) Send(hwnd, WM_SETFOCUS, old, 0);
    return prev;
}

HWND WINAPI GetFocus(void) { return S().focus; }

HWND WINAPI GetActiveWindow(void) { return S().active; }

HWND WINAPI SetActiveWindow(HWND hwnd) {
    State& s = S();
    HWND prev = s.active;
    Window* w = Win(hwnd);
    if (!w || w->parent) return 0;
    ActivateWindow(hwnd, WA_ACTIVE);
    return prev;
}
