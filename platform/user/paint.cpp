// Update regions, painting and window DCs.
//
// A window's update region is kept as one rectangle (the bounding box of what
// was invalidated).  A window DC draws into the backing store of the window's
// top-level window, its origin at the client area, clipped to it; what it
// writes is damage on the screen.
#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/user/internal.h"
#include "platform/user/user.h"

#include <windows.h>

namespace nubo::user {

namespace {

// Children lie over their parent's pixels: what the parent is to paint (r,
// in its client coordinates) is invalid in them too.
void InvalidateChildrenUnder(Window* w, const RECT& r, bool erase) {
    for (HWND c : w->children) {
        Window* cw = WindowFromHandle(c);
        if (!cw || !(cw->style & WS_VISIBLE)) continue;
        RECT cr = RectIntersect(r, cw->rcWindow);
        if (RectEmpty(cr)) continue;
        // Into the child's client coordinates.
        cr = RectOffset(cr, -cw->rcClient.left, -cw->rcClient.top);
        InvalidateClient(cw, &cr, erase);
    }
}

}  // namespace

void InvalidateClient(Window* w, const RECT* rc, bool erase) {
    RECT client{0, 0, w->rcClient.right - w->rcClient.left, w->rcClient.bottom - w->rcClient.top};
    RECT r = rc ? RectIntersect(*rc, client) : client;
    if (RectEmpty(r)) return;
    w->rcUpdate = RectUnion(w->rcUpdate, r);
    if (erase) w->fErase = true;
    InvalidateChildrenUnder(w, r, erase);
}

bool NeedsPaint(Window* w) { return !RectEmpty(w->rcUpdate); }

namespace {

HDC MakeWindowDC(Window* w, const RECT* clipClient) {
    Window* top = TopOf(w);
    if (!top || !top->store) return 0;
    POINT origin = ClientToStore(w);
    RECT clip = ClientRectInStore(w);
    if (clipClient) clip = RectIntersect(clip, RectOffset(*clipClient, origin.x, origin.y));
    HWND hTop = top->hwnd;
    HDC hdc = GdiCreateSurfaceDC(top->store.get(), origin, clip, [hTop](const RECT& rc) {
        Window* t = WindowFromHandle(hTop);
        if (t && (t->style & WS_VISIBLE)) InvalidateScreenRect(RectOffset(rc, t->rcWindow.left, t->rcWindow.top));
    });
    if (hdc) UserState().dcs.push_back(DcEntry{hdc, w->hwnd});
    return hdc;
}

bool ReleaseListedDC(HWND hwnd, HDC hdc) {
    auto& v = UserState().dcs;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it->hdc == hdc && it->hwnd == hwnd) {
            v.erase(it);
            GdiDeleteSurfaceDC(hdc);
            return true;
        }
    return false;
}

}  // namespace

void ReleaseWindowDCs(HWND hwnd) {
    auto& v = UserState().dcs;
    for (std::size_t i = 0; i < v.size();) {
        if (v[i].hwnd == hwnd) {
            HDC h = v[i].hdc;
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
            GdiDeleteSurfaceDC(h);
        } else {
            ++i;
        }
    }
}

}  // namespace nubo::user

using namespace nubo;
using namespace nubo::user;

void WINAPI InvalidateRect(HWND hwnd, const RECT FAR* lprc, BOOL fErase) {
    if (!hwnd) {
        // The whole screen: every window.
        for (HWND h : UserState().topLevel)
            if (Window* w = WindowFromHandle(h)) InvalidateClient(w, nullptr, fErase != 0);
        return;
    }
    Window* w = WindowArgument(hwnd, "InvalidateRect");
    if (w) InvalidateClient(w, lprc, fErase != 0);
}

void WINAPI ValidateRect(HWND hwnd, const RECT FAR* lprc) {
    Window* w = WindowArgument(hwnd, "ValidateRect");
    if (!w) return;
    if (!lprc) {
        w->rcUpdate = RECT{0, 0, 0, 0};
        w->fErase = false;
        return;
    }
    // One rectangle can only shrink when the validated part covers a whole side.
    RECT u = w->rcUpdate;
    RECT v = *lprc;
    if (RectEmpty(u) || RectEmpty(v)) return;
    if (RectContains(v, u)) {
        w->rcUpdate = RECT{0, 0, 0, 0};
        w->fErase = false;
        return;
    }
    bool spansX = v.left <= u.left && v.right >= u.right;
    bool spansY = v.top <= u.top && v.bottom >= u.bottom;
    if (spansX && v.top <= u.top && v.bottom > u.top)
        u.top = v.bottom;
    else if (spansX && v.bottom >= u.bottom && v.top < u.bottom)
        u.bottom = v.top;
    else if (spansY && v.left <= u.left && v.right > u.left)
        u.left = v.right;
    else if (spansY && v.right >= u.right && v.left < u.right)
        u.right = v.left;
    w->rcUpdate = RectEmpty(u) ? RECT{0, 0, 0, 0} : u;
}

void WINAPI UpdateWindow(HWND hwnd) {
    Window* w = WindowArgument(hwnd, "UpdateWindow");
    if (!w) return;
    if (ReallyVisible(w) && NeedsPaint(w)) SendToWindow(hwnd, WM_PAINT, 0, 0);
    w = WindowFromHandle(hwnd);
    if (!w) return;
    auto kids = w->children;
    for (HWND c : kids) UpdateWindow(c);
}

HDC WINAPI BeginPaint(HWND hwnd, PAINTSTRUCT FAR* lpps) {
    Window* w = WindowArgument(hwnd, "BeginPaint");
    if (!w || !lpps) return 0;
    RECT rc = w->rcUpdate;
    bool erase = w->fErase;
    w->rcUpdate = RECT{0, 0, 0, 0};
    w->fErase = false;
    // The parent paints over its children: one that was redrawn at once
    // since the parent was invalidated (a button given the focus) is painted
    // again after it, not lost under its background.
    if (!RectEmpty(rc)) InvalidateChildrenUnder(w, rc, true);
    *lpps = PAINTSTRUCT{};
    HDC hdc = MakeWindowDC(w, &rc);
    if (!hdc) return 0;
    lpps->hdc = hdc;
    lpps->rcPaint = rc;
    lpps->fErase = FALSE;
    if (erase && !RectEmpty(rc)) {
        if (!SendToWindow(hwnd, WM_ERASEBKGND, hdc, 0)) lpps->fErase = TRUE;
    }
    return hdc;
}

void WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT FAR* lpps) {
    if (!lpps) return;
    ReleaseListedDC(hwnd, lpps->hdc);
}

HDC WINAPI GetDC(HWND hwnd) {
    State& s = UserState();
    if (!hwnd) {
        if (!s.backend) return 0;
        // It draws over every window, on the screen's own copy, until the
        // screen is recomposed there.
        HDC hdc = GdiCreateSurfaceDC(ScreenForDC(), POINT{0, 0}, RECT{0, 0, s.cxScreen, s.cyScreen},
                                     [](const RECT& rc) { ScreenDrawn(rc); });
        if (hdc) s.dcs.push_back(DcEntry{hdc, 0});
        return hdc;
    }
    Window* w = WindowArgument(hwnd, "GetDC");
    if (!w) return 0;
    return MakeWindowDC(w, nullptr);
}

int WINAPI ReleaseDC(HWND hwnd, HDC hdc) { return ReleaseListedDC(hwnd, hdc) ? 1 : 0; }
