// The screen: the composition of the top-level windows' backing stores in
// z-order over the desktop picture.  Only damaged rectangles are recomposed,
// and only those are presented.
#include <algorithm>
#include <cstring>

#include "platform/user/internal.h"
#include "platform/user/user.h"

#include <windows.h>

namespace nubo::user {

namespace {

constexpr std::size_t kMaxRects = 16;

RECT ClipToScreen(const RECT& rc) { return RcIntersect(rc, RECT{0, 0, S().screen.cx, S().screen.cy}); }

long long Area(const RECT& r) { return static_cast<long long>(r.right - r.left) * (r.bottom - r.top); }

void AddRect(std::vector<RECT>& list, RECT rc) {
    rc = ClipToScreen(rc);
    if (RcEmpty(rc)) return;
    // Overlapping rectangles merge, and so do those whose union wastes
    // nothing: a moving sprite stays one rectangle.
    for (bool merged = true; merged;) {
        merged = false;
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (!RcEmpty(RcIntersect(*it, rc)) || Area(RcUnion(*it, rc)) <= Area(*it) + Area(rc)) {
                rc = RcUnion(*it, rc);
                list.erase(it);
                merged = true;
                break;
            }
        }
    }
    list.push_back(rc);
    if (list.size() > kMaxRects) {
        RECT all{};
        for (const RECT& r : list) all = RcUnion(all, r);
        list.assign(1, all);
    }
}

void CopyRect(Pixmap& dst, const Pixmap& src, int sx, int sy, const RECT& rc) {
    // rc in dst coordinates; src pixel (x - sx, y - sy).
    int w = rc.right - rc.left;
    for (int y = rc.top; y < rc.bottom; ++y)
        std::memcpy(dst.Row(y) + rc.left, src.Row(y - sy) + (rc.left - sx), static_cast<std::size_t>(w) * sizeof(uint32_t));
}

void Recompose(const RECT& rc) {
    State& s = S();
    // From the highest window that covers the whole rectangle down to it; the
    // windows below it do not show.
    std::vector<Window*> layers;
    bool opaque = false;
    for (HWND h : s.topLevel) {
        Window* w = Win(h);
        if (!w || !(w->style & WS_VISIBLE) || !w->store) continue;
        RECT wr{w->rcWindow.left, w->rcWindow.top, w->rcWindow.left + w->store->cx,
                w->rcWindow.top + w->store->cy};
        if (RcEmpty(RcIntersect(wr, rc))) continue;
        layers.push_back(w);
        if (RcContains(wr, rc)) {
            opaque = true;
            break;
        }
    }
    if (!opaque) CopyRect(s.screen, s.desktop, 0, 0, rc);
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        Window* w = *it;
        RECT wr{w->rcWindow.left, w->rcWindow.top, w->rcWindow.left + w->store->cx,
                w->rcWindow.top + w->store->cy};
        RECT part = RcIntersect(wr, rc);
        if (!RcEmpty(part)) CopyRect(s.screen, *w->store, w->rcWindow.left, w->rcWindow.top, part);
    }
}

}  // namespace

void Damage(const RECT& rcScreen) {
    if (!S().backend) return;
    AddRect(S().composeDamage, rcScreen);
}

void DamagePresentOnly(const RECT& rcScreen) {
    if (!S().backend) return;
    AddRect(S().presentDamage, rcScreen);
}

void ComposeDamage() {
    State& s = S();
    auto list = std::move(s.composeDamage);
    s.composeDamage.clear();
    for (const RECT& rc : list) {
        Recompose(rc);
        AddRect(s.presentDamage, rc);
    }
}

void PresentDamage() {
    State& s = S();
    ComposeDamage();
    if (!s.backend) {
        s.presentDamage.clear();
        return;
    }
    auto list = std::move(s.presentDamage);
    s.presentDamage.clear();
    for (const RECT& rc : list) s.backend->Present(s.screen.px.data(), s.screen.cx, rc);
}

}  // namespace nubo::user

namespace nubo {

const Pixmap& UserComposedScreen() {
    user::ComposeDamage();
    return user::S().screen;
}

void UserPresent() { user::PresentDamage(); }

}  // namespace nubo
