// The one narrow interface between our Windows and a display.
//
// A backend gives a screen size and its start-up contents, shows finished
// rectangles of the composed screen, hands over input, keeps the clock and
// waits.  It knows nothing of windows or messages; the window system above it
// (platform/user) knows nothing of X11 or files.
#pragma once

#include <cstdint>
#include <optional>

#include <windows.h>

namespace nubo {

struct InputEvent {
    // WindowMoved and WindowClose come from a display that shows each
    // top-level window on its own (TopLevelWindows): its window manager
    // moved one, or asked to close one (the system menu's Close).
    enum class Type : uint8_t { KeyDown, KeyUp, Char, MouseMove, ButtonDown, ButtonUp, WindowMoved, WindowClose };
    Type type = Type::MouseMove;
    WORD vk = 0;           // KeyDown, KeyUp: the virtual-key code
    bool alt = false;      // KeyDown, KeyUp, Char: Alt was held (system keys)
    char ch = 0;           // Char: the ANSI character
    bool refused = false;  // Char: one that Windows-1252 has no byte for (ch 0): a beep, no WM_CHAR
    int button = 0;        // ButtonDown, ButtonUp: 0 left, 1 right, 2 middle
    int x = 0;             // MouseMove, ButtonDown, ButtonUp: cursor in screen pixels;
    int y = 0;             // WindowMoved: the window's new top left corner
    uint32_t window = 0;   // WindowMoved, WindowClose: the TopLevel's id
};

// A top-level window as a display that shows each one on its own sees it:
// where it is, whether it shows, and its pixels.  Nothing of its messages.
struct TopLevel {
    uint32_t id = 0;     // opaque, the same for the window's whole life
    uint32_t owner = 0;  // the id of the top-level window that owns it, or 0
    RECT rc{};           // on the screen
    bool shown = false;
    bool active = false;
    // Its pixels, rc's size: 32-bit XRGB, top row first, `stride` pixels a
    // row.  Good until the next TopLevelWindows.
    const uint32_t* pixels = nullptr;
    int stride = 0;
    const char* title = "";
};

enum class WaitResult : uint8_t {
    Timeout,  // the deadline came (see TickReached)
    Event,    // an input event arrived (filled in)
    Stop,     // the backend ends the run (see StopCode)
};

// The tick count wraps after 49.7 days, so ticks are compared by their
// difference, never by size: `now` has reached `tick` when it is at most half
// the range past it.  Every tick value, 0xFFFFFFFF too, is a time like any
// other.
constexpr bool TickReached(DWORD now, DWORD tick) { return static_cast<int32_t>(now - tick) >= 0; }

// What a wait waits for: a tick, or (no value) nothing but input or the end.
using Deadline = std::optional<DWORD>;

class Backend {
public:
    virtual ~Backend() = default;

    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;

    // What the screen showed when the platform started: 32-bit XRGB, top row
    // first, `stride` pixels per row.  The pixels come black (all 0): what
    // the backend cannot read, it leaves so.  Called once, when the platform
    // first needs them.
    virtual void CaptureScreen(uint32_t* pixels, int stride) = 0;

    // Shows one rectangle (clipped to the screen) of the composed screen.
    virtual void Present(const uint32_t* pixels, int stride, const RECT& rc) = 0;

    // Milliseconds, the clock behind GetTickCount.
    virtual DWORD Now() = 0;

    // Sleeps until the clock reaches the deadline (TickReached; none: no
    // time ends the wait) or an input event arrives.  A deadline already
    // reached returns at once.  The only place where the program waits.
    virtual WaitResult Wait(Deadline deadline, InputEvent* event) = 0;

    // The exit code of the run after Wait returned Stop.
    virtual int StopCode() const { return 0; }

    // Where the pointer is when the platform starts, in screen pixels; false
    // where there is none (the platform puts the cursor mid-screen then).
    virtual bool InitialCursor(int* x, int* y) {
        (void)x;
        (void)y;
        return false;
    }

    // True when the backend sends each key's characters itself (Char, from
    // the keyboard's layout): TranslateMessage then makes none of its own.
    virtual bool TypesCharacters() const { return false; }

    // Whether typed text reaches this program alone: the keyboard is grabbed
    // (X11), or the saver's surface has the keyboard focus (Wayland).  While
    // it is false no password box may take text, and the password prompt is
    // not shown.
    virtual bool HoldsKeyboard() const { return true; }

    // The program moved the cursor (SetCursorPos) or hid or showed it.
    virtual void WarpCursor(int x, int y) {
        (void)x;
        (void)y;
    }
    virtual void ShowCursor(bool visible) { (void)visible; }

    // MessageBeep: the display's bell.
    virtual void Beep() {}

    // The top-level windows, top of the z-order first, each time one of them
    // is made, moved, resized, shown, hidden, restacked, activated, retitled
    // or destroyed; always before the Present that shows the change.  A
    // display that shows them one by one gives each a window of its own.
    virtual void TopLevelWindows(const TopLevel* list, int n) {
        (void)list;
        (void)n;
    }

    // The user started dragging window `id` by its caption, the left button
    // held, the cursor at (x, y).  True when the display moves it (its
    // window manager, or itself): it then reports WindowMoved as it goes and
    // a ButtonUp when the drag ends.
    virtual bool BeginMove(uint32_t id, int x, int y) {
        (void)id;
        (void)x;
        (void)y;
        return false;
    }
};

}  // namespace nubo
