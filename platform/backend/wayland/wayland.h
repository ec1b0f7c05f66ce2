// The Wayland backend: Nubo on sway, Hyprland, KDE, river, labwc, Wayfire
// and their kin through libwayland-client, and on GNOME as full-screen
// windows.
//
// Saver mode first captures what every output shows (wlr screencopy, where
// the compositor offers it; else the saver starts on black and says so),
// then covers each output with a layer surface of its own on the overlay
// layer, anchored to every edge, above every exclusive zone, with the
// keyboard to itself.  Without the layer shell each output gets a
// full-screen xdg toplevel instead.  The saver's screen spans the outputs as
// the compositor places them (layout.h); the pointer is hidden over our
// surfaces; keys come through the compositor's xkb keymap (keyboard.h).  An
// output that comes while the saver runs is covered at once by a surface of
// its own, black from its first configure and from the next drawing on the
// whole saver's screen stretched to it; motion there counts in proportion.
//
// The keyboard.  The compositor may leave the keyboard focus with another
// client's surface (a layer surface that holds it, exclusive or on demand):
// keys then go there.  HoldsKeyboard is true only while one of the saver's
// surfaces has the focus (or there is no keyboard at all), and the saver
// says once on standard error when the focus is elsewhere (decided at the
// surfaces' first commit, or as a keyboard is plugged in or the focus
// leaves) and once when the compositor gives it to the saver.  Keys go down
// with the codes Windows gives them on the layout, their text composed; a
// character Windows-1252 lacks is refused.  MessageBeep is silent: Wayland
// has no bell that a client rings.
//
// A Wayland client cannot move the pointer: SetCursorPos changes the
// platform's cursor only, and until the pointer really moves, buttons are
// reported where the program put it.  The next real motion reports where
// the pointer is.
//
// Presenting.  Each surface has wl_shm buffers in XRGB8888, two as a rule (a
// third when the compositor holds both): Present converts the damaged
// rectangle into the buffer being written, which the compositor does not
// hold, and Wait commits it with damage_buffer for each rectangle when the
// program is about to sleep (one commit and one flush a step), once the
// compositor's frame callback for the previous commit has come.  A buffer
// taken up again first gets the rectangles it missed (from the saver's
// screen, with the new drawing in one copy where they overlap).  An output
// the compositor does not show sends no frame callbacks, and nothing is sent
// for it.  The compositor's answers to a commit (a buffer release, the frame
// callback) cost no wake-up: while the next deadline is a tick away, the
// display is read when it comes, as is any input.
//
// The start asks for the outputs' copies right after the registry and goes
// on while the compositor makes them; CaptureScreen waits for them.  A copy
// that fits becomes its surface's first buffer.
//
// Scale: --scale auto makes a saver pixel one logical pixel, drawn with the
// output's pixels (its integer scale, or the fractional scale the compositor
// prefers, shown through wp_viewporter); --scale N makes it N x N logical
// pixels.
//
// The clock is the monotonic clock in milliseconds, cut to a DWORD.  Wait
// sleeps in poll() on the display's descriptor and the end signals' pipe
// until the deadline (or the held key's repeat).  An end signal ends the run
// with exit code 0.  An output under the saver that goes away (its global
// removed, or its surface closed by the compositor) ends the run with one
// line and exit code 0, as a window destroyed by its host does on X11: no
// prompt, for nothing of the saver shows any more.  With several outputs one
// gone ends it too (the saver's screen was made for the layout as it was).
// A lost connection ends the run with a one-line message and exit code 1.
//
// Windows mode (`nubo /c`, a bare `nubo`) covers nothing: each top-level
// window the platform names (TopLevelWindows) that shows is an xdg toplevel
// of its own, of the window's size, with its title, placed where the
// compositor puts it (no Wayland client places or stacks its toplevels),
// drawn by Present from the window's pixels.  It asks for client-side
// decoration where the compositor offers xdg-decoration (the platform draws
// the caption).  A drag by the caption is the compositor's (BeginMove:
// xdg_toplevel.move); it tells no client where the toplevel went, so no
// WindowMoved follows.  The compositor's close request is WindowClose, the
// keyboard it gives a toplevel WindowActivated.  Pointer positions in a
// toplevel are screen positions from the window's rectangle.
#pragma once

#include <csignal>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/backend.h"

namespace nubo {

struct WaylandOptions {
    int scale = 0;         // logical pixels a saver pixel; 0: auto (1)
    bool windows = false;  // windows mode: each top-level window a toplevel of its own
    int endFd = -1;        // readable when an end signal came (EndSignalFd)
    const volatile std::sig_atomic_t* endNote = nullptr;
};

class WaylandBackend : public Backend {
public:
    // Connects to $WAYLAND_DISPLAY, captures and covers the outputs.
    // nullptr with a one-line reason (without the program's name) when the
    // display cannot be reached or cannot show us.
    static std::unique_ptr<WaylandBackend> Open(const WaylandOptions& options, std::string* err);
    // Takes the surfaces away and disconnects.
    ~WaylandBackend() override;

    // The display's name, for the instance lock.
    std::string DisplayName() const;

    int ScreenWidth() const override;
    int ScreenHeight() const override;
    void CaptureScreen(uint32_t* pixels, int stride) override;
    void Present(const uint32_t* pixels, int stride, const RECT& rc) override;
    DWORD Now() override;
    WaitResult Wait(Deadline deadline, InputEvent* event) override;
    int StopCode() const override;
    bool InitialCursor(int* x, int* y) override;
    bool TypesCharacters() const override { return true; }
    void WarpCursor(int x, int y) override;
    void ShowCursor(bool visible) override;
    bool HoldsKeyboard() const override;
    void TopLevelWindows(const TopLevel* list, int n) override;
    bool BeginMove(uint32_t id, int x, int y) override;

    struct Impl;

private:
    explicit WaylandBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d_;
};

}  // namespace nubo
