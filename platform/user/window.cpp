// Windows: creation and destruction, z-order, geometry, the window's words.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/kernel/fail.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/internal.h"
#include "platform/user/user.h"

#include <windows.h>

namespace nubo::user {

std::shared_ptr<WndClass> FindClass(LPCSTR name);
// Declared early because CreateWindowEx and DestroyWindow call it from above its definition. It
// sends messages, so w may be gone when it returns; look the handle up again before touching the
// window.
void ShowInternal(Window* w, bool show, bool activate);

Window* WindowFromHandle(HWND hwnd) { return HandleAs<Window>(hwnd, Kind::Window); }

// Climbs the parent chain and ignores owners, so an owned popup is its own top. The result is null
// when w is null or a parent handle no longer resolves.
Window* TopOf(Window* w) {
    while (w && w->parent) w = WindowFromHandle(w->parent);
    return w;
}

// A child keeps its own WS_VISIBLE bit while its parent is hidden, so the whole parent chain has
// to be checked. Owners play no part.
bool ReallyVisible(Window* w) {
    for (; w; w = w->parent ? WindowFromHandle(w->parent) : nullptr)
        if (!(w->style & WS_VISIBLE)) return false;
    return true;
}

// Gives the screen position of the client area's origin. A child's rectangles are relative to its
// parent's client area, a top-level window's to the screen, so the origins add up: a child client
// at (10, 20) in a top client at (104, 123) starts at (114, 143).
POINT ClientToScreenPt(Window* w) {
    POINT p{w->rcClient.left, w->rcClient.top};
    for (Window* p2 = w->parent ? WindowFromHandle(w->parent) : nullptr; p2;
         p2 = p2->parent ? WindowFromHandle(p2->parent) : nullptr) {
        p.x += p2->rcClient.left;
        p.y += p2->rcClient.top;
    }
    return p;
}

// A store covers the whole top-level window, frame included, so its origin is the corner of
// rcWindow and not of the client area. A client origin at (114, 143) in a top window placed at
// (100, 100) is store pixel (14, 43).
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
    for (Window* p = w->parent ? WindowFromHandle(w->parent) : nullptr; p;
         p = p->parent ? WindowFromHandle(p->parent) : nullptr) {
        // A hidden ancestor empties the result, except the top window: its store exists while it
        // is hidden, so there is still something to draw into.
        if (!(p->style & WS_VISIBLE) && p != top) return RECT{0, 0, 0, 0};
        POINT po = ClientToStore(p);
        RECT prc{po.x, po.y, po.x + (p->rcClient.right - p->rcClient.left),
                 po.y + (p->rcClient.bottom - p->rcClient.top)};
        rc = RectIntersect(rc, prc);
    }
    if (w != top && !(w->style & WS_VISIBLE)) return RECT{0, 0, 0, 0};
    return rc;
}

// The non-client area of the Windows 3.1 look: frame, border, caption.
void CalcClient(DWORD style, DWORD exStyle, const RECT& rcWindow, RECT* rcClient) {
    RECT c = rcWindow;
    // One width is chosen, the thick frame first. WS_CAPTION contains both the WS_BORDER and
    // WS_DLGFRAME bits, so a captioned window without a thick frame or WS_EX_DLGMODALFRAME gets
    // the thin border, while WS_DLGFRAME alone gets the dialog frame.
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
    // WS_CAPTION is two bits, so it must match as a whole; a window with just a border would pass
    // a plain bit test. One border height is taken off because the frame was added above: with a
    // border of 1 and a caption of 20, a thin-bordered window at top 100 gets its client top at
    // 100 + 1 + 19 = 120.
    if ((style & WS_CAPTION) == WS_CAPTION) c.top += GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
    // A window smaller than its own frame gets an empty client area instead of an inverted one, so
    // widths and heights computed from rcClient do not go negative.
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    *rcClient = c;
}

// Calls the procedure directly on the caller's stack, with no queue between. The procedure may
// destroy this or other windows, so a Window pointer held across the call must be fetched again
// from its handle. A window that is gone answers 0.
LRESULT SendToWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = WindowFromHandle(hwnd);
    if (!w) return 0;
    WNDPROC proc = w->proc;
    if (!proc) return DefWindowProc(hwnd, msg, wParam, lParam);
    return proc(hwnd, msg, wParam, lParam);
}

namespace {

bool IsTopmost(HWND h) {
    Window* w = WindowFromHandle(h);
    return w && (w->exStyle & WS_EX_TOPMOST);
}

void RemoveFromZ(HWND h) {
    auto& z = UserState().topLevel;
    z.erase(std::remove(z.begin(), z.end(), h), z.end());
}

// Top of its band: topmost windows above all others.
void InsertTop(HWND h) {
    // Removal first keeps a window from being listed twice. The band is read from WS_EX_TOPMOST,
    // so callers change that bit before they come here.
    RemoveFromZ(h);
    auto& z = UserState().topLevel;
    if (IsTopmost(h)) {
        z.insert(z.begin(), h);
        return;
    }
    // When every listed window is topmost, the search ends at end() and the window goes below them
    // all.
    auto it = std::find_if(z.begin(), z.end(), [](HWND x) { return !IsTopmost(x); });
    z.insert(it, h);
}

void InsertAfter(HWND h, HWND after) {
    RemoveFromZ(h);
    auto& z = UserState().topLevel;
    // Searched after the removal, since erasing shifts the entries and invalidates iterators. If
    // the reference window is not listed, h goes to the bottom. The partition may then move it
    // again: a plain h put after A in [A, B, C], with A and B topmost, gives [A, h, B, C] and ends
    // as [A, B, h, C].
    auto it = std::find(z.begin(), z.end(), after);
    if (it == z.end()) {
        z.push_back(h);
    } else {
        z.insert(it + 1, h);
    }
    // Keep the bands: no plain window above a topmost one.
    std::stable_partition(z.begin(), z.end(), [](HWND x) { return IsTopmost(x); });
}

void InvalidateScreenUnderWindow(Window* w) {
    Window* top = TopOf(w);
    // Nothing is marked under a hidden top window, so the visible bit must be set at the time of
    // the call: ShowInternal calls this after setting the bit and before clearing it.
    if (!top || !(top->style & WS_VISIBLE)) return;
    if (w == top) {
        InvalidateScreenRect(w->rcWindow);
        return;
    }
    // A child's rcWindow is relative to its parent's client area and has to be shifted to screen
    // coordinates.
    POINT o = ClientToScreenPt(WindowFromHandle(w->parent));
    InvalidateScreenRect(RectOffset(w->rcWindow, o.x, o.y));
}

}  // namespace

void ZOrderTop(HWND h) {
    Window* w = WindowFromHandle(h);
    if (!w || w->parent) return;
    auto& z = UserState().topLevel;
    // The old order is copied for comparison, so raising a window that is already at the top of
    // its band causes no redraw.
    auto before = z;
    InsertTop(h);
    if (z != before) InvalidateScreenUnderWindow(w);
}

// Takes the first visible top-level window holding the point, then descends one level at a time
// until no child is hit. A disabled child is passed over, so the point falls to a sibling beneath
// it or to the parent; a disabled top-level window is still returned. Children are searched from
// the front of the list, which is their top.
HWND WindowFromScreenPoint(POINT pt) {
    for (HWND h : UserState().topLevel) {
        Window* w = WindowFromHandle(h);
        if (!w || !(w->style & WS_VISIBLE) || !RectHasPoint(w->rcWindow, pt)) continue;
        // The deepest enabled, visible child under the point.
        for (;;) {
            Window* hit = nullptr;
            // Recomputed at each level, because the children's rectangles are relative to the
            // client area of the window reached so far.
            POINT o = ClientToScreenPt(w);
            for (HWND c : w->children) {
                Window* cw = WindowFromHandle(c);
                if (!cw || !(cw->style & WS_VISIBLE) || (cw->style & WS_DISABLED)) continue;
                if (ControlTransparentToMouse(cw)) continue;  // a group box: the control beneath
                if (RectHasPoint(RectOffset(cw->rcWindow, o.x, o.y), pt)) {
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
    // The destructor's body runs before the members are destroyed, so the store is untracked while
    // it still exists.
    if (store) GdiUntrackPixmap(store.get());
}

// The store of a top-level window starts as the screen under it: a window
// whose background is never painted goes on showing what was there.
namespace {

// The visible top-level windows below w in z-order, top first (all of
// them while w is not in the z-order).
std::vector<Window*> WindowsBelow(Window* w) {
    State& s = UserState();
    std::vector<Window*> below;
    bool found = false;
    for (HWND h : s.topLevel) {
        if (h == w->hwnd) {
            found = true;
            continue;
        }
        Window* o = WindowFromHandle(h);
        if (found && o && (o->style & WS_VISIBLE) && o->store) below.push_back(o);
    }
    if (!found) {
        below.clear();
        for (HWND h : s.topLevel) {
            Window* o = WindowFromHandle(h);
            if (o && o != w && (o->style & WS_VISIBLE) && o->store) below.push_back(o);
        }
    }
    return below;
}

}  // namespace

// Rebuilds the whole store from the desktop picture and the stores of the visible windows below.
// Whatever was drawn in it is lost, so ResizeStore copies the old pixels back afterwards and
// ShowInternal invalidates the client area.
void FillStoreFromScreen(Window* w) {
    if (!w->store) return;
    State& s = UserState();
    Pixmap& st = *w->store;
    // Announced before the pixels are written, because the code below writes the rows directly and
    // not through a DC.
    GdiPixmapChanging(&st);
    // What lies under it: the desktop and the windows below it in z-order.
    std::vector<Window*> below = WindowsBelow(w);
    // Off the screen it starts black.
    int x0 = std::clamp(-w->rcWindow.left, 0, st.cx);
    // Columns x0 to x1 are the part of the store that lies over the desktop. With a store 50 wide
    // on a 640 wide desktop, left = -10 gives 10 to 50 and left = 620 gives 0 to 20. Using x0 as
    // the lower bound leaves an empty span, not a reversed one, for a window wholly off the
    // screen.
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
        DesktopCopy(s.desktop, RECT{w->rcWindow.left + x0, sy, w->rcWindow.left + x1, sy + 1}, st, -w->rcWindow.left,
                    -w->rcWindow.top);
        // Bottom-most first, so that higher windows win.
        for (auto it = below.rbegin(); it != below.rend(); ++it) {
            Window* o = *it;
            if (sy < o->rcWindow.top || sy >= o->rcWindow.top + o->store->cy) continue;
            // The overlap is found in screen columns, and each side then subtracts its own left
            // edge. With w at 100 and o at 150, screen column 150 is column 50 of w's row and
            // column 0 of o's.
            int ox0 = std::max(x0 + w->rcWindow.left, o->rcWindow.left);
            int ox1 = std::min(x1 + w->rcWindow.left, o->rcWindow.left + o->store->cx);
            if (ox1 <= ox0) continue;
            std::memcpy(row + (ox0 - w->rcWindow.left), o->store->Row(sy - o->rcWindow.top) + (ox0 - o->rcWindow.left),
                        static_cast<std::size_t>(ox1 - ox0) * sizeof(uint32_t));
        }
    }
}

namespace {

// Keeps the old picture anchored at the top left and fills the rest from what lies below. Going
// from 100 by 80 to 120 by 60 copies back 100 columns of 60 rows, and the 20 new columns show the
// screen beneath. rcWindow must hold the new rectangle already. Children have no store and return
// at once.
void ResizeStore(Window* w) {
    if (!w->store) return;
    int cx = std::max(0, static_cast<int>(w->rcWindow.right - w->rcWindow.left));
    int cy = std::max(0, static_cast<int>(w->rcWindow.bottom - w->rcWindow.top));
    if (cx == w->store->cx && cy == w->store->cy) return;
    GdiPixmapChanging(w->store.get());
    // The contents are moved out and replaced while the Pixmap object stays at its address, so the
    // pointer given to GdiTrackPixmap in LinkNewWindow remains good.
    Pixmap old = std::move(*w->store);
    *w->store = Pixmap(cx, cy);
    FillStoreFromScreen(w);
    int mx = std::min(cx, old.cx), my = std::min(cy, old.cy);
    for (int y = 0; y < my; ++y)
        std::memcpy(w->store->Row(y), old.Row(y), static_cast<std::size_t>(mx) * sizeof(uint32_t));
}

// The owner comes first, so closing a dialog goes back to the window it belongs to; otherwise the
// highest window that is visible, enabled and not being destroyed is taken. 0 means that there is
// none.
HWND NextToActivate(HWND gone) {
    Window* g = WindowFromHandle(gone);
    if (g && g->owner) {
        Window* o = WindowFromHandle(g->owner);
        if (o && !o->destroying && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) return o->hwnd;
    }
    for (HWND h : UserState().topLevel) {
        Window* w = WindowFromHandle(h);
        if (h != gone && w && !w->destroying && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED)) return h;
    }
    return 0;
}

// The window counts as its own descendant, so the focus and capture checks also catch the case
// where the window itself holds them.
bool IsDescendant(HWND parent, HWND h) {
    for (Window* w = WindowFromHandle(h); w; w = w->parent ? WindowFromHandle(w->parent) : nullptr)
        if (w->hwnd == parent) return true;
    return false;
}

void SendDestroyTree(HWND h) {
    SendToWindow(h, WM_DESTROY, 0, 0);
    Window* w = WindowFromHandle(h);
    if (!w) return;
    // WM_DESTROY goes to the parent before its children. The list is copied because a procedure
    // may destroy children along the way and change it; the handle test below skips those already
    // gone.
    auto kids = w->children;
    for (HWND c : kids)
        if (WindowFromHandle(c)) SendDestroyTree(c);
}

// The reverse of SendDestroyTree: children are freed before their parent, so WM_NCDESTROY reaches
// the parent last. The list is copied because each child erases itself from w->children.
void FreeTree(HWND h) {
    Window* w = WindowFromHandle(h);
    if (!w) return;
    auto kids = w->children;
    for (HWND c : kids) FreeTree(c);
    SendToWindow(h, WM_NCDESTROY, 0, 0);
    w = WindowFromHandle(h);
    if (!w) return;
    State& s = UserState();
    // Everything that names the handle is cleared before the handle is freed: timers, DCs, queued
    // messages, focus, capture, activation, and the place among the siblings. Otherwise the state
    // would refer to a window that no longer exists.
    KillWindowTimers(h);
    ReleaseWindowDCs(h);
    PurgeWindowMessages(h);
    if (s.focus == h) s.focus = 0;
    if (s.capture == h) s.capture = 0;
    if (s.active == h) s.active = 0;
    if (s.lastClickWnd == h) s.lastClickWnd = 0;
    if (w->parent) {
        if (Window* p = WindowFromHandle(w->parent)) {
            auto& v = p->children;
            v.erase(std::remove(v.begin(), v.end(), h), v.end());
        }
    } else {
        RemoveFromZ(h);
    }
    if (w->cls) --w->cls->windows;
    if (w->hSysMenu) HandleFree(w->hSysMenu, Kind::Menu);
    // The handle table has owned the Window since CreateWindowEx, so w must not be used after
    // this.
    HandleFree(h, Kind::Window);
}

}  // namespace

void DestroyAllWindows() {
    // Owned windows go with their owners; take the ownerless ones.
    for (int guard = 0; guard < 100000 && !UserState().topLevel.empty(); ++guard) {
        // Ends on the lowest window without an owner; the last one listed stands in when all are
        // owned. The loop is bounded because procedures run during destruction and may create new
        // windows.
        HWND pick = UserState().topLevel.back();
        for (HWND h : UserState().topLevel) {
            Window* w = WindowFromHandle(h);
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
    Window* o = WindowFromHandle(w->owner);
    if (o && (o->exStyle & WS_EX_TOPMOST)) w->exStyle |= WS_EX_TOPMOST;
}

}  // namespace nubo::user

using namespace nubo;
using namespace nubo::user;

namespace nubo::user {
namespace {

// Where and how large a new window is: CW_USEDEFAULT puts a top-level window
// on the cascade (16 pixels down and right each time, eight places) at three
// quarters of the screen, a child at (0, 0) with no size.
RECT NewWindowRect(bool child, int x, int y, int cx, int cy) {
    State& s = UserState();
    // The comparison as short also accepts a default whose low 16 bits alone match. A default x
    // makes y ignored too. The cascade runs 0, 16, up to 112, and the ninth window is back at 0;
    // children do not advance it.
    if (x == CW_USEDEFAULT || (short)x == (short)CW_USEDEFAULT) x = y = child ? 0 : 16 * (s.cascade++ % 8);
    // A default width replaces the height as well: on a 640 by 480 screen a top-level window
    // becomes 480 by 360.
    if (cx == CW_USEDEFAULT || (short)cx == (short)CW_USEDEFAULT) {
        cx = child ? 0 : s.cxScreen * 3 / 4;
        cy = child ? 0 : s.cyScreen * 3 / 4;
    }
    if (cx < 0) cx = 0;
    if (cy < 0) cy = 0;
    return RECT{x, y, x + cx, y + cy};
}

// The record of a new window, not yet in the handle table.  A top-level
// window gets its store; *holdsDesktop tells whether the store shows the
// desktop already.
std::unique_ptr<Window> NewWindowRecord(const std::shared_ptr<WndClass>& cls, DWORD exStyle, DWORD style,
                                        const RECT& rc, HWND hwndParent, HMENU hmenu, HINSTANCE hinst,
                                        bool* holdsDesktop) {
    auto w = std::make_unique<Window>();
    w->cls = cls;
    w->proc = cls->proc;
    w->style = style & ~static_cast<DWORD>(WS_VISIBLE);  // shown after WM_CREATE
    w->exStyle = exStyle;
    w->rcWindow = rc;
    CalcClient(w->style, w->exStyle, w->rcWindow, &w->rcClient);
    w->hInstance = hinst;
    w->extra.assign(static_cast<std::size_t>(cls->cbWndExtra), 0);
    *holdsDesktop = false;
    if (style & WS_CHILD) {
        w->parent = hwndParent;
        // For a child the menu argument carries its control id, not a menu.
        w->id = static_cast<WORD>(hmenu);
    } else {
        // An owner is a top-level window: if the caller names a child, the top window above it
        // becomes the owner. With no parent given, TopOf returns null and the window has no owner.
        Window* ownerTop = TopOf(WindowFromHandle(hwndParent));
        w->owner = ownerTop ? ownerTop->hwnd : 0;
        w->store = std::make_unique<Pixmap>(
            DesktopSpare(UserState().desktop, rc.right - rc.left, rc.bottom - rc.top, holdsDesktop));
    }
    return w;
}

// Puts a new window among its siblings: a child at the bottom of its
// parent's children, a top-level window at the top of its band, its store
// showing what lies under it.
void LinkNewWindow(Window* w, bool holdsDesktop) {
    State& s = UserState();
    HWND hwnd = w->hwnd;
    // The store changes only through DCs, or where this file says so.
    if (w->store) GdiTrackPixmap(w->store.get());
    ++w->cls->windows;
    if (w->parent) {
        WindowFromHandle(w->parent)->children.push_back(hwnd);  // children: the newest at the bottom
        return;
    }
    // Must come before InsertTop, which reads the topmost bit to choose the band.
    SetOwnerAbove(w);
    InsertTop(hwnd);
    // A store over the whole desktop with no window under it is the
    // desktop already.
    bool alone = std::none_of(s.topLevel.begin(), s.topLevel.end(), [hwnd](HWND h) {
        Window* o = WindowFromHandle(h);
        return h != hwnd && o && (o->style & WS_VISIBLE) && o->store;
    });
    // The shortcut needs the window at (0, 0), since elsewhere the desktop picture in the store
    // would be shifted against the screen. In the other cases the store is built up from the
    // desktop and the windows below.
    if (!(holdsDesktop && w->rcWindow.left == 0 && w->rcWindow.top == 0 && alone)) FillStoreFromScreen(w);
}

// WM_NCCREATE, WM_NCCALCSIZE and WM_CREATE, with the CREATESTRUCT in low
// memory.  False when the window refused to be made or went away (it is
// destroyed then).
bool SendCreateMessages(HWND hwnd, const CREATESTRUCT& create) {
    auto* cs = static_cast<CREATESTRUCT*>(UserLowAlloc(sizeof(CREATESTRUCT)));
    if (!cs) {
        UserSays("CreateWindowEx: low memory", "no low memory left for the CREATESTRUCT");
        DestroyWindow(hwnd);
        return false;
    }
    *cs = create;
    // The pointer has to fit the 32 bits of an LPARAM, hence the copy in low memory. From here
    // each way out frees the block once, and does so before DestroyWindow sends further messages.
    LPARAM lp = UserLParamFromPointer(cs);
    if (!SendToWindow(hwnd, WM_NCCREATE, 0, lp)) {
        UserLowFree(cs);
        DestroyWindow(hwnd);
        return false;
    }
    if (!WindowFromHandle(hwnd)) {
        UserLowFree(cs);
        return false;
    }
    SendToWindow(hwnd, WM_NCCALCSIZE, FALSE, 0);
    // The two messages refuse differently: WM_NCCREATE by returning 0, WM_CREATE by returning -1.
    // A window that vanished during WM_NCCALCSIZE is treated like a refusal.
    LRESULT r = WindowFromHandle(hwnd) ? SendToWindow(hwnd, WM_CREATE, 0, lp) : -1;
    UserLowFree(cs);
    if (r == -1 || !WindowFromHandle(hwnd)) {
        DestroyWindow(hwnd);
        return false;
    }
    return true;
}

}  // namespace
}  // namespace nubo::user

// In steps: the window's rectangle, its record, its handle and place among
// its siblings, the creation messages, then WM_SIZE, WM_MOVE and showing it.
// A procedure may destroy the window at any message: each step after one
// checks that it is still there.
HWND WINAPI CreateWindowEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                           int nWidth, int nHeight, HWND hwndParent, HMENU hmenu, HINSTANCE hinst,
                           void FAR* lpvCreateParams) {
    if (FailHere("CreateWindowEx")) return 0;
    auto cls = FindClass(lpszClassName);
    if (!cls) {
        if (IS_INTRESOURCE(lpszClassName))
            UserSays("CreateWindowEx: no such class", "class atom %u is not registered",
                     static_cast<unsigned>(reinterpret_cast<uintptr_t>(lpszClassName)));
        else
            UserSays("CreateWindowEx: no such class", "class \"%s\" is not registered",
                     lpszClassName ? lpszClassName : "(null)");
        return 0;
    }
    bool child = (dwStyle & WS_CHILD) != 0;
    Window* parent = WindowArgument(hwndParent, "CreateWindowEx: parent");
    if (hwndParent && !parent) return 0;
    if (child && !parent) {
        UserSays("CreateWindowEx: child without parent", "a WS_CHILD window needs a parent");
        return 0;
    }

    RECT rc = NewWindowRect(child, x, y, nWidth, nHeight);
    bool holdsDesktop = false;
    auto obj = NewWindowRecord(cls, dwExStyle, dwStyle, rc, hwndParent, hmenu, hinst, &holdsDesktop);
    // The raw pointer is taken before ownership moves into the handle table. It is good as long as
    // the handle is, which is why the later steps test the handle before using w.
    Window* w = obj.get();
    HWND hwnd = HandleAlloc(Kind::Window, std::move(obj));
    if (!hwnd) {
        UserSays("CreateWindowEx: handle table full", "no handle left for a window");
        return 0;
    }
    w->hwnd = hwnd;
    LinkNewWindow(w, holdsDesktop);

    CREATESTRUCT cs{};
    cs.lpCreateParams = lpvCreateParams;
    cs.hInstance = hinst;
    cs.hMenu = hmenu;
    cs.hwndParent = hwndParent;
    cs.cx = rc.right - rc.left;
    cs.cy = rc.bottom - rc.top;
    cs.x = rc.left;
    cs.y = rc.top;
    // The procedure sees the style as the caller gave it, WS_VISIBLE included, although the record
    // does not carry that bit yet.
    cs.style = static_cast<LONG>(dwStyle);
    cs.lpszName = lpszWindowName;
    cs.lpszClass = lpszClassName;
    cs.dwExStyle = dwExStyle;
    if (!SendCreateMessages(hwnd, cs)) return 0;

    // The client size is packed with the width in the low word and the height in the high word:
    // 200 by 100 gives 100 * 65536 + 200 = 6553800.
    SendToWindow(hwnd, WM_SIZE, 0,
                 MAKELONG(w->rcClient.right - w->rcClient.left, w->rcClient.bottom - w->rcClient.top));
    if (!WindowFromHandle(hwnd)) return 0;
    SendToWindow(hwnd, WM_MOVE, 0, MAKELONG(w->rcClient.left, w->rcClient.top));
    if (!WindowFromHandle(hwnd)) return 0;
    if (dwStyle & WS_VISIBLE) ShowInternal(w, true, !child);
    return WindowFromHandle(hwnd) ? hwnd : 0;
}

HWND WINAPI CreateWindow(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y, int nWidth,
                         int nHeight, HWND hwndParent, HMENU hmenu, HINSTANCE hinst, void FAR* lpvCreateParams) {
    return CreateWindowEx(0, lpszClassName, lpszWindowName, dwStyle, x, y, nWidth, nHeight, hwndParent, hmenu, hinst,
                          lpvCreateParams);
}

BOOL WINAPI DestroyWindow(HWND hwnd) {
    Window* w = WindowArgument(hwnd, "DestroyWindow");
    if (!w || w->destroying) return FALSE;
    // Set before any message goes out, so a procedure that calls DestroyWindow again on the same
    // window gets FALSE and does not start a second teardown.
    w->destroying = true;
    State& s = UserState();

    // Owned windows go first.
    if (!w->parent) {
        // The scan starts over after each destruction, because the nested call changes s.topLevel
        // and invalidates the iterator. Windows already marked as being destroyed are skipped, so
        // they cannot keep the loop going.
        for (bool again = true; again;) {
            again = false;
            for (HWND h : s.topLevel) {
                Window* o = WindowFromHandle(h);
                if (o && o->owner == hwnd && !o->destroying) {
                    DestroyWindow(h);
                    again = true;
                    break;
                }
            }
        }
    }
    w = WindowFromHandle(hwnd);
    if (!w) return TRUE;

    // Hiding first uncovers the screen and hands activation to the next window while this one
    // still has its place in the order.
    if (w->style & WS_VISIBLE) {
        ShowInternal(w, false, false);
        w = WindowFromHandle(hwnd);
        if (!w) return TRUE;
    }
    // Reached with the window still active when, for example, it was hidden already and
    // ShowInternal did not run. Focus and capture are dropped for the whole tree before
    // WM_DESTROY.
    if (s.active == hwnd) ActivateWindow(0, WA_INACTIVE);
    if (s.focus && IsDescendant(hwnd, s.focus)) SetFocus(0);
    if (s.capture && IsDescendant(hwnd, s.capture)) s.capture = 0;

    // Two passes: WM_DESTROY travels down the tree before FreeTree releases a window, so a
    // parent's handler can still reach its children.
    SendDestroyTree(hwnd);
    FreeTree(hwnd);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd) { return WindowFromHandle(hwnd) ? TRUE : FALSE; }

BOOL WINAPI IsWindowVisible(HWND hwnd) {
    Window* w = WindowFromHandle(hwnd);
    return w && ReallyVisible(w) ? TRUE : FALSE;
}

// Looks at the window's own bit alone; unlike visibility, a disabled parent does not count.
BOOL WINAPI IsWindowEnabled(HWND hwnd) {
    Window* w = WindowFromHandle(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

namespace nubo::user {

void ShowInternal(Window* w, bool show, bool activate) {
    HWND hwnd = w->hwnd;
    State& s = UserState();
    bool visible = (w->style & WS_VISIBLE) != 0;
    if (show && !visible) {
        SendToWindow(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if (!(w = WindowFromHandle(hwnd))) return;
        // The picture kept while hidden may be out of date, so it is taken afresh from the screen,
        // and the client area is invalidated to be painted over it.
        if (w->store) FillStoreFromScreen(w);
        w->style |= WS_VISIBLE;
        InvalidateClient(w, nullptr, true);
        if (HasNonClient(w)) SendToWindow(hwnd, WM_NCPAINT, 0, 0);
        if (!(w = WindowFromHandle(hwnd))) return;
        InvalidateScreenUnderWindow(w);
    } else if (!show && visible) {
        SendToWindow(hwnd, WM_SHOWWINDOW, FALSE, 0);
        if (!(w = WindowFromHandle(hwnd))) return;
        InvalidateScreenUnderWindow(w);
        w->style &= ~static_cast<DWORD>(WS_VISIBLE);
        if (w->parent) {
            // What it covered of its parent shows again.
            Window* p = WindowFromHandle(w->parent);
            // rcWindow of a child is already in its parent's client coordinates, so it can be
            // invalidated there as it is.
            RECT r = w->rcWindow;
            if (p) InvalidateClient(p, &r, true);
        }
        // Kept as a plain handle, because activating another window may run procedures that
        // destroy w; the lines below work on handles alone.
        HWND parent = w->parent;
        if (!parent && s.active == hwnd) ActivateWindow(NextToActivate(hwnd), WA_ACTIVE);
        if (s.focus && IsDescendant(hwnd, s.focus)) SetFocus(parent);
        return;
    }
    // Also reached when the window was visible already, so showing it again still activates it.
    // Children are not activated.
    if (show && activate && !w->parent && WindowFromHandle(hwnd)) ActivateWindow(hwnd, WA_ACTIVE);
}

}  // namespace nubo::user

// Returns whether the window was visible before, not whether the call succeeded. Commands without
// a case of their own show and activate the window at its present size.
BOOL WINAPI ShowWindow(HWND hwnd, int nCmdShow) {
    Window* w = WindowArgument(hwnd, "ShowWindow");
    if (!w) return FALSE;
    BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    switch (nCmdShow) {
    case SW_HIDE: ShowInternal(w, false, false); break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWMINNOACTIVE:
    case SW_SHOWNA: ShowInternal(w, true, false); break;
    default: ShowInternal(w, true, true); break;
    }
    return was;
}

// Returns whether the window was disabled before. WM_ENABLE is sent on a real change alone, and
// when disabling, focus and capture leave the tree before the procedure hears of it.
BOOL WINAPI EnableWindow(HWND hwnd, BOOL fEnable) {
    Window* w = WindowArgument(hwnd, "EnableWindow");
    if (!w) return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (fEnable && wasDisabled) {
        w->style &= ~static_cast<DWORD>(WS_DISABLED);
        SendToWindow(hwnd, WM_ENABLE, TRUE, 0);
    } else if (!fEnable && !wasDisabled) {
        w->style |= WS_DISABLED;
        if (UserState().focus && IsDescendant(hwnd, UserState().focus)) SetFocus(0);
        if (UserState().capture && IsDescendant(hwnd, UserState().capture)) UserState().capture = 0;
        SendToWindow(hwnd, WM_ENABLE, FALSE, 0);
    }
    return wasDisabled;
}

namespace {

// Shared by MoveWindow and SetWindowPos. x and y are parent client coordinates for a child and
// screen coordinates otherwise; with move or size false the old values replace the arguments. An
// unchanged rectangle ends early, with no message and no repaint.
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
    // The old place is marked before rcWindow changes and the new place after it, so that both are
    // composed again.
    if (visible) InvalidateScreenUnderWindow(w);
    if (w->parent && visible) {
        if (Window* p = WindowFromHandle(w->parent)) InvalidateClient(p, &old, true);
    }
    w->rcWindow = nw;
    CalcClient(w->style, w->exStyle, w->rcWindow, &w->rcClient);
    bool sized = (nw.right - nw.left) != (old.right - old.left) || (nw.bottom - nw.top) != (old.bottom - old.top);
    // Runs after rcWindow is updated, because ResizeStore takes the new size and the screen
    // position from it.
    if (sized) ResizeStore(w);
    if (visible) {
        InvalidateScreenUnderWindow(w);
        // A top-level window that merely moves carries its picture in its store, so its client
        // area is repainted just when asked. A child has no store of its own and must be drawn
        // again at its new place.
        if (sized || w->parent || repaint) InvalidateClient(w, nullptr, true);
        if (sized && HasNonClient(w)) SendToWindow(hwnd, WM_NCPAINT, 0, 0);
        if (!(w = WindowFromHandle(hwnd))) return TRUE;
    }
    if (sized)
        SendToWindow(hwnd, WM_SIZE, 0,
                     MAKELONG(w->rcClient.right - w->rcClient.left, w->rcClient.bottom - w->rcClient.top));
    if (!(w = WindowFromHandle(hwnd))) return TRUE;
    // Compared with the client origin saved at the start: a change of size alone sends no WM_MOVE.
    // Both messages go to hidden windows too.
    if (w->rcClient.left != oldClient.left || w->rcClient.top != oldClient.top)
        SendToWindow(hwnd, WM_MOVE, 0, MAKELONG(w->rcClient.left, w->rcClient.top));
    return TRUE;
}

}  // namespace

BOOL WINAPI MoveWindow(HWND hwnd, int nLeft, int nTop, int nWidth, int nHeight, BOOL fRepaint) {
    Window* w = WindowArgument(hwnd, "MoveWindow");
    if (!w) return FALSE;
    return MoveInternal(w, nLeft, nTop, nWidth, nHeight, true, true, fRepaint != 0);
}

BOOL WINAPI SetWindowPos(HWND hwnd, HWND hwndInsertAfter, int x, int y, int cx, int cy, UINT fuFlags) {
    Window* w = WindowArgument(hwnd, "SetWindowPos");
    if (!w) return FALSE;
    if (!(fuFlags & SWP_NOZORDER) && !w->parent) {
        auto before = UserState().topLevel;
        if (hwndInsertAfter == HWND_TOPMOST) {
            // The bit is changed before InsertTop so that the window lands in its new band.
            w->exStyle |= WS_EX_TOPMOST;
            InsertTop(hwnd);
        } else if (hwndInsertAfter == HWND_NOTOPMOST) {
            w->exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
            InsertTop(hwnd);
        } else if (hwndInsertAfter == HWND_TOP) {
            InsertTop(hwnd);
        } else if (hwndInsertAfter == HWND_BOTTOM) {
            RemoveFromZ(hwnd);
            UserState().topLevel.push_back(hwnd);
            // A topmost window sent to the bottom goes to the bottom of the topmost band, still
            // above the plain windows.
            std::stable_partition(UserState().topLevel.begin(), UserState().topLevel.end(),
                                  [](HWND h) { return IsTopmost(h); });
        } else if (WindowFromHandle(hwndInsertAfter) && hwndInsertAfter != hwnd) {
            InsertAfter(hwnd, hwndInsertAfter);
        }
        if (UserState().topLevel != before) InvalidateScreenUnderWindow(w);
    }
    MoveInternal(w, x, y, cx, cy, !(fuFlags & SWP_NOMOVE), !(fuFlags & SWP_NOSIZE), !(fuFlags & SWP_NOREDRAW));
    if (!(w = WindowFromHandle(hwnd))) return TRUE;
    if (fuFlags & SWP_SHOWWINDOW) ShowInternal(w, true, false);
    if (fuFlags & SWP_HIDEWINDOW) ShowInternal(w, false, false);
    // The show step above does not activate, so activation happens here, unless SWP_NOACTIVATE is
    // given, and for a visible top-level window alone.
    if ((w = WindowFromHandle(hwnd)) && !(fuFlags & SWP_NOACTIVATE) && !w->parent && (w->style & WS_VISIBLE))
        ActivateWindow(hwnd, WA_ACTIVE);
    return TRUE;
}

void WINAPI GetClientRect(HWND hwnd, RECT FAR* lprc) {
    if (!lprc) return;
    Window* w = WindowArgument(hwnd, "GetClientRect");
    if (!w) {
        *lprc = RECT{0, 0, 0, 0};
        return;
    }
    *lprc = RECT{0, 0, w->rcClient.right - w->rcClient.left, w->rcClient.bottom - w->rcClient.top};
}

void WINAPI GetWindowRect(HWND hwnd, RECT FAR* lprc) {
    if (!lprc) return;
    Window* w = WindowArgument(hwnd, "GetWindowRect");
    if (!w) {
        *lprc = RECT{0, 0, 0, 0};
        return;
    }
    RECT r = w->rcWindow;
    if (w->parent) {
        POINT o = ClientToScreenPt(WindowFromHandle(w->parent));
        r = RectOffset(r, o.x, o.y);
    }
    *lprc = r;
}

HWND WINAPI GetParent(HWND hwnd) {
    Window* w = WindowArgument(hwnd, "GetParent");
    if (!w) return 0;
    return w->parent ? w->parent : w->owner;
}

// A child at any depth: the parent chain, never the owner.
BOOL WINAPI IsChild(HWND hwndParent, HWND hwnd) {
    Window* w = WindowFromHandle(hwnd);
    if (!w || !WindowFromHandle(hwndParent)) return FALSE;
    // Starts at the parent, so a window is not its own child, unlike in IsDescendant.
    for (w = w->parent ? WindowFromHandle(w->parent) : nullptr; w;
         w = w->parent ? WindowFromHandle(w->parent) : nullptr)
        if (w->hwnd == hwndParent) return TRUE;
    return FALSE;
}

// ---- the window's long and words ----

namespace {

constexpr uintptr_t kProcTokenBase = 0x7F000000u;

// The token is the base plus the index plus one: the first procedure gets 0x7F000001, the second
// 0x7F000002. The same procedure gets the same token again, and entries stay until UserReset
// replaces the state. The size limit keeps the largest token at 0x7FFFFFFF, still a positive LONG;
// past it, 0 is returned.
LONG TokenFromProc(WNDPROC p) {
    if (!p) return 0;
    auto& v = UserState().procTokens;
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
    auto& t = UserState().procTokens;
    // Accepts just the tokens handed out so far. Any other value gives null, which lets
    // CallWindowProc tell a token from a real pointer.
    if (v > kProcTokenBase && v <= kProcTokenBase + t.size()) return t[v - kProcTokenBase - 1];
    return nullptr;
}

}  // namespace nubo::user

LONG WINAPI GetWindowLong(HWND hwnd, int nOffset) {
    Window* w = WindowArgument(hwnd, "GetWindowLong");
    if (!w) return 0;
    switch (nOffset) {
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWL_WNDPROC: return TokenFromProc(w->proc);
    default: break;
    }
    // The 4 bytes must lie wholly inside the extra bytes: with 8 of them, offset 4 is the last
    // allowed, as 5 + 4 = 9 is too many. memcpy is used because the offset need not be aligned.
    if (nOffset < 0 || static_cast<std::size_t>(nOffset) + 4 > w->extra.size()) return 0;
    LONG v;
    std::memcpy(&v, w->extra.data() + nOffset, 4);
    return v;
}

LONG WINAPI SetWindowLong(HWND hwnd, int nOffset, LONG nVal) {
    Window* w = WindowArgument(hwnd, "SetWindowLong");
    if (!w) return 0;
    // Read through GetWindowLong so that a replaced procedure comes back as a token, which the
    // program can pass to CallWindowProc.
    LONG old = GetWindowLong(hwnd, nOffset);
    switch (nOffset) {
    case GWL_STYLE: {
        DWORD was = w->style;
        w->style = static_cast<DWORD>(nVal);
        if ((was ^ w->style) & WS_VISIBLE) InvalidateScreenUnderWindow(w);
        if ((was ^ w->style) & (WS_CAPTION | WS_THICKFRAME | WS_DLGFRAME))
            CalcClient(w->style, w->exStyle, w->rcWindow, &w->rcClient);
        return old;
    }
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(nVal); return old;
    case GWL_WNDPROC: {
        // Going through DWORD keeps a negative LONG from being sign-extended. A value that is not
        // a known token leaves the procedure as it was and returns 0.
        WNDPROC p = ProcFromToken(static_cast<uintptr_t>(static_cast<DWORD>(nVal)));
        if (!p) return 0;
        w->proc = p;
        return old;
    }
    default: break;
    }
    if (nOffset < 0 || static_cast<std::size_t>(nOffset) + 4 > w->extra.size()) return 0;
    std::memcpy(w->extra.data() + nOffset, &nVal, 4);
    return old;
}

WORD WINAPI GetWindowWord(HWND hwnd, int nOffset) {
    Window* w = WindowArgument(hwnd, "GetWindowWord");
    if (!w) return 0;
    switch (nOffset) {
    case GWW_HINSTANCE: return w->hInstance;
    case GWW_HWNDPARENT: return w->parent ? w->parent : w->owner;
    case GWW_ID: return w->id;
    default: break;
    }
    if (nOffset < 0 || static_cast<std::size_t>(nOffset) + 2 > w->extra.size()) return 0;
    WORD v;
    std::memcpy(&v, w->extra.data() + nOffset, 2);
    return v;
}

WORD WINAPI SetWindowWord(HWND hwnd, int nOffset, WORD nVal) {
    Window* w = WindowArgument(hwnd, "SetWindowWord");
    if (!w) return 0;
    WORD old = GetWindowWord(hwnd, nOffset);
    switch (nOffset) {
    case GWW_HINSTANCE: w->hInstance = nVal; return old;
    case GWW_ID: w->id = nVal; return old;
    case GWW_HWNDPARENT:
        // This changes the owner, not the parent: a child is left alone, and so is the owner when
        // nVal names no window. The old value is returned either way.
        if (!w->parent && (nVal == 0 || WindowFromHandle(nVal))) w->owner = nVal;
        return old;
    default: break;
    }
    if (nOffset < 0 || static_cast<std::size_t>(nOffset) + 2 > w->extra.size()) return 0;
    std::memcpy(w->extra.data() + nOffset, &nVal, 2);
    return old;
}

LRESULT WINAPI CallWindowProc(WNDPROC wndprcPrev, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC p = wndprcPrev;
    // Takes both forms: a token from GetWindowLong is turned back into its procedure, and a value
    // outside the token range is called as the pointer it is.
    if (WNDPROC t = ProcFromToken(reinterpret_cast<uintptr_t>(p))) p = t;
    if (!p) return 0;
    return p(hwnd, msg, wParam, lParam);
}

// ---- text ----

void WINAPI SetWindowText(HWND hwnd, LPCSTR lpsz) {
    if (!WindowArgument(hwnd, "SetWindowText")) return;
    // A null text is sent as an empty string. The text goes through low memory because the
    // caller's pointer may not fit an LPARAM.
    std::size_t n = lpsz ? std::strlen(lpsz) : 0;
    char* low = static_cast<char*>(UserLowAlloc(n + 1));
    if (!low) return;
    if (n) std::memcpy(low, lpsz, n);
    low[n] = 0;
    SendToWindow(hwnd, WM_SETTEXT, 0, UserLParamFromPointer(low));
    // Unlike a memset just before the block is released, explicit_bzero is not optimised away.
    explicit_bzero(low, n + 1);  // it may be a password
    UserLowFree(low);
}

int WINAPI GetWindowText(HWND hwnd, LPSTR lpsz, int cbMax) {
    if (!lpsz || cbMax <= 0) return 0;
    // Terminated before the checks that can fail, so the caller finds an empty string and not old
    // contents.
    lpsz[0] = 0;
    if (!WindowArgument(hwnd, "GetWindowText")) return 0;
    if (cbMax > 0x7FFF) cbMax = 0x7FFF;
    char* low = static_cast<char*>(UserLowAlloc(static_cast<std::size_t>(cbMax)));
    if (!low) return 0;
    int n = static_cast<int>(SendToWindow(hwnd, WM_GETTEXT, static_cast<WPARAM>(cbMax), UserLParamFromPointer(low)));
    if (n < 0) n = 0;
    // The count comes from the window's procedure and is not relied on: with cbMax 10 and an
    // answer of 25, 9 characters are copied and the terminator goes to index 9.
    if (n > cbMax - 1) n = cbMax - 1;
    std::memcpy(lpsz, low, static_cast<std::size_t>(n));
    lpsz[n] = 0;
    explicit_bzero(low, static_cast<std::size_t>(cbMax));  // it may be a password
    UserLowFree(low);
    return n;
}

int WINAPI GetWindowTextLength(HWND hwnd) {
    if (!WindowArgument(hwnd, "GetWindowTextLength")) return 0;
    return static_cast<int>(SendToWindow(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

namespace nubo {

std::vector<HWND> UserTopLevelWindows() { return UserState().topLevel; }

// A child has no store and gives null. The window keeps ownership: the pointer lasts until the
// window is freed, and a resize changes the size and pixels behind it.
const Pixmap* UserWindowPixmap(HWND hwnd) {
    Window* w = WindowFromHandle(hwnd);
    return w ? w->store.get() : nullptr;
}

}  // namespace nubo
