// The seat: the keyboard and pointer grabs of saver mode, for as long as
// they are missing, the pointer's motion and buttons, and the cursor.

#include "platform/backend/x11/impl.h"

#include <algorithm>
#include <cstdio>

#include <X11/cursorfont.h>

namespace nubo {

using Impl = X11Backend::Impl;

namespace {

// A grab another client holds is tried again at every tick (no more often
// than kGrabRetryMs, so once a 55 ms tick), and at least every
// kGrabRetryIdleMs when nothing ticks, for as long as it takes; one missing
// for longer than a moment (a key of a window manager's binding still down
// as we start) is said on standard error.
constexpr uint64_t kGrabRetryMs = 40;
constexpr uint64_t kGrabRetryIdleMs = 250;
constexpr uint64_t kGrabQuietMs = 1000;

}  // namespace

// Saver mode hides the pointer over its window from the start.
void Impl::MakeBlankCursor() {
    char none[8] = {};
    Pixmap bits = XCreateBitmapFromData(dpy, root, none, 1, 1);
    XColor black{};
    blank = cursorShown = XCreatePixmapCursor(dpy, bits, bits, &black, &black, 0, 0);
    XFreePixmap(dpy, bits);
}

void Impl::TakeGrabsOnceMapped() {
    // The window must be viewable before it can take the grabs.
    XEvent e;
    XWindowEvent(dpy, win, StructureNotifyMask, &e);
    while (e.type != MapNotify) XWindowEvent(dpy, win, StructureNotifyMask, &e);
    XSetInputFocus(dpy, win, RevertToParent, CurrentTime);
    grabsTaken = true;
    TakeMissingGrabs();
}

// One try for each grab still missing: a round trip each, and only while
// one is missing.
void Impl::TakeMissingGrabs() {
    const uint64_t now = MonotonicMs();
    grabTriedMs = now;
    if (!grabbedKeyboard) {
        int r = XGrabKeyboard(dpy, win, True, GrabModeAsync, GrabModeAsync, CurrentTime);
        grabbedKeyboard = r == GrabSuccess;
        if (!grabbedKeyboard) keyboardGrab.why = r;
    }
    if (!grabbedPointer) {
        int r = XGrabPointer(dpy, win, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                             GrabModeAsync, None, cursorShown, CurrentTime);
        grabbedPointer = r == GrabSuccess;
        if (!grabbedPointer) pointerGrab.why = r;
    }
    SayGrab(true, grabbedKeyboard, keyboardGrab, now);
    SayGrab(false, grabbedPointer, pointerGrab, now);
}

// Once when a grab has been missing for a moment, once when it is held again.
void Impl::SayGrab(bool keyboard, bool held, GrabState& g, uint64_t now) {
    if (held) {
        if (g.said) std::fprintf(stderr, "nubo: the saver has the %s now\n", keyboard ? "keyboard" : "pointer");
        g = GrabState{};
        return;
    }
    if (!g.missingSince) g.missingSince = now;
    if (g.said || now - g.missingSince < kGrabQuietMs) return;
    g.said = true;
    const char* why = g.why == GrabNotViewable ? "the saver's window is not shown" : "another client holds it";
    if (keyboard)
        std::fprintf(stderr, "nubo: cannot grab the keyboard (%s); no password prompt until the saver has it\n", why);
    else
        std::fprintf(stderr, "nubo: cannot grab the pointer (%s); the saver keeps trying\n", why);
}

// At a wake of the loop (each tick), no more often than kGrabRetryMs.
void Impl::RetryGrabs() {
    if (!grabsTaken || (grabbedKeyboard && grabbedPointer)) return;
    if (MonotonicMs() - grabTriedMs >= kGrabRetryMs) TakeMissingGrabs();
}

// How long the loop may sleep before a retry is due though nothing ticks
// (the ticks wake it sooner, and no wake is added to theirs); -1: none due.
int Impl::GrabRetryWaitMs() const {
    if (!grabsTaken || (grabbedKeyboard && grabbedPointer)) return -1;
    uint64_t since = MonotonicMs() - grabTriedMs;
    return since >= kGrabRetryIdleMs ? 0 : int(kGrabRetryIdleMs - since);
}

// Saver mode: the pointer over the saver's window, in saver pixels.
void Impl::PointerMotionToInput(const XMotionEvent& m) {
    // Motion from before our last warp would undo it.
    if (int32_t(m.serial - warpSerial) < 0) return;
    InputEvent e;
    e.type = InputEvent::Type::MouseMove;
    e.x = std::clamp(SrcX(m.x), 0, cx - 1);
    e.y = std::clamp(SrcY(m.y), 0, cy - 1);
    events.push_back(e);
}

void Impl::PointerButtonToInput(const XButtonEvent& b) {
    if (b.button < 1 || b.button > 3) return;
    InputEvent e;
    e.type = b.type == ButtonPress ? InputEvent::Type::ButtonDown : InputEvent::Type::ButtonUp;
    e.button = x11::kButtonOf[b.button];
    e.x = std::clamp(SrcX(b.x), 0, cx - 1);
    e.y = std::clamp(SrcY(b.y), 0, cy - 1);
    events.push_back(e);
}

// Where the pointer is, in saver pixels; none in hack mode (the host's).
bool Impl::QueryPointerPosition(int* x, int* y) {
    if (hack) return false;
    ::Window r, c;
    int rx, ry, wx, wy;
    unsigned mask;
    if (windowsMode) {
        if (!XQueryPointer(dpy, root, &r, &c, &rx, &ry, &wx, &wy, &mask)) return false;
        *x = std::clamp(rx / scale, 0, cx - 1);
        *y = std::clamp(ry / scale, 0, cy - 1);
        return true;
    }
    if (!XQueryPointer(dpy, win, &r, &c, &rx, &ry, &wx, &wy, &mask)) return false;
    *x = SrcX(std::clamp(wx, 0, winW - 1));
    *y = SrcY(std::clamp(wy, 0, winH - 1));
    return true;
}

void Impl::WarpPointerTo(int x, int y) {
    if (hack) return;  // the host's pointer
    if (windowsMode) {
        XWarpPointer(dpy, None, root, 0, 0, 0, 0, std::clamp(x, 0, cx - 1) * scale, std::clamp(y, 0, cy - 1) * scale);
        XFlush(dpy);
        return;
    }
    warpSerial = NextRequest(dpy);
    XWarpPointer(dpy, None, win, 0, 0, 0, 0, EdgeX(std::clamp(x, 0, cx - 1)), EdgeY(std::clamp(y, 0, cy - 1)));
    XFlush(dpy);
}

// Saver mode: the arrow or nothing over the saver's window, and under the
// pointer grab.
void Impl::SetPointerCursor(bool visible) {
    if (!ownWindow) return;
    if (visible && !arrow) arrow = XCreateFontCursor(dpy, XC_left_ptr);
    Cursor c = visible ? arrow : blank;
    cursorShown = c;
    XDefineCursor(dpy, win, c);
    if (grabbedPointer)
        XChangeActivePointerGrab(dpy, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, c, CurrentTime);
    XFlush(dpy);
}

}  // namespace nubo
