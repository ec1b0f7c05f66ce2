// The tests' X server.

#include "xserver.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fstream>
#include <sstream>

namespace x11e2e {

namespace {

// Xlib's default handler ends the process on a protocol error. With this one, a request on a
// window that has gone just fails, and the helpers here go by the call's own result.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// The window that a root property names, if it exists.
Window LiveWindowIn(Display* dpy, Window root, Atom property) {
    // A root property can outlast the window it names, for instance after a window manager was
    // killed. So the id read here counts only if XGetWindowAttributes still answers for it;
    // otherwise the result is 0.
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    Window w = 0;
    if (XGetWindowProperty(dpy, root, property, 0, 1, False, XA_WINDOW, &type, &format, &n, &after, &data) == Success &&
        data && n == 1 && format == 32)
        w = *reinterpret_cast<Window*>(data);
    if (data) XFree(data);
    XWindowAttributes wa;
    return w && XGetWindowAttributes(dpy, w, &wa) ? w : 0;
}

// Whether a root property of 32-bit values of `type` holds `value`.
bool RootLists(Display* dpy, Window root, Atom property, Atom type, unsigned long value) {
    // Xlib hands back 32-bit items as an array of long, 8 bytes each on 64-bit Linux, hence the
    // cast to unsigned long. A missing property or one of another type leaves n at 0, so the
    // answer is false.
    Atom got;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(dpy, root, property, 0, 4096, False, type, &got, &format, &n, &after, &data) == Success &&
        data && format == 32)
        for (unsigned long i = 0; i < n; ++i) found = found || reinterpret_cast<unsigned long*>(data)[i] == value;
    if (data) XFree(data);
    return found;
}

// Click to focus and raise, as managers do by default; the close keys; an
// empty root menu, so that it looks for no other file.
constexpr const char* kOpenboxConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <keyboard>
    <keybind key="C-A-w"><action name="Close"/></keybind>
  </keyboard>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
  <menu><file>MENU</file></menu>
</openbox_config>
)";

}  // namespace

namespace {

// The display number a starting Xvfb writes to -displayfd once it listens,
// or -1 when it says nothing within ms.
int ReadDisplayNumber(int fd, int ms) {
    // The digits and the newline may come in separate reads, so text collects them and is parsed
    // only once the newline is in. With "1" and then "2\n" the result is 12, not 1.
    std::string text;
    const int64_t until = NowMs() + ms;
    while (NowMs() < until) {
        pollfd p{fd, POLLIN, 0};
        // A timeout or an interrupted poll only goes round again; the deadline in the loop's
        // condition ends the wait.
        if (poll(&p, 1, 50) <= 0) continue;
        char buf[32];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return -1;  // it died before it listened
        text.append(buf, size_t(n));
        if (text.find('\n') != std::string::npos) return std::atoi(text.c_str());
    }
    return -1;
}

}  // namespace

// On every early return dpy_ stays null, which is what makes ok() false; why_ then holds the
// reason.
XServer::XServer(int cx, int cy, int depth, bool sharedMemory) : cx_(cx), cy_(cy) {
    if (!HaveProgram("Xvfb")) {
        why_ = "Xvfb is not installed (apt-get install xvfb; .ci/deps does)";
        return;
    }
    std::vector<std::string> argv = {"Xvfb", "-screen", "0",
                                     std::to_string(cx) + "x" + std::to_string(cy) + "x" + std::to_string(depth)};
    if (!sharedMemory) argv.insert(argv.end(), {"-extension", "MIT-SHM"});
    Start(argv, "");
}

// Only a pointer to host is kept, and ResizeScreen goes through it, so host must outlive this
// server.
XServer::XServer(const XServer& host, int cx, int cy) : cx_(cx), cy_(cy), host_(&host) {
    if (!host.ok()) {
        why_ = host.why();
        return;
    }
    if (!HaveProgram("Xephyr")) {
        why_ = "Xephyr is not installed (apt-get install xserver-xephyr; .ci/deps does)";
        return;
    }
    Start({"Xephyr", "-screen", std::to_string(cx) + "x" + std::to_string(cy), "-resizeable", "-no-host-grab"},
          host.Name());
}

void XServer::Start(std::vector<std::string> argv, const std::string& display) {
    // The handler is set for the whole process, not per connection, so it covers the host's
    // connection and the window manager checks too.
    XSetErrorHandler(IgnoreErrors);
    // The server picks a free display number itself and says which
    // (-displayfd): no guessing, no race with another test's server, and the
    // locks that killed servers leave behind are its to clear.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        why_ = "no pipe for " + argv[0];
        return;
    }
    // The option goes in after argv[0], which must stay the program's name. The 3 is the
    // descriptor that the child puts the pipe's write end on below.
    argv.insert(argv.begin() + 1, {"-displayfd", "3"});
    argv.insert(argv.end(), {"-noreset", "-nolisten", "tcp"});
    std::vector<char*> args;
    // The pointers lead into argv's own strings, so argv must not change from here until the exec.
    // They are built before the fork, leaving the child little more to do than system calls.
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        dup2(fds[1], 3);  // without close-on-exec
        // In a process group of its own, the server gets no signal that the terminal sends to the
        // test's group, such as Ctrl+C.
        setpgid(0, 0);
        if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
        execvp(args[0], args.data());
        // Reached only if the exec failed. _exit skips the exit handlers and stream buffers copied
        // from the test process.
        _exit(127);
    }
    // The parent's copy of the write end must go before the read: only then does a child that dies
    // early cause an end of file, so that ReadDisplayNumber returns at once instead of waiting out
    // its 10 seconds.
    close(fds[1]);
    pid_ = pid;
    number_ = pid > 0 ? ReadDisplayNumber(fds[0], 10000) : -1;
    close(fds[0]);
    if (number_ >= 0) dpy_ = XOpenDisplay(Name().c_str());
    // One path for a failed fork, a silent or dead server and a refused connection. A child that
    // exists is killed and reaped, and pid_ goes back to -1 so that the destructor leaves it
    // alone.
    if (!dpy_) {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        why_ = argv[0] + " did not start";
    }
}

XServer::~XServer() {
    if (dpy_) XCloseDisplay(dpy_);
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // A result of -2 leads to a blocking waitpid, so the child is reaped before the object
        // goes.
        if (WaitExit(pid_, 2000) == -2) waitpid(pid_, nullptr, 0);
    }
}

void XServer::Kill() {
    // The test's windows outlive its connection, so that a program drawing
    // into one sees the server go, not the window.
    if (dpy_) {
        // The mode must be set while the connection is open, as it tells the server what to do
        // with this client's windows when it closes.
        XSetCloseDownMode(dpy_, RetainPermanent);
        XCloseDisplay(dpy_);
    }
    dpy_ = nullptr;
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        // With pid_ at -1 and dpy_ null, a second Kill and the destructor have nothing left to do.
        // number_ stays, as the paths below are built from it.
        pid_ = -1;
        // What a killed server cannot take away itself.
        unlink(("/tmp/.X" + std::to_string(number_) + "-lock").c_str());
        unlink(("/tmp/.X11-unix/X" + std::to_string(number_)).c_str());
    }
}

void XServer::TypeNewPassword() const {
    // The keys go to whatever has the focus on this server. Each Run returns when its xdotool has
    // ended, which keeps the keystrokes in order.
    Run("xdotool type Abc1");
    Run("xdotool key Tab");
    Run("xdotool type aBC1");
    Run("xdotool key Return");
}

void ExpectNewPasswordStored(const std::string& ini) {
    EXPECT_NE(ini.find("PWProtected=1"), std::string::npos) << ini;
    // Stored scrambled, four characters, as both entries matched.
    size_t at = ini.find("Password=");
    // ASSERT returns from the function here, so the subtraction below never starts from npos.
    ASSERT_NE(at, std::string::npos) << ini;
    // From the start of "Password=" to the line's end there must be 9 + 4 = 13 characters. The
    // value itself is not compared.
    EXPECT_EQ(ini.find_first_of("\r\n", at) - at, std::string("Password=").size() + 4) << ini;
}

// An absent property, another type or a format other than 32 all give an empty vector. At most
// 4096 values are read, from the start of the property.
std::vector<long> XServer::Property(unsigned long w, const char* name, unsigned long type) {
    std::vector<long> v;
    Atom got;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy_, w, XInternAtom(dpy_, name, False), 0, 4096, False, type, &got, &format, &n, &after,
                           &data) == Success &&
        data && format == 32)
        v.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + n);
    if (data) XFree(data);
    return v;
}

unsigned long XServer::Root() const { return DefaultRootWindow(dpy_); }

void XServer::Sync() { XSync(dpy_, False); }

void XServer::ScreenSize(int* cx, int* cy) const {
    Window r;
    int x, y;
    // w and h start at 0, so a failed request reports a 0 x 0 screen. The size comes from the
    // server because Xlib's own DisplayWidth keeps the value from when the connection was opened.
    unsigned w = 0, h = 0, border, depth;
    XGetGeometry(dpy_, Root(), &r, &x, &y, &w, &h, &border, &depth);
    *cx = int(w);
    *cy = int(h);
}

bool XServer::ResizeScreen(int cx, int cy) {
    if (!host_) return false;
    // Xephyr's window: the one window shown on its host.
    Display* h = host_->Dpy();
    Window r, parent, *kids = nullptr, window = 0;
    unsigned n = 0;
    if (XQueryTree(h, host_->Root(), &r, &parent, &kids, &n))
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes wa;
            // XQueryTree lists children bottom first and the loop does not stop at a match, so the
            // topmost viewable window is the one taken.
            if (XGetWindowAttributes(h, kids[i], &wa) && wa.map_state == IsViewable) window = kids[i];
        }
    if (kids) XFree(kids);
    if (!window) return false;
    // Two connections are at work: the resize goes to the host, which holds the window, while
    // ScreenSize asks the nested server, which follows a moment later. Hence the wait.
    XResizeWindow(h, window, unsigned(cx), unsigned(cy));
    XSync(h, False);
    bool done = WaitFor(
        [&] {
            int w, hh;
            ScreenSize(&w, &hh);
            return w == cx && hh == cy;
        },
        5000);
    // CoveringWindows measures against cx_ and cy_, so they change only once the screen really has
    // the new size.
    if (done) cx_ = cx, cy_ = cy;
    return done;
}

namespace {

// 0xRRGGBB from a pixel of a TrueColor image, by its masks: each channel's
// top eight bits, a narrower one's repeated below it.
uint32_t RgbOf(const XImage* img, unsigned long px) {
    uint32_t rgb = 0;
    for (unsigned long mask : {img->red_mask, img->green_mask, img->blue_mask}) {
        // This check also keeps the loop below from running forever, as it looks for the mask's
        // first set bit.
        if (!mask) return uint32_t(px) & 0xFFFFFF;  // not TrueColor: as it is
        int shift = 0, bits = 0;
        while (!((mask >> shift) & 1)) ++shift;
        while ((mask >> (shift + bits)) & 1) ++bits;
        uint32_t v = uint32_t((px & mask) >> shift);
        // A 5-bit 0x1F becomes 0xF8 | 0x07 = 0xFF, so full intensity stays full; a 6-bit 0x20
        // becomes 0x80 | 0x02 = 0x82. A 10-bit channel just loses its two lowest bits.
        uint32_t v8 = bits >= 8 ? v >> (bits - 8) : (v << (8 - bits)) | (v >> std::max(0, 2 * bits - 8));
        rgb = (rgb << 8) | (v8 & 0xFF);
    }
    return rgb;
}

}  // namespace

// The inverse of RgbOf: the colour's channels are taken from the top down (shiftIn 16, 8, 0) and
// each is fitted to its mask's width and place.
uint32_t XServer::PixelOf(uint32_t rgb) const {
    const Visual* v = DefaultVisual(dpy_, DefaultScreen(dpy_));
    if (!v->red_mask || !v->green_mask || !v->blue_mask) return rgb;  // not TrueColor: as it is
    uint32_t px = 0, shiftIn = 16;
    for (unsigned long mask : {v->red_mask, v->green_mask, v->blue_mask}) {
        int shift = 0, bits = 0;
        while (!((mask >> shift) & 1)) ++shift;
        while ((mask >> (shift + bits)) & 1) ++bits;
        uint32_t v8 = (rgb >> shiftIn) & 0xFF, c = 0;
        // For a 10-bit channel, 0x80 gives 0x200 in the first round and 0x80 >> 6 = 2 in the
        // second, 0x202 together. A 5-bit channel takes one round and keeps the top five bits,
        // 0x80 >> 3 = 0x10.
        for (int have = 0; have < bits; have += 8)  // repeated downwards into a wider channel
            c |= bits - have >= 8 ? v8 << (bits - have - 8) : v8 >> (8 - (bits - have));
        px |= c << shift;
        shiftIn -= 8;
    }
    return px;
}

uint32_t XServer::Shown(uint32_t rgb) const {
    // RgbOf reads nothing but the masks, so an image without pixels will do. With 5-6-5 masks,
    // 0x123456 becomes the pixel 0x11AA and comes back as 0x103452, which is what a test on such a
    // screen should expect from a grab.
    XImage img{};
    const Visual* v = DefaultVisual(dpy_, DefaultScreen(dpy_));
    img.red_mask = v->red_mask;
    img.green_mask = v->green_mask;
    img.blue_mask = v->blue_mask;
    return RgbOf(&img, PixelOf(rgb));
}

void XServer::PaintRoot(uint32_t rgb) {
    XSetWindowBackground(dpy_, Root(), PixelOf(rgb));
    // A new background alone repaints nothing; the clear draws it, and the sync returns once the
    // server has done both.
    XClearWindow(dpy_, Root());
    XSync(dpy_, False);
}

std::vector<uint32_t> XServer::GrabWindow(unsigned long w, int cx, int cy) {
    std::vector<uint32_t> px;
    XImage* img = XGetImage(dpy_, w, 0, 0, unsigned(cx), unsigned(cy), AllPlanes, ZPixmap);
    // Empty means that the server refused, for instance because the window is not viewable or the
    // rectangle reaches outside it. Otherwise the size is cx * cy, and pixel (x, y) is at y * cx +
    // x: (3, 2) in a width of 10 is at 23.
    if (!img) return px;
    px.resize(size_t(cx) * size_t(cy));
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x) px[size_t(y) * size_t(cx) + size_t(x)] = RgbOf(img, XGetPixel(img, x, y));
    XDestroyImage(img);
    return px;
}

std::vector<uint32_t> XServer::Grab(int x, int y, int cx, int cy) {
    std::vector<uint32_t> px;
    // An image of the root takes in the windows shown on it, so this is the screen as a user sees
    // it. x and y are screen coordinates, while i and j below count from the rectangle's corner.
    XImage* img = XGetImage(dpy_, Root(), x, y, unsigned(cx), unsigned(cy), AllPlanes, ZPixmap);
    if (!img) return px;
    px.resize(size_t(cx) * size_t(cy));
    for (int j = 0; j < cy; ++j)
        for (int i = 0; i < cx; ++i) px[size_t(j) * size_t(cx) + size_t(i)] = RgbOf(img, XGetPixel(img, i, j));
    XDestroyImage(img);
    return px;
}

unsigned long XServer::MakeWindow(int x, int y, int cx, int cy, uint32_t rgb) {
    Window w = XCreateSimpleWindow(dpy_, Root(), x, y, unsigned(cx), unsigned(cy), 0, 0, rgb);
    XSetWindowAttributes a{};
    a.override_redirect = True;  // no window manager here; where we put it
    // This has to come before the map, since the flag is looked at when the window is mapped. It
    // also lets CoveringWindows count the window if it is large enough.
    XChangeWindowAttributes(dpy_, w, CWOverrideRedirect, &a);
    XMapWindow(dpy_, w);
    XSync(dpy_, False);
    return w;
}

void XServer::Resize(unsigned long w, int cx, int cy) {
    XResizeWindow(dpy_, w, unsigned(cx), unsigned(cy));
    // The server has the new size on return; the program that owns the window may not have reacted
    // to it yet.
    XSync(dpy_, False);
}

namespace {

// The viewable override-redirect children of the root covering cx x cy, bottom first.
std::vector<Window> Covering(Display* dpy, Window root, int cx, int cy) {
    std::vector<Window> out;
    Window r, parent, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, root, &r, &parent, &kids, &n)) return out;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes wa;
        // A window may vanish after the query; its attributes then fail and it is skipped. Larger
        // than the screen counts too: at -5,-5 with 1290 x 730 it reaches 1285 and 725, which
        // covers 1280 x 720.
        if (XGetWindowAttributes(dpy, kids[i], &wa) && wa.map_state == IsViewable && wa.override_redirect &&
            wa.x <= 0 && wa.y <= 0 && wa.x + wa.width >= cx && wa.y + wa.height >= cy)
            out.push_back(kids[i]);
    }
    if (kids) XFree(kids);
    return out;
}

}  // namespace

int XServer::CoveringWindows() { return int(Covering(dpy_, Root(), cx_, cy_).size()); }

unsigned long XServer::CoveringWindow() {
    std::vector<Window> w = Covering(dpy_, Root(), cx_, cy_);
    // The list runs bottom first, so the last one is on top.
    return w.empty() ? 0 : w.back();
}

bool XServer::KeyboardGrabbed() {
    // There is no request that asks who holds a grab, so this tries to take it and gives it back
    // at once. Only AlreadyGrabbed means another client has it; a grab by this connection itself
    // reads as false.
    int r = XGrabKeyboard(dpy_, Root(), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (r == GrabSuccess) XUngrabKeyboard(dpy_, CurrentTime);
    XSync(dpy_, False);
    return r == AlreadyGrabbed;
}

bool XServer::PointerGrabbed() {
    // The same probe as for the keyboard, with no events selected, no confining window and no
    // cursor change.
    int r = XGrabPointer(dpy_, Root(), False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    if (r == GrabSuccess) XUngrabPointer(dpy_, CurrentTime);
    XSync(dpy_, False);
    return r == AlreadyGrabbed;
}

int XServer::Run(const std::string& cmd) const {
    // The shell reads the whole line, so cmd may hold quotes and redirections. The assignment in
    // front sets DISPLAY for cmd's first simple command.
    std::string full = "DISPLAY=" + Name() + " " + cmd;
    int st = std::system(full.c_str());
    // A shell ended by a signal has no exit code and gives -1; a program that the shell cannot
    // find gives 127.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

WindowManager::WindowManager(const XServer& x) {
    if (!x.ok()) {
        why_ = x.why();
        return;
    }
    if (!HaveProgram("openbox")) {
        why_ = "openbox is not installed (apt-get install openbox; .ci/deps does)";
        return;
    }
    // mkdtemp writes the name it chose over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char t[] = "/tmp/nubo-wm-XXXXXX";
    if (!mkdtemp(t)) {
        why_ = "no temporary folder";
        return;
    }
    // Set as soon as the folder exists, so that the destructor removes it however the start goes
    // on.
    dir_ = t;
    std::string config = kOpenboxConfig, menu = dir_ + "/menu.xml";
    config.replace(config.find("MENU"), 4, menu);
    // Both streams are temporaries, closed at the end of their statements, so the files are
    // complete before openbox is started.
    std::ofstream(dir_ + "/rc.xml") << config;
    std::ofstream(menu) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<openbox_menu xmlns=\"http://openbox.org/3.4/menu\"><menu id=\"root-menu\" "
                           "label=\"Openbox\"/></openbox_menu>\n";
    std::string display = x.Name(), rc = dir_ + "/rc.xml", log = dir_ + "/openbox.log";
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDONLY);
        // The output is kept in a file so that why_ can quote it if the start fails.
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(null, 0);
        dup2(out, 1);
        dup2(out, 2);
        setpgid(0, 0);
        // Nothing of this machine's users: its home, config and cache are ours.
        setenv("DISPLAY", display.c_str(), 1);
        setenv("HOME", dir_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
        setenv("XDG_CONFIG_DIRS", dir_.c_str(), 1);
        setenv("XDG_DATA_HOME", dir_.c_str(), 1);
        setenv("XDG_CACHE_HOME", dir_.c_str(), 1);
        unsetenv("SESSION_MANAGER");
        execlp("openbox", "openbox", "--sm-disable", "--config-file", rc.c_str(), (char*)nullptr);
        _exit(127);
    }
    pid_ = pid;
    Display* dpy = x.Dpy();
    Window root = x.Root();
    Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    Atom supported = XInternAtom(dpy, "_NET_SUPPORTED", False);
    Atom moveResize = XInternAtom(dpy, "_NET_WM_MOVERESIZE", False);
    bool died = false;
    ok_ = WaitFor(
        [&] {
            int st;
            // WNOHANG gives 0 while openbox runs. Its pid back means it has ended and is reaped:
            // the wait stops early, and pid_ is cleared so that no later kill hits a process that
            // was given the same number.
            if (waitpid(pid_, &st, WNOHANG) == pid_) {
                died = true;
                pid_ = -1;
                return true;
            }
            return LiveWindowIn(dpy, root, check) != 0 && RootLists(dpy, root, supported, XA_ATOM, moveResize);
        },
        5000);
    // The wait also ends with true when openbox died, so that case is taken out again here.
    ok_ = ok_ && !died;
    // Its hints are up before it handles map requests, and a window mapped
    // in between is left unmanaged: a window of ours, framed and let go
    // again (a new one each 200 ms until one is), shows it manages windows.
    Atom list = XInternAtom(dpy, "_NET_CLIENT_LIST", False);
    int64_t until = NowMs() + 5000;
    bool framed = false;
    while (ok_ && !framed && NowMs() < until) {
        Window probe = XCreateSimpleWindow(dpy, root, 0, 0, 1, 1, 0, 0, 0);
        XMapWindow(dpy, probe);
        framed = WaitFor([&] { return RootLists(dpy, root, list, XA_WINDOW, probe); }, 200);
        XDestroyWindow(dpy, probe);
        XSync(dpy, False);
        // Waiting until the probe has left the client list keeps it out of what a test reads there
        // afterwards. If it never leaves, the manager counts as not ready.
        if (framed) ok_ = WaitFor([&] { return !RootLists(dpy, root, list, XA_WINDOW, probe); }, 5000);
    }
    ok_ = ok_ && framed;
    if (!ok_) {
        std::ostringstream ss;
        ss << std::ifstream(log).rdbuf();
        why_ = std::string(died ? "openbox ended at its start" : "openbox did not take the screen") + ": " + ss.str();
    }
}

void WindowManager::Kill() {
    // Makes a second call, or one after a failed start, do nothing. The temporary folder stays
    // until the destructor.
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

WindowManager::~WindowManager() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        WaitExit(pid_, 2000);  // then killed
    }
    // Comes after the process was told to end, as openbox's home, cache and log are in this
    // folder. dir_ is empty where the constructor returned before making one.
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
}

}  // namespace x11e2e
