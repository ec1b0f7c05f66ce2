// Another client's layer surface for the tests: a small square on the
// overlay layer, in the output's top left corner, that asks for the
// keyboard as a menu, a launcher or a lock of another program would.
//
//   wayland_layerclient exclusive|on_demand
//
// It says "ready" once the compositor shows the square, then one line for
// each thing the keyboard tells it ("enter", "leave", "key CODE 1|0") as it
// comes.  It reads commands from standard input, one a line, each answered
// with "ok" once the compositor has taken it:
//
//   keyboard none|exclusive|on_demand   asks for the keyboard so
//   quit                                takes the square away and ends
//
// WAYLAND_DISPLAY names the compositor.

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <wayland-client.h>

#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace {

// The side in pixels, used for the layer surface and its buffer alike: 64 * 4 gives rows of 256
// bytes, and 64 rows take 16384 bytes.
constexpr int kSide = 64;
constexpr uint32_t kColour = 0xFF00FF;

wl_compositor* g_compositor = nullptr;
wl_shm* g_shm = nullptr;
wl_seat* g_seat = nullptr;
zwlr_layer_shell_v1* g_layers = nullptr;
bool g_configured = false;

// Runs for each global during main's first roundtrip and keeps the ones needed. Only the first
// seat is taken. The layer shell is bound at the offered version up to 4, so an offer of 3 gives 3
// and an offer of 5 gives 4; binding above the offer is a protocol error.
void Global(void*, wl_registry* r, uint32_t name, const char* iface, uint32_t version) {
    if (std::strcmp(iface, wl_compositor_interface.name) == 0)
        g_compositor = static_cast<wl_compositor*>(wl_registry_bind(r, name, &wl_compositor_interface, 4));
    else if (std::strcmp(iface, wl_shm_interface.name) == 0)
        g_shm = static_cast<wl_shm*>(wl_registry_bind(r, name, &wl_shm_interface, 1));
    else if (std::strcmp(iface, wl_seat_interface.name) == 0 && !g_seat)
        g_seat = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 1));
    else if (std::strcmp(iface, zwlr_layer_shell_v1_interface.name) == 0)
        g_layers = static_cast<zwlr_layer_shell_v1*>(
            wl_registry_bind(r, name, &zwlr_layer_shell_v1_interface, version < 4 ? version : 4));
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {Global, GlobalRemove};

// The configure must be acknowledged before a buffer is committed. The offered size is ignored,
// since the square always has its own.
void LayerConfigure(void*, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t, uint32_t) {
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    g_configured = true;
}
void LayerClosed(void*, zwlr_layer_surface_v1*) {}
const zwlr_layer_surface_v1_listener kLayer = {LayerConfigure, LayerClosed};

// The descriptor belongs to the receiver, so it is closed here or each keymap would leak one. No
// keymap is needed, as keys are printed by their raw codes.
void KeyboardKeymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); }
void KeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) { std::puts("enter"); }
void KeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) { std::puts("leave"); }
void KeyboardKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
    std::printf("key %u %u\n", key, state);
}
void KeyboardModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void KeyboardRepeat(void*, wl_keyboard*, int32_t, int32_t) {}
const wl_keyboard_listener kKeyboard = {KeyboardKeymap, KeyboardEnter,     KeyboardLeave,
                                        KeyboardKey,    KeyboardModifiers, KeyboardRepeat};

wl_keyboard* g_keyboard = nullptr;
// Capabilities can be announced again; a second keyboard object would print every event twice.
void SeatCapabilities(void*, wl_seat* seat, uint32_t caps) {
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !g_keyboard) {
        g_keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(g_keyboard, &kKeyboard, nullptr);
    }
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeat = {SeatCapabilities, SeatName};

bool g_shown = false;
// A frame callback fires once, so its proxy is done with here.
void FrameDone(void*, wl_callback* cb, uint32_t) {
    wl_callback_destroy(cb);
    g_shown = true;
}
const wl_callback_listener kFrame = {FrameDone};

// Leaves `mode` untouched for an unknown word, so a bad command does not change what was asked for
// before.
bool InteractivityOf(const char* word, uint32_t* mode) {
    if (std::strcmp(word, "none") == 0)
        *mode = ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE;
    else if (std::strcmp(word, "exclusive") == 0)
        *mode = ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE;
    else if (std::strcmp(word, "on_demand") == 0)
        *mode = ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_ON_DEMAND;
    else
        return false;
    return true;
}

wl_buffer* SquareBuffer() {
    const size_t bytes = size_t(kSide) * kSide * 4;
    int fd = memfd_create("layerclient", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, off_t(bytes)) != 0) return nullptr;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return nullptr;
    auto* px = static_cast<uint32_t*>(p);
    for (size_t i = 0; i < size_t(kSide) * kSide; ++i) px[i] = kColour;
    // The request carries its own duplicate of the descriptor, and the buffer keeps the pool's
    // memory alive, so both can be let go below.
    wl_shm_pool* pool = wl_shm_create_pool(g_shm, fd, int32_t(bytes));
    wl_buffer* b = wl_shm_pool_create_buffer(pool, 0, kSide, kSide, kSide * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    uint32_t mode = 0;
    if (argc != 2 || !InteractivityOf(argv[1], &mode)) {
        std::fprintf(stderr, "usage: wayland_layerclient exclusive|on_demand\n");
        return 2;
    }
    // Into a pipe, stdout would be fully buffered and a waiting test would not see a line until
    // much later.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    wl_display* dpy = wl_display_connect(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "layerclient: cannot connect to the Wayland display\n");
        return 1;
    }
    wl_registry* reg = wl_display_get_registry(dpy);
    wl_registry_add_listener(reg, &kRegistry, nullptr);
    wl_display_roundtrip(dpy);
    if (!g_compositor || !g_shm || !g_layers || !g_seat) {
        std::fprintf(stderr, "layerclient: the compositor offers no layer shell\n");
        return 1;
    }
    // The seat sends its capabilities in answer to the bind, which comes after the registry's
    // events, so a listener set before the next dispatch still hears them.
    wl_seat_add_listener(g_seat, &kSeat, nullptr);
    wl_surface* surface = wl_compositor_create_surface(g_compositor);
    zwlr_layer_surface_v1* layer =
        zwlr_layer_shell_v1_get_layer_surface(g_layers, surface, nullptr, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "other");
    zwlr_layer_surface_v1_add_listener(layer, &kLayer, nullptr);
    zwlr_layer_surface_v1_set_anchor(layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
    // Anchored to one edge in each direction, the surface must name its width and height; a 0
    // would be a protocol error.
    zwlr_layer_surface_v1_set_size(layer, kSide, kSide);
    zwlr_layer_surface_v1_set_keyboard_interactivity(layer, mode);
    // This first commit carries no buffer on purpose: it asks for the configure, and attaching
    // before that is a protocol error.
    wl_surface_commit(surface);
    while (!g_configured && wl_display_dispatch(dpy) >= 0) {
    }
    wl_buffer* buffer = SquareBuffer();
    wl_surface_attach(surface, buffer, 0, 0);
    wl_surface_damage(surface, 0, 0, kSide, kSide);
    // The frame request takes effect with the next commit, so it must stand before it.
    wl_callback_add_listener(wl_surface_frame(surface), &kFrame, nullptr);
    wl_surface_commit(surface);
    while (!g_shown && wl_display_dispatch(dpy) >= 0) {
    }
    wl_display_roundtrip(dpy);
    std::puts("ready");

    std::string line;
    for (;;) {
        // Requests made by handlers or below are only queued; without the flush they could sit
        // here while poll sleeps without limit.
        wl_display_flush(dpy);
        pollfd fds[2] = {{0, POLLIN, 0}, {wl_display_get_fd(dpy), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) break;
        if (fds[1].revents & (POLLERR | POLLHUP)) break;
        if ((fds[1].revents & POLLIN) && wl_display_dispatch(dpy) < 0) break;
        // A hangup goes on to read, which returns 0 at the end of input and ends the loop, so the
        // client does not outlive its writer.
        if (!(fds[0].revents & (POLLIN | POLLHUP))) continue;
        char c;
        // Read byte by byte without stdio, whose buffer could swallow further commands that poll
        // would then not report.
        if (read(0, &c, 1) != 1) break;
        if (c != '\n') {
            line += c;
            continue;
        }
        char word[32];
        bool ok = true;
        if (line == "quit") break;
        if (std::sscanf(line.c_str(), "keyboard %31s", word) == 1 && InteractivityOf(word, &mode)) {
            zwlr_layer_surface_v1_set_keyboard_interactivity(layer, mode);
            // Interactivity is pending state and applies on commit; the attached buffer stays as
            // it is.
            wl_surface_commit(surface);
        } else {
            ok = false;
        }
        line.clear();
        // The roundtrip makes the answer mean that the compositor has handled the commit. Keyboard
        // events that arrive meanwhile are printed before the answer.
        if (wl_display_roundtrip(dpy) < 0) ok = false;
        std::puts(ok ? "ok" : "error");
    }
    // The role object goes before its surface, as the protocol demands.
    zwlr_layer_surface_v1_destroy(layer);
    wl_surface_destroy(surface);
    if (buffer) wl_buffer_destroy(buffer);
    wl_display_roundtrip(dpy);
    wl_display_disconnect(dpy);
    return 0;
}
