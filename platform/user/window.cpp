// Windows: creation and destruction, z-order, geometry, the window's words.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/kernel/fail.h"
#include "platform/user/dialog.h"
#include "platform/user/internal.h"
#include "platform/user/user.h"

#include <windows.h>

namespace nubo::user {

std::shared_ptr<WndClass> FindClass(LPCSTR name);
void ShowInternal(Window* w, bool show, bool activate);

Window* Win(HWND hwnd) { return HandleAs<Window>(hwnd, Kind::Window); }

Window* TopOf(Window* w) {
    while (w && w->parent) w = Win(w->parent);
    return w;
}

bool ReallyVisible(Window* w) {
    for (; w; w = w->parent ? Win(w->parent) : nullptr)
        if (!(w->style & WS_VISIBLE)) return false;
    return true;
}

POINT ClientToScreenPt(Window* w) {
    POINT p{w->rcClient.left, w->rcClient.top};
    for (Window* p2 = w->parent ? Win(w->parent) : nullptr; p2; p2 = p2->parent ? Win(p2->parent) : nullptr) {
        p.x += p2->rcClient.left;
        p.y += p2->rcClient.top;
    }
    return p;
}

POINT ClientToStore(Window* w) {
    Window* top = TopOf(w);
    POINT p = ClientToScreenPt(w);
    return POINT{p.x - top->rcWindow.left, p.y - top->rcWindow.top};
}

RECT ClientRectInStore(Window* w) {
    Window* top = TopOf(w);
    POINT o = ClientToStore(w);
    RECT rc{o.x, o.y, o.x + (w->rcClient.right - w->rcClient.left), o.y + (w->rcClient.bottom - w->rcClient.top)};
    // A child draws only inside its ancestors' client areas.
    for (Window* p = w->parent ? Win(w->parent) : nullptr; p; p = p->parent ? Win(p->parent) : nullptr) {
        if (!(p->style & WS_VISIBLE) && p != top) return RECT{0, 0, 0, 0};
        POINT po = ClientToStore(p);
        RECT prc{po.x, po.y, po.x + (p->rcClient.right - p->rcClient.left),
                 po.y + (p->rcClient.bottom - p->rcClient.top)};
        rc = RcIntersect(rc, prc);
    }
    if (w != top && !(w->style & WS_VISIBLE)) return RECT{0, 0, 0, 0};
    return rc;
}

// The non-client area of the Windows 3.1 look: frame, border, caption.
void CalcClient(DWORD style, DWORD exStyle, const RECT& rcWindow, RECT* rcClient) {
    RECT c = rcWindow;
    int b = 0;
    if (style & WS_THICKFRAME)
        b = GetSystemMetrics(SM_CXFRAME);
    else if ((exStyle & WS_EX_DLGMODALFRAME) || ((style & WS_DLGFRAME) && !(style & WS_BORDER)))
        b = GetSystemMetrics(SM_CXDLGFRAME);
    else if (style & WS_BORDER)
        b = GetSystemMetrics(SM_CXBORDER);
    c.left += b;
    c.right -= b;
    c.top += b;
    c.bottom -= b;
    if ((style & WS_CAPTION) == WS_CAPTION) c.top += GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    *rcClient = c;
}

LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = Win(hwnd);
    if (!w) return 0;
    WNDPROC proc = w->proc;
    if (!proc) return DefWindowProc(hwnd, msg, wParam, lParam);
    return proc(hwnd, msg, wParam, lParam);
}

namespace {

bool IsTopmost(HWND h) {
    Window* w = Win(h);
    return w && (w->exStyle & WS_EX_TOPMOST);
}

void RemoveFromZ(HWND h) {
    auto& z = S().topLevel;
    z.erase(std::remove(z.begin(), z.end(), h), z.end());
}

// Top of its band: topmost windows above all others.
void InsertTop(HWND h) {
    RemoveFromZ(h);
    auto& z = S().topLevel;
    if (IsTopmost(h)) {
        z.insert(z.begin(), h);
        return;
    }
    auto it = std::find_if(z.begin(), z.end(), [](HWND x) { return !IsTopmost(x); });
    z.insert(it, h);
}

void InsertAfter(HWND h, HWND after) {
    RemoveFromZ(h);
    auto& z = S().topLevel;
    auto it = std::find(z.begin(), z.end(), after);
    if (it == z.end()) {
        z.push_back(h);
    } else {
        z.insert(it + 1, h);
    }
    // Keep the bands: no plain window above a topmost one.
    std::stable_partition(z.begin(), z.end(), [](HWND x) { return IsTopmost(x); });
}

void DamageWindow(Window* w) {
    Window* top = TopOf(w);
    if (!top || !(top->style & WS_VISIBLE)) return;
    if (w == top) {
        Damage(w->rcWindow);
        return;
    }
    POINT o = ClientToScreenPt(Win(w->parent));
    Damage(RcOffset(w->rcWindow, o.x, o.y));
}

int g_cascade = 0;

}  // namespace

void ZOrderTop(HWND h) {
    Window* w = Win(h);
    if (!w || w->parent) return;
    auto& z = S().topLevel;
    auto before = z;
    InsertTop(h);
    if (z != before) DamageWindow(w);
}

HWND WindowFromScreenPoint(POINT pt) {
    for (HWND h : S().topLevel) {
        Window* w = Win(h);
        if (!w || !(w->style & WS_VISIBLE) || !RcHasPoint(w->rcWindow, pt)) continue;
        // The deepest enabled, visible child under the point.
        for (;;) {
            Window* hit = nullptr;
            POINT o = ClientToScreenPt(w);
            for (HWND c : w->children) {
                Window* cw = Win(c);
                if (!cw || !(cw->style & WS_VISIBLE) || (cw->style & WS_DISABLED)) continue;
                if (RcHasPoint(RcOffset(cw->rcWindow, o.x, o.y), pt)) {
                    hit = cw;
                    break;
                }
            }
            if (!hit) break;
            w = hit;
        }
        return w->hwnd;
    }
    return 0;
}

Window::~Window() {
    if (store) GdiUntrackPixmap(store.get());
}

// The store of a top-level window starts as the screen under it: a window
// whose background is never painted goes on showing what was there.
void FillStoreFromScreen(Window* w) {
    if (!w->store) return;
    State& s = S();
    Pixmap& st = *w->store;
    GdiPixmapChanging(&st);
    // What lies under it: the desktop and the windows below it in z-order.
    std::vector<Window*> below;
    bool found = false;
    for (HWND h : s.topLevel) {
        if (h == w->hwnd) {
            found = true;
            continue;
        }
        Window* o = Win(h);
        if (found && o && (o->style & WS_VISIBLE) && o->store) below.push_back(o);
    }
    if (!found) {
        below.clear();
        for (HWND h : s.topLevel) {
            Window* o = Win(h);
            if (o && o != w && (o->style & WS_VISIBLE) && o->store) below.push_back(o);
        }
    }
    // Off the screen it starts black.
    int x0 = std::clamp(-w->rcWindow.left, 0, st.cx);
    int x1 = std::clamp(s.desktop.cx - w->rcWindow.left, x0, st.cx);
    for (int y = 0; y < st.cy; ++y) {
        int sy = y + w->rcWindow.top;
        uint32_t* row = st.Row(y);
        if (sy < 0 || sy >= s.desktop.cy || x1 <= x0) {
            std::fill(row, row + st.cx, 0u);
            continue;
        }
        std::fill(row, row + x0, 0u);
        std::fill(row + x1, row + st.cx, 0u);
        DesktopCopy(s.desktop, RECT{w->rcWindow.left + x0, sy, w->rcWindow.left + x1, sy + 1}, st,
                    -w->rcWindow.left, -w->rcWindow.top);
        // Bottom-most first, so that higher windows win.
        for (auto it = below.rbegin(); it != below.rend(); ++it) {
            Window* o = *it;
            if (sy < o->rcWindow.top || sy >= o->rcWindow.top + o->store->cy) continue;
            int ox0 = std::max(x0 + w->rcWindow.left, o->rcWindow.left);
            int ox1 = std::min(x1 + w->rcWindow.left, o->rcWindow.left + o->store->cx);
            if (ox1 <= ox0) continue;
            std::memcpy(row + (ox0 - w->rcWindow.left), o->store->Row(sy - o->rcWindow.top) + (ox0 - o->rcWindow.left),
                        static_cast<std::size_t>(ox1 - ox0) * sizeof(uint32_t));
        }
    }
}

namespace {

void ResizeStore(Window* w) {
    if (!w->store) return;
    int cx = std::max(0, static_cast<int>(w->rcWindow.right - w->rcWindow.left));
    int cy = std::max(0, static_cast<int>(w->rcWindow.bottom - w->rcWindow.top));
    if (cx == w->store->cx && cy == w->store->cy) return;
    GdiPixmapChanging(w->store.get());
    Pixmap old = std::move(*w->store);
    *w->store = Pixmap(cx, cy);
    FillStoreFromScreen(w);
    int mx = std::min(cx, old.cx), my = std::min(cy, old.cy);
    for (int y = 0; y < my; ++y)
        std::memcpy(w->store->Row(y), old.Row(y), static_cast<std::size_t>(mx) * sizeof(uint32_t));
}

HWND NextToActivate(HWND gone) {
    Window* g = Win(gone);
    if (g && g->owner) {
        Window* o = Win(g->owner);
        if (o && !o->destroying && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) return o->hwnd;
    }
    for (HWND h : S().topLevel) {
        Window* w = Win(h);
        if (h != gone && w && !w->destroying && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED)) return h;
    }
    return 0;
}

bool IsDescendant(HWND parent, HWND h) {
    for (Window* w = Win(h); w; w = w->parent ? Win(w->parent) : nullptr)
        if (w->hwnd == parent) return true;
    return false;
}

void SendDestroyTree(HWND h) {
    Send(h, WM_DESTROY, 0, 0);
    Window* w = Win(h);
    if (!w) return;
    auto kids = w->children;
    for (HWND c : kids)
        if (Win(c)) SendDestroyTree(c);
}

void FreeTree(HWND h) {
    Window* w = Win(h);
    if (!w) return;
    auto kids = w->children;
    for (HWND c : kids) FreeTree(c);
    Send(h, WM_NCDESTROY, 0, 0);
    w = Win(h);
    if (!w) return;
    State& s = S();
    KillWindowTimers(h);
    ReleaseWindowDCs(h);
    PurgeWindowMessages(h);
    if (s.focus == h) s.focus = 0;
    if (s.capture == h) s.capture = 0;
    if (s.active == h) s.active = 0;
    if (s.lastClickWnd == h) s.lastClickWnd = 0;
    if (w->parent) {
        if (Window* p = Win(w->parent)) {
            auto& v = p->children;
            v.erase(std::remove(v.begin(), v.end(), h), v.end());
        }
    } else {
        RemoveFromZ(h);
    }
    if (w->cls) --w->cls->windows;
    if (w->hSysMenu) HandleFree(w->hSysMenu, Kind::Menu);
    HandleFree(h, Kind::Window);
}

}  // namespace

void DestroyAllWindows() {
    // Owned windows go with their owners; take the ownerless ones.
    for (int guard = 0; guard < 100000 && !S().topLevel.empty(); ++guard) {
        HWND pick = S().topLevel.back();
        for (HWND h : S().topLevel) {
            Window* w = Win(h);
            if (w && !w->owner) pick = h;
        }
        if (!DestroyWindow(pick)) {
            // Being destroyed already (re-entry): just drop it.
            RemoveFromZ(pick);
        }
    }
}

void SetOwnerAbove(Window* w) {
    // An owned window lies above its owner; a topmost owner makes it topmost.
    if (!w->owner) return;
    Window* o = Win(w->owner);
    if (o && (o->exStyle & WS_EX_TOPMOST)) w->exStyle |= WS_EX_TOPMOST;
}

}  // namespace nubo::user

using namespace nubo;
using namespace nubo::user;

HWND WINAPI CreateWindowEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x,
                           int y, int nWidth, int nHeight, HWND hwndParent, HMENU hmenu, HINSTANCE hinst,
                           void FAR* lpvCreateParams) {
    if (FailHere("CreateWindowEx")) return 0;
    auto cls = FindClass(lpszClassName);
    if (!cls) return 0;
    State& s = S();
    bool child = (dwStyle & WS_CHILD) != 0;
    Window* parent = hwndParent ? Win(hwndParent) : nullptr;
    if (hwndParent && !parent) return 0;
    if (child && !parent) return 0;

    if (x == CW_USEDEFAULT || (short)x == (short)CW_USEDEFAULT) {
        x = y = child ? 0 : 16 * (g_cascade++ % 8);
    }
    if (nWidth == CW_USEDEFAULT || (short)nWidth == (short)CW_USEDEFAULT) {
        nWidth = child ? 0 : s.cxScreen * 3 / 4;
        nHeight = child ? 0 : s.cyScreen * 3 / 4;
    }
    if (nWidth < 0) nWidth = 0;
    if (nHeight < 0) nHeight = 0;

    auto obj = std::make_unique<Window>();
    Window* w = obj.get();
    bool holdsDesktop = false;  // the store already shows the desktop
    w->cls = cls;
    w->proc = cls->proc;
    w->style = dwStyle & ~static_cast<DWORD>(WS_VISIBLE);  // shown after WM_CREATE
    w->exStyle = dwExStyle;
    w->rcWindow = RECT{x, y, x + nWidth, y + nHeight};
    CalcClient(w->style, w->exStyle, w->rcWindow, &w->rcClient);
    w->hInstance = hinst;
    w->extra.assign(static_cast<std::size_t>(cls->cbWndExtra), 0);
    if (child) {
        w->parent = hwndParent;
        w->id = static_cast<WORD>(hmenu);
    } else {
        Window* ownerTop = TopOf(parent);
        w->owner = ownerTop ? ownerTop->hwnd : 0;
        w->store = std::make_unique<Pixmap>(DesktopSpare(s.desktop, nWidth, nHeight, &holdsDesktop));
    }
    HWND hwnd = HandleAlloc(Kind::Window, std::move(obj));
    if (!hwnd) return 0;
    w->hwnd = hwnd;
    // The store changes only through DCs, or where this file says so.
    if (w->store) GdiTrackPixmap(w->store.get());
    ++cls->windows;
    if (child) {
        parent->children.push_back(hwnd);  // children: the newest at the bottom
    } else {
        SetOwnerAbove(w);
        InsertTop(hwnd);
        // A store over the whole desktop with no window under it is the
        // desktop already.
        bool alone = std::none_of(s.topLevel.begin(), s.topLevel.end(), [hwnd](HWND h) {
            Window* o = Win(h);
            return h != hwnd && o && (o->style & WS_VISIBLE) && o->store;
        });
        if (!(holdsDesktop && x == 0 && y == 0 && alone)) FillStoreFromScreen(w);
    }

    auto* cs = static_cast<CREATESTRUCT*>(UserLowAlloc(sizeof(CREATESTRUCT)));
    if (!cs) {
        DestroyWindow(hwnd);
        return 0;
    }
    cs->lpCreateParams = lpvCreateParams;
    cs->hInstance = hinst;
    cs->hMenu = hmenu;
    cs->hwndParent = hwndParent;
    cs->cx = nWidth;
    cs->cy = nHeight;
    cs->x = x;
    cs->y = y;
    cs->style = static_cast<LONG>(dwStyle);
    cs->lpszName = lpszWindowName;
    cs->lpszClass = lpszClassName;
    cs->dwExStyle = dwExStyle;
    LPARAM lp = UserLParamFromPointer(cs);

    if (!Send(hwnd, WM_NCCREATE, 0, lp)) {
        UserLowFree(cs);
        DestroyWindow(hwnd);
        return 0;
    }
    if (!Win(hwnd)) {
        UserLowFree(cs);
        return 0;
    }
    Send(hwnd, WM_NCCALCSIZE, FALSE, 0);
    LRESULT r = Win(hwnd) ? Send(hwnd, WM_CREATE, 0, lp) : -1;
    UserLowFree(cs);
    if (r == -1 || !Win(hwnd)) {
        DestroyWindow(hwnd);
        return 0;
    }
    Send(hwnd, WM_SIZE, 0, MAKELONG(w->rcClient.right - w->rcClient.left, w->rcClient.bottom - w->rcClient.top));
    if (!Win(hwnd)) return 0;
    Send(hwnd, WM_MOVE, 0, MAKELONG(w->rcClient.left, w->rcClient.top));
    if (!Win(hwnd)) return 0;
    if (dwStyle & WS_VISIBLE) ShowInternal(w, true, !child);
    return Win(hwnd) ? hwnd : 0;
}

HWND WINAPI CreateWindow(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y, int nWidth,
                         int nHeight, HWND hwndParent, HMENU hmenu, HINSTANCE hinst, void FAR* lpvCreateParams) {
    return CreateWindowEx(0, lpszClassName, lpszWindowName, dwStyle, x, y, nWidth, nHeight, hwndParent, hmenu, hinst,
                          lpvCreateParams);
}

BOOL WINAPI DestroyWindow(HWND hwnd) {
    Window* w = Win(hwnd);
    if (!w || w->destroying) return FALSE;
    w->destroying = true;
    State& s = S();

    // Owned windows go first.
    if (!w->parent) {
        for (bool again = true; again;) {
            again = false;
            for (HWND h : s.topLevel) {
                Window* o = Win(h);
                if (o && o->owner == hwnd && !o->destroying) {
                    DestroyWindow(h);
                    again = true;
                    break;
                }
            }
        }
    }
    w = Win(hwnd);
    if (!w) return TRUE;

    if (w->style & WS_VISIBLE) {
        ShowInternal(w, false, false);
        w = Win(hwnd);
        if (!w) return TRUE;
    }
    if (s.active == hwnd) ActivateWindow(0, WA_INACTIVE);
    if (s.focus && IsDescendant(hwnd, s.focus)) SetFocus(0);
    if (s.capture && IsDescendant(hwnd, s.capture)) s.capture = 0;

    SendDestroyTree(hwnd);
    FreeTree(hwnd);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd) { return Win(hwnd) ? TRUE : FALSE; }

BOOL WINAPI IsWindowVisible(HWND hwnd) {
    Window* w = Win(hwnd);
    return w && ReallyVisible(w) ? TRUE : FALSE;
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
    Window* w = Win(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

namespace nubo::user {

void ShowInternal(Window* w, bool show, bool activate) {
    HWND hwnd = w->hwnd;
    State& s = S();
    bool visible = (w->style & WS_VISIBLE) != 0;
    if (show && !visible) {
        Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if (!(w = Win(hwnd))) return;
        if (w->store) FillStoreFromScreen(w);
        w->style |= WS_VISIBLE;
        InvalidateClient(w, nullptr, true);
        if (HasNonClient(w)) Send(hwnd, WM_NCPAINT, 0, 0);
        if (!(w = Win(hwnd))) return;
        DamageWindow(w);
    } else if (!show && visible) {
        Send(hwnd, WM_SHOWWINDOW, FALSE, 0);
        if (!(w = Win(hwnd))) return;
        DamageWindow(w);
        w->style &= ~static_cast<DWORD>(WS_VISIBLE);
        if (w->parent) {
            // What it covered of its parent shows again.
            Window* p = Win(w->parent);
            RECT r = w->rcWindow;
            if (p) InvalidateClient(p, &r, true);
        }
        HWND parent = w->parent;
        if (!parent && s.active == hwnd) ActivateWindow(NextToActivate(hwnd), WA_ACTIVE);
        if (s.focus && IsDescendant(hwnd, s.focus)) SetFocus(parent);
        return;
    }
    if (show && activate && !w->parent && Win(hwnd)) ActivateWindow(hwnd, WA_ACTIVE);
}

}  // namespace nubo::user

BOOL WINAPI ShowWindow(HWND hwnd, int nCmdShow) {
    Window* w = Win(hwnd);
    if (!w) return FALSE;
    BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    switch (nCmdShow) {
    case SW_HIDE:
        ShowInternal(w, false, false);
        break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWMINNOACTIVE:
    case SW_SHOWNA:
        ShowInternal(w, true, false);
        break;
    default:
        ShowInternal(w, true, true);
        break;
    }
    return was;
}

BOOL WINAPI EnableWindow(HWND hwnd, BOOL fEnable) {
    Window* w = Win(hwnd);
    if (!w) return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (fEnable && wasDisabled) {
        w->style &= ~static_cast<DWORD>(WS_DISABLED);
        Send(hwnd, WM_ENABLE, TRUE, 0);
    } else if (!fEnable && !wasDisabled) {
        w->style |= WS_DISABLED;
        if (S().focus && IsDescendant(hwnd, S().focus)) SetFocus(0);
        if (S().capture && IsDescendant(hwnd, S().capture)) S().capture = 0;
        Send(hwnd, WM_ENABLE, FALSE, 0);
    }
    return wasDisabled;
}

namespace {

BOOL MoveInternal(Window* w, int x, int y, int cx, int cy, bool move, bool size, bool repaint) {
    HWND hwnd = w->hwnd;
    RECT old = w->rcWindow;
    RECT oldClient = w->rcClient;
    if (!move) {
        x = old.left;
        y = old.top;
    }
    if (!size) {
        cx = old.right - old.left;
        cy = old.bottom - old.top;
    }
    if (cx < 0) cx = 0;
    if (cy < 0) cy = 0;
    RECT nw{x, y, x + cx, y + cy};
    if (std::memcmp(&nw, &old, sizeof nw) == 0) return TRUE;
    bool visible = ReallyVisible(w);
    if (visible) DamageWindow(w);
    if (w->parent && visible) {
        if (Window* p = Win(w->parent)) InvalidateClient(p, &old, true);
    }
    w->rcWindow = nw;
    CalcClient(w->style, w->exStyle, w->rcWindow, &w->rcClient);
    bool sized = (nw.right - nw.left) != (old.right - old.left) || (nw.bottom - nw.top) != (old.bottom - old.top);
    if (sized) ResizeStore(w);
    if (visible) {
        DamageWindow(w);
        if (sized || w->parent || repaint) InvalidateClient(w, nullptr, true);
        if (sized && HasNonClient(w)) Send(hwnd, WM_NCPAINT, 0, 0);
        if (!(w = Win(hwnd))) return TRUE;
    }
    if (sized)
        Send(hwnd, WM_SIZE, 0,
             MAKELONG(w->rcClient.right - w->rcClient.left, w->rcClient.bottom - w->rcClient.top));
    if (!(w = Win(hwnd))) return TRUE;
    if (w->rcClient.left != oldClient.left || w->rcClient.top != oldClient.top)
        Send(hwnd, WM_MOVE, 0, MAKELONG(w->rcClient.left, w->rcClient.top));
    return TRUE;
}

}  // namespace

BOOL WINAPI MoveWindow(HWND hwnd, int nLeft, int nTop, int nWidth, int nHeight, BOOL fRepaint) {
    Window* w = Win(hwnd);
    if (!w) return FALSE;
    return MoveInternal(w, nLeft, nTop, nWidth, nHeight, true, true, fRepaint != 0);
}

BOOL WINAPI SetWindowPos(HWND hwnd, HWND hwndInsertAfter, int x, int y, int cx, int cy, UINT fuFlags) {
    Window* w = Win(hwnd);
    if (!w) return FALSE;
    if (!(fuFlags & SWP_NOZORDER) && !w->parent) {
        auto before = S().topLevel;
        if (hwndInsertAfter == HWND_TOPMOST) {
            w->exStyle |= WS_EX_TOPMOST;
            InsertTop(hwnd);
        } else if (hwndInsertAfter == HWND_NOTOPMOST) {
            w->exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
            InsertTop(hwnd);
        } else if (hwndInsertAfter == HWND_TOP) {
            InsertTop(hwnd);
        } else if (hwndInsertAfter == HWND_BOTTOM) {
            RemoveFromZ(hwnd);
            S().topLevel.push_back(hwnd);
            std::stable_partition(S().topLevel.begin(), S().topLevel.end(), [](HWND h) { return IsTopmost(h); });
        } else if (Win(hwndInsertAfter) && hwndInsertAfter != hwnd) {
            InsertAfter(hwnd, hwndInsertAfter);
        }
        if (S().topLevel != before) DamageWindow(w);
    }
    MoveInternal(w, x, y, cx, cy, !(fuFlags & SWP_NOMOVE), !(fuFlags & SWP_NOSIZE), !(fuFlags & SWP_NOREDRAW));
    if (!(w = Win(hwnd))) return TRUE;
    if (fuFlags & SWP_SHOWWINDOW) ShowInternal(w, true, false);
    if (fuFlags & SWP_HIDEWINDOW) ShowInternal(w, false, false);
    if ((w = Win(hwnd)) && !(fuFlags & SWP_NOACTIVATE) && !w->parent && (w->style & WS_VISIBLE))
        ActivateWindow(hwnd, WA_ACTIVE);
    return TRUE;
}

void WINAPI GetClientRect(HWND hwnd, RECT FAR* lprc) {
    if (!lprc) return;
    Window* w = Win(hwnd);
    if (!w) {
        *lprc = RECT{0, 0, 0, 0};
        return;
    }
    *lprc = RECT{0, 0, w->rcClient.right - w->rcClient.left, w->rcClient.bottom - w->rcClient.top};
}

void WINAPI GetWindowRect(HWND hwnd, RECT FAR* lprc) {
    if (!lprc) return;
    Window* w = Win(hwnd);
    if (!w) {
        *lprc = RECT{0, 0, 0, 0};
        return;
    }
    RECT r = w->rcWindow;
    if (w->parent) {
        POINT o = ClientToScreenPt(Win(w->parent));
        r = RcOffset(r, o.x, o.y);
    }
    *lprc = r;
}

HWND WINAPI GetParent(HWND hwnd) {
    Window* w = Win(hwnd);
    if (!w) return 0;
    return w->parent ? w->parent : w->owner;
}

// ---- the window's long and words ----

namespace {

constexpr uintptr_t kProcTokenBase = 0x7F000000u;

std::vector<WNDPROC>& procTokens() {
    static std::vector<WNDPROC> v;
    return v;
}

LONG TokenFromProc(WNDPROC p) {
    if (!p) return 0;
    auto& v = procTokens();
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] == p) return static_cast<LONG>(kProcTokenBase + i + 1);
    if (v.size() >= 0xFFFFFF) return 0;
    v.push_back(p);
    return static_cast<LONG>(kProcTokenBase + v.size());
}

}  // namespace

namespace nubo::user {

// A window procedure as a program saw it through GetWindowLong(GWL_WNDPROC):
// a 32-bit token that stands for the real procedure.
WNDPROC ProcFromToken(uintptr_t v) {
    auto& t = procTokens();
    if (v > kProcTokenBase && v <= kProcTokenBase + t.size()) return t[v - kProcTokenBase - 1];
    return nullptr;
}

}  // namespace nubo::user

LONG WINAPI GetWindowLong(HWND hwnd, int nOffset) {
    Window* w = Win(hwnd);
    if (!w) return 0;
    switch (nOffset) {
    case GWL_STYLE:
        return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->exStyle);
    case GWL_WNDPROC:
        return TokenFromProc(w->proc);
    default:
        break;
    }
    if (nOffset < 0 || static_cast<std::size_t>(nOffset) + 4 > w->extra.size()) return 0;
    LONG v;
    std::memcpy(&v, w->extra.data() + nOffset, 4);
    return v;
}

LONG WINAPI SetWindowLong(HWND hwnd, int nOffset, LONG nVal) {
    Window* w = Win(hwnd);
    if (!w) return 0;
    LONG old = GetWindowLong(hwnd, nOffset);
    switch (nOffset) {
    case GWL_STYLE: {
        DWORD was = w->style;
        w->style = static_cast<DWORD>(nVal);
        if ((was ^ w->style) & WS_VISIBLE) DamageWindow(w);
        if ((was ^ w->style) & (WS_CAPTION | WS_THICKFRAME | WS_DLGFRAME))
            CalcClient(w->style, w->exStyle, w->rcWindow, &w->rcClient);
        return old;
    }
    case GWL_EXSTYLE:
        w->exStyle = static_cast<DWORD>(nVal);
        return old;
    case GWL_WNDPROC: {
        WNDPROC p = ProcFromToken(static_cast<uintptr_t>(static_cast<DWORD>(nVal)));
        if (!p) return 0;
        w->proc = p;
        return old;
    }
    default:
        break;
    }
    if (nOffset < 0 || static_cast<std::size_t>(nOffset) + 4 > w->extra.size()) return 0;
    std::memcpy(w->extra.data() + nOffset, &nVal, 4);
    return old;
}

WORD WINAPI GetWindowWord(HWND hwnd, int nOffset) {
    Window* w = Win(hwnd);
    if (!w) return 0;
    switch (nOffset) {
    case GWW_HINSTANCE:
        return w->hInstance;
    case GWW_HWNDPARENT:
        return w->parent ? w->parent : w->owner;
    case GWW_ID:
        return w->id;
    default:
        break;
    }
    if (nOffset < 0 || static_cast<std::size_t>(nOffset) + 2 > w->extra.size()) return 0;
    WORD v;
    std::memcpy(&v, w->extra.data() + nOffset, 2);
    return v;
}

WORD WINAPI SetWindowWord(HWND hwnd, int nOffset, WORD nVal) {
    Window* w = Win(hwnd);
    if (!w) return 0;
    WORD old = GetWindowWord(hwnd, nOffset);
    switch (nOffset) {
    case GWW_HINSTANCE:
        w->hInstance = nVal;
        return old;
    case GWW_ID:
        w->id = nVal;
        return old;
    case GWW_HWNDPARENT:
        if (!w->parent && (nVal == 0 || Win(nVal))) w->owner = nVal;
        return old;
    default:
        break;
    }
    if (nOffset < 0 || static_cast<std::size_t>(nOffset) + 2 > w->extra.size()) return 0;
    std::memcpy(w->extra.data() + nOffset, &nVal, 2);
    return old;
}

LRESULT WINAPI CallWindowProc(WNDPROC wndprcPrev, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC p = wndprcPrev;
    if (WNDPROC t = ProcFromToken(reinterpret_cast<uintptr_t>(p))) p = t;
    if (!p) return 0;
    return p(hwnd, msg, wParam, lParam);
}

// ---- text ----

void WINAPI SetWindowText(HWND hwnd, LPCSTR lpsz) {
    if (!Win(hwnd)) return;
    std::size_t n = lpsz ? std::strlen(lpsz) : 0;
    char* low = static_cast<char*>(UserLowAlloc(n + 1));
    if (!low) return;
    if (n) std::memcpy(low, lpsz, n);
    low[n] = 0;
    Send(hwnd, WM_SETTEXT, 0, UserLParamFromPointer(low));
    UserLowFree(low);
}

int WINAPI GetWindowText(HWND hwnd, LPSTR lpsz, int cbMax) {
    if (!lpsz || cbMax <= 0) return 0;
    lpsz[0] = 0;
    if (!Win(hwnd)) return 0;
    if (cbMax > 0x7FFF) cbMax = 0x7FFF;
    char* low = static_cast<char*>(UserLowAlloc(static_cast<std::size_t>(cbMax)));
    if (!low) return 0;
    int n = static_cast<int>(Send(hwnd, WM_GETTEXT, static_cast<WPARAM>(cbMax), UserLParamFromPointer(low)));
    if (n < 0) n = 0;
    if (n > cbMax - 1) n = cbMax - 1;
    std::memcpy(lpsz, low, static_cast<std::size_t>(n));
    lpsz[n] = 0;
    UserLowFree(low);
    return n;
}

int WINAPI GetWindowTextLength(HWND hwnd) {
    if (!Win(hwnd)) return 0;
    return static_cast<int>(Send(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

namespace nubo {

std::vector<HWND> UserTopLevelWindows() { return S().topLevel; }

const Pixmap* UserWindowPixmap(HWND hwnd) {
    Window* w = Win(hwnd);
    return w ? w->store.get() : nullptr;
}

}  // namespace nubo
