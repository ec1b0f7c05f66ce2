// Windows mode: each top-level window that shows as an xdg toplevel of its
// own, drawn from its pixels, moved by the compositor.

#include "platform/backend/wayland/impl.h"

#include <algorithm>
#include <string>

namespace nubo {

namespace {

using Impl = WaylandBackend::Impl;

void DecorationConfigure(void*, zxdg_toplevel_decoration_v1*, uint32_t) {}
const zxdg_toplevel_decoration_v1_listener kDecorationListener = {DecorationConfigure};

}  // namespace

// The toplevels brought in line with the top-level windows shown: one made
// for each window that shows (it maps once the compositor has configured
// it), one taken away for each window hidden or gone, new sizes, titles and
// pixels taken up.  Where a window is on the screen is the window system's:
// a Wayland client neither places nor stacks its toplevels.
void Impl::ShowTopLevels(const TopLevel* list, int count) {
    auto shows = [](const TopLevel& t) {
        return t.shown && t.id != 0 && t.pixels && t.rc.right > t.rc.left && t.rc.bottom > t.rc.top;
    };
    for (size_t i = surfaces.size(); i-- > 0;) {
        const uint32_t id = surfaces[i]->id;
        if (std::none_of(list, list + count, [&](const TopLevel& t) { return t.id == id && shows(t); }))
            DropWindowSurface(i);
    }
    for (const TopLevel* t = list; t < list + count; ++t) {
        if (!shows(*t)) continue;
        const int cw = t->rc.right - t->rc.left, ch = t->rc.bottom - t->rc.top;
        Surface* s = nullptr;
        for (auto& sp : surfaces)
            if (sp->id == t->id) s = sp.get();
        if (!s && !(s = MakeWindowSurface(*t))) continue;
        const bool resized = s->rc.right - s->rc.left != cw || s->rc.bottom - s->rc.top != ch;
        s->rc = t->rc;
        s->src = t->pixels;
        s->srcStride = t->stride;
        const std::string title = t->title ? t->title : "";
        if (title != s->title) {
            s->title = title;
            xdg_toplevel_set_title(s->top, title.empty() ? "Nubo" : title.c_str());
        }
        if (resized) {
            s->place = wl::Place{0, 0, cw * n, ch * n};
            xdg_toplevel_set_min_size(s->top, s->place.w, s->place.h);
            xdg_toplevel_set_max_size(s->top, s->place.w, s->place.h);
            if (s->nbufs > 0) FillWindowBuffers(*s);
        }
        if (s->configured && s->nbufs == 0) FillWindowBuffers(*s);
    }
}

// Buffers of the window's size, all of it drawn.
void Impl::FillWindowBuffers(Surface& s) {
    FitBuffers(s);
    if (s.configured && !s.closed && s.src)
        DrawIntoSurface(s, s.src, s.srcStride, RECT{0, 0, s.rc.right - s.rc.left, s.rc.bottom - s.rc.top});
}

// A toplevel for a window, of its size (fixed: a floating dialog where the
// compositor tiles), with the window's own caption where the compositor
// lets us draw it.  Committed without a buffer: it shows with the first.
Impl::Surface* Impl::MakeWindowSurface(const TopLevel& t) {
    auto s = std::make_unique<Surface>();
    s->d = this;
    s->window = true;
    s->id = t.id;
    s->wl = wl_compositor_create_surface(compositor);
    if (viewporter) s->viewport = wp_viewporter_get_viewport(viewporter, s->wl);
    if (fractions) {
        s->fraction = wp_fractional_scale_manager_v1_get_fractional_scale(fractions, s->wl);
        wp_fractional_scale_v1_add_listener(s->fraction, &wl::kFractionListener, s.get());
    }
    s->xsurf = xdg_wm_base_get_xdg_surface(wmBase, s->wl);
    xdg_surface_add_listener(s->xsurf, &wl::kXdgSurfaceListener, s.get());
    s->top = xdg_surface_get_toplevel(s->xsurf);
    xdg_toplevel_add_listener(s->top, &wl::kToplevelListener, s.get());
    s->title = t.title ? t.title : "";
    xdg_toplevel_set_title(s->top, s->title.empty() ? "Nubo" : s->title.c_str());
    xdg_toplevel_set_app_id(s->top, "nubo");
    s->place = wl::Place{0, 0, (t.rc.right - t.rc.left) * n, (t.rc.bottom - t.rc.top) * n};
    s->rc = t.rc;
    xdg_toplevel_set_min_size(s->top, s->place.w, s->place.h);
    xdg_toplevel_set_max_size(s->top, s->place.w, s->place.h);
    if (decorations) {
        s->deco = zxdg_decoration_manager_v1_get_toplevel_decoration(decorations, s->top);
        zxdg_toplevel_decoration_v1_add_listener(s->deco, &kDecorationListener, s.get());
        zxdg_toplevel_decoration_v1_set_mode(s->deco, ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE);
    }
    wl_surface_commit(s->wl);
    wl_display_flush(dpy);
    surfaces.push_back(std::move(s));
    return surfaces.back().get();
}

void Impl::DropWindowSurface(size_t i) {
    Surface& s = *surfaces[i];
    if (pointerOver == &s) pointerOver = nullptr;
    if (keyboardOn == &s) keyboardOn = nullptr;
    if (s.frame) wl_callback_destroy(s.frame);
    if (s.fraction) wp_fractional_scale_v1_destroy(s.fraction);
    if (s.viewport) wp_viewport_destroy(s.viewport);
    if (s.deco) zxdg_toplevel_decoration_v1_destroy(s.deco);
    if (s.top) xdg_toplevel_destroy(s.top);
    if (s.xsurf) xdg_surface_destroy(s.xsurf);
    wl_surface_destroy(s.wl);
    for (int b = 0; b < s.nbufs; ++b) FreeBuffer(s.bufs[size_t(b)]);
    // What it reported and the program has not taken yet is of no window now.
    std::erase_if(events, [&](const InputEvent& e) {
        return (e.type == InputEvent::Type::WindowClose || e.type == InputEvent::Type::WindowActivated) &&
               e.window == s.id;
    });
    surfaces.erase(surfaces.begin() + std::ptrdiff_t(i));
    wl_display_flush(dpy);
}

// A move by the caption is the compositor's (xdg_toplevel.move, from the
// press that began it, while its button is down).  It keeps the pointer
// until the button goes up and tells no client where the toplevel went: the
// release is reported here, and the window stays where the window system
// has it (no WindowMoved).
bool Impl::BeginWindowMove(uint32_t id, int x, int y) {
    if (!windowsMode || !seat || !leftDown || dropRelease) return false;
    Surface* s = nullptr;
    for (auto& sp : surfaces)
        if (sp->window && sp->id == id && sp->top) s = sp.get();
    if (!s || !s->configured) return false;
    xdg_toplevel_move(s->top, seat, pressSerial);
    wl_display_flush(dpy);
    dropRelease = true;
    InputEvent up;
    up.type = InputEvent::Type::ButtonUp;
    up.button = 0;
    up.x = x;
    up.y = y;
    events.push_back(up);
    return true;
}

}  // namespace nubo
