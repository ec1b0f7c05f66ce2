// A keyboard of a given layout for the tests, made with the virtual
// keyboard protocol: the compositor gets the layout's keymap (as from a
// keyboard plugged in with that layout set), then physical keys.  Unlike
// wtype, which makes a keymap of the symbols it types, it presses the keys a
// typist of that layout presses.  It reads commands from standard input,
// one a line, and answers each with "ok" once the compositor has taken it
// (or "error"):
//
//   key CODE 1|0    evdev key CODE down or up
//   tap CODE...     each key down and up, one after the other
//
//   wayland_vkeyboard LAYOUT [VARIANT]        (an xkb layout: de, us, ...)
//
// WAYLAND_DISPLAY names the compositor.

#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace {

zwp_virtual_keyboard_manager_v1* g_manager = nullptr;
wl_seat* g_seat = nullptr;

void Global(void*, wl_registry* r, uint32_t name, const char* iface, uint32_t) {
    if (std::strcmp(iface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        g_manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(r, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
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

// The layout's keymap as text, the way a compositor compiles it.
std::string KeymapOf(const char* layout, const char* variant) {
    xkb_context* ctx = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_rule_names names{"evdev", "pc105", layout, variant, nullptr};
    xkb_keymap* km = ctx ? xkb_keymap_new_from_names(ctx, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    std::string text;
    if (km) {
        char* s = xkb_keymap_get_as_string(km, XKB_KEYMAP_FORMAT_TEXT_V1);
        if (s) text = s;
        free(s);
        xkb_keymap_unref(km);
    }
    if (ctx) xkb_context_unref(ctx);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: wayland_vkeyboard LAYOUT [VARIANT]\n");
        return 2;
    }
    const std::string keymap = KeymapOf(argv[1], argc > 2 ? argv[2] : "");
    if (keymap.empty()) {
        std::fprintf(stderr, "vkeyboard: no keymap for the layout %s\n", argv[1]);
        return 1;
    }
    wl_display* dpy = wl_display_connect(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "vkeyboard: cannot connect to the Wayland display\n");
        return 1;
    }
    wl_registry* reg = wl_display_get_registry(dpy);
    wl_registry_add_listener(reg, &kRegistry, nullptr);
    wl_display_roundtrip(dpy);
    if (!g_manager || !g_seat) {
        std::fprintf(stderr, "vkeyboard: the compositor offers no virtual keyboard\n");
        return 1;
    }
    zwp_virtual_keyboard_v1* kb = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(g_manager, g_seat);
    const size_t size = keymap.size() + 1;
    int fd = memfd_create("vkeyboard", MFD_CLOEXEC);
    if (fd < 0 || write(fd, keymap.c_str(), size) != ssize_t(size)) {
        std::fprintf(stderr, "vkeyboard: no memory for the keymap\n");
        return 1;
    }
    zwp_virtual_keyboard_v1_keymap(kb, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, uint32_t(size));
    close(fd);
    wl_display_roundtrip(dpy);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    char line[1024];
    while (std::fgets(line, sizeof line, stdin)) {
        unsigned code, down;
        bool ok = true;
        if (std::sscanf(line, "key %u %u", &code, &down) == 2) {
            zwp_virtual_keyboard_v1_key(kb, Ms(), code,
                                        down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        } else if (std::strncmp(line, "tap", 3) == 0) {
            std::istringstream in(line + 3);
            while (in >> code) {
                zwp_virtual_keyboard_v1_key(kb, Ms(), code, WL_KEYBOARD_KEY_STATE_PRESSED);
                zwp_virtual_keyboard_v1_key(kb, Ms(), code, WL_KEYBOARD_KEY_STATE_RELEASED);
                // One at a time: each key read before the next comes.
                if (wl_display_roundtrip(dpy) < 0) ok = false;
            }
        } else {
            ok = false;
        }
        if (wl_display_roundtrip(dpy) < 0) ok = false;
        std::puts(ok ? "ok" : "error");
    }
    zwp_virtual_keyboard_v1_destroy(kb);
    zwp_virtual_keyboard_manager_v1_destroy(g_manager);
    wl_display_roundtrip(dpy);
    wl_display_disconnect(dpy);
    return 0;
}
