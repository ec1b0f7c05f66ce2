// The Wayland backend.

#include "platform/backend/wayland/wayland.h"

#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include <wayland-client.h>
#include <wayland-cursor.h>

#include "fractional-scale-v1-client-protocol.h"
#include "platform/backend/damage.h"
#include "platform/backend/wayland/keyboard.h"
#include "platform/backend/wayland/layout.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace nubo {
namespace {

constexpr int kMaxBuffers = 3;
// How long the start waits for the compositor's answers.
constexpr int kSetupMs = 2000;
// How long a write waits for the compositor to give back a buffer.
constexpr int kReleaseMs = 1000;
// A drawing is committed when the program next sleeps (one commit a step),
// and never later than this after it was made.
constexpr uint64_t kCommitMs = 55;
// After a commit the display is left unread while the deadline is at most
// this far: the compositor's answers (a buffer release, the frame callback)
// and any input are read at the deadline, the next timer tick, and cost no
// wake-up of their own.
constexpr int kQuietMs = 60;

// libwayland's own complaints (a protocol error of ours, say) as the
// program's, except while connecting: a display that cannot be reached is
// said once, by the caller.
bool g_quietLog = false;
void WaylandLog(const char* fmt, va_list args) {
    if (g_quietLog) return;
    std::fputs("nubo: wayland: ", stderr);
    std::vfprintf(stderr, fmt, args);
}

uint64_t MonotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

// Shared memory of `bytes` for the compositor: a sealed-off anonymous file.
int MakeShmFile(size_t bytes) {
    int fd = memfd_create("nubo", MFD_CLOEXEC);
    if (fd < 0) return -1;
    if (ftruncate(fd, off_t(bytes)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

struct WaylandBackend::Impl {
    struct Output {
        Impl* d = nullptr;
        wl_output* wl = nullptr;
        uint32_t global = 0;
        zxdg_output_v1* xdg = nullptr;
        int gx = 0, gy = 0, modeW = 0, modeH = 0, scale = 1, transform = 0;
        int lx = 0, ly = 0, lw = 0, lh = 0;
        bool logicalPos = false, logicalSize = false;
        std::string name;  // "HEADLESS-1", where the compositor says
        // It came while the saver ran; covered: its surface is asked for.
        bool late = false, covered = false;
        wl::Place Place() const {
            int w = modeW, h = modeH;
            if (transform & 1) std::swap(w, h);  // turned a quarter
            int s = std::max(scale, 1);
            return wl::Place{logicalPos ? lx : gx, logicalPos ? ly : gy, logicalSize ? lw : w / s,
                             logicalSize ? lh : h / s};
        }
    };

    struct Buffer {
        wl_buffer* wl = nullptr;
        uint32_t* px = nullptr;
        size_t bytes = 0;
        int w = 0, h = 0;
        bool busy = false;        // the compositor holds it
        std::vector<RECT> stale;  // where it differs from what was shown last
    };

    struct Surface {
        Impl* d = nullptr;
        Output* out = nullptr;
        wl::Place place;  // relative to the span's corner
        wl_surface* wl = nullptr;
        zwlr_layer_surface_v1* layer = nullptr;
        xdg_surface* xsurf = nullptr;
        xdg_toplevel* top = nullptr;
        wp_viewport* viewport = nullptr;
        wp_fractional_scale_v1* fraction = nullptr;
        int preferred120 = 0;  // the compositor's fractional scale, 0: none said
        int scale120 = 0;      // the buffers' scale
        int cfgW = 0, cfgH = 0;
        bool configured = false, closed = false;
        bool blank = true;  // nothing drawn yet: the first drawing draws it all
        // On an output that came while the saver ran: it shows the whole
        // saver's screen stretched to its output (place is the whole screen).
        bool late = false;
        wl::Mapping map;
        std::array<Buffer, kMaxBuffers> bufs;
        int nbufs = 0;
        int back = -1;              // the buffer being written, not yet committed
        int front = -1;             // the buffer committed last
        std::vector<RECT> pending;  // buffer rectangles written since the last commit
        wl_callback* frame = nullptr;
        // Windows mode: the top-level window this toplevel shows.
        bool window = false;
        uint32_t id = 0;
        RECT rc{};  // on the screen
        const uint32_t* src = nullptr;
        int srcStride = 0;
        std::string title;
        zxdg_toplevel_decoration_v1* deco = nullptr;
    };

    struct Capture {
        Impl* d = nullptr;
        Output* out = nullptr;
        zwlr_screencopy_frame_v1* frame = nullptr;
        uint32_t format = 0;
        int w = 0, h = 0, stride = 0;
        bool haveFormat = false, copying = false, done = false, ok = false, yInvert = false;
        wl_buffer* buffer = nullptr;
        void* map = nullptr;
        size_t bytes = 0;
        int fd = -1;
    };

    wl_display* dpy = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    uint32_t compositorVersion = 0;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    wl_pointer* pointer = nullptr;
    wl_keyboard* keyboard = nullptr;
    zxdg_output_manager_v1* xdgOutputs = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    zwlr_screencopy_manager_v1* screencopy = nullptr;
    wp_viewporter* viewporter = nullptr;
    wp_fractional_scale_manager_v1* fractions = nullptr;
    xdg_wm_base* wmBase = nullptr;
    zxdg_decoration_manager_v1* decorations = nullptr;
    std::vector<std::unique_ptr<Output>> outputs;
    std::vector<std::unique_ptr<Surface>> surfaces;
    std::string name;

    int n = 1;  // logical pixels a saver pixel
    wl::Span span;
    std::vector<std::unique_ptr<Capture>> captures;  // asked for at the start, taken by CaptureScreen
    bool started = false;                            // Open is done
    bool lost = false;
    bool gone = false;  // an output under the saver went away: the run ends
    // Presenting.  drawnAt: when the oldest drawing not yet committed was
    // made (drawn: there is one).  answersDue: a commit was made since the
    // display was last read, so its buffer release and frame callback are on
    // their way.
    bool drawn = false, answersDue = false;
    uint64_t drawnAt = 0;

    // Input.
    wl::Keyboard kb;
    // The keyboard focus: the surface of ours that has it (keys come to it
    // alone), and whether the saver said that it is elsewhere.  A check is a
    // round trip asked for where the compositor has just decided the focus
    // (our surfaces' first commit, a keyboard plugged in): its answer comes
    // after the enter, if an enter comes.
    Surface* keyboardOn = nullptr;
    bool keyboardElsewhereSaid = false;
    bool keyboardChecked = false;
    wl_callback* keyboardCheck = nullptr;
    std::deque<InputEvent> events;
    Surface* pointerOver = nullptr;
    uint32_t enterSerial = 0;
    bool havePos = false;
    int curX = 0, curY = 0;  // the cursor: the last real position, or where the program put it
    bool cursorVisible = false;
    wl_cursor_theme* cursorTheme = nullptr;
    wl_surface* cursorSurface = nullptr;
    int hotX = 0, hotY = 0;

    int endFd = -1;
    const volatile std::sig_atomic_t* endNote = nullptr;

    // Windows mode.  The left button's last press (a move starts from it
    // while the button is down); the release of a press that began a move
    // is the compositor's.
    bool windowsMode = false;
    uint32_t pressSerial = 0;
    bool leftDown = false;
    bool dropRelease = false;

    ~Impl();
    bool Setup(const WaylandOptions& o, std::string* err);
    bool Lose();
    bool Pump(int timeoutMs, bool readDisplay = true);
    template <class F>
    bool PumpUntil(F done, int ms);
    void RequestCaptures();
    void TakeCaptures(uint32_t* pixels, int stride);
    void StartCopy(Capture& c);
    void TakeCapture(const Capture& c, uint32_t* pixels, int stride);
    void FreeCaptures();
    bool MakeSurface(Output& o, std::string* err);
    void PlaceSurfaces();
    void CoverLateOutput(Output& o);
    void BlackenLateSurface(Surface& s);
    int ViewWidth(const Surface& s) const { return s.late ? s.out->Place().w : s.place.w; }
    int ViewHeight(const Surface& s) const { return s.late ? s.out->Place().h : s.place.h; }
    bool MakeBuffer(Surface& s, Buffer& b, int w, int h);
    void FreeBuffer(Buffer& b);
    void Fit(Surface& s);
    Buffer* Writable(Surface& s, const uint32_t* screen = nullptr, int stride = 0, RECT* drawing = nullptr);
    void Draw(const uint32_t* pixels, int stride, const RECT& rc);
    void DrawInto(Surface& s, const uint32_t* pixels, int stride, const RECT& rc);
    wl::Mapping MapOf(const Surface& s, int bw, int bh) const;
    void ShowTopLevels(const TopLevel* list, int count);
    Surface* MakeWindow(const TopLevel& t);
    void DropSurface(size_t i);
    void FillWindow(Surface& s);
    void Send(uint64_t now);
    void Drawn() {
        if (drawn) return;
        drawn = true;
        drawnAt = MonotonicMs();
    }
    void Closed(Surface& s);
    void Gone(const std::string& why);
    void PointerAt(Surface* s, wl_fixed_t sx, wl_fixed_t sy, bool move);
    bool SaverHasKeyboard() const;
    void AskKeyboardCheck();
    void SayKeyboardFocus();
    void ApplyCursor();
    Surface* SurfaceOf(wl_surface* w) {
        for (auto& s : surfaces)
            if (s->wl == w) return s.get();
        return nullptr;
    }
};

namespace {

using Impl = WaylandBackend::Impl;

// ---- the listeners ----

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
        if (s->out == o) o->d->Fit(*s);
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

void FrameBuffer(void* data, zwlr_screencopy_frame_v1* frame, uint32_t format, uint32_t w, uint32_t h,
                 uint32_t stride) {
    auto* c = static_cast<Impl::Capture*>(data);
    bool known = format == WL_SHM_FORMAT_XRGB8888 || format == WL_SHM_FORMAT_ARGB8888 ||
                 format == WL_SHM_FORMAT_XBGR8888 || format == WL_SHM_FORMAT_ABGR8888;
    if (known && !c->haveFormat && w > 0 && h > 0 && stride >= w * 4) {
        c->haveFormat = true;
        c->format = format;
        c->w = int(w);
        c->h = int(h);
        c->stride = int(stride);
    }
    // Before version 3 no buffer_done follows: this one is all there is.
    if (zwlr_screencopy_frame_v1_get_version(frame) < 3) c->d->StartCopy(*c);
}
void FrameFlags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags) {
    static_cast<Impl::Capture*>(data)->yInvert = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
}
void FrameReady(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
    auto* c = static_cast<Impl::Capture*>(data);
    c->ok = c->done = true;
}
void FrameFailed(void* data, zwlr_screencopy_frame_v1*) { static_cast<Impl::Capture*>(data)->done = true; }
void FrameDamage(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void FrameDmabuf(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {}
void FrameBufferDone(void* data, zwlr_screencopy_frame_v1*) {
    auto* c = static_cast<Impl::Capture*>(data);
    c->d->StartCopy(*c);
}
const zwlr_screencopy_frame_v1_listener kFrameListener = {FrameBuffer, FrameFlags,  FrameReady,     FrameFailed,
                                                          FrameDamage, FrameDmabuf, FrameBufferDone};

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
        s->d->Fit(*s);
        s->pending.clear();
        if (s->late) s->d->BlackenLateSurface(*s);
    }
}
void LayerClosed(void* data, zwlr_layer_surface_v1*) {
    auto* s = static_cast<Impl::Surface*>(data);
    s->d->Closed(*s);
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
        s->d->Fit(*s);
        s->pending.clear();
        if (s->late) s->d->BlackenLateSurface(*s);
    }
    if (first && s->window && s->src) s->d->FillWindow(*s);
}
const xdg_surface_listener kXdgSurfaceListener = {XdgSurfaceConfigure};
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
        s->d->Closed(*s);
    }
}
void ToplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevelListener = {ToplevelConfigure, ToplevelClose, ToplevelBounds,
                                                 ToplevelCapabilities};
void WmPing(void*, xdg_wm_base* wm, uint32_t serial) { xdg_wm_base_pong(wm, serial); }
void DecorationConfigure(void*, zxdg_toplevel_decoration_v1*, uint32_t) {}
const zxdg_toplevel_decoration_v1_listener kDecorationListener = {DecorationConfigure};
const xdg_wm_base_listener kWmListener = {WmPing};

void PreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale) {
    auto* s = static_cast<Impl::Surface*>(data);
    s->preferred120 = int(scale);
    if (s->d->started) s->d->Fit(*s);
}
const wp_fractional_scale_v1_listener kFractionListener = {PreferredScale};

void FrameDone(void* data, wl_callback* cb, uint32_t) {
    auto* s = static_cast<Impl::Surface*>(data);
    wl_callback_destroy(cb);
    if (s->frame == cb) s->frame = nullptr;
}
const wl_callback_listener kFrameDoneListener = {FrameDone};

void BufferRelease(void* data, wl_buffer*) { static_cast<Impl::Buffer*>(data)->busy = false; }
const wl_buffer_listener kBufferListener = {BufferRelease};

void KeyboardCheckDone(void* data, wl_callback* cb, uint32_t) {
    auto* d = static_cast<Impl*>(data);
    wl_callback_destroy(cb);
    if (d->keyboardCheck == cb) d->keyboardCheck = nullptr;
    d->SayKeyboardFocus();
}
const wl_callback_listener kKeyboardCheckListener = {KeyboardCheckDone};

// The pointer.
void PointerEnter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t sx, wl_fixed_t sy) {
    auto* d = static_cast<Impl*>(data);
    d->enterSerial = serial;
    d->pointerOver = d->SurfaceOf(surface);
    d->ApplyCursor();
    d->PointerAt(d->pointerOver, sx, sy, true);
}
void PointerLeave(void* data, wl_pointer*, uint32_t, wl_surface*) { static_cast<Impl*>(data)->pointerOver = nullptr; }
void PointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t sx, wl_fixed_t sy) {
    auto* d = static_cast<Impl*>(data);
    d->PointerAt(d->pointerOver, sx, sy, true);
}
void PointerButton(void* data, wl_pointer*, uint32_t serial, uint32_t, uint32_t button, uint32_t state) {
    auto* d = static_cast<Impl*>(data);
    int b = button == BTN_LEFT ? 0 : button == BTN_RIGHT ? 1 : button == BTN_MIDDLE ? 2 : -1;
    if (b < 0 || !d->started || !d->havePos) return;  // others are no buttons Windows 3.1 knew
    const bool down = state == WL_POINTER_BUTTON_STATE_PRESSED;
    if (b == 0) {
        d->leftDown = down;
        if (down) {
            d->pressSerial = serial;
            d->dropRelease = false;
        } else if (d->dropRelease) {
            d->dropRelease = false;  // BeginMove reported it
            return;
        }
    }
    InputEvent e;
    e.type = state == WL_POINTER_BUTTON_STATE_PRESSED ? InputEvent::Type::ButtonDown : InputEvent::Type::ButtonUp;
    e.button = b;
    e.x = d->curX;
    e.y = d->curY;
    d->events.push_back(e);
}
void PointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
void PointerAxis120(void*, wl_pointer*, uint32_t, int32_t) {}
const wl_pointer_listener kPointerListener = {PointerEnter,        PointerLeave,  PointerMotion,     PointerButton,
                                              PointerAxis,         PointerFrame,  PointerAxisSource, PointerAxisStop,
                                              PointerAxisDiscrete, PointerAxis120};

// The keyboard.
void KeyboardKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    auto* d = static_cast<Impl*>(data);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1)
        d->kb.SetKeymapFd(fd, size);
    else
        close(fd);
}
void KeyboardEnter(void* data, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*) {
    auto* d = static_cast<Impl*>(data);
    Impl::Surface* s = d->SurfaceOf(surface);
    d->keyboardOn = s;
    if (s && s->window) {
        InputEvent e;
        e.type = InputEvent::Type::WindowActivated;
        e.window = s->id;
        d->events.push_back(e);
    }
    d->SayKeyboardFocus();
}
void KeyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface*) {
    auto* d = static_cast<Impl*>(data);
    d->keyboardOn = nullptr;
    d->kb.Leave();
    d->SayKeyboardFocus();
}
void KeyboardKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
    auto* d = static_cast<Impl*>(data);
    if (!d->started) return;
    d->kb.Key(key, state == WL_KEYBOARD_KEY_STATE_PRESSED, uint32_t(MonotonicMs()), &d->events);
}
void KeyboardModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
                       uint32_t group) {
    static_cast<Impl*>(data)->kb.Modifiers(depressed, latched, locked, group);
}
void KeyboardRepeat(void* data, wl_keyboard*, int32_t rate, int32_t delay) {
    static_cast<Impl*>(data)->kb.RepeatInfo(rate, delay);
}
const wl_keyboard_listener kKeyboardListener = {KeyboardKeymap, KeyboardEnter,     KeyboardLeave,
                                                KeyboardKey,    KeyboardModifiers, KeyboardRepeat};

void SeatCapabilities(void* data, wl_seat* seat, uint32_t caps) {
    auto* d = static_cast<Impl*>(data);
    if ((caps & WL_SEAT_CAPABILITY_POINTER) && !d->pointer) {
        d->pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(d->pointer, &kPointerListener, d);
    } else if (!(caps & WL_SEAT_CAPABILITY_POINTER) && d->pointer) {
        wl_pointer_release(d->pointer);
        d->pointer = nullptr;
        d->pointerOver = nullptr;
    }
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !d->keyboard) {
        d->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(d->keyboard, &kKeyboardListener, d);
        // A keyboard plugged in while the saver shows: is its focus ours?
        if (d->keyboardChecked) d->AskKeyboardCheck();
    } else if (!(caps & WL_SEAT_CAPABILITY_KEYBOARD) && d->keyboard) {
        wl_keyboard_release(d->keyboard);
        d->keyboard = nullptr;
        d->keyboardOn = nullptr;
        d->kb.Leave();
    }
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {SeatCapabilities, SeatName};

template <class T>
T* Bind(wl_registry* r, uint32_t name, const wl_interface* iface, uint32_t offered, uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(r, name, iface, std::min(offered, wanted)));
}

void RegistryGlobal(void* data, wl_registry* r, uint32_t name, const char* iface, uint32_t version) {
    auto* d = static_cast<Impl*>(data);
    std::string_view i(iface);
    if (i == wl_compositor_interface.name) {
        d->compositorVersion = std::min(version, 4u);
        d->compositor = Bind<wl_compositor>(r, name, &wl_compositor_interface, version, 4);
    } else if (i == wl_shm_interface.name) {
        d->shm = Bind<wl_shm>(r, name, &wl_shm_interface, version, 1);
    } else if (i == wl_seat_interface.name && !d->seat) {
        d->seat = Bind<wl_seat>(r, name, &wl_seat_interface, version, 5);
        wl_seat_add_listener(d->seat, &kSeatListener, d);
    } else if (i == wl_output_interface.name) {
        // Toplevels go where the compositor puts them: windows mode needs no
        // output that comes later.  The saver covers it.
        if (d->started && d->windowsMode) return;
        auto o = std::make_unique<Impl::Output>();
        o->d = d;
        o->global = name;
        o->late = d->started;
        o->wl = Bind<wl_output>(r, name, &wl_output_interface, version, 4);
        wl_output_add_listener(o->wl, &kOutputListener, o.get());
        if (o->late && d->xdgOutputs) {
            o->xdg = zxdg_output_manager_v1_get_xdg_output(d->xdgOutputs, o->wl);
            zxdg_output_v1_add_listener(o->xdg, &kXdgOutputListener, o.get());
        }
        d->outputs.push_back(std::move(o));
    } else if (i == zxdg_output_manager_v1_interface.name) {
        d->xdgOutputs = Bind<zxdg_output_manager_v1>(r, name, &zxdg_output_manager_v1_interface, version, 3);
    } else if (i == zwlr_layer_shell_v1_interface.name) {
        d->layerShell = Bind<zwlr_layer_shell_v1>(r, name, &zwlr_layer_shell_v1_interface, version, 4);
    } else if (i == zwlr_screencopy_manager_v1_interface.name) {
        d->screencopy = Bind<zwlr_screencopy_manager_v1>(r, name, &zwlr_screencopy_manager_v1_interface, version, 3);
    } else if (i == wp_viewporter_interface.name) {
        d->viewporter = Bind<wp_viewporter>(r, name, &wp_viewporter_interface, version, 1);
    } else if (i == wp_fractional_scale_manager_v1_interface.name) {
        d->fractions =
            Bind<wp_fractional_scale_manager_v1>(r, name, &wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (i == xdg_wm_base_interface.name) {
        d->wmBase = Bind<xdg_wm_base>(r, name, &xdg_wm_base_interface, version, 2);
        xdg_wm_base_add_listener(d->wmBase, &kWmListener, d);
    } else if (i == zxdg_decoration_manager_v1_interface.name) {
        d->decorations = Bind<zxdg_decoration_manager_v1>(r, name, &zxdg_decoration_manager_v1_interface, version, 1);
    }
}
// An output that goes away takes its layer surface with it: sway removes the
// output's global, then sends `closed`.  Either ends the saver.
void RegistryRemove(void* data, wl_registry*, uint32_t name) {
    auto* d = static_cast<Impl*>(data);
    if (d->windowsMode) return;  // toplevels move to the outputs left
    for (auto& o : d->outputs)
        if (o->global == name) d->Gone("the output" + (o->name.empty() ? "" : " " + o->name) + " went away");
}
const wl_registry_listener kRegistryListener = {RegistryGlobal, RegistryRemove};

}  // namespace

// ---- the connection ----

bool Impl::Lose() {
    if (!lost) {
        lost = true;
        std::fprintf(stderr, "nubo: lost the connection to the Wayland display %s\n", name.c_str());
    }
    return false;
}

// One round of the display's events: those queued, then, sleeping up to
// timeoutMs (-1: no limit) in poll() on the connection and the end signals'
// pipe, those that arrive.  False once the connection is lost.
bool Impl::Pump(int timeoutMs, bool readDisplay) {
    if (lost) return false;
    if (wl_display_dispatch_pending(dpy) < 0) return Lose();
    if (!readDisplay) {
        // Only an end signal or the deadline ends this sleep; then what came
        // meanwhile is read (libwayland reads without waiting).
        int flushed = wl_display_flush(dpy);
        if (flushed < 0 && errno != EAGAIN) return Lose();
        pollfd fd{endFd, POLLIN, 0};
        if (poll(&fd, endFd >= 0 ? 1 : 0, timeoutMs) < 0 && errno != EINTR) return Lose();
        answersDue = false;
        if (wl_display_prepare_read(dpy) != 0) return true;  // more came meanwhile: the caller looks again
        if (wl_display_read_events(dpy) < 0) return Lose();
        if (wl_display_dispatch_pending(dpy) < 0) return Lose();
        return true;
    }
    answersDue = false;
    if (wl_display_prepare_read(dpy) != 0) return true;  // more came meanwhile: the caller looks again
    int flushed = wl_display_flush(dpy);
    if (flushed < 0 && errno != EAGAIN) {
        wl_display_cancel_read(dpy);
        return Lose();
    }
    pollfd fds[2] = {{wl_display_get_fd(dpy), short(POLLIN | (flushed < 0 ? POLLOUT : 0)), 0}, {endFd, POLLIN, 0}};
    int r = poll(fds, endFd >= 0 ? 2 : 1, timeoutMs);
    if (r < 0 && errno != EINTR) {
        wl_display_cancel_read(dpy);
        return Lose();
    }
    if (r > 0 && (fds[0].revents & POLLIN)) {
        if (wl_display_read_events(dpy) < 0) return Lose();
    } else {
        wl_display_cancel_read(dpy);
        if (r > 0 && (fds[0].revents & (POLLERR | POLLHUP))) return Lose();
    }
    if (wl_display_dispatch_pending(dpy) < 0) return Lose();
    return true;
}

template <class F>
bool Impl::PumpUntil(F done, int ms) {
    uint64_t until = MonotonicMs() + uint64_t(ms);
    while (!done()) {
        uint64_t now = MonotonicMs();
        if (now >= until || (endNote && *endNote)) return false;
        if (!Pump(int(until - now))) return false;
    }
    return true;
}

// ---- capture ----

void Impl::StartCopy(Capture& c) {
    if (c.copying || c.done) return;
    c.copying = true;
    if (!c.haveFormat || !shm) {
        c.done = true;  // nothing we can read
        return;
    }
    c.bytes = size_t(c.stride) * size_t(c.h);
    // Its pages are made by the compositor as it writes them, not here.
    c.fd = MakeShmFile(c.bytes);
    if (c.fd >= 0) {
        c.map = mmap(nullptr, c.bytes, PROT_READ | PROT_WRITE, MAP_SHARED, c.fd, 0);
        if (c.map == MAP_FAILED) c.map = nullptr;
    }
    if (!c.map) {
        c.done = true;
        return;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, c.fd, int32_t(c.bytes));
    c.buffer = wl_shm_pool_create_buffer(pool, 0, c.w, c.h, c.stride, c.format);
    wl_shm_pool_destroy(pool);
    zwlr_screencopy_frame_v1_copy(c.frame, c.buffer);
    wl_display_flush(dpy);  // before anything else is done
}

// A captured output into the saver's screen, each saver pixel from the
// output pixel at its top left corner.
void Impl::TakeCapture(const Capture& c, uint32_t* pixels, int stride) {
    wl::Place p = c.out->Place();
    p.x -= span.x0;
    p.y -= span.y0;
    wl::Mapping m(p, c.w, c.h, n, span.cx, span.cy);
    const bool swap = c.format == WL_SHM_FORMAT_XBGR8888 || c.format == WL_SHM_FORMAT_ABGR8888;
    int x0 = std::max(0, p.x / n), x1 = std::min(span.cx, (p.x + p.w + n - 1) / n);
    int y0 = std::max(0, p.y / n), y1 = std::min(span.cy, (p.y + p.h + n - 1) / n);
    std::vector<int> col;
    bool straight = !swap;  // each saver pixel of the row from the same column
    for (int x = x0; x < x1; ++x) {
        col.push_back(m.EdgeX(x));
        straight = straight && col.back() == x - x0 && col.back() < c.w;
    }
    for (int y = y0; y < y1; ++y) {
        int r = m.EdgeY(y);
        if (r >= c.h || m.SaverY(r) != y) continue;
        if (c.yInvert) r = c.h - 1 - r;
        const auto* src =
            reinterpret_cast<const uint32_t*>(static_cast<const char*>(c.map) + size_t(r) * size_t(c.stride));
        uint32_t* dst = pixels + size_t(y) * size_t(stride);
        if (straight) {
            for (int x = x0; x < x1; ++x) dst[x] = src[x - x0] & 0xFFFFFFu;
            continue;
        }
        for (int x = x0; x < x1; ++x) {
            int b = col[size_t(x - x0)];
            if (b >= c.w || m.SaverX(b) != x) continue;
            uint32_t v = src[b];
            if (swap) v = ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
            dst[x] = v & 0xFFFFFFu;
        }
    }
}

// Asks for a copy of every output, the first thing after the registry: the
// compositor makes it with its next frame, and the start goes on meanwhile.
void Impl::RequestCaptures() {
    if (!screencopy) {
        std::fprintf(stderr,
                     "nubo: the compositor offers no screen copy (wlr screencopy); the saver starts on black\n");
        return;
    }
    for (auto& o : outputs) {
        auto c = std::make_unique<Capture>();
        c->d = this;
        c->out = o.get();
        c->frame = zwlr_screencopy_manager_v1_capture_output(screencopy, 0, o->wl);
        zwlr_screencopy_frame_v1_add_listener(c->frame, &kFrameListener, c.get());
        captures.push_back(std::move(c));
    }
}

// Waits for the copies asked for and the surfaces' first configure, and
// puts the copies into the saver's screen (black where none came).
void Impl::TakeCaptures(uint32_t* pixels, int stride) {
#ifdef MADV_POPULATE_WRITE
    // While the compositor makes the copies, their pages: then neither it
    // nor we fault them in one by one once the frame is drawn.
    for (auto& c : captures)
        if (c->map && !c->done) madvise(c->map, c->bytes, MADV_POPULATE_WRITE);
#endif
    bool all = PumpUntil(
        [&] {
            for (auto& c : captures)
                if (!c->done) return false;
            return true;
        },
        kSetupMs);
    bool shown = PumpUntil(
        [&] {
            for (auto& s : surfaces)
                if (!s->configured && !s->closed) return false;
            return true;
        },
        kSetupMs);
    if (!shown && !lost) {
        lost = true;  // the run ends at the first wait
        std::fprintf(stderr, "nubo: the Wayland display did not show our surfaces\n");
    }
    if (captures.empty()) return;
    bool failed = !all;
    for (auto& c : captures) {
        if (!c->ok) {
            failed = true;
            continue;
        }
        TakeCapture(*c, pixels, stride);
        // The copy becomes its surface's first buffer where it fits as one
        // (it holds what the surface is to show first): no buffer of the
        // output's size to make and fill before the first frame.
        const bool xrgb = c->format == WL_SHM_FORMAT_XRGB8888 || c->format == WL_SHM_FORMAT_ARGB8888;
        for (auto& sp : surfaces) {
            Surface& sf = *sp;
            if (sf.out != c->out || !sf.configured || sf.closed || sf.nbufs != 0 || !xrgb || c->yInvert ||
                !sf.map.OneToOne() || sf.map.BufferWidth() != c->w || sf.map.BufferHeight() != c->h ||
                c->stride != c->w * 4)
                continue;
            Buffer& b = sf.bufs[0];
            b = Buffer{};
            wl_shm_pool* pool = wl_shm_create_pool(shm, c->fd, int32_t(c->bytes));
            b.wl = wl_shm_pool_create_buffer(pool, 0, c->w, c->h, c->stride, WL_SHM_FORMAT_XRGB8888);
            wl_shm_pool_destroy(pool);
            wl_buffer_add_listener(b.wl, &kBufferListener, &b);
            b.px = static_cast<uint32_t*>(c->map);
            b.bytes = c->bytes;
            b.w = c->w;
            b.h = c->h;
            c->map = nullptr;
            sf.nbufs = 1;
            sf.blank = false;
            break;
        }
    }
    FreeCaptures();
    if (failed) std::fprintf(stderr, "nubo: an output could not be captured; the saver starts on black there\n");
}

void Impl::FreeCaptures() {
    for (auto& c : captures) {
        zwlr_screencopy_frame_v1_destroy(c->frame);
        if (c->buffer) wl_buffer_destroy(c->buffer);
        if (c->map) munmap(c->map, c->bytes);
        if (c->fd >= 0) close(c->fd);
    }
    captures.clear();
}

// ---- surfaces and buffers ----

bool Impl::MakeBuffer(Surface& s, Buffer& b, int w, int h) {
    (void)s;
    b = Buffer{};
    b.w = w;
    b.h = h;
    b.bytes = size_t(w) * size_t(h) * 4u;
    int fd = MakeShmFile(b.bytes);
    if (fd < 0) return false;
    // Its pages made at once, in one call, not one fault at a time.
    void* p = mmap(nullptr, b.bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
    if (p == MAP_FAILED) {
        close(fd);
        return false;
    }
    b.px = static_cast<uint32_t*>(p);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32_t(b.bytes));
    b.wl = wl_shm_pool_create_buffer(pool, 0, w, h, w * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(b.wl, &kBufferListener, &b);
    b.stale.push_back(RECT{0, 0, w, h});
    return true;
}

void Impl::FreeBuffer(Buffer& b) {
    if (b.wl) wl_buffer_destroy(b.wl);
    if (b.px) munmap(b.px, b.bytes);
    b = Buffer{};
}

// Buffers of the size the surface's scale asks for.  What was shown is
// carried over, each saver pixel from the old buffers into the new.
void Impl::Fit(Surface& s) {
    if (s.closed || !s.configured) return;
    int want = 120;
    if (viewporter && s.preferred120 > 0)
        want = s.preferred120;
    else if (s.out)
        want = s.out->scale * 120;
    if (!viewporter) want = (want + 119) / 120 * 120;  // the buffer scale is an integer
    int bw, bh;
    wl::BufferSize(ViewWidth(s), ViewHeight(s), want, &bw, &bh);
    if (s.nbufs > 0 && bw == s.map.BufferWidth() && bh == s.map.BufferHeight()) return;
    wl::Mapping old = s.map;
    Buffer shown;
    if (s.nbufs > 0 && s.front >= 0) {
        shown = s.bufs[size_t(s.front)];
        s.bufs[size_t(s.front)] = Buffer{};
    }
    for (int i = 0; i < s.nbufs; ++i) FreeBuffer(s.bufs[size_t(i)]);
    s.nbufs = 0;
    s.back = s.front = -1;
    s.pending.clear();
    s.scale120 = want;
    s.map = MapOf(s, bw, bh);
    if (viewporter) {
        wp_viewport_set_destination(s.viewport, ViewWidth(s), ViewHeight(s));
    } else {
        wl_surface_set_buffer_scale(s.wl, want / 120);
    }
    // Nothing shown yet: the buffers come with the first drawing, which
    // draws it all.
    s.blank = !shown.px;
    Buffer* b = shown.px ? Writable(s) : nullptr;
    if (b && shown.px) {
        for (int y = 0; y < bh; ++y) {
            const int oy = std::min(old.EdgeY(s.map.SaverY(y)), shown.h - 1);
            const uint32_t* src = shown.px + size_t(oy) * size_t(shown.w);
            uint32_t* dst = b->px + size_t(y) * size_t(bw);
            for (int x = 0; x < bw; ++x) dst[x] = src[std::min(old.EdgeX(s.map.SaverX(x)), shown.w - 1)];
        }
    }
    if (b) {
        AddDamage(s.pending, RECT{0, 0, bw, bh}, bw, bh);
        Drawn();  // the new buffers go out as drawing does
    }
    if (shown.px) {
        // Still the compositor's until it lets go; its memory is ours to drop.
        FreeBuffer(shown);
    }
}

// The buffer to write into: the one being written, else one the compositor
// does not hold (made when needed, up to three), first brought up to date:
// from the saver's screen where given and the surface shows it pixel for
// pixel, else from the buffer shown last.  From the screen, a rectangle that
// overlaps `drawing` (the buffer rectangle about to be drawn) goes with it
// in one copy of both, and *drawing is emptied: it is drawn.  (Outside the
// damage the screen is what the buffer shown last holds.)
Impl::Buffer* Impl::Writable(Surface& s, const uint32_t* screen, int stride, RECT* drawing) {
    if (s.back >= 0) return &s.bufs[size_t(s.back)];
    // The buffer shown last, where the compositor has let it go already (a
    // renderer that copies what it is given does): it misses nothing.
    if (s.front >= 0 && !s.bufs[size_t(s.front)].busy && s.bufs[size_t(s.front)].stale.empty()) {
        s.back = s.front;
        return &s.bufs[size_t(s.back)];
    }
    auto pick = [&] {
        for (int i = 0; i < s.nbufs; ++i)
            if (i != s.front && !s.bufs[size_t(i)].busy) return i;
        return -1;
    };
    int i = pick();
    if (i < 0 && s.nbufs > 0) {
        // A release may have come unread (the display is read at the ticks).
        Pump(0);
        if (s.back >= 0) return &s.bufs[size_t(s.back)];  // new buffers came meanwhile (Fit)
        i = pick();
    }
    const int bw = s.map.BufferWidth(), bh = s.map.BufferHeight();
    if (i < 0 && s.nbufs < kMaxBuffers) {
        if (!MakeBuffer(s, s.bufs[size_t(s.nbufs)], bw, bh)) return nullptr;
        i = s.nbufs++;
    }
    if (i < 0 && !PumpUntil([&] { return (i = pick()) >= 0 || s.closed; }, kReleaseMs)) return nullptr;
    if (i < 0 || s.back >= 0) return s.back >= 0 ? &s.bufs[size_t(s.back)] : nullptr;
    Buffer& b = s.bufs[size_t(i)];
    if (screen && !s.window && s.map.OneToOne()) {
        const int dx = s.place.x, dy = s.place.y;
        auto copy = [&](const RECT& r) {
            for (LONG y = r.top; y < r.bottom; ++y)
                std::memcpy(b.px + size_t(y) * size_t(bw) + size_t(r.left),
                            screen + size_t(y + dy) * size_t(stride) + size_t(r.left + dx),
                            size_t(r.right - r.left) * 4u);
        };
        auto area = [](const RECT& r) { return int64_t(r.right - r.left) * int64_t(r.bottom - r.top); };
        RECT with = drawing ? *drawing : RECT{0, 0, 0, 0};
        for (const RECT& r : b.stale) {
            RECT u{std::min(r.left, with.left), std::min(r.top, with.top), std::max(r.right, with.right),
                   std::max(r.bottom, with.bottom)};
            if (drawing && area(u) <= area(r) + area(with))
                with = u;
            else
                copy(r);
        }
        if (drawing && area(with) > area(*drawing)) {
            copy(with);
            *drawing = RECT{0, 0, 0, 0};
        }
    } else if (s.front >= 0) {
        const Buffer& f = s.bufs[size_t(s.front)];
        for (const RECT& r : b.stale)
            for (LONG y = r.top; y < r.bottom; ++y)
                std::memcpy(b.px + size_t(y) * size_t(bw) + size_t(r.left),
                            f.px + size_t(y) * size_t(bw) + size_t(r.left), size_t(r.right - r.left) * 4u);
    }
    b.stale.clear();
    s.back = i;
    return &b;
}

// Commits what was written, on every surface whose last frame was shown.
void Impl::Send(uint64_t now) {
    bool waiting = false;  // drawn, held back by a frame not yet shown
    bool committed = false;
    for (auto& sp : surfaces) {
        Surface& s = *sp;
        if (s.closed || s.back < 0 || s.pending.empty()) continue;
        if (s.frame) {
            waiting = true;
            continue;
        }
        Buffer& b = s.bufs[size_t(s.back)];
        wl_surface_attach(s.wl, b.wl, 0, 0);
        for (const RECT& r : s.pending) {
            if (compositorVersion >= 4)
                wl_surface_damage_buffer(s.wl, r.left, r.top, r.right - r.left, r.bottom - r.top);
            else
                wl_surface_damage(s.wl, 0, 0, INT32_MAX, INT32_MAX);
        }
        s.pending.clear();
        s.frame = wl_surface_frame(s.wl);
        wl_callback_add_listener(s.frame, &kFrameDoneListener, &s);
        wl_surface_commit(s.wl);
        b.busy = true;
        s.front = s.back;
        s.back = -1;
        answersDue = committed = true;
    }
    if (!waiting) drawn = false;
    if (waiting && drawn) drawnAt = now;  // counted again from here: the frame callback paces it
    // The saver's surfaces show from their first commit: the compositor
    // gives the keyboard focus then, or leaves it where it is.
    if (!keyboardChecked && !windowsMode && committed) {
        keyboardChecked = true;
        AskKeyboardCheck();
    }
    wl_display_flush(dpy);
}

// ---- the keyboard focus ----

// Keys reach the saver alone while one of its surfaces has the keyboard
// focus.  Without a keyboard nothing can be typed anywhere.  Windows mode
// shares the desktop's keyboard as any program does.
bool Impl::SaverHasKeyboard() const { return windowsMode || !keyboard || (keyboardOn && !keyboardOn->window); }

void Impl::AskKeyboardCheck() {
    if (keyboardCheck) return;
    keyboardCheck = wl_display_sync(dpy);
    wl_callback_add_listener(keyboardCheck, &kKeyboardCheckListener, this);
}

// Said once each time the keyboard goes elsewhere and once when it comes
// back, from the first check on (before it the focus is not decided yet).
void Impl::SayKeyboardFocus() {
    if (windowsMode || !keyboardChecked || keyboardCheck || gone || lost) return;
    const bool held = SaverHasKeyboard();
    if (held == !keyboardElsewhereSaid) return;
    keyboardElsewhereSaid = !held;
    if (held)
        std::fprintf(stderr, "nubo: the saver has the keyboard\n");
    else
        std::fprintf(stderr, "nubo: another client has the keyboard; no password prompt until the saver has it\n");
}

bool Impl::MakeSurface(Output& o, std::string* err) {
    auto s = std::make_unique<Surface>();
    s->d = this;
    s->out = &o;
    s->wl = wl_compositor_create_surface(compositor);
    if (viewporter) s->viewport = wp_viewporter_get_viewport(viewporter, s->wl);
    if (fractions) {
        s->fraction = wp_fractional_scale_manager_v1_get_fractional_scale(fractions, s->wl);
        wp_fractional_scale_v1_add_listener(s->fraction, &kFractionListener, s.get());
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
        xdg_surface_add_listener(s->xsurf, &kXdgSurfaceListener, s.get());
        s->top = xdg_surface_get_toplevel(s->xsurf);
        xdg_toplevel_add_listener(s->top, &kToplevelListener, s.get());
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
    if (!MakeSurface(o, &err)) return;
    Surface& s = *surfaces.back();
    s.late = true;
    s.place = wl::Place{0, 0, span.cx * n, span.cy * n};
    wl_display_flush(dpy);
}

// A late surface's first buffer, black (as made), to go out with the next
// commit; it stays blank, so that the next drawing fills it all.
void Impl::BlackenLateSurface(Surface& s) {
    Buffer* b = Writable(s);
    if (!b) return;
    AddDamage(s.pending, RECT{0, 0, b->w, b->h}, b->w, b->h);
    Drawn();
}

// ---- windows mode ----

// A saver surface shows its place in the saver's screen; a window's
// toplevel shows the window, in its own coordinates.
wl::Mapping Impl::MapOf(const Surface& s, int bw, int bh) const {
    if (s.window) return wl::Mapping(s.place, bw, bh, n, s.rc.right - s.rc.left, s.rc.bottom - s.rc.top);
    return wl::Mapping(s.place, bw, bh, n, span.cx, span.cy, ViewWidth(s), ViewHeight(s));
}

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
        if (std::none_of(list, list + count, [&](const TopLevel& t) { return t.id == id && shows(t); })) DropSurface(i);
    }
    for (const TopLevel* t = list; t < list + count; ++t) {
        if (!shows(*t)) continue;
        const int cw = t->rc.right - t->rc.left, ch = t->rc.bottom - t->rc.top;
        Surface* s = nullptr;
        for (auto& sp : surfaces)
            if (sp->id == t->id) s = sp.get();
        if (!s && !(s = MakeWindow(*t))) continue;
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
            if (s->nbufs > 0) FillWindow(*s);
        }
        if (s->configured && s->nbufs == 0) FillWindow(*s);
    }
}

// Buffers of the window's size, all of it drawn.
void Impl::FillWindow(Surface& s) {
    Fit(s);
    if (s.configured && !s.closed && s.src)
        DrawInto(s, s.src, s.srcStride, RECT{0, 0, s.rc.right - s.rc.left, s.rc.bottom - s.rc.top});
}

// A toplevel for a window, of its size (fixed: a floating dialog where the
// compositor tiles), with the window's own caption where the compositor
// lets us draw it.  Committed without a buffer: it shows with the first.
Impl::Surface* Impl::MakeWindow(const TopLevel& t) {
    auto s = std::make_unique<Surface>();
    s->d = this;
    s->window = true;
    s->id = t.id;
    s->wl = wl_compositor_create_surface(compositor);
    if (viewporter) s->viewport = wp_viewporter_get_viewport(viewporter, s->wl);
    if (fractions) {
        s->fraction = wp_fractional_scale_manager_v1_get_fractional_scale(fractions, s->wl);
        wp_fractional_scale_v1_add_listener(s->fraction, &kFractionListener, s.get());
    }
    s->xsurf = xdg_wm_base_get_xdg_surface(wmBase, s->wl);
    xdg_surface_add_listener(s->xsurf, &kXdgSurfaceListener, s.get());
    s->top = xdg_surface_get_toplevel(s->xsurf);
    xdg_toplevel_add_listener(s->top, &kToplevelListener, s.get());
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

void Impl::DropSurface(size_t i) {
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

// The compositor closed a saver surface (its output went away, most
// often).  The run ends as when the host of a window destroys it: exit code
// 0, and no prompt, for what the saver would show is no longer seen.  With
// several outputs the saver's screen no longer matches the layout, so one
// closed surface ends it too.
void Impl::Closed(Surface& s) {
    if (s.closed) return;
    s.closed = true;
    if (pointerOver == &s) pointerOver = nullptr;
    if (keyboardOn == &s) keyboardOn = nullptr;
    std::string on = s.out && !s.out->name.empty() ? " on output " + s.out->name : "";
    Gone("the compositor closed the saver's surface" + on);
}

// One line says why (the first reason only: sway removes the output and
// closes its surface at once); Wait then ends the run.
void Impl::Gone(const std::string& why) {
    if (gone || lost) return;
    gone = true;
    std::fprintf(stderr, "nubo: %s; the saver ends\n", why.c_str());
}

// ---- the pointer ----

void Impl::PointerAt(Surface* s, wl_fixed_t sx, wl_fixed_t sy, bool move) {
    if (!s) return;
    curX = s->map.SaverXAt(wl_fixed_to_double(sx));
    curY = s->map.SaverYAt(wl_fixed_to_double(sy));
    if (s->window) {
        curX += s->rc.left;
        curY += s->rc.top;
    }
    havePos = true;
    if (!move || !started) return;
    InputEvent e;
    e.type = InputEvent::Type::MouseMove;
    e.x = curX;
    e.y = curY;
    events.push_back(e);
}

// Hidden over our surfaces, or the theme's arrow where the program shows the
// cursor.
void Impl::ApplyCursor() {
    if (!pointer || !pointerOver) return;
    if (cursorVisible && !cursorSurface && shm) {
        const char* size = std::getenv("XCURSOR_SIZE");
        int px = size && std::atoi(size) > 0 ? std::atoi(size) : 24;
        cursorTheme = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), px, shm);
        wl_cursor* c = cursorTheme ? wl_cursor_theme_get_cursor(cursorTheme, "left_ptr") : nullptr;
        if (!c && cursorTheme) c = wl_cursor_theme_get_cursor(cursorTheme, "default");
        wl_buffer* buf = c && c->image_count > 0 ? wl_cursor_image_get_buffer(c->images[0]) : nullptr;
        if (buf) {
            cursorSurface = wl_compositor_create_surface(compositor);
            wl_surface_attach(cursorSurface, buf, 0, 0);
            wl_surface_damage(cursorSurface, 0, 0, INT32_MAX, INT32_MAX);
            wl_surface_commit(cursorSurface);
            hotX = int(c->images[0]->hotspot_x);
            hotY = int(c->images[0]->hotspot_y);
        }
    }
    if (cursorVisible && cursorSurface)
        wl_pointer_set_cursor(pointer, enterSerial, cursorSurface, hotX, hotY);
    else
        wl_pointer_set_cursor(pointer, enterSerial, nullptr, 0, 0);
}

// ---- start and end ----

bool Impl::Setup(const WaylandOptions& o, std::string* err) {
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
    // surfaces get their buffers as that configure comes (Fit).
    for (auto& out : outputs)
        if (!MakeSurface(*out, err)) return false;
    PlaceSurfaces();
    RequestCaptures();
    started = true;
    // The copies' buffer sizes come at once, to ask for the copies themselves
    // (StartCopy); the surfaces' first configure too.  No round trip: the
    // compositor answers a sync only after the frame it draws for the copies.
    PumpUntil(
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

// ---- the interface ----

WaylandBackend::WaylandBackend(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}
WaylandBackend::~WaylandBackend() = default;

std::unique_ptr<WaylandBackend> WaylandBackend::Open(const WaylandOptions& options, std::string* err) {
    auto impl = std::make_unique<Impl>();
    if (!impl->Setup(options, err)) {
        if (err->empty()) *err = "lost the connection to Wayland display " + impl->name;
        return nullptr;
    }
    return std::unique_ptr<WaylandBackend>(new WaylandBackend(std::move(impl)));
}

std::string WaylandBackend::DisplayName() const { return d_->name; }
int WaylandBackend::ScreenWidth() const { return d_->span.cx; }
int WaylandBackend::ScreenHeight() const { return d_->span.cy; }

// Taken once, by the platform's start.  Nothing is drawn into the surfaces
// yet: their first drawing (the saver's window shown over the desktop)
// fills them from the whole composed screen, so what the saver has not
// drawn shows the desktop as it was.
void WaylandBackend::CaptureScreen(uint32_t* pixels, int stride) {
    Impl& d = *d_;
    d.TakeCaptures(pixels, stride);
}

void WaylandBackend::Present(const uint32_t* pixels, int stride, const RECT& rc) { d_->Draw(pixels, stride, rc); }

void WaylandBackend::TopLevelWindows(const TopLevel* list, int n) {
    if (d_->windowsMode && !d_->lost) d_->ShowTopLevels(list, n);
}

// A move by the caption is the compositor's (xdg_toplevel.move, from the
// press that began it, while its button is down).  It keeps the pointer
// until the button goes up and tells no client where the toplevel went: the
// release is reported here, and the window stays where the window system
// has it (no WindowMoved).
bool WaylandBackend::BeginMove(uint32_t id, int x, int y) {
    Impl& d = *d_;
    if (!d.windowsMode || !d.seat || !d.leftDown || d.dropRelease) return false;
    Impl::Surface* s = nullptr;
    for (auto& sp : d.surfaces)
        if (sp->window && sp->id == id && sp->top) s = sp.get();
    if (!s || !s->configured) return false;
    xdg_toplevel_move(s->top, d.seat, d.pressSerial);
    wl_display_flush(d.dpy);
    d.dropRelease = true;
    InputEvent up;
    up.type = InputEvent::Type::ButtonUp;
    up.button = 0;
    up.x = x;
    up.y = y;
    d.events.push_back(up);
    return true;
}

// A rectangle of the saver's screen into the buffer being written of every
// surface it touches.
void Impl::Draw(const uint32_t* pixels, int stride, const RECT& rcIn) {
    RECT rc{std::max<LONG>(rcIn.left, 0), std::max<LONG>(rcIn.top, 0), std::min<LONG>(rcIn.right, span.cx),
            std::min<LONG>(rcIn.bottom, span.cy)};
    if (!pixels || rc.left >= rc.right || rc.top >= rc.bottom || lost) return;
    for (auto& sp : surfaces) {
        Surface& s = *sp;
        if (s.closed || !s.configured) continue;
        if (!s.window) {
            DrawInto(s, pixels, stride, rc);
            continue;
        }
        if (s.nbufs == 0) continue;  // filled whole once configured
        // A window shows its own pixels, whatever lies above it on the screen.
        RECT in{std::max<LONG>(rc.left, s.rc.left) - s.rc.left, std::max<LONG>(rc.top, s.rc.top) - s.rc.top,
                std::min<LONG>(rc.right, s.rc.right) - s.rc.left, std::min<LONG>(rc.bottom, s.rc.bottom) - s.rc.top};
        if (s.src && in.left < in.right && in.top < in.bottom) DrawInto(s, s.src, s.srcStride, in);
    }
}

// A rectangle of what the surface shows (the saver's screen, or a window)
// into its buffer being written.
void Impl::DrawInto(Surface& s, const uint32_t* pixels, int stride, const RECT& rcIn) {
    {
        const wl::Mapping& m = s.map;
        // A saver surface's first drawing: all of it, from the screen.
        RECT rc = rcIn;
        if (s.blank && !s.window) rc = RECT{0, 0, span.cx, span.cy};  // the edges are clamped to the buffer
        s.blank = false;
        RECT out{m.EdgeX(rc.left), m.EdgeY(rc.top), m.EdgeX(rc.right), m.EdgeY(rc.bottom)};
        if (out.left >= out.right || out.top >= out.bottom) return;
        RECT todo = out;  // emptied when Writable copies it with what the buffer missed
        Impl::Buffer* b = Writable(s, s.window ? nullptr : pixels, stride, s.window ? nullptr : &todo);
        if (!b) return;
        // Again: what Writable read from the display may have changed the buffers' size.
        const RECT was = out;
        out = RECT{m.EdgeX(rc.left), m.EdgeY(rc.top), m.EdgeX(rc.right), m.EdgeY(rc.bottom)};
        const bool done = todo.left >= todo.right && std::memcmp(&was, &out, sizeof out) == 0;
        const int bw = m.BufferWidth();
        if (!done && m.OneToOne()) {
            const int dx = s.place.x, dy = s.place.y;  // saver pixel = buffer pixel + the place
            for (LONG y = out.top; y < out.bottom; ++y)
                std::memcpy(b->px + size_t(y) * size_t(bw) + size_t(out.left),
                            pixels + size_t(y + dy) * size_t(stride) + size_t(out.left + dx),
                            size_t(out.right - out.left) * 4u);
        } else if (!done) {
            for (LONG y = out.top; y < out.bottom; ++y) {
                const uint32_t* src = pixels + size_t(m.SaverY(int(y))) * size_t(stride);
                uint32_t* dst = b->px + size_t(y) * size_t(bw);
                int sx = m.SaverX(int(out.left));
                int next = m.EdgeX(sx + 1);
                for (LONG x = out.left; x < out.right; ++x) {
                    while (x >= next) next = m.EdgeX(++sx + 1);
                    dst[x] = src[sx];
                }
            }
        }
        AddDamage(s.pending, out, bw, m.BufferHeight());
        for (int i = 0; i < s.nbufs; ++i)
            if (i != s.back) AddDamage(s.bufs[size_t(i)].stale, out, bw, m.BufferHeight());
        Drawn();
    }
}

DWORD WaylandBackend::Now() { return DWORD(MonotonicMs()); }

WaitResult WaylandBackend::Wait(Deadline deadline, InputEvent* event) {
    Impl& d = *d_;
    for (;;) {
        if ((d.endNote && *d.endNote) || d.lost || d.gone) return WaitResult::Stop;
        if (!d.events.empty()) {
            if (event) *event = d.events.front();
            d.events.pop_front();
            return WaitResult::Event;
        }
        DWORD now = Now();
        uint32_t repeatAt;
        if (d.kb.NextRepeat(&repeatAt) && TickReached(now, repeatAt)) {
            d.kb.Repeat(now, &d.events);
            continue;
        }
        int timeout = -1;
        if (deadline) timeout = std::max(0, int(int32_t(*deadline - now)));
        if (d.kb.NextRepeat(&repeatAt)) {
            int left = std::max(0, int(int32_t(repeatAt - now)));
            timeout = timeout < 0 ? left : std::min(timeout, left);
        }
        // What was drawn goes out when the program is about to sleep: one
        // commit and one flush a step.  (A program that only ever polls has
        // its drawing committed after kCommitMs.)
        const uint64_t nowMs = MonotonicMs();
        if (d.drawn && (timeout != 0 || nowMs - d.drawnAt >= kCommitMs)) d.Send(nowMs);
        // The answers to a commit wait for the deadline when it is near (not
        // while a key is held: its release must be seen before it repeats).
        const bool quiet = d.answersDue && timeout > 0 && timeout <= kQuietMs && !d.kb.NextRepeat(&repeatAt);
        d.Pump(timeout, !quiet);
        // The deadline came: no second look at the display (Pump read it).
        if (deadline && TickReached(Now(), *deadline) && d.events.empty() && !d.lost && !d.gone &&
            !(d.endNote && *d.endNote))
            return WaitResult::Timeout;
    }
}

int WaylandBackend::StopCode() const { return d_->lost ? 1 : 0; }

bool WaylandBackend::InitialCursor(int* x, int* y) {
    if (!d_->havePos) return false;
    *x = d_->curX;
    *y = d_->curY;
    return true;
}

// No Wayland client moves the pointer: the platform's cursor is where the
// program put it, and buttons say so, until the pointer really moves.
void WaylandBackend::WarpCursor(int x, int y) {
    d_->curX = std::clamp(x, 0, std::max(d_->span.cx - 1, 0));
    d_->curY = std::clamp(y, 0, std::max(d_->span.cy - 1, 0));
}

bool WaylandBackend::HoldsKeyboard() const { return d_->SaverHasKeyboard(); }

void WaylandBackend::ShowCursor(bool visible) {
    d_->cursorVisible = visible;
    d_->ApplyCursor();
}

}  // namespace nubo
