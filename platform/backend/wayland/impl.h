// The Wayland backend's state, one record for all of its parts, and what
// the parts share.  Private to the backend:
//   wayland.cpp     the Backend interface: the clock, the wait
//   connection.cpp  the connection, the registry and the outputs, start and end
//   seat.cpp        the seat: pointer, keyboard and its focus, cursor
//   capture.cpp     what the outputs showed at the start (wlr screencopy)
//   surface.cpp     the saver's surfaces, one on each output, and their closing
//   present.cpp     buffers, the drawing into them, commits
//   windows.cpp     windows mode: a toplevel for each top-level window
#pragma once

#include <array>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <wayland-client.h>
#include <wayland-cursor.h>

#include "fractional-scale-v1-client-protocol.h"
#include "platform/backend/wayland/keyboard.h"
#include "platform/backend/wayland/layout.h"
#include "platform/backend/wayland/wayland.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace nubo {

namespace wl {

// The listeners that more than one part sets.
extern const wl_buffer_listener kBufferListener;                 // present.cpp
extern const wp_fractional_scale_v1_listener kFractionListener;  // surface.cpp
extern const xdg_surface_listener kXdgSurfaceListener;           // surface.cpp
extern const xdg_toplevel_listener kToplevelListener;            // surface.cpp
extern const wl_seat_listener kSeatListener;                     // seat.cpp

}  // namespace wl

struct WaylandBackend::Impl {
    static constexpr int kMaxBuffers = 3;
    // How long the start waits for the compositor's answers.
    static constexpr int kSetupMs = 2000;
    // How long a write waits for the compositor to give back a buffer.
    static constexpr int kReleaseMs = 1000;
    // A drawing is committed when the program next sleeps (one commit a step),
    // and never later than this after it was made.
    static constexpr uint64_t kCommitMs = 55;
    // After a commit the display is left unread while the deadline is at most
    // this far: the compositor's answers (a buffer release, the frame callback)
    // and any input are read at the deadline, the next timer tick, and cost no
    // wake-up of their own.
    static constexpr int kQuietMs = 60;

    // The clock, in milliseconds; shared memory of `bytes` for the
    // compositor (an anonymous file).
    static uint64_t MonotonicMs();
    static int MakeShmFile(size_t bytes);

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

    // The connection, the registry, the outputs (connection.cpp).
    ~Impl();
    bool OpenDisplay(const WaylandOptions& o, std::string* err);
    bool NoteLost();
    bool DispatchEvents(int timeoutMs, bool readDisplay = true);
    template <class F>
    bool DispatchEventsUntil(F done, int ms);

    // The seat (seat.cpp).
    void NotePointerAt(Surface* s, wl_fixed_t sx, wl_fixed_t sy, bool move);
    void SetPointerCursor();
    bool SaverHasKeyboard() const;
    void AskKeyboardCheck();
    void SayKeyboardFocus();

    // Capture (capture.cpp).
    void RequestCaptures();
    void StartCopy(Capture& c);
    void TakeCaptures(uint32_t* pixels, int stride);
    void TakeCapture(const Capture& c, uint32_t* pixels, int stride);
    void FreeCaptures();

    // The saver's surfaces (surface.cpp).
    bool MakeSaverSurface(Output& o, std::string* err);
    void PlaceSurfaces();
    void CoverLateOutput(Output& o);
    void BlackenLateSurface(Surface& s);
    int ViewWidth(const Surface& s) const { return s.late ? s.out->Place().w : s.place.w; }
    int ViewHeight(const Surface& s) const { return s.late ? s.out->Place().h : s.place.h; }
    wl::Mapping MapOf(const Surface& s, int bw, int bh) const;
    void NoteSurfaceClosed(Surface& s);
    void NoteSaverGone(const std::string& why);
    Surface* SurfaceOf(wl_surface* w) {
        for (auto& s : surfaces)
            if (s->wl == w) return s.get();
        return nullptr;
    }

    // Presenting (present.cpp).
    bool MakeBuffer(Surface& s, Buffer& b, int w, int h);
    void FreeBuffer(Buffer& b);
    void FitBuffers(Surface& s);
    Buffer* WritableBuffer(Surface& s, const uint32_t* screen = nullptr, int stride = 0, RECT* drawing = nullptr);
    void DrawScreen(const uint32_t* pixels, int stride, const RECT& rc);
    void DrawIntoSurface(Surface& s, const uint32_t* pixels, int stride, const RECT& rc);
    void NoteDrawing() {
        if (drawn) return;
        drawn = true;
        drawnAt = MonotonicMs();
    }
    void CommitDrawing(uint64_t now);

    // Windows mode (windows.cpp).
    void ShowTopLevels(const TopLevel* list, int count);
    Surface* MakeWindowSurface(const TopLevel& t);
    void FillWindowBuffers(Surface& s);
    void DropWindowSurface(size_t i);
    bool BeginWindowMove(uint32_t id, int x, int y);
};

template <class F>
bool WaylandBackend::Impl::DispatchEventsUntil(F done, int ms) {
    uint64_t until = MonotonicMs() + uint64_t(ms);
    while (!done()) {
        uint64_t now = MonotonicMs();
        if (now >= until || (endNote && *endNote)) return false;
        if (!DispatchEvents(int(until - now))) return false;
    }
    return true;
}

}  // namespace nubo
