// The connection to the X server: its start (the mode's setup), its errors,
// its loss and its end, and each event to the part it is for.

#include "platform/backend/x11/impl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace nubo {

using Impl = X11Backend::Impl;

namespace x11 {

int g_lastError = 0;

namespace {

// Errors of requests that may fail are noted, never fatal.
int NoteXError(Display*, XErrorEvent* e) {
    g_lastError = e->error_code;
    return 0;
}

// A lost connection (the server died or was killed) is noted by the exit
// handler, which returns: Xlib then treats the display as dead, every later
// call does nothing, and the run ends through Wait with exit code 1.  Xlib's
// own handler would print several lines and exit from deep inside a call.
int IgnoreIOError(Display*) { return 0; }

}  // namespace

}  // namespace x11

Impl::~Impl() {
    if (!dpy) return;
    for (x11::TopWindow& t : tops) DropTopWindow(t);
    tops.clear();
    FinishCapture();
    if (img) WaitCompletions();
    if (grabbedKeyboard) XUngrabKeyboard(dpy, CurrentTime);
    if (grabbedPointer) XUngrabPointer(dpy, CurrentTime);
    for (auto& [window, ic] : ics) XDestroyIC(ic);
    ics.clear();
    if (xic) XDestroyIC(xic);
    if (xim) XCloseIM(xim);
    if (ownWindow && win && !gone) XDestroyWindow(dpy, win);
    FreeStore();
    if (blank) XFreeCursor(dpy, blank);
    if (arrow) XFreeCursor(dpy, arrow);
    if (gc) XFreeGC(dpy, gc);
    XSync(dpy, False);
    XCloseDisplay(dpy);
}

bool Impl::OpenDisplay(const X11Options& o, std::string* err) {
    const char* display = std::getenv("DISPLAY");
    std::string shown = display && *display ? display : "(none)";
    dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        *err = "cannot open display " + shown;
        return false;
    }
    XSetErrorHandler(x11::NoteXError);
    XSetIOErrorHandler(x11::IgnoreIOError);
    XSetIOErrorExitHandler(dpy, OnIOErrorExit, this);
    name = shown;
    endFd = o.endFd;
    endNote = o.endNote;
    hack = o.hack;
    screen = DefaultScreen(dpy);
    root = RootWindow(dpy, screen);
    int major, minor, opcode, firstEvent, firstError;
    Bool pixmaps;
    // Asked for by name first: libXext says on standard error when it is missing.
    useShm = XQueryExtension(dpy, "MIT-SHM", &opcode, &firstEvent, &firstError) &&
             XShmQueryVersion(dpy, &major, &minor, &pixmaps);
    if (useShm) completionType = XShmGetEventBase(dpy) + ShmCompletion;

    windowsMode = o.windows && !o.hack;
    if (windowsMode) return SetUpWindowsMode(o, err);
    if (hack) {
        if (!AdoptHostWindow(o.window, err)) return false;
    } else {
        visual = DefaultVisual(dpy, screen);
        depth = DefaultDepth(dpy, screen);
        winW = DisplayWidth(dpy, screen);
        winH = DisplayHeight(dpy, screen);
    }
    if (!CheckVisual(hack && win != root ? "the window's" : "the display's", err)) return false;
    // A host's preview (a window smaller than the saver's smallest screen,
    // and than the display) shows the saver of the whole display in
    // miniature, as a preview monitor does; any other window is the
    // saver's screen.
    const bool preview = hack && (winW < kPreviewCx || winH < kPreviewCy) && (winW < screenW || winH < screenH);
    const int fullW = preview ? screenW : winW, fullH = preview ? screenH : winH;
    const int saverScale = o.scale > 0 ? o.scale : AutoScale(fullW, fullH);
    cx = std::max(1, fullW / saverScale);
    cy = std::max(1, fullH / saverScale);
    if (!MakeStore(winW, winH)) {
        *err = "not enough memory for the screen";
        return false;
    }
    // Made before the capture is asked for: the cursor library's round trips
    // would wait behind the server's copy of the screen.
    if (!hack) MakeBlankCursor();
    // What the screen shows before we cover it.
    RequestCapture(hack ? win : root);
    if (!hack) MakeCover();
    gc = XCreateGC(dpy, win, 0, nullptr);
    // The grabs wait for the map, which the server makes after the capture:
    // taken by the first Wait, once the first frame is on its way.
    grabbing = !hack;
    XFlush(dpy);
    return true;
}

void Impl::DispatchEvent(XEvent& e) {
    if (e.type == completionType) {
        if (outstanding > 0) --outstanding;
        return;
    }
    if (TakeKeyboardEvent(e)) return;
    if (windowsMode) {
        if (x11::TopWindow* t = TopWindowOf(e.xany.window)) DispatchTopWindowEvent(*t, e);
        return;
    }
    switch (e.type) {
    case Expose: NoteExpose(e.xexpose); break;
    case VisibilityNotify:
        if (ownWindow && e.xvisibility.window == win) NoteCoverVisibility(e.xvisibility.state);
        break;
    case ConfigureNotify:
        if (hack && e.xconfigure.window == win) ResizeStore(e.xconfigure.width, e.xconfigure.height);
        if (ownWindow && e.xconfigure.window == root) FollowScreenSize(e.xconfigure.width, e.xconfigure.height);
        break;
    case UnmapNotify:
        if (ownWindow && e.xunmap.window == win) MapCoverAgain();
        break;
    case MapNotify:
        if (ownWindow && remapping && e.xmap.window == win) NoteCoverMappedAgain(e);
        break;
    case PropertyNotify:
        if (hack) NoteHostState(e.xproperty);
        break;
    case DestroyNotify:
        if (ownWindow && e.xdestroywindow.window == win) NoteCoverDestroyed();
        if (hack && e.xdestroywindow.window == win) NoteHostWindowDestroyed();
        break;
    case MotionNotify:
        if (!hack) PointerMotionToInput(e.xmotion);
        break;
    case ButtonPress:
    case ButtonRelease:
        if (!hack) PointerButtonToInput(e.xbutton);
        break;
    default: break;
    }
}

void Impl::NoteLost() {
    if (lost) return;
    lost = true;
    std::fprintf(stderr, "nubo: lost the connection to display %s; the %s ends\n", name.c_str(),
                 windowsMode ? "configuration" : "saver");
}

}  // namespace nubo
