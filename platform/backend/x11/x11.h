// The X11 backend: Nubo on a real X display, through Xlib and XShm.
//
// Saver mode covers the whole X screen with one override-redirect window,
// raised and kept above the others, after capturing what the screen showed
// (the root window with its inferiors) so that the saver can roam over the
// desktop as it was.  Keyboard and pointer are grabbed, the pointer is hidden
// and X input becomes the platform's input events.  A grab another client
// holds is tried again at every tick until it is ours (said once on standard
// error, and once when it is held); until the keyboard is ours no password
// box takes text (HoldsKeyboard).  The window follows the root window's size
// (RandR), the saver's screen stretched over it; unmapped by another client
// it is mapped again with its grabs, destroyed it ends the run; against a
// window that raises itself back whenever covered, its raises back off (said
// once).
//
// Hack mode (xscreensaver, xsecurelock, -root) draws into a window it is
// given, sized to it and fitted to it when it is resized: no window of its
// own, no grabs, no input (the host owns locking and input).  A window
// smaller than 640 x 480 and than the display is a preview: the saver's
// screen is the display's, each window pixel the mean of those it stands for.
// A hack of an xscreensaver that blanks also ends when the daemon says on the
// root that it unblanked (_SCREENSAVER_STATUS), however late its SIGTERM
// comes.
//
// Keys and text, in every mode: each key goes through the locale's input
// method (dead keys, compose sequences), goes down and up with the virtual
// key Windows gives it on the layout in use (LayoutKeys, from the keys'
// places), and its text comes as Windows-1252 characters; one that has no
// byte there comes as a refused character (the platform beeps).
//
// Any TrueColor visual: pixels packed by its masks in 1 to 4 bytes.
//
// The screen store.  The backend keeps one image of the window's size, in a
// shared-memory segment when the server offers XShm (else in our memory, sent
// with XPutImage).  Present converts the damaged rectangle into the store,
// each saver pixel as a block of screen pixels, and Wait sends the rectangles
// gathered since the last wait, once, before it sleeps.  A rectangle sent
// with XShmPutImage is read by the server later: the store is not touched
// again until the server's completion events for every sent rectangle have
// come.  An Expose is answered from the store, without the program.
//
// The clock is the monotonic clock in milliseconds, cut to a DWORD that wraps
// as GetTickCount does.  Wait sleeps in poll() on the X connection and the
// end signals' pipe until the deadline: nothing wakes it but input, the
// server and the timers.  An end signal makes Wait return Stop (exit code 0),
// as does the host destroying its window; a lost connection to the server
// makes it return Stop with exit code 1.  Either is said in one line.
//
// Windows mode (nubo /c, nubo) covers nothing and grabs nothing: each
// top-level window the platform names (TopLevelWindows) is an X window of
// its own at its place, of dialog type, transient for its owner's, without
// the window manager's decorations (the platform draws the caption), with a
// store of its own that Present fills from the window's pixels.  A drag by
// the caption is the window manager's (_NET_WM_MOVERESIZE), or ours where
// there is none; every move comes back as WindowMoved, the window manager's
// close request (WM_DELETE_WINDOW) as WindowClose, and the X focus follows
// the platform's active window; a click in one of them that does not have
// the X focus (no window manager gave it) gives it.
//
// The backend's parts and its state: impl.h.
#pragma once

#include <csignal>
#include <memory>
#include <string>

#include "platform/backend.h"

namespace nubo {

struct X11Options {
    int scale = 0;         // each saver pixel as scale x scale screen pixels; 0: auto
    bool hack = false;     // draw into `window` (0: the root window)
    bool windows = false;  // windows mode: each top-level window an X window of its own
    unsigned long window = 0;
    int endFd = -1;  // readable when an end signal came (EndSignalFd)
    const volatile std::sig_atomic_t* endNote = nullptr;
};

// The scale for --scale auto on a screen of cx x cy: 2 beyond 2560 x 1600.
int AutoScale(int cx, int cy);

// A window id as xscreensaver and xsecurelock write it: 0x... in hexadecimal
// or decimal, not 0, at most 32 bits.  False for anything else.
bool ParseWindowId(const std::string& text, unsigned long* id);

class X11Backend : public Backend {
public:
    // Opens $DISPLAY and sets up the mode.  nullptr with a one-line reason
    // (without the program's name) when the display cannot be opened or
    // cannot show us.
    static std::unique_ptr<X11Backend> Open(const X11Options& options, std::string* err);
    // Releases the grabs, takes the window away and closes the display.
    ~X11Backend() override;

    // The display's name, for the instance lock.
    std::string DisplayName() const;

    int ScreenWidth() const override;
    int ScreenHeight() const override;
    void CaptureScreen(uint32_t* pixels, int stride) override;
    void Present(const uint32_t* pixels, int stride, const RECT& rc) override;
    DWORD Now() override;
    WaitResult Wait(Deadline deadline, InputEvent* event) override;
    bool InitialCursor(int* x, int* y) override;
    bool TypesCharacters() const override { return true; }
    // Saver mode: while the keyboard grab is held (other modes: always).
    bool HoldsKeyboard() const override;
    void Beep() override;
    void WarpCursor(int x, int y) override;
    void ShowCursor(bool visible) override;
    // 1 once the connection to the server was lost, else 0 (an end signal,
    // the host's window destroyed).
    int StopCode() const override;
    void TopLevelWindows(const TopLevel* list, int n) override;
    bool BeginMove(uint32_t id, int x, int y) override;

    struct Impl;

private:
    explicit X11Backend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d_;
};

}  // namespace nubo
