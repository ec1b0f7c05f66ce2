// The screen: the composition of the top-level windows' backing stores in
// z-order over the desktop picture.  Only damaged rectangles are recomposed,
// and only those are presented.
//
// Most of the time one pixmap alone is the whole screen: the store of a
// window that covers the screen exactly with no window above it (a screen
// saver), or the desktop picture while no window shows.  Then that pixmap is
// the composition itself: damage is presented straight from it, and the
// screen keeps no copy of its own (a full screen of pixels saved, and a copy
// of every damaged rectangle).  Under such a window the desktop picture
// keeps only its packed runs (desktop.cpp).  The copy is made, composed whole, as soon as
// the screen is more than one pixmap (a dialog over the saver, a window that
// moved) or a screen DC wants to draw on it, and let go again once one
// pixmap is the screen and no screen DC has drawings of its own on it.
#include <algorithm>
#include <cstring>

#include "platform/user/internal.h"
#include "platform/user/user.h"

#include <windows.h>

namespace nubo::user {

namespace {

constexpr std::size_t kMaxRects = 16;

RECT ScreenRect() { return RECT{0, 0, UserState().cxScreen, UserState().cyScreen}; }

RECT ClipToScreen(const RECT& rc) { return RectIntersect(rc, ScreenRect()); }

long long Area(const RECT& r) { return static_cast<long long>(r.right - r.left) * (r.bottom - r.top); }

void AddRect(std::vector<RECT>& list, RECT rc) {
    rc = ClipToScreen(rc);
    if (RectEmpty(rc)) return;
    // Overlapping rectangles merge, and so do those whose union wastes
    // nothing: a moving sprite stays one rectangle.
    for (bool merged = true; merged;) {
        merged = false;
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (!RectEmpty(RectIntersect(*it, rc)) || Area(RectUnion(*it, rc)) <= Area(*it) + Area(rc)) {
                rc = RectUnion(*it, rc);
                list.erase(it);
                merged = true;
                break;
            }
        }
    }
    list.push_back(rc);
    if (list.size() > kMaxRects) {
        RECT all{};
        for (const RECT& r : list) all = RectUnion(all, r);
        list.assign(1, all);
    }
}

RECT StoreRect(const Window* w) {
    return RECT{w->rcWindow.left, w->rcWindow.top, w->rcWindow.left + w->store->cx, w->rcWindow.top + w->store->cy};
}

bool Shows(const Window* w) { return w && (w->style & WS_VISIBLE) && w->store; }

// What alone is the whole screen, pixel for pixel: the store of a window,
// or the desktop picture, or nothing (the screen needs its copy).
enum class Alone { Nothing, Store, Desktop };

Alone WholeScreen(const Pixmap** store = nullptr) {
    State& s = UserState();
    RECT scr = ScreenRect();
    for (HWND h : s.topLevel) {
        Window* w = WindowFromHandle(h);
        if (!Shows(w)) continue;
        RECT wr = StoreRect(w);
        if (RectEmpty(RectIntersect(wr, scr))) continue;
        // The highest window on the screen: the screen only if it is all of it.
        bool exact = wr.left == 0 && wr.top == 0 && wr.right == scr.right && wr.bottom == scr.bottom;
        if (!exact || !w->store->Valid()) return Alone::Nothing;
        if (store) *store = w->store.get();
        return Alone::Store;
    }
    return s.desktop.cx == scr.right && s.desktop.cy == scr.bottom ? Alone::Desktop : Alone::Nothing;
}

// The pixels of what alone is the screen, or nullptr.
const Pixmap* WholeScreenPixels() {
    const Pixmap* store = nullptr;
    switch (WholeScreen(&store)) {
    case Alone::Store: return store;
    case Alone::Desktop: return &DesktopPixels(UserState().desktop);
    default: return nullptr;
    }
}

void CopyRect(Pixmap& dst, const Pixmap& src, int sx, int sy, const RECT& rc) {
    // rc in dst coordinates; src pixel (x - sx, y - sy).
    int w = rc.right - rc.left;
    for (int y = rc.top; y < rc.bottom; ++y)
        std::memcpy(dst.Row(y) + rc.left, src.Row(y - sy) + (rc.left - sx),
                    static_cast<std::size_t>(w) * sizeof(uint32_t));
}

void Recompose(const RECT& rc) {
    State& s = UserState();
    // From the highest window that covers the whole rectangle down to it; the
    // windows below it do not show.
    std::vector<Window*> layers;
    bool opaque = false;
    for (HWND h : s.topLevel) {
        Window* w = WindowFromHandle(h);
        if (!Shows(w)) continue;
        RECT wr = StoreRect(w);
        if (RectEmpty(RectIntersect(wr, rc))) continue;
        layers.push_back(w);
        if (RectContains(wr, rc)) {
            opaque = true;
            break;
        }
    }
    if (!opaque) DesktopCopy(s.desktop, rc, s.screen, 0, 0);
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        Window* w = *it;
        RECT part = RectIntersect(StoreRect(w), rc);
        if (!RectEmpty(part)) CopyRect(s.screen, *w->store, w->rcWindow.left, w->rcWindow.top, part);
    }
    // What screen DCs drew there is gone now.
    if (RectContains(rc, s.screenDrawn)) s.screenDrawn = RECT{0, 0, 0, 0};
}

// The screen's own copy, composed whole from what the windows hold now.
void MakeScreenCopy() {
    State& s = UserState();
    if (s.screenCopy) return;
    s.screen = Pixmap(s.cxScreen, s.cyScreen);
    s.screenCopy = true;
    Recompose(ScreenRect());
}

bool ScreenDCsOut() {
    for (const DcEntry& d : UserState().dcs)
        if (d.hwnd == 0) return true;
    return false;
}

// Lets the copy go when one pixmap is the screen again.  Everything damaged
// has been presented by then, and the copy holds nothing that pixmap lacks.
void DropScreenCopy() {
    State& s = UserState();
    if (!s.screenCopy || ScreenDCsOut() || !RectEmpty(s.screenDrawn) || !s.composeDamage.empty() ||
        !s.presentDamage.empty() || WholeScreen() == Alone::Nothing)
        return;
    s.screen = Pixmap();
    s.screenCopy = false;
}

}  // namespace

void InvalidateScreenRect(const RECT& rcScreen) {
    if (!UserState().backend) return;
    AddRect(UserState().composeDamage, rcScreen);
}

void InvalidatePresentedRect(const RECT& rcScreen) {
    if (!UserState().backend) return;
    AddRect(UserState().presentDamage, rcScreen);
}

void ComposeScreenDamage() {
    State& s = UserState();
    auto list = std::move(s.composeDamage);
    s.composeDamage.clear();
    // No longer one pixmap: the screen needs its copy, composed whole.
    if (!s.screenCopy && WholeScreen() == Alone::Nothing) MakeScreenCopy();
    for (const RECT& rc : list) {
        if (s.screenCopy) Recompose(rc);
        AddRect(s.presentDamage, rc);
    }
}

namespace {

TopLevel TopLevelOf(const State& s, HWND h, const Window* w) {
    TopLevel t;
    t.id = h;
    t.owner = w->owner;
    t.rc = StoreRect(w);
    t.shown = (w->style & WS_VISIBLE) != 0;
    t.active = s.active == h;
    t.pixels = w->store->px.data();
    t.stride = w->store->cx;
    return t;
}

bool SameTop(const TopLevel& a, const TopLevel& b) {
    return a.id == b.id && a.owner == b.owner && std::memcmp(&a.rc, &b.rc, sizeof a.rc) == 0 && a.shown == b.shown &&
           a.active == b.active && a.pixels == b.pixels && a.stride == b.stride;
}

}  // namespace

void ReportTopLevels() {
    State& s = UserState();
    if (!s.backend) return;
    // Most presents change nothing of this: compared in place, nothing made.
    std::size_t i = 0;
    bool same = true;
    for (HWND h : s.topLevel) {
        Window* w = WindowFromHandle(h);
        if (!w || !w->store) continue;
        if (i >= s.tops.size() || !SameTop(TopLevelOf(s, h, w), s.tops[i]) || s.topTitles[i] != w->text) {
            same = false;
            break;
        }
        ++i;
    }
    if (same && i == s.tops.size()) return;
    s.tops.clear();
    s.topTitles.clear();
    for (HWND h : s.topLevel) {
        Window* w = WindowFromHandle(h);
        if (!w || !w->store) continue;
        s.tops.push_back(TopLevelOf(s, h, w));
        s.topTitles.push_back(w->text);
    }
    for (std::size_t k = 0; k < s.tops.size(); ++k) s.tops[k].title = s.topTitles[k].c_str();
    s.backend->TopLevelWindows(s.tops.data(), static_cast<int>(s.tops.size()));
}

void PresentScreenDamage() {
    State& s = UserState();
    // Nothing is shown before the screen as it was has been taken: the
    // display may still be reading it from what it shows.
    DesktopReady(s.desktop);
    ComposeScreenDamage();
    ReportTopLevels();
    if (!s.backend) {
        s.presentDamage.clear();
        return;
    }
    auto list = std::move(s.presentDamage);
    s.presentDamage.clear();
    const Pixmap* src = s.screenCopy ? &s.screen : WholeScreenPixels();
    if (src)
        for (const RECT& rc : list) s.backend->Present(src->px.data(), src->cx, rc);
    DropScreenCopy();
    if (WholeScreen() == Alone::Store) DesktopHidden(s.desktop);
}

Pixmap* ScreenForDC() {
    ComposeScreenDamage();
    MakeScreenCopy();
    return &UserState().screen;
}

void ScreenDrawn(const RECT& rc) {
    State& s = UserState();
    s.screenDrawn = RectUnion(s.screenDrawn, ClipToScreen(rc));
    InvalidatePresentedRect(rc);
}

}  // namespace nubo::user

namespace nubo {

const Pixmap& UserComposedScreen() {
    using namespace user;
    ComposeScreenDamage();
    State& s = UserState();
    if (s.screenCopy) return s.screen;
    const Pixmap* whole = WholeScreenPixels();
    return whole ? *whole : s.screen;
}

void UserPresent() { user::PresentScreenDamage(); }

}  // namespace nubo
