// The X11 backend's state, one record for all of its parts, and what the
// parts share.  Private to the backend:
//   x11.cpp         the Backend interface: the clock, the wait
//   connection.cpp  the connection: its start, its errors, its loss, its end,
//                   and each event to the part it is for
//   present.cpp     the visual, the screen store (XShm), its completions and
//                   the drawing into it
//   capture.cpp     what the screen showed at the start
//   seat.cpp        the seat: grabs, pointer, cursor
//   keyboard.cpp    keys and text: the input method, the layout's codes
//   cover.cpp       the window the saver draws into: its own, over the
//                   screen, or its host's
//   windows.cpp     windows mode: an X window for each top-level window
#pragma once

#include <array>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend/damage.h"
#include "platform/backend/keymap/keymap.h"
#include "platform/backend/keymap/layout.h"
#include "platform/backend/x11/x11.h"

// Xlib after windows.h: its macros (Bool, Status, None, True, False) must not
// reach our headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xlib-xcb.h>
#include <X11/extensions/XShm.h>
#include <xcb/shm.h>

namespace nubo {

namespace x11 {

// The last error of a request that may fail (a window that went away, a
// segment the server cannot attach): set by the error handler, cleared
// before such a request, read after its XSync (connection.cpp).
extern int g_lastError;

// One colour channel of a TrueColor visual: its mask's shift and width.  A
// wider channel than 8 bits (depth 30) repeats the value's top bits below
// it, so that 255 is the channel's full value; a narrower one keeps the top
// bits, and reads back as the value they stand for.
struct Channel {
    int shift = 0, bits = 0;
    explicit Channel(unsigned long mask = 0) {
        if (!mask) return;
        while (!(mask & 1)) mask >>= 1, ++shift;
        while (mask & 1) mask >>= 1, ++bits;
    }
    uint32_t PixelBitsOf(uint32_t v8) const {
        if (bits < 8) return (v8 >> (8 - bits)) << shift;
        uint32_t v = v8 << (bits - 8);
        if (bits > 8 && bits <= 16) v |= v8 >> (16 - bits);
        return v << shift;
    }
    uint32_t ValueOfPixel(uint32_t px) const {
        uint32_t v = (px >> shift) & ((1u << bits) - 1);
        if (bits >= 8) return v >> (bits - 8);
        return bits ? (v * 255u) / ((1u << bits) - 1) : 0;
    }
};

// One pixel of an image in our own byte order (the stores are made so), of
// 1, 2, 3 or 4 bytes.
inline bool HostIsLsb() {
    const uint32_t one = 1;
    return *reinterpret_cast<const unsigned char*>(&one) == 1;
}

inline uint32_t LoadPixel(const char* row, int x, int bytes) {
    switch (bytes) {
    case 4: return reinterpret_cast<const uint32_t*>(row)[x];
    case 2: return reinterpret_cast<const uint16_t*>(row)[x];
    case 1: return uint8_t(row[x]);
    default: {
        const auto* p = reinterpret_cast<const uint8_t*>(row) + size_t(x) * 3;
        return HostIsLsb() ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16
                           : uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
    }
    }
}

inline void StorePixel(char* row, int x, int bytes, uint32_t v) {
    switch (bytes) {
    case 4: reinterpret_cast<uint32_t*>(row)[x] = v; break;
    case 2: reinterpret_cast<uint16_t*>(row)[x] = uint16_t(v); break;
    case 1: row[x] = char(v); break;
    default: {
        auto* p = reinterpret_cast<uint8_t*>(row) + size_t(x) * 3;
        const bool lsb = HostIsLsb();
        p[lsb ? 0 : 2] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[lsb ? 2 : 0] = uint8_t(v >> 16);
        break;
    }
    }
}

// X buttons 1 to 3 as the platform's: 0 left, 1 right, 2 middle.  Buttons 4
// to 7 are a wheel, which Windows 3.1 never knew.
inline constexpr int kButtonOf[4] = {-1, 0, 2, 1};

// Windows mode: one top-level window of the platform as an X window.
struct TopWindow {
    uint32_t id = 0;
    uint32_t owner = 0;
    ::Window xw = 0;
    XImage* img = nullptr;  // the window's pixels as shown, scale x scale blocks
    RECT rc{};              // on the platform's screen, where it is as far as we know
    bool shown = false;
    bool viewable = false;
    std::string title;
    const uint32_t* pixels = nullptr;  // the platform's store (TopLevel)
    int stride = 0;
    unsigned long moveSerial = 0;  // configure events from before our last move are stale
    std::vector<RECT> pending;     // window pixels to send
};

}  // namespace x11

struct X11Backend::Impl {
    // A host window smaller than this is a preview: the saver's screen is then
    // the display's, shown scaled down into it.
    static constexpr int kPreviewCx = 640, kPreviewCy = 480;

    // The clock, in milliseconds.
    static uint64_t MonotonicMs();

    Display* dpy = nullptr;
    int screen = 0;
    ::Window root = 0;
    ::Window win = 0;        // what we draw into
    bool ownWindow = false;  // saver mode: our override-redirect window
    bool hack = false;
    bool gone = false;  // the host's window was destroyed
    // Under xscreensaver: its state on the root (_SCREENSAVER_STATUS), and
    // whether it has unblanked since (the run ends, as after SIGTERM).
    Atom aSaverStatus = 0;
    bool hostUnblanked = false;
    bool lost = false;  // the connection to the server was lost
    std::string name;   // the display's name, for messages
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    int winW = 0, winH = 0;        // the window's size
    int screenW = 0, screenH = 0;  // hack mode: the size of the window's screen
    int cx = 0, cy = 0;            // the saver's screen
    x11::Channel red, green, blue;
    int pixelBytes = 4;      // of a pixel in the stores: 1, 2, 3 or 4
    bool plainXrgb = false;  // the visual's pixels are XRGB in 4 bytes already
    uint32_t opaque = 0;     // alpha bits of a depth-32 visual

    // The screen store.
    XImage* img = nullptr;
    XShmSegmentInfo shm{};
    bool useShm = false;
    int completionType = -1;
    int outstanding = 0;               // XShmPutImage requests not yet completed
    std::vector<RECT> pending;         // window rectangles to send
    unsigned long wholePutSerial = 0;  // the request that last sent the whole window
    // The capture, asked for in OpenDisplay and taken in FinishCapture: the
    // server copies the screen while the platform starts.
    bool capturing = false;
    xcb_shm_get_image_cookie_t captureCookie{};
    bool grabbing = false;   // saver mode: the grabs are still to be taken
    bool remapping = false;  // saver mode: mapped again after another client unmapped it
    uint64_t lastRaise = 0;  // saver mode: when we last raised our window (MonotonicMs)
    uint64_t raiseAt = 0;    // a raise held back until then; 0: none
    int contested = 0;       // raises in a row, each soon covered again
    bool saidCovered = false;
    bool presented = false;  // the platform has presented something

    bool grabbedKeyboard = false, grabbedPointer = false;
    // The grabs' retries: taken once the window was mapped, tried again
    // while one is missing (RetryGrabs).
    struct GrabState {
        uint64_t missingSince = 0;  // when a try first failed; 0: held or never tried
        int why = GrabSuccess;      // the last failed try's answer
        bool said = false;          // the missing grab was said on standard error
    } keyboardGrab, pointerGrab;
    bool grabsTaken = false;   // the first try was made
    uint64_t grabTriedMs = 0;  // the last try
    Cursor blank = 0, arrow = 0;
    Cursor cursorShown = 0;  // blank or arrow, as the program last asked
    // Keys and text, one path in every mode: the locale's input method, an
    // input context for the saver's window (xic) or for each window of
    // windows mode that took a key (ics), the layout's virtual keys.
    XIM xim = nullptr;
    XIC xic = nullptr;
    bool imOpened = false;  // tried to open the input method
    std::vector<std::pair<::Window, XIC>> ics;
    XIC focusIc = nullptr;  // the context that has the input method's focus
    x11::LayoutKeys layout;
    int layoutGroup = -1;            // the keyboard group `layout` holds; -1: none read
    std::array<WORD, 256> downVk{};  // each key's code as it went down
    // Keys the input method took (a dead key, a compose sequence's): their
    // codes went out then, so the same event given back later brings none.
    struct TakenKey {
        int type = 0;
        unsigned keycode = 0;
        Time time = 0;
    };
    std::array<TakenKey, 8> taken{};
    size_t takenNext = 0;
    unsigned long warpSerial = 0;  // motion from before our last warp is stale
    std::deque<InputEvent> events;

    // Windows mode.
    bool windowsMode = false;
    int scale = 1;
    std::vector<x11::TopWindow> tops;  // the platform's z-order, top first
    uint32_t activeId = 0;
    bool wmMoves = false;        // the window manager offers _NET_WM_MOVERESIZE
    uint32_t dragId = 0;         // moving a window ourselves: its id
    int dragDx = 0, dragDy = 0;  // the pointer's place in it
    int lastRootX = 0, lastRootY = 0;
    Atom aProtocols = 0, aDelete = 0, aType = 0, aDialog = 0, aMotif = 0, aMoveResize = 0;
    int endFd = -1;
    const volatile std::sig_atomic_t* endNote = nullptr;

    // The connection (connection.cpp).
    ~Impl();
    bool OpenDisplay(const X11Options& o, std::string* err);
    void DispatchEvent(XEvent& e);
    void NoteLost();
    static void OnIOErrorExit(Display*, void* self) { static_cast<Impl*>(self)->NoteLost(); }

    // The visual, the store and presenting (present.cpp).
    bool CheckVisual(const char* whose, std::string* err);
    bool MakeStore(int w, int h);
    void FreeStore();
    void ResizeStore(int w, int h);
    void WaitCompletions();
    void AddPendingRect(RECT rc);
    void SendPendingRects();
    void NoteExpose(const XExposeEvent& e);
    void DrawScreen(const uint32_t* pixels, int stride, const RECT& rc);
    void DrawShrunkScreen(const uint32_t* pixels, int stride, const RECT& rc);
    // Saver pixels to window pixels: the window edge where saver column (or
    // row) s begins, and the saver pixel that window pixel d shows.
    int EdgeX(int s) const { return int((int64_t(s) * winW + cx - 1) / cx); }
    int EdgeY(int s) const { return int((int64_t(s) * winH + cy - 1) / cy); }
    int SrcX(int d) const { return int(int64_t(d) * cx / winW); }
    int SrcY(int d) const { return int(int64_t(d) * cy / winH); }
    uint32_t PixelOfXrgb(uint32_t xrgb) const {
        if (plainXrgb) return (xrgb & 0xFFFFFFu) | opaque;
        return red.PixelBitsOf((xrgb >> 16) & 0xFF) | green.PixelBitsOf((xrgb >> 8) & 0xFF) |
               blue.PixelBitsOf(xrgb & 0xFF) | opaque;
    }
    uint32_t XrgbOfPixel(uint32_t px) const {
        if (plainXrgb) return px & 0xFFFFFFu;
        return (red.ValueOfPixel(px) << 16) | (green.ValueOfPixel(px) << 8) | blue.ValueOfPixel(px);
    }
    char* StoreRow(int y) const { return img->data + size_t(y) * size_t(img->bytes_per_line); }
    uint32_t* StoreRow32(int y) const { return reinterpret_cast<uint32_t*>(StoreRow(y)); }

    // Capture (capture.cpp).
    void RequestCapture(::Window from);
    void FinishCapture();
    void TakeCapture(uint32_t* pixels, int stride);

    // The seat (seat.cpp).
    void MakeBlankCursor();
    void TakeGrabsOnceMapped();
    void TakeMissingGrabs();
    void RetryGrabs();
    int GrabRetryWaitMs() const;
    void SayGrab(bool keyboard, bool held, GrabState& g, uint64_t now);
    void PointerMotionToInput(const XMotionEvent& m);
    void PointerButtonToInput(const XButtonEvent& b);
    bool QueryPointerPosition(int* x, int* y);
    void WarpPointerTo(int x, int y);
    void SetPointerCursor(bool visible);

    // Keys and text (keyboard.cpp).
    void OpenInputMethod();
    bool TakeKeyboardEvent(XEvent& e);
    XIC IcOf(::Window w);
    void DropIcOf(::Window w);
    void ReadLayout(int group);
    WORD CodeOfKey(const XKeyEvent& k);
    void PostKeyCode(const XKeyEvent& k, bool down, bool types);
    bool ForgetTakenKey(const XKeyEvent& k);
    void KeyEventToInput(XKeyEvent& k, bool down, XIC ic);

    // The window the saver draws into (cover.cpp).
    bool AdoptHostWindow(unsigned long id, std::string* err);
    void MakeCover();
    void FollowScreenSize(int w, int h);
    void NoteCoverVisibility(int state);
    int RaiseCoverWhenDue();
    void MapCoverAgain();
    void NoteCoverMappedAgain(XEvent& map);
    void NoteCoverDestroyed();
    void NoteHostWindowDestroyed();
    void WatchHostState();
    void NoteHostState(const XPropertyEvent& e);

    // Windows mode (windows.cpp).
    bool SetUpWindowsMode(const X11Options& o, std::string* err);
    x11::TopWindow* TopWindowOf(::Window xw);
    x11::TopWindow* TopWindowOfId(uint32_t id);
    void MakeTopWindow(x11::TopWindow& t);
    void DropTopWindow(x11::TopWindow& t);
    bool SizeTopWindowImage(x11::TopWindow& t);
    void SendTopWindows();
    void DispatchTopWindowEvent(x11::TopWindow& t, XEvent& e);
    void NoteTopWindowConfigured(x11::TopWindow& t, const XConfigureEvent& c);
    void DragTopWindowTo(int rootX, int rootY);
    void TopWindowPointerToInput(x11::TopWindow& t, InputEvent::Type type, int button, int x, int y);
    void FocusTopWindowOnClick(x11::TopWindow& t, Time time);
    void DrawTopWindows(const RECT& rc);
    void ShowTopLevels(const TopLevel* list, int n);
    bool BeginWindowMove(uint32_t id, int x, int y);
};

}  // namespace nubo
