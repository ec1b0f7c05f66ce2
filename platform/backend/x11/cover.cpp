// The window the saver draws into.  In saver mode its own, covering the
// screen: made, kept above the others, mapped again when another client
// unmaps it, following the screen's size, its end when another client
// destroys it.  In hack mode its host's, its end, and the end xscreensaver
// says on the root.

#include "platform/backend/x11/impl.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace nubo {

using Impl = X11Backend::Impl;

namespace {

// The saver's window is raised again over whatever covers it: at once, but
// against another window that raises itself back as soon as it is covered,
// after kRaisesAtOnce raises within kContestMs of each other the raises wait
// kFirstRaiseGapMs, doubling up to kLastRaiseGapMs.  A cover that comes
// later than kContestMs after our last raise is no fight: at once again.
constexpr int kRaisesAtOnce = 3;
constexpr uint64_t kContestMs = 1000;
constexpr uint64_t kFirstRaiseGapMs = 250;
constexpr uint64_t kLastRaiseGapMs = 2000;

// xscreensaver's first word on the root: its state, 0 once it unblanked
// (else its BLANK or LOCK atom); -1 where it says nothing.
long SaverStatusOf(Display* dpy, ::Window root, Atom status) {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    long state = -1;
    if (XGetWindowProperty(dpy, root, status, 0, 1, False, XA_INTEGER, &type, &format, &n, &after, &data) == Success &&
        data && type == XA_INTEGER && format == 32 && n == 1)
        state = reinterpret_cast<long*>(data)[0];
    if (data) XFree(data);
    return state;
}

}  // namespace

// Hack mode: the host's window `id` (0: the root window), its visual and its
// size, watched for exposures, resizes and its end.
bool Impl::AdoptHostWindow(unsigned long id, std::string* err) {
    win = id ? ::Window(id) : root;
    XWindowAttributes wa;
    x11::g_lastError = 0;
    if (!XGetWindowAttributes(dpy, win, &wa) || x11::g_lastError) {
        char text[32];
        std::snprintf(text, sizeof text, "0x%lx", id);
        *err = std::string("no window ") + text + " on display " + name;
        return false;
    }
    if (wa.c_class == InputOnly) {
        char text[32];
        std::snprintf(text, sizeof text, "0x%lx", id);
        *err = std::string("the window ") + text + " is an InputOnly window: it has no pixels to draw into";
        return false;
    }
    visual = wa.visual;
    depth = wa.depth;
    winW = wa.width;
    winH = wa.height;
    screenW = WidthOfScreen(wa.screen);
    screenH = HeightOfScreen(wa.screen);
    XSelectInput(dpy, win, ExposureMask | StructureNotifyMask);
    WatchHostState();
    return true;
}

// Saver mode: one override-redirect window over the whole screen, without a
// background, so that the desktop stays until we draw.
void Impl::MakeCover() {
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixmap = None;  // no flash: the desktop stays until we draw
    a.backing_store = NotUseful;
    a.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                   ExposureMask | VisibilityChangeMask | StructureNotifyMask;
    a.cursor = blank;
    win = XCreateWindow(dpy, root, 0, 0, unsigned(winW), unsigned(winH), 0, depth, InputOutput, visual,
                        CWOverrideRedirect | CWBackPixmap | CWBackingStore | CWEventMask | CWCursor, &a);
    ownWindow = true;
    // The root's size changes with the monitors (RandR): its ConfigureNotify
    // says so.
    XSelectInput(dpy, root, StructureNotifyMask);
    XStoreName(dpy, win, "Nubo");
    XMapRaised(dpy, win);
}

// The screen grew or shrank: the saver's window covers it again, all of it,
// and the saver's screen, which keeps its size, is stretched over it.
void Impl::FollowScreenSize(int w, int h) {
    if (w == winW && h == winH) return;
    XMoveResizeWindow(dpy, win, 0, 0, unsigned(w), unsigned(h));
    ResizeStore(w, h);
}

// Kept above whatever maps over the saver, holding back against a window
// that fights for the top: each raise of ours costs the server a repaint of
// both windows, and a fight without a pause takes a core.
void Impl::NoteCoverVisibility(int state) {
    if (state == VisibilityUnobscured) {
        raiseAt = 0;
        return;
    }
    if (raiseAt) return;  // held back already
    const uint64_t now = MonotonicMs();
    contested = lastRaise && now - lastRaise < kContestMs ? contested + 1 : 0;
    uint64_t gap = 0;
    if (contested >= kRaisesAtOnce)
        gap = std::min(kLastRaiseGapMs, kFirstRaiseGapMs << std::min(contested - kRaisesAtOnce, 8));
    if (gap && !saidCovered) {
        saidCovered = true;
        std::fprintf(stderr, "nubo: another window keeps covering the saver; it is raised again less often\n");
    }
    raiseAt = std::max<uint64_t>(now, lastRaise + gap);
    RaiseCoverWhenDue();
}

// Raises the window if a raise is due: -1 when none waits (any more), else
// the milliseconds until it is due.
int Impl::RaiseCoverWhenDue() {
    if (!raiseAt) return -1;
    const uint64_t now = MonotonicMs();
    if (now < raiseAt) return int(raiseAt - now);
    raiseAt = 0;
    lastRaise = now;
    XRaiseWindow(dpy, win);
    XFlush(dpy);
    return -1;
}

// Another client unmapped the saver's window (we never do): the screen and
// the grabs, which went with the map, are taken back.
void Impl::MapCoverAgain() {
    grabbedKeyboard = grabbedPointer = false;
    remapping = true;
    XMapRaised(dpy, win);
}

// Mapped again: the grabs as at the start (TakeGrabsOnceMapped waits for this
// map, so it goes back into the queue for it), and the whole window from the
// store.
void Impl::NoteCoverMappedAgain(XEvent& map) {
    remapping = false;
    XPutBackEvent(dpy, &map);
    grabbing = true;
    AddPendingRect(RECT{0, 0, winW, winH});
}

// Another client destroyed the saver's window: the run ends as when a host
// takes its window back.
void Impl::NoteCoverDestroyed() {
    if (gone) return;
    gone = true;
    std::fprintf(stderr, "nubo: the saver's window was destroyed by another client; the saver ends\n");
}

void Impl::NoteHostWindowDestroyed() {
    if (gone) return;
    gone = true;
    std::fprintf(stderr, "nubo: the window 0x%lx was destroyed by its host; the saver ends\n", win);
}

// xscreensaver's daemon unblanks at once, but its xscreensaver-gfx, which
// sends the hack SIGTERM, can take seconds to notice that it was told to (a
// signal that lands outside its poll waits for its next timer).  A hack
// started by an xscreensaver that blanks therefore also follows the daemon's
// state on the root, and ends when that says unblanked.  Where xscreensaver
// is idle or absent (another host, a preview, -root on a desktop) nothing is
// watched.
void Impl::WatchHostState() {
    Atom status = XInternAtom(dpy, "_SCREENSAVER_STATUS", True);
    if (!status) return;
    XWindowAttributes wa;
    if (!XGetWindowAttributes(dpy, root, &wa)) return;
    XSelectInput(dpy, root, wa.your_event_mask | PropertyChangeMask);
    // Read after the selection: a change in between is not missed.
    if (SaverStatusOf(dpy, root, status) > 0)
        aSaverStatus = status;
    else
        XSelectInput(dpy, root, wa.your_event_mask);
}

void Impl::NoteHostState(const XPropertyEvent& e) {
    if (!aSaverStatus || e.window != root || e.atom != aSaverStatus) return;
    if (SaverStatusOf(dpy, root, aSaverStatus) == 0) hostUnblanked = true;
}

}  // namespace nubo
