// The saver's surfaces: one on each output (a layer surface, else a
// full-screen toplevel), their places in the saver's screen, an output that
// comes later, and a surface the compositor closes.

#include "platform/backend/wayland/impl.h"

#include <cstdio>
#include <string>

#include "platform/backend/damage.h"

namespace nubo {

namespace {

using Impl = WaylandBackend::Impl;

void LayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t w, uint32_t h) {
    auto* s = static_cast<Impl::Surface*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    s->cfgW = int(w);
    s->cfgH = int(h);
    const bool first = !s->configured;
    s->configured = true;
    // Its buffers, made while the compositor copies the outputs; nothing of
    // them is shown before the first commit.
    if (first && s->d->started) {
        s->d->FitBuffers(*s);
        s->pending.clear();
        if (s->late) s->d->BlackenLateSurface(*s);
    }
}
void LayerClosed(void* data, zwlr_layer_surface_v1*) {
    auto* s = static_cast<Impl::Surface*>(data);
    s->d->NoteSurfaceClosed(*s);
}
const zwlr_layer_surface_v1_listener kLayerListener = {LayerConfigure, LayerClosed};

void XdgSurfaceConfigure(void* data, xdg_surface* xs, uint32_t serial) {
    xdg_surface_ack_configure(xs, serial);
    auto* s = static_cast<Impl::Surface*>(data);
    const bool first = !s->configured;
    s->configured = true;
    // A saver surface's buffers, as for a layer surface; a window's come
    // with its pixels.
    if (first && !s->window && s->d->started) {
        s->d->FitBuffers(*s);
        s->pending.clear();
        if (s->late) s->d->BlackenLateSurface(*s);
    }
    if (first && s->window && s->src) s->d->FillWindowBuffers(*s);
}
void ToplevelConfigure(void* data, xdg_toplevel*, int32_t w, int32_t h, wl_array*) {
    auto* s = static_cast<Impl::Surface*>(data);
    if (w > 0 && h > 0) {
        s->cfgW = w;
        s->cfgH = h;
    }
}
void ToplevelClose(void* data, xdg_toplevel*) {
    auto* s = static_cast<Impl::Surface*>(data);
    // A window's close request goes to the window system, which decides.
    if (s->window) {
        InputEvent e;
        e.type = InputEvent::Type::WindowClose;
        e.window = s->id;
        s->d->events.push_back(e);
    } else {
        s->d->NoteSurfaceClosed(*s);
    }
}
void ToplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}

void PreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale) {
    auto* s = static_cast<Impl::Surface*>(data);
    s->preferred120 = int(scale);
    if (s->d->started) s->d->FitBuffers(*s);
}

}  // namespace

namespace wl {

const xdg_surface_listener kXdgSurfaceListener = {XdgSurfaceConfigure};
const xdg_toplevel_listener kToplevelListener = {ToplevelConfigure, ToplevelClose, ToplevelBounds,
                                                 ToplevelCapabilities};
const wp_fractional_scale_v1_listener kFractionListener = {PreferredScale};

}  // namespace wl

bool Impl::MakeSaverSurface(Output& o, std::string* err) {
    auto s = std::make_unique<Surface>();
    s->d = this;
    s->out = &o;
    s->wl = wl_compositor_create_surface(compositor);
    if (viewporter) s->viewport = wp_viewporter_get_viewport(viewporter, s->wl);
    if (fractions) {
        s->fraction = wp_fractional_scale_manager_v1_get_fractional_scale(fractions, s->wl);
        wp_fractional_scale_v1_add_listener(s->fraction, &wl::kFractionListener, s.get());
    }
    if (layerShell) {
        s->layer =
            zwlr_layer_shell_v1_get_layer_surface(layerShell, s->wl, o.wl, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "nubo");
        zwlr_layer_surface_v1_add_listener(s->layer, &kLayerListener, s.get());
        zwlr_layer_surface_v1_set_anchor(s->layer,
                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                             ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        zwlr_layer_surface_v1_set_size(s->layer, 0, 0);
        zwlr_layer_surface_v1_set_exclusive_zone(s->layer, -1);
        zwlr_layer_surface_v1_set_keyboard_interactivity(s->layer,
                                                         ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    } else if (wmBase) {
        s->xsurf = xdg_wm_base_get_xdg_surface(wmBase, s->wl);
        xdg_surface_add_listener(s->xsurf, &wl::kXdgSurfaceListener, s.get());
        s->top = xdg_surface_get_toplevel(s->xsurf);
        xdg_toplevel_add_listener(s->top, &wl::kToplevelListener, s.get());
        xdg_toplevel_set_title(s->top, "Nubo");
        xdg_toplevel_set_app_id(s->top, "nubo");
        xdg_toplevel_set_fullscreen(s->top, o.wl);
    } else {
        *err = "the Wayland display offers neither the layer shell nor xdg-shell";
        return false;
    }
    wl_surface_commit(s->wl);
    surfaces.push_back(std::move(s));
    return true;
}

// Each saver surface's place in the saver's screen, once the outputs have
// said where they are.
void Impl::PlaceSurfaces() {
    for (auto& s : surfaces) {
        if (s->window || !s->out) continue;
        s->place = s->out->Place();
        s->place.x -= span.x0;
        s->place.y -= span.y0;
    }
}

// An output that came while the saver runs gets a surface of its own at
// once, above all but the saver's own: it shows black from its first
// configure, and the whole saver's screen, stretched, from the next drawing
// on.  The pointer is hidden over it, and its motion counts in proportion.
void Impl::CoverLateOutput(Output& o) {
    o.covered = true;
    std::string err;
    if (!MakeSaverSurface(o, &err)) return;
    Surface& s = *surfaces.back();
    s.late = true;
    s.place = wl::Place{0, 0, span.cx * n, span.cy * n};
    wl_display_flush(dpy);
}

// A late surface's first buffer, black (as made), to go out with the next
// commit; it stays blank, so that the next drawing fills it all.
void Impl::BlackenLateSurface(Surface& s) {
    Buffer* b = WritableBuffer(s);
    if (!b) return;
    AddDamage(s.pending, RECT{0, 0, b->w, b->h}, b->w, b->h);
    NoteDrawing();
}

// A saver surface shows its place in the saver's screen; a window's
// toplevel shows the window, in its own coordinates.
wl::Mapping Impl::MapOf(const Surface& s, int bw, int bh) const {
    if (s.window) return wl::Mapping(s.place, bw, bh, n, s.rc.right - s.rc.left, s.rc.bottom - s.rc.top);
    return wl::Mapping(s.place, bw, bh, n, span.cx, span.cy, ViewWidth(s), ViewHeight(s));
}

// The compositor closed a saver surface (its output went away, most
// often).  The run ends as when the host of a window destroys it: exit code
// 0, and no prompt, for what the saver would show is no longer seen.  With
// several outputs the saver's screen no longer matches the layout, so one
// closed surface ends it too.
void Impl::NoteSurfaceClosed(Surface& s) {
    if (s.closed) return;
    s.closed = true;
    if (pointerOver == &s) pointerOver = nullptr;
    if (keyboardOn == &s) keyboardOn = nullptr;
    std::string on = s.out && !s.out->name.empty() ? " on output " + s.out->name : "";
    NoteSaverGone("the compositor closed the saver's surface" + on);
}

// One line says why (the first reason only: sway removes the output and
// closes its surface at once); Wait then ends the run.
void Impl::NoteSaverGone(const std::string& why) {
    if (gone || lost) return;
    gone = true;
    std::fprintf(stderr, "nubo: %s; the saver ends\n", why.c_str());
}

}  // namespace nubo
