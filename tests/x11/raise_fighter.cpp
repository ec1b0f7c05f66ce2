// x11_raise_fighter FIGHT_SECONDS [STAY_SECONDS]: on $DISPLAY, a small
// override-redirect window that raises itself whenever another window covers
// it, for FIGHT_SECONDS; then it prints how many times it raised itself and
// stays where it is, raising itself no more, for STAY_SECONDS (0 by default).
// It starts a raise war with any window that keeps itself on top, as an
// on-screen display or a game's overlay may.

#include <poll.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

#include <X11/Xlib.h>

namespace {

long long NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// Reads events until `until`, raising the window each time it is covered
// when `fight`; the raises it made.
long RunUntil(Display* dpy, Window w, long long until, bool fight) {
    long raises = 0;
    for (long long now = NowMs(); now < until; now = NowMs()) {
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (fight && e.type == VisibilityNotify && e.xvisibility.state != VisibilityUnobscured) {
                XRaiseWindow(dpy, w);
                XFlush(dpy);
                ++raises;
            }
        }
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, int(until - now));
    }
    return raises;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s FIGHT_SECONDS [STAY_SECONDS]\n", argv[0]);
        return 2;
    }
    const double fight = std::atof(argv[1]), stay = argc > 2 ? std::atof(argv[2]) : 0;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 1;
    }
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = 0xFF0000;
    a.event_mask = VisibilityChangeMask;
    Window w = XCreateWindow(dpy, DefaultRootWindow(dpy), 50, 50, 100, 100, 0, CopyFromParent, InputOutput,
                             CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &a);
    XMapRaised(dpy, w);
    XFlush(dpy);
    long raises = RunUntil(dpy, w, NowMs() + (long long)(fight * 1000), true);
    std::printf("%ld\n", raises);
    std::fflush(stdout);
    RunUntil(dpy, w, NowMs() + (long long)(stay * 1000), false);
    XCloseDisplay(dpy);
    return 0;
}
