// Start to the first frame: how long after nubo is started the screen shows
// the saver.  The root is painted a colour; nubo /s (clearing the screen)
// is started; the screen's centre is read every half millisecond until it
// turns black.
//
//   x11_first_frame NUBO [ARGS...]     (DISPLAY names the server; prints ms)

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

static double NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: x11_first_frame NUBO [ARGS...]\n");
        return 2;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "x11_first_frame: cannot open the display\n");
        return 1;
    }
    Window root = DefaultRootWindow(dpy);
    int cx = DisplayWidth(dpy, DefaultScreen(dpy)), cy = DisplayHeight(dpy, DefaultScreen(dpy));
    XSetWindowBackground(dpy, root, 0x336699);
    XClearWindow(dpy, root);
    XSync(dpy, False);
    double t0 = NowMs();
    pid_t pid = fork();
    if (pid == 0) {
        execv(argv[1], argv + 1);
        _exit(127);
    }
    double shown = -1;
    while (NowMs() - t0 < 5000) {
        XImage* img = XGetImage(dpy, root, cx / 2, cy / 2, 1, 1, AllPlanes, ZPixmap);
        bool black = img && (XGetPixel(img, 0, 0) & 0xFFFFFF) == 0;
        if (img) XDestroyImage(img);
        if (black) {
            shown = NowMs() - t0;
            break;
        }
        usleep(500);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(dpy);
    if (shown < 0) {
        std::fprintf(stderr, "x11_first_frame: no frame within 5 s\n");
        return 1;
    }
    std::printf("%.1f\n", shown);
    return 0;
}
