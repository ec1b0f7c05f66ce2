// The tests' X server.

#include "xserver.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <dirent.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace x11e2e {

int64_t NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

namespace {

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

bool HaveXvfb() {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    size_t i = 0;
    while (i <= p.size()) {
        size_t j = p.find(':', i);
        if (j == std::string::npos) j = p.size();
        std::string f = p.substr(i, j - i) + "/Xvfb";
        if (access(f.c_str(), X_OK) == 0) return true;
        i = j + 1;
    }
    return false;
}

bool DisplayFree(int n) {
    struct stat st;
    return stat(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), &st) != 0 &&
           stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &st) != 0;
}

}  // namespace

XServer::XServer(int cx, int cy) : cx_(cx), cy_(cy) {
    if (!HaveXvfb()) {
        why_ = "Xvfb is not installed (apt-get install xvfb; .ci/deps does)";
        return;
    }
    XSetErrorHandler(IgnoreErrors);
    for (int attempt = 0; attempt < 20 && !dpy_; ++attempt) {
        int n = 100 + int((getpid() * 7 + attempt * 13) % 800);
        if (!DisplayFree(n)) continue;
        std::string name = ":" + std::to_string(n);
        std::string screen = std::to_string(cx) + "x" + std::to_string(cy) + "x24";
        pid_t pid = fork();
        if (pid == 0) {
            int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            setpgid(0, 0);
            execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", screen.c_str(), "-noreset", "-nolisten", "tcp",
                   (char*)nullptr);
            _exit(127);
        }
        pid_ = pid;
        number_ = n;
        WaitFor(
            [&] {
                dpy_ = XOpenDisplay(name.c_str());
                if (dpy_) return true;
                int st;
                return waitpid(pid_, &st, WNOHANG) == pid_;  // it died: another took the number
            },
            5000);
        if (!dpy_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    if (!dpy_) why_ = "Xvfb did not start";
}

XServer::~XServer() {
    if (dpy_) XCloseDisplay(dpy_);
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        if (WaitExit(pid_, 2000) == -2) waitpid(pid_, nullptr, 0);
    }
}

void XServer::Kill() {
    // The test's windows outlive its connection, so that a program drawing
    // into one sees the server go, not the window.
    if (dpy_) {
        XSetCloseDownMode(dpy_, RetainPermanent);
        XCloseDisplay(dpy_);
    }
    dpy_ = nullptr;
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

unsigned long XServer::Root() const { return DefaultRootWindow(dpy_); }

void XServer::Sync() { XSync(dpy_, False); }

void XServer::PaintRoot(uint32_t rgb) {
    XSetWindowBackground(dpy_, Root(), rgb);
    XClearWindow(dpy_, Root());
    XSync(dpy_, False);
}

std::vector<uint32_t> XServer::GrabWindow(unsigned long w, int cx, int cy) {
    std::vector<uint32_t> px;
    XImage* img = XGetImage(dpy_, w, 0, 0, unsigned(cx), unsigned(cy), AllPlanes, ZPixmap);
    if (!img) return px;
    px.resize(size_t(cx) * size_t(cy));
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x) px[size_t(y) * size_t(cx) + size_t(x)] = uint32_t(XGetPixel(img, x, y)) & 0xFFFFFF;
    XDestroyImage(img);
    return px;
}

std::vector<uint32_t> XServer::Grab(int x, int y, int cx, int cy) {
    std::vector<uint32_t> px;
    XImage* img = XGetImage(dpy_, Root(), x, y, unsigned(cx), unsigned(cy), AllPlanes, ZPixmap);
    if (!img) return px;
    px.resize(size_t(cx) * size_t(cy));
    for (int j = 0; j < cy; ++j)
        for (int i = 0; i < cx; ++i) px[size_t(j) * size_t(cx) + size_t(i)] = uint32_t(XGetPixel(img, i, j)) & 0xFFFFFF;
    XDestroyImage(img);
    return px;
}

unsigned long XServer::MakeWindow(int x, int y, int cx, int cy, uint32_t rgb) {
    Window w = XCreateSimpleWindow(dpy_, Root(), x, y, unsigned(cx), unsigned(cy), 0, 0, rgb);
    XSetWindowAttributes a{};
    a.override_redirect = True;  // no window manager here; where we put it
    XChangeWindowAttributes(dpy_, w, CWOverrideRedirect, &a);
    XMapWindow(dpy_, w);
    XSync(dpy_, False);
    return w;
}

void XServer::Resize(unsigned long w, int cx, int cy) {
    XResizeWindow(dpy_, w, unsigned(cx), unsigned(cy));
    XSync(dpy_, False);
}

int XServer::CoveringWindows() {
    Window r, parent, *kids = nullptr;
    unsigned n = 0;
    int count = 0;
    if (!XQueryTree(dpy_, Root(), &r, &parent, &kids, &n)) return 0;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes wa;
        if (XGetWindowAttributes(dpy_, kids[i], &wa) && wa.map_state == IsViewable && wa.override_redirect &&
            wa.x <= 0 && wa.y <= 0 && wa.x + wa.width >= cx_ && wa.y + wa.height >= cy_)
            ++count;
    }
    if (kids) XFree(kids);
    return count;
}

bool XServer::KeyboardGrabbed() {
    int r = XGrabKeyboard(dpy_, Root(), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (r == GrabSuccess) XUngrabKeyboard(dpy_, CurrentTime);
    XSync(dpy_, False);
    return r == AlreadyGrabbed;
}

bool XServer::PointerGrabbed() {
    int r = XGrabPointer(dpy_, Root(), False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    if (r == GrabSuccess) XUngrabPointer(dpy_, CurrentTime);
    XSync(dpy_, False);
    return r == AlreadyGrabbed;
}

int XServer::Run(const std::string& cmd) const {
    std::string full = "DISPLAY=" + Name() + " " + cmd;
    int st = std::system(full.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

int WaitExit(pid_t pid, int ms) {
    int status = 0;
    bool done = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, ms);
    if (!done) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -2;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<pid_t> ProcessesOf(const std::string& exe) {
    std::vector<pid_t> out;
    char real[4096];
    if (!realpath(exe.c_str(), real)) return out;
    DIR* d = opendir("/proc");
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        pid_t pid = pid_t(std::atoi(e->d_name));
        if (pid <= 0) continue;
        char link[4096];
        ssize_t n = readlink(("/proc/" + std::string(e->d_name) + "/exe").c_str(), link, sizeof link - 1);
        if (n <= 0) continue;
        link[n] = 0;
        // A zombie has no executable; one whose file was replaced ends in " (deleted)".
        if (std::strcmp(link, real) == 0) out.push_back(pid);
    }
    closedir(d);
    return out;
}

}  // namespace x11e2e
