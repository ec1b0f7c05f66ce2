// Start to the first frame on a Wayland output: how long after nubo is
// started the output shows the saver.  nubo /s (clearing the screen) is
// started over a desktop that is not black; each frame of the output that
// changes is copied (wlr screencopy, copy_with_damage, the first asked for
// before nubo starts) until its centre is black, and the time is that
// frame's own (its presentation time on the monotonic clock), not when the
// copy came back.
//
//   wayland_first_frame NUBO [ARGS...]   (WAYLAND_DISPLAY names the compositor; prints ms)

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <wayland-client.h>

#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace {

double NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

wl_shm* g_shm = nullptr;
wl_output* g_output = nullptr;
zwlr_screencopy_manager_v1* g_copy = nullptr;
int g_w = 0, g_h = 0;  // the output's mode

void Global(void*, wl_registry* r, uint32_t name, const char* iface, uint32_t) {
    if (!std::strcmp(iface, wl_shm_interface.name))
        g_shm = static_cast<wl_shm*>(wl_registry_bind(r, name, &wl_shm_interface, 1));
    else if (!std::strcmp(iface, wl_output_interface.name) && !g_output)
        g_output = static_cast<wl_output*>(wl_registry_bind(r, name, &wl_output_interface, 1));
    else if (!std::strcmp(iface, zwlr_screencopy_manager_v1_interface.name))
        g_copy = static_cast<zwlr_screencopy_manager_v1*>(
            wl_registry_bind(r, name, &zwlr_screencopy_manager_v1_interface, 2));
}
void Remove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {Global, Remove};

void Geometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {}
void Mode(void*, wl_output*, uint32_t flags, int32_t w, int32_t h, int32_t) {
    if (flags & WL_OUTPUT_MODE_CURRENT) g_w = w, g_h = h;
}
void Done(void*, wl_output*) {}
void Scale(void*, wl_output*, int32_t) {}
const wl_output_listener kOutput = {Geometry, Mode, Done, Scale, nullptr, nullptr};

struct Shot {
    uint32_t format = 0, w = 0, h = 0, stride = 0;
    bool have = false, done = false, ok = false;
    double at = 0;  // presented, in ms of the monotonic clock
};
void Buffer(void* d, zwlr_screencopy_frame_v1*, uint32_t f, uint32_t w, uint32_t h, uint32_t s) {
    auto* shot = static_cast<Shot*>(d);
    if (!shot->have) *shot = Shot{f, w, h, s, true, false, false, 0};
}
void Flags(void*, zwlr_screencopy_frame_v1*, uint32_t) {}
void Ready(void* d, zwlr_screencopy_frame_v1*, uint32_t hi, uint32_t lo, uint32_t ns) {
    auto* shot = static_cast<Shot*>(d);
    shot->ok = shot->done = true;
    shot->at = double((uint64_t(hi) << 32) | lo) * 1000.0 + ns / 1e6;
}
void Failed(void* d, zwlr_screencopy_frame_v1*) { static_cast<Shot*>(d)->done = true; }
void Damage(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {}
const zwlr_screencopy_frame_v1_listener kFrame = {Buffer, Flags, Ready, Failed, Damage, nullptr, nullptr};

// One copy of the output: asked for (Ask), then waited for (Centre).
struct Copy {
    Shot shot;
    zwlr_screencopy_frame_v1* frame = nullptr;
    wl_buffer* buffer = nullptr;
    void* map = MAP_FAILED;
    size_t bytes = 0;
};

// Asks for the next frame (with `changed`: the next that changes); false
// when the compositor offers no buffer for it.
bool Ask(wl_display* dpy, bool changed, Copy* c) {
    c->frame = zwlr_screencopy_manager_v1_capture_output(g_copy, 0, g_output);
    zwlr_screencopy_frame_v1_add_listener(c->frame, &kFrame, &c->shot);
    wl_display_roundtrip(dpy);
    if (!c->shot.have) return false;
    c->bytes = size_t(c->shot.stride) * c->shot.h;
    int fd = memfd_create("shot", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, off_t(c->bytes)) != 0) {
        if (fd >= 0) close(fd);
        return false;
    }
    c->map = mmap(nullptr, c->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    wl_shm_pool* pool = wl_shm_create_pool(g_shm, fd, int32_t(c->bytes));
    c->buffer = wl_shm_pool_create_buffer(pool, 0, int32_t(c->shot.w), int32_t(c->shot.h), int32_t(c->shot.stride),
                                          c->shot.format);
    wl_shm_pool_destroy(pool);
    close(fd);
    if (changed)
        zwlr_screencopy_frame_v1_copy_with_damage(c->frame, c->buffer);
    else
        zwlr_screencopy_frame_v1_copy(c->frame, c->buffer);
    wl_display_flush(dpy);
    return true;
}

// The centre pixel of the frame asked for, or -1; *at: when it was
// presented.
long Centre(wl_display* dpy, Copy* c, double* at) {
    long px = -1;
    if (c->buffer) {
        while (!c->shot.done && wl_display_dispatch(dpy) >= 0) {
        }
        if (c->shot.ok && c->map != MAP_FAILED) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const char*>(c->map) +
                                                                size_t(c->shot.stride) * (c->shot.h / 2));
            px = long(row[c->shot.w / 2] & 0xFFFFFF);
            *at = c->shot.at;
        }
        wl_buffer_destroy(c->buffer);
    }
    if (c->map != MAP_FAILED) munmap(c->map, c->bytes);
    if (c->frame) zwlr_screencopy_frame_v1_destroy(c->frame);
    *c = Copy{};
    return px;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: wayland_first_frame NUBO [ARGS...]\n");
        return 2;
    }
    wl_display* dpy = wl_display_connect(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "wayland_first_frame: cannot connect to the Wayland display\n");
        return 1;
    }
    wl_registry* reg = wl_display_get_registry(dpy);
    wl_registry_add_listener(reg, &kRegistry, nullptr);
    wl_display_roundtrip(dpy);
    if (!g_shm || !g_output || !g_copy) {
        std::fprintf(stderr, "wayland_first_frame: the compositor offers no screen copy\n");
        return 1;
    }
    wl_output_add_listener(g_output, &kOutput, nullptr);
    wl_display_roundtrip(dpy);
    double at = 0;
    Copy c;
    if (!Ask(dpy, false, &c) || Centre(dpy, &c, &at) == 0) {
        std::fprintf(stderr, "wayland_first_frame: the output is black before nubo starts\n");
        return 1;
    }
    // The next frame that changes is asked for before nubo starts, and the
    // compositor left to settle: while nubo starts, nothing is asked of it
    // but what nubo asks (a copy makes it draw a frame of its own, and nubo
    // would wait behind it).
    if (!Ask(dpy, true, &c)) {
        std::fprintf(stderr, "wayland_first_frame: the compositor offers no buffer for a copy\n");
        return 1;
    }
    usleep(200 * 1000);
    double t0 = NowMs();
    pid_t pid = fork();
    if (pid == 0) {
        execv(argv[1], argv + 1);
        _exit(127);
    }
    // Each frame that changes, timed by when the compositor presented it.
    double shown = -1;
    while (NowMs() - t0 < 5000) {
        if (!c.frame && !Ask(dpy, true, &c)) break;
        if (Centre(dpy, &c, &at) == 0) {
            shown = at - t0;
            break;
        }
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    wl_display_disconnect(dpy);
    if (shown < 0) {
        std::fprintf(stderr, "wayland_first_frame: no frame within 5 s\n");
        return 1;
    }
    std::printf("%.1f\n", shown);
    return 0;
}
