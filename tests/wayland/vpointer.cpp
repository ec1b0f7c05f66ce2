// A pointer for the tests, made with the wlr virtual pointer protocol
// (Debian has no tool that makes one).  It reads commands from standard
// input, one a line, and answers each with "ok" once the compositor has
// taken it (or "error"):
//
//   move X Y W H    to (X, Y) of the compositor's W x H logical space
//   button B 1|0    evdev button B (272 left, 273 right, 274 middle) down or up
//
// WAYLAND_DISPLAY names the compositor.

#include <linux/input-event-codes.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <wayland-client.h>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

zwlr_virtual_pointer_manager_v1* g_manager = nullptr;
wl_seat* g_seat = nullptr;

void Global(void*, wl_registry* r, uint32_t name, const char* iface, uint32_t version) {
    if (std::strcmp(iface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        g_manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(r, name, &zwlr_virtual_pointer_manager_v1_interface, version < 2 ? version : 2));
    else if (std::strcmp(iface, wl_seat_interface.name) == 0 && !g_seat)
        g_seat = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 1));
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {Global, GlobalRemove};

uint32_t Ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

}  // namespace

int main() {
    wl_display* dpy = wl_display_connect(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "vpointer: cannot connect to the Wayland display\n");
        return 1;
    }
    wl_registry* reg = wl_display_get_registry(dpy);
    wl_registry_add_listener(reg, &kRegistry, nullptr);
    wl_display_roundtrip(dpy);
    if (!g_manager) {
        std::fprintf(stderr, "vpointer: the compositor offers no virtual pointer\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* p = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g_manager, g_seat);
    wl_display_roundtrip(dpy);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        unsigned x, y, w, h, button, down;
        bool ok = true;
        if (std::sscanf(line, "move %u %u %u %u", &x, &y, &w, &h) == 4) {
            zwlr_virtual_pointer_v1_motion_absolute(p, Ms(), x, y, w, h);
        } else if (std::sscanf(line, "button %u %u", &button, &down) == 2) {
            zwlr_virtual_pointer_v1_button(p, Ms(), button,
                                           down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
        } else {
            ok = false;
        }
        if (ok) zwlr_virtual_pointer_v1_frame(p);
        if (wl_display_roundtrip(dpy) < 0) ok = false;
        std::puts(ok ? "ok" : "error");
    }
    zwlr_virtual_pointer_v1_destroy(p);
    zwlr_virtual_pointer_manager_v1_destroy(g_manager);
    wl_display_roundtrip(dpy);
    wl_display_disconnect(dpy);
    return 0;
}
