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
// surfaces; keys come through the compositor's xkb keymap (keyboard.h).
//
// A Wayland client cannot move the pointer: SetCursorPos changes the
// platform's cursor only, and until the pointer really moves, buttons are
// reported where the program put it.  The next real motion reports where
// the pointer is.
//
// Presenting.  Each surface has wl_shm buffers in XRGB8888, two as a rule (a
// third when the compositor holds both): Present converts the damaged
// rectangle into the buffer being written, which the compositor does not
// hold, and Wait commits it with damage_buffer for each rectangle, once the
// compositor's frame callback for the previous commit has come.  A buffer
// taken up again first gets, from the one last shown, the rectangles it
// missed.  An output the compositor does not show sends no frame callbacks,
// and nothing is sent for it.
//
// Scale: --scale auto makes a saver pixel one logical pixel, drawn with the
// output's pixels (its integer scale, or the fractional scale the compositor
// prefers, shown through wp_viewporter); --scale N makes it N x N logical
// pixels.
//
// The clock is the monotonic clock in milliseconds, cut to a DWORD.  Wait
// sleeps in poll() on the display's descriptor and the end signals' pipe
// until the deadline (or the held key's repeat).  An end signal ends the run
// with exit code 0; the compositor closing a surface is a key press for the
// saver (and the end, once no surface is left); a lost connection ends the
// run with a one-line message and exit code 1.
//
// One surface per output today.  Configure mode (each top-level dialog an
// xdg toplevel of its own) adds surfaces whose place is a dialog's
// rectangle; Present already sends each rectangle to every surface it
// touches.
#pragma once

#include <csignal>
#include <memory>
#include <string>

#include "platform/backend.h"

namespace nubo {

struct WaylandOptions {
    int scale = 0;  // logical pixels a saver pixel; 0: auto (1)
    int endFd = -1; // readable when an end signal came (EndSignalFd)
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
    void WarpCursor(int x, int y) override;
    void ShowCursor(bool visible) override;

    struct Impl;

private:
    explicit WaylandBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d_;
};

}  // namespace nubo
