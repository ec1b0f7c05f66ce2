// The connection to the compositor, its registry and its outputs; the
// start and the end.

#include "platform/backend/wayland/impl.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace nubo {

namespace {

using Impl = WaylandBackend::Impl;

// libwayland's own complaints (a protocol error of ours, say) as the
// program's, except while connecting: a display that cannot be reached is
// said once, by the caller.
bool g_quietLog = false;
void WaylandLog(const char* fmt, va_list args) {
    if (g_quietLog) return;
    std::fputs("nubo: wayland: ", stderr);
    std::vfprintf(stderr, fmt, args);
}

void OutputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*, const char*,
                    int32_t transform) {
    auto* o = static_cast<Impl::Output*>(data);
    o->gx = x;
    o->gy = y;
    o->transform = transform;
}
void OutputMode(void* data, wl_output*, uint32_t flags, int32_t w, int32_t h, int32_t) {
    auto* o = static_cast<Impl::Output*>(data);
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        o->modeW = w;
        o->modeH = h;
    }
}
void OutputDone(void* data, wl_output*) {
    auto* o = static_cast<Impl::Output*>(data);
    if (!o->d->started) return;
    // An output that came while the saver runs is covered as soon as it
    // has said what it is.
    if (o->late && !o->covered) {
        o->d->CoverLateOutput(*o);
        return;
    }
    // A new scale of a running output: its surfaces get buffers to match.
    for (auto& s : o->d->surfaces)
        if (s->out == o) o->d->FitBuffers(*s);
}
void OutputScale(void* data, wl_output*, int32_t scale) {
    static_cast<Impl::Output*>(data)->scale = std::max(scale, 1);
}
void OutputName(void* data, wl_output*, const char* name) { static_cast<Impl::Output*>(data)->name = name; }
void OutputDescription(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {OutputGeometry, OutputMode, OutputDone,
                                            OutputScale,    OutputName, OutputDescription};

void XdgOutputPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
    auto* o = static_cast<Impl::Output*>(data);
    o->lx = x;
    o->ly = y;
    o->logicalPos = true;
}
void XdgOutputSize(void* data, zxdg_output_v1*, int32_t w, int32_t h) {
    auto* o = static_cast<Impl::Output*>(data);
    o->lw = w;
    o->lh = h;
    o->logicalSize = w > 0 && h > 0;
}
void XdgOutputDone(void*, zxdg_output_v1*) {}
void XdgOutputName(void* data, zxdg_output_v1*, const char* name) {
    auto* o = static_cast<Impl::Output*>(data);
    if (o->name.empty()) o->name = name;
}
void XdgOutputDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener kXdgOutputListener = {XdgOutputPosition, XdgOutputSize, XdgOutputDone, XdgOutputName,
                                                    XdgOutputDescription};

void WmPing(void*, xdg_wm_base* wm, uint32_t serial) { xdg_wm_base_pong(wm, serial); }
const xdg_wm_base_listener kWmListener = {WmPing};

template <class T>
T* BindGlobal(wl_registry* r, uint32_t name, const wl_interface* iface, uint32_t offered, uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(r, name, iface, std::min(offered, wanted)));
}

void RegistryGlobal(void* data, wl_registry* r, uint32_t name, const char* iface, uint32_t version) {
    auto* d = static_cast<Impl*>(data);
    std::string_view i(iface);
    if (i == wl_compositor_interface.name) {
        d->compositorVersion = std::min(version, 4u);
        d->compositor = BindGlobal<wl_compositor>(r, name, &wl_compositor_interface, version, 4);
    } else if (i == wl_shm_interface.name) {
        d->shm = BindGlobal<wl_shm>(r, name, &wl_shm_interface, version, 1);
    } else if (i == wl_seat_interface.name && !d->seat) {
        d->seat = BindGlobal<wl_seat>(r, name, &wl_seat_interface, version, 5);
        wl_seat_add_listener(d->seat, &wl::kSeatListener, d);
    } else if (i == wl_output_interface.name) {
        // Toplevels go where the compositor puts them: windows mode needs no
        // output that comes later.  The saver covers it.
        if (d->started && d->windowsMode) return;
        auto o = std::make_unique<Impl::Output>();
        o->d = d;
        o->global = name;
        o->late = d->started;
        o->wl = BindGlobal<wl_output>(r, name, &wl_output_interface, version, 4);
        wl_output_add_listener(o->wl, &kOutputListener, o.get());
        if (o->late && d->xdgOutputs) {
            o->xdg = zxdg_output_manager_v1_get_xdg_output(d->xdgOutputs, o->wl);
            zxdg_output_v1_add_listener(o->xdg, &kXdgOutputListener, o.get());
        }
        d->outputs.push_back(std::move(o));
    } else if (i == zxdg_output_manager_v1_interface.name) {
        d->xdgOutputs = BindGlobal<zxdg_output_manager_v1>(r, name, &zxdg_output_manager_v1_interface, version, 3);
    } else if (i == zwlr_layer_shell_v1_interface.name) {
        d->layerShell = BindGlobal<zwlr_layer_shell_v1>(r, name, &zwlr_layer_shell_v1_interface, version, 4);
    } else if (i == zwlr_screencopy_manager_v1_interface.name) {
        d->screencopy =
            BindGlobal<zwlr_screencopy_manager_v1>(r, name, &zwlr_screencopy_manager_v1_interface, version, 3);
    } else if (i == wp_viewporter_interface.name) {
        d->viewporter = BindGlobal<wp_viewporter>(r, name, &wp_viewporter_interface, version, 1);
    } else if (i == wp_fractional_scale_manager_v1_interface.name) {
        d->fractions =
            BindGlobal<wp_fractional_scale_manager_v1>(r, name, &wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (i == xdg_wm_base_interface.name) {
        d->wmBase = BindGlobal<xdg_wm_base>(r, name, &xdg_wm_base_interface, version, 2);
        xdg_wm_base_add_listener(d->wmBase, &kWmListener, d);
    } else if (i == zxdg_decoration_manager_v1_interface.name) {
        d->decorations =
            BindGlobal<zxdg_decoration_manager_v1>(r, name, &zxdg_decoration_manager_v1_interface, version, 1);
    }
}
// An output that goes away takes its layer surface with it: sway removes the
// output's global, then sends `closed`.  Either ends the saver.
void RegistryRemove(void* data, wl_registry*, uint32_t name) {
    auto* d = static_cast<Impl*>(data);
    if (d->windowsMode) return;  // toplevels move to the outputs left
    for (auto& o : d->outputs)
        if (o->global == name) d->NoteSaverGone("the output" + (o->name.empty() ? "" : " " + o->name) + " went away");
}
const wl_registry_listener kRegistryListener = {RegistryGlobal, RegistryRemove};

}  // namespace

bool Impl::NoteLost() {
    if (!lost) {
        lost = true;
        std::fprintf(stderr, "nubo: lost the connection to the Wayland display %s\n", name.c_str());
    }
    return false;
}

// One round of the display's events: those queued, then, sleeping up to
// timeoutMs (-1: no limit) in poll() on the connection and the end signals'
// pipe, those that arrive.  False once the connection is lost.
bool Impl::DispatchEvents(int timeoutMs, bool readDisplay) {
    if (lost) return false;
    if (wl_display_dispatch_pending(dpy) < 0) return NoteLost();
    if (!readDisplay) {
        // Only an end signal or the deadline ends this sleep; then what came
        // meanwhile is read (libwayland reads without waiting).
        int flushed = wl_display_flush(dpy);
        if (flushed < 0 && errno != EAGAIN) return NoteLost();
        pollfd fd{endFd, POLLIN, 0};
        if (poll(&fd, endFd >= 0 ? 1 : 0, timeoutMs) < 0 && errno != EINTR) return NoteLost();
        answersDue = false;
        if (wl_display_prepare_read(dpy) != 0) return true;  // more came meanwhile: the caller looks again
        if (wl_display_read_events(dpy) < 0) return NoteLost();
        if (wl_display_dispatch_pending(dpy) < 0) return NoteLost();
        return true;
    }
    answersDue = false;
    if (wl_display_prepare_read(dpy) != 0) return true;  // more came meanwhile: the caller looks again
    int flushed = wl_display_flush(dpy);
    if (flushed < 0 && errno != EAGAIN) {
        wl_display_cancel_read(dpy);
        return NoteLost();
    }
    pollfd fds[2] = {{wl_display_get_fd(dpy), short(POLLIN | (flushed < 0 ? POLLOUT : 0)), 0}, {endFd, POLLIN, 0}};
    int r = poll(fds, endFd >= 0 ? 2 : 1, timeoutMs);
    if (r < 0 && errno != EINTR) {
        wl_display_cancel_read(dpy);
        return NoteLost();
    }
    if (r > 0 && (fds[0].revents & POLLIN)) {
        if (wl_display_read_events(dpy) < 0) return NoteLost();
    } else {
        wl_display_cancel_read(dpy);
        if (r > 0 && (fds[0].revents & (POLLERR | POLLHUP))) return NoteLost();
    }
    if (wl_display_dispatch_pending(dpy) < 0) return NoteLost();
    return true;
}

bool Impl::OpenDisplay(const WaylandOptions& o, std::string* err) {
    const char* env = std::getenv("WAYLAND_DISPLAY");
    name = env && *env ? env : "wayland-0";
    endFd = o.endFd;
    endNote = o.endNote;
    windowsMode = o.windows;
    n = o.scale > 0 ? o.scale : 1;
    wl_log_set_handler_client(WaylandLog);
    g_quietLog = true;
    dpy = wl_display_connect(nullptr);
    g_quietLog = false;
    if (!dpy) {
        *err = "cannot connect to Wayland display " + name;
        return false;
    }
    registry = wl_display_get_registry(dpy);
    wl_registry_add_listener(registry, &kRegistryListener, this);
    if (wl_display_roundtrip(dpy) < 0) {
        *err = "Wayland display " + name + " does not answer";
        return false;
    }
    if (!compositor || !shm) {
        *err = std::string("the Wayland display offers no ") + (compositor ? "wl_shm" : "wl_compositor");
        return false;
    }
    if (xdgOutputs)
        for (auto& out : outputs) {
            out->xdg = zxdg_output_manager_v1_get_xdg_output(xdgOutputs, out->wl);
            zxdg_output_v1_add_listener(out->xdg, &kXdgOutputListener, out.get());
        }
    // The outputs' places and scales, the seat's devices: the compositor is
    // idle yet and answers at once.
    if (wl_display_roundtrip(dpy) < 0) {
        *err = "Wayland display " + name + " does not answer";
        return false;
    }
    std::vector<wl::Place> places;
    for (auto& out : outputs) places.push_back(out->Place());
    span = wl::SpanOf(places, n);
    if (span.cx <= 0 || span.cy <= 0) {
        *err = "the Wayland display has no output";
        return false;
    }
    if (windowsMode) {
        // Windows mode: nothing covered, nothing captured; a toplevel comes
        // with each window shown.
        if (!wmBase) {
            *err = "the Wayland display offers no xdg-shell";
            return false;
        }
        cursorVisible = true;
        started = true;
        return true;
    }
    // The surfaces, unmapped (none shows before its first buffer), then the
    // copies.  The compositor makes the copies with a frame of its own,
    // which takes it a while: the platform starts meanwhile, and
    // CaptureScreen waits for what has not come.  (Asked for first, the
    // copies' frame would hold back the surfaces' first configure.)  The
    // surfaces get their buffers as that configure comes (FitBuffers).
    for (auto& out : outputs)
        if (!MakeSaverSurface(*out, err)) return false;
    PlaceSurfaces();
    RequestCaptures();
    started = true;
    // The copies' buffer sizes come at once, to ask for the copies themselves
    // (StartCopy); the surfaces' first configure too.  No round trip: the
    // compositor answers a sync only after the frame it draws for the copies.
    DispatchEventsUntil(
        [&] {
            for (auto& c : captures)
                if (!c->copying && !c->done) return false;
            for (auto& s : surfaces)
                if (!s->configured && !s->closed) return false;
            return true;
        },
        kSetupMs);
    // The pointer's enter comes after the first commit, as a movement: the
    // saver's first movement only says where the cursor is.
    return !lost;
}

Impl::~Impl() {
    if (!dpy) return;
    FreeCaptures();
    if (keyboardCheck) wl_callback_destroy(keyboardCheck);
    for (auto& s : surfaces) {
        if (s->frame) wl_callback_destroy(s->frame);
        if (s->fraction) wp_fractional_scale_v1_destroy(s->fraction);
        if (s->viewport) wp_viewport_destroy(s->viewport);
        if (s->layer) zwlr_layer_surface_v1_destroy(s->layer);
        if (s->deco) zxdg_toplevel_decoration_v1_destroy(s->deco);
        if (s->top) xdg_toplevel_destroy(s->top);
        if (s->xsurf) xdg_surface_destroy(s->xsurf);
        wl_surface_destroy(s->wl);
        for (int i = 0; i < s->nbufs; ++i) FreeBuffer(s->bufs[size_t(i)]);
    }
    surfaces.clear();
    if (cursorSurface) wl_surface_destroy(cursorSurface);
    if (cursorTheme) wl_cursor_theme_destroy(cursorTheme);
    if (pointer) wl_pointer_release(pointer);
    if (keyboard) wl_keyboard_release(keyboard);
    for (auto& out : outputs) {
        if (out->xdg) zxdg_output_v1_destroy(out->xdg);
        if (wl_output_get_version(out->wl) >= 3)
            wl_output_release(out->wl);
        else
            wl_output_destroy(out->wl);
    }
    if (seat) {
        if (wl_seat_get_version(seat) >= 5)
            wl_seat_release(seat);
        else
            wl_seat_destroy(seat);
    }
    if (xdgOutputs) zxdg_output_manager_v1_destroy(xdgOutputs);
    if (layerShell) {
        if (zwlr_layer_shell_v1_get_version(layerShell) >= 3)
            zwlr_layer_shell_v1_destroy(layerShell);
        else
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(layerShell));
    }
    if (screencopy) zwlr_screencopy_manager_v1_destroy(screencopy);
    if (viewporter) wp_viewporter_destroy(viewporter);
    if (fractions) wp_fractional_scale_manager_v1_destroy(fractions);
    if (decorations) zxdg_decoration_manager_v1_destroy(decorations);
    if (wmBase) xdg_wm_base_destroy(wmBase);
    if (shm) wl_shm_destroy(shm);
    if (compositor) wl_compositor_destroy(compositor);
    if (registry) wl_registry_destroy(registry);
    // The surfaces go at once, before the program writes anything.
    if (!lost) wl_display_roundtrip(dpy);
    wl_display_disconnect(dpy);
}

}  // namespace nubo
