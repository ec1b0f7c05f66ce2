// The X11 backend.

#include "platform/backend/x11/x11.h"

#include <poll.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/backend/damage.h"
#include "platform/backend/keymap/keymap.h"
#include "platform/backend/keymap/layout.h"

// Xlib after windows.h: its macros (Bool, Status, None, True, False) must not
// reach our headers.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/Xlib-xcb.h>
#include <X11/extensions/XShm.h>
#include <xcb/shm.h>

namespace nubo {
namespace {

// Errors of requests that may fail (a window that went away, a segment the
// server cannot attach) are noted, never fatal.
int g_lastError = 0;
int NoteError(Display*, XErrorEvent* e) {
    g_lastError = e->error_code;
    return 0;
}

// A lost connection (the server died or was killed) is noted by the exit
// handler, which returns: Xlib then treats the display as dead, every later
// call does nothing, and the run ends through Wait with exit code 1.  Xlib's
// own handler would print several lines and exit from deep inside a call.
int QuietIOError(Display*) { return 0; }

// A host window smaller than this is a preview: the saver's screen is then
// the display's, shown scaled down into it.
constexpr int kPreviewCx = 640, kPreviewCy = 480;

// A grab another client holds is tried again at every tick (no more often
// than kGrabRetryMs, so once a 55 ms tick), and at least every
// kGrabRetryIdleMs when nothing ticks, for as long as it takes; one missing
// for longer than a moment (a key of a window manager's binding still down
// as we start) is said on standard error.
constexpr uint64_t kGrabRetryMs = 40;
constexpr uint64_t kGrabRetryIdleMs = 250;
constexpr uint64_t kGrabQuietMs = 1000;

// The saver's window is raised again over whatever covers it: at once, but
// against another window that raises itself back as soon as it is covered,
// after kRaisesAtOnce raises within kContestMs of each other the raises wait
// kFirstRaiseGapMs, doubling up to kLastRaiseGapMs.  A cover that comes
// later than kContestMs after our last raise is no fight: at once again.
constexpr int kRaisesAtOnce = 3;
constexpr uint64_t kContestMs = 1000;
constexpr uint64_t kFirstRaiseGapMs = 250;
constexpr uint64_t kLastRaiseGapMs = 2000;

uint64_t MonotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

// One colour channel of a TrueColor visual: its mask's shift and width.  A
// wider channel than 8 bits (depth 30) repeats the value's top bits below
// it, so that 255 is the channel's full value; a narrower one keeps the top
// bits, and reads back as the value they stand for.
struct Channel {
    int shift = 0, bits = 0;
    explicit Channel(unsigned long mask = 0) {
        if (!mask) return;
        while (!(mask & 1)) mask >>= 1, ++shift;
        while (mask & 1) mask >>= 1, ++bits;
    }
    uint32_t Put(uint32_t v8) const {
        if (bits < 8) return (v8 >> (8 - bits)) << shift;
        uint32_t v = v8 << (bits - 8);
        if (bits > 8 && bits <= 16) v |= v8 >> (16 - bits);
        return v << shift;
    }
    uint32_t Get(uint32_t px) const {
        uint32_t v = (px >> shift) & ((1u << bits) - 1);
        if (bits >= 8) return v >> (bits - 8);
        return bits ? (v * 255u) / ((1u << bits) - 1) : 0;
    }
};

const char* VisualClassName(int c) {
    switch (c) {
    case StaticGray: return "StaticGray";
    case GrayScale: return "GrayScale";
    case StaticColor: return "StaticColor";
    case PseudoColor: return "PseudoColor";
    case TrueColor: return "TrueColor";
    case DirectColor: return "DirectColor";
    default: return "of an unknown class";
    }
}

// One pixel of an image in our own byte order (the stores are made so), of
// 1, 2, 3 or 4 bytes.
bool HostIsLsb() {
    const uint32_t one = 1;
    return *reinterpret_cast<const unsigned char*>(&one) == 1;
}

uint32_t LoadPixel(const char* row, int x, int bytes) {
    switch (bytes) {
    case 4: return reinterpret_cast<const uint32_t*>(row)[x];
    case 2: return reinterpret_cast<const uint16_t*>(row)[x];
    case 1: return uint8_t(row[x]);
    default: {
        const auto* p = reinterpret_cast<const uint8_t*>(row) + size_t(x) * 3;
        return HostIsLsb() ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16
                           : uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
    }
    }
}

void StorePixel(char* row, int x, int bytes, uint32_t v) {
    switch (bytes) {
    case 4: reinterpret_cast<uint32_t*>(row)[x] = v; break;
    case 2: reinterpret_cast<uint16_t*>(row)[x] = uint16_t(v); break;
    case 1: row[x] = char(v); break;
    default: {
        auto* p = reinterpret_cast<uint8_t*>(row) + size_t(x) * 3;
        const bool lsb = HostIsLsb();
        p[lsb ? 0 : 2] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[lsb ? 2 : 0] = uint8_t(v >> 16);
        break;
    }
    }
}

}  // namespace

int AutoScale(int cx, int cy) { return (cx > 2560 || cy > 1600) ? 2 : 1; }

bool ParseWindowId(const std::string& s, unsigned long* id) {
    if (s.empty() || s.size() > 12) return false;
    const char* p = s.c_str();
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        p += 2;
    }
    unsigned long long v = 0;
    for (; *p; ++p) {
        int digit;
        if (*p >= '0' && *p <= '9')
            digit = *p - '0';
        else if (base == 16 && *p >= 'a' && *p <= 'f')
            digit = *p - 'a' + 10;
        else if (base == 16 && *p >= 'A' && *p <= 'F')
            digit = *p - 'A' + 10;
        else
            return false;
        v = v * unsigned(base) + unsigned(digit);
        if (v > 0xFFFFFFFFull) return false;
    }
    if (v == 0) return false;
    *id = (unsigned long)v;
    return true;
}

// Windows mode: one top-level window of the platform as an X window.
struct TopWindow {
    uint32_t id = 0;
    uint32_t owner = 0;
    ::Window xw = 0;
    XImage* img = nullptr;  // the window's pixels as shown, scale x scale blocks
    RECT rc{};              // on the platform's screen, where it is as far as we know
    bool shown = false;
    bool viewable = false;
    std::string title;
    const uint32_t* pixels = nullptr;  // the platform's store (TopLevel)
    int stride = 0;
    unsigned long moveSerial = 0;  // configure events from before our last move are stale
    std::vector<RECT> pending;     // window pixels to send
};

struct X11Backend::Impl {
    Display* dpy = nullptr;
    int screen = 0;
    ::Window root = 0;
    ::Window win = 0;        // what we draw into
    bool ownWindow = false;  // saver mode: our override-redirect window
    bool hack = false;
    bool gone = false;  // the host's window was destroyed
    // Under xscreensaver: its state on the root (_SCREENSAVER_STATUS), and
    // whether it has unblanked since (the run ends, as after SIGTERM).
    Atom aSaverStatus = 0;
    bool hostUnblanked = false;
    bool lost = false;  // the connection to the server was lost
    std::string name;   // the display's name, for messages
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    int winW = 0, winH = 0;        // the window's size
    int screenW = 0, screenH = 0;  // hack mode: the size of the window's screen
    int cx = 0, cy = 0;            // the saver's screen
    Channel red, green, blue;
    int pixelBytes = 4;      // of a pixel in the stores: 1, 2, 3 or 4
    bool plainXrgb = false;  // the visual's pixels are XRGB in 4 bytes already
    uint32_t opaque = 0;     // alpha bits of a depth-32 visual

    // The screen store.
    XImage* img = nullptr;
    XShmSegmentInfo shm{};
    bool useShm = false;
    int completionType = -1;
    int outstanding = 0;               // XShmPutImage requests not yet completed
    std::vector<RECT> pending;         // window rectangles to send
    unsigned long wholePutSerial = 0;  // the request that last sent the whole window
    // The capture, asked for in Setup and taken in FinishCapture: the server
    // copies the screen while the platform starts.
    bool capturing = false;
    xcb_shm_get_image_cookie_t captureCookie{};
    bool grabbing = false;   // saver mode: the grabs are still to be taken
    bool remapping = false;  // saver mode: mapped again after another client unmapped it
    uint64_t lastRaise = 0;  // saver mode: when we last raised our window (MonotonicMs)
    uint64_t raiseAt = 0;    // a raise held back until then; 0: none
    int contested = 0;       // raises in a row, each soon covered again
    bool saidCovered = false;
    bool presented = false;  // the platform has presented something

    bool grabbedKeyboard = false, grabbedPointer = false;
    // The grabs' retries: taken once the window was mapped, tried again
    // while one is missing (RetryGrabs).
    struct GrabState {
        uint64_t missingSince = 0;  // when a try first failed; 0: held or never tried
        int why = GrabSuccess;      // the last failed try's answer
        bool said = false;          // the missing grab was said on standard error
    } keyboardGrab, pointerGrab;
    bool grabsTaken = false;   // the first try was made
    uint64_t grabTriedMs = 0;  // the last try
    Cursor blank = 0, arrow = 0;
    Cursor cursorShown = 0;  // blank or arrow, as the program last asked
    // Keys and text, one path in every mode: the locale's input method, an
    // input context for the saver's window (xic) or for each window of
    // windows mode that took a key (ics), the layout's virtual keys.
    XIM xim = nullptr;
    XIC xic = nullptr;
    bool imOpened = false;  // tried to open the input method
    std::vector<std::pair<::Window, XIC>> ics;
    XIC focusIc = nullptr;  // the context that has the input method's focus
    x11::LayoutKeys layout;
    int layoutGroup = -1;            // the keyboard group `layout` holds; -1: none read
    std::array<WORD, 256> downVk{};  // each key's code as it went down
    // Keys the input method took (a dead key, a compose sequence's): their
    // codes went out then, so the same event given back later brings none.
    struct TakenKey {
        int type = 0;
        unsigned keycode = 0;
        Time time = 0;
    };
    std::array<TakenKey, 8> taken{};
    size_t takenNext = 0;
    unsigned long warpSerial = 0;  // motion from before our last warp is stale
    std::deque<InputEvent> events;

    // Windows mode.
    bool windowsMode = false;
    int scale = 1;
    std::vector<TopWindow> tops;  // the platform's z-order, top first
    uint32_t activeId = 0;
    bool wmMoves = false;        // the window manager offers _NET_WM_MOVERESIZE
    uint32_t dragId = 0;         // moving a window ourselves: its id
    int dragDx = 0, dragDy = 0;  // the pointer's place in it
    int lastRootX = 0, lastRootY = 0;
    Atom aProtocols = 0, aDelete = 0, aType = 0, aDialog = 0, aMotif = 0, aMoveResize = 0;
    int endFd = -1;
    const volatile std::sig_atomic_t* endNote = nullptr;

    ~Impl();
    bool Setup(const X11Options& o, std::string* err);
    bool CheckVisual(const char* whose, std::string* err);
    bool MakeStore(int w, int h);
    void FreeStore();
    void Capture(::Window from);
    void FinishCapture();
    void Grab();
    void TakeMissingGrabs();
    void RetryGrabs();
    int GrabRetryWaitMs() const;
    void SayGrab(bool keyboard, bool held, GrabState& g, uint64_t now);
    void SetupInput();
    bool TakeKeyboardEvent(XEvent& e);
    XIC IcOf(::Window w);
    void DropIcOf(::Window w);
    void ReadLayout(int group);
    WORD CodeOfKey(const XKeyEvent& k);
    void PostKeyCode(const XKeyEvent& k, bool down, bool types);
    bool GivenBack(const XKeyEvent& k);
    void WaitCompletions();
    void SendPending();
    void AddPending(RECT rc);
    void Handle(XEvent& e);
    void Key(XKeyEvent& k, bool down, XIC ic);
    void Resize(int w, int h);
    void FollowScreenSize(int w, int h);
    void PresentShrunk(const uint32_t* pixels, int stride, const RECT& rc);
    void CoverAgain();
    void NoteCoverVisibility(int state);
    int RaiseCoverWhenDue();
    void CoverMappedAgain(XEvent& map);
    void NoteCoverDestroyed();
    void NoteLost();
    void WatchHostState();
    void NoteHostState(const XPropertyEvent& e);
    static void OnIOErrorExit(Display*, void* self) { static_cast<Impl*>(self)->NoteLost(); }
    void SetupConfigure();
    TopWindow* Top(::Window xw);
    TopWindow* TopById(uint32_t id);
    void MakeTop(TopWindow& t);
    void DropTop(TopWindow& t);
    bool SizeTopImage(TopWindow& t);
    void SendTops();
    void HandleTop(TopWindow& t, XEvent& e);
    void PointerEvent(TopWindow& t, InputEvent::Type type, int button, int x, int y);
    void FocusOnClick(TopWindow& t, Time time);
    // Saver pixels to window pixels: the window edge where saver column (or
    // row) s begins, and the saver pixel that window pixel d shows.
    int EdgeX(int s) const { return int((int64_t(s) * winW + cx - 1) / cx); }
    int EdgeY(int s) const { return int((int64_t(s) * winH + cy - 1) / cy); }
    int SrcX(int d) const { return int(int64_t(d) * cx / winW); }
    int SrcY(int d) const { return int(int64_t(d) * cy / winH); }
    uint32_t ToX(uint32_t xrgb) const {
        if (plainXrgb) return (xrgb & 0xFFFFFFu) | opaque;
        return red.Put((xrgb >> 16) & 0xFF) | green.Put((xrgb >> 8) & 0xFF) | blue.Put(xrgb & 0xFF) | opaque;
    }
    uint32_t FromX(uint32_t px) const {
        if (plainXrgb) return px & 0xFFFFFFu;
        return (red.Get(px) << 16) | (green.Get(px) << 8) | blue.Get(px);
    }
    char* Row(int y) const { return img->data + size_t(y) * size_t(img->bytes_per_line); }
    uint32_t* Row32(int y) const { return reinterpret_cast<uint32_t*>(Row(y)); }
};

X11Backend::Impl::~Impl() {
    if (!dpy) return;
    for (TopWindow& t : tops) DropTop(t);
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

// Any TrueColor visual, its pixels packed by its masks into 1 to 4 bytes:
// depths 15 and 16 in two, 24 in three or four, 30 and 32 in four.
bool X11Backend::Impl::CheckVisual(const char* whose, std::string* err) {
    if (visual->c_class != TrueColor || !visual->red_mask || !visual->green_mask || !visual->blue_mask) {
        *err = std::string(whose) + " visual is " + VisualClassName(visual->c_class) + " of depth " +
               std::to_string(depth) + "; Nubo needs a TrueColor visual (of 15, 16, 24, 30 or 32 bits)";
        return false;
    }
    int n = 0, bpp = 0;
    if (XPixmapFormatValues* f = XListPixmapFormats(dpy, &n)) {
        for (int i = 0; i < n; ++i)
            if (f[i].depth == depth) bpp = f[i].bits_per_pixel;
        XFree(f);
    }
    if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        *err = "the display keeps depth " + std::to_string(depth) + " in " + std::to_string(bpp) +
               " bits a pixel; Nubo needs 8, 16, 24 or 32";
        return false;
    }
    pixelBytes = bpp / 8;
    red = Channel(visual->red_mask);
    green = Channel(visual->green_mask);
    blue = Channel(visual->blue_mask);
    plainXrgb =
        pixelBytes == 4 && visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
    // A server of the other byte order cannot share our memory's layout.
    if (useShm && (ImageByteOrder(dpy) == LSBFirst) != HostIsLsb()) useShm = false;
    // The bits of the depth that no colour has are alpha (depth 32): opaque.
    const uint32_t planes = depth >= 32 ? ~0u : (1u << depth) - 1;
    opaque = planes & ~uint32_t(visual->red_mask | visual->green_mask | visual->blue_mask);
    return true;
}

bool X11Backend::Impl::MakeStore(int w, int h) {
    if (useShm) {
        img = XShmCreateImage(dpy, visual, unsigned(depth), ZPixmap, nullptr, &shm, unsigned(w), unsigned(h));
        if (img) {
            shm.shmid = shmget(IPC_PRIVATE, size_t(img->bytes_per_line) * size_t(h), IPC_CREAT | 0600);
            if (shm.shmid >= 0) {
                shm.shmaddr = img->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
                shm.readOnly = False;
                if (shm.shmaddr != reinterpret_cast<char*>(-1)) {
                    g_lastError = 0;
                    XShmAttach(dpy, &shm);
                    XSync(dpy, False);
                    // Gone from the system once both sides let go, however we end.
                    shmctl(shm.shmid, IPC_RMID, nullptr);
                    if (g_lastError == 0) return true;  // a new segment is all zeros
                    shmdt(shm.shmaddr);
                } else {
                    shmctl(shm.shmid, IPC_RMID, nullptr);
                }
            }
            img->data = nullptr;
            XDestroyImage(img);
            img = nullptr;
        }
        // A remote server, or one that cannot attach: send the pixels instead.
        useShm = false;
    }
    img = XCreateImage(dpy, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(w), unsigned(h), 32, 0);
    if (!img) return false;
    img->byte_order = HostIsLsb() ? LSBFirst : MSBFirst;
    img->data = static_cast<char*>(std::calloc(size_t(img->bytes_per_line) * size_t(h), 1));
    if (!img->data) {
        XDestroyImage(img);
        img = nullptr;
        return false;
    }
    return true;
}

void X11Backend::Impl::FreeStore() {
    if (!img) return;
    if (useShm) {
        XShmDetach(dpy, &shm);
        XSync(dpy, False);
        shmdt(shm.shmaddr);
        img->data = nullptr;
    }
    XDestroyImage(img);  // frees our own data
    img = nullptr;
}

// What `from` shows, into the store; what cannot be read stays black.  With
// shared memory the request only goes out here: FinishCapture takes the
// reply, before the store is read or written.
void X11Backend::Impl::Capture(::Window from) {
    if (useShm) {
        captureCookie = xcb_shm_get_image(XGetXCBConnection(dpy), xcb_drawable_t(from), 0, 0, uint16_t(winW),
                                          uint16_t(winH), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_shm_seg_t(shm.shmseg), 0);
        xcb_flush(XGetXCBConnection(dpy));
        capturing = true;
        return;
    }
    g_lastError = 0;
    XGetSubImage(dpy, from, 0, 0, unsigned(winW), unsigned(winH), AllPlanes, ZPixmap, img, 0, 0);
    XSync(dpy, False);
    if (g_lastError != 0) std::memset(img->data, 0, size_t(img->bytes_per_line) * size_t(winH));
}

void X11Backend::Impl::FinishCapture() {
    if (!capturing) return;
    capturing = false;
    xcb_generic_error_t* error = nullptr;
    xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(XGetXCBConnection(dpy), captureCookie, &error);
    if (reply) {
        // The server has made the pages: mapped here by one call, not one
        // fault a page as the capture is read (a hint; older kernels decline).
        madvise(img->data, size_t(img->bytes_per_line) * size_t(winH), MADV_POPULATE_WRITE);
    } else {
        std::memset(img->data, 0, size_t(img->bytes_per_line) * size_t(winH));
    }
    std::free(reply);
    std::free(error);
    // Events that came in with the reply wait in XCB: into Xlib's queue with
    // them, where Wait looks before it sleeps.
    XEventsQueued(dpy, QueuedAfterReading);
}

bool X11Backend::Impl::Setup(const X11Options& o, std::string* err) {
    const char* name = std::getenv("DISPLAY");
    std::string shown = name && *name ? name : "(none)";
    dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        *err = "cannot open display " + shown;
        return false;
    }
    XSetErrorHandler(NoteError);
    XSetIOErrorHandler(QuietIOError);
    XSetIOErrorExitHandler(dpy, OnIOErrorExit, this);
    this->name = shown;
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
    if (windowsMode) {
        visual = DefaultVisual(dpy, screen);
        depth = DefaultDepth(dpy, screen);
        winW = DisplayWidth(dpy, screen);
        winH = DisplayHeight(dpy, screen);
        useShm = false;  // small windows, sent as they change
        if (!CheckVisual("the display's", err)) return false;
        scale = o.scale > 0 ? o.scale : AutoScale(winW, winH);
        cx = std::max(1, winW / scale);
        cy = std::max(1, winH / scale);
        SetupConfigure();
        return true;
    }
    if (hack) {
        win = o.window ? ::Window(o.window) : root;
        XWindowAttributes wa;
        g_lastError = 0;
        if (!XGetWindowAttributes(dpy, win, &wa) || g_lastError) {
            char id[32];
            std::snprintf(id, sizeof id, "0x%lx", o.window);
            *err = std::string("no window ") + id + " on display " + shown;
            return false;
        }
        if (wa.c_class == InputOnly) {
            char id[32];
            std::snprintf(id, sizeof id, "0x%lx", o.window);
            *err = std::string("the window ") + id + " is an InputOnly window: it has no pixels to draw into";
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
    int scale = o.scale > 0 ? o.scale : AutoScale(fullW, fullH);
    cx = std::max(1, fullW / scale);
    cy = std::max(1, fullH / scale);
    if (!MakeStore(winW, winH)) {
        *err = "not enough memory for the screen";
        return false;
    }
    if (!hack) {
        // Made before the capture is asked for: the cursor library's round
        // trips would wait behind the server's copy of the screen.
        char none[8] = {};
        Pixmap bits = XCreateBitmapFromData(dpy, root, none, 1, 1);
        XColor black{};
        blank = cursorShown = XCreatePixmapCursor(dpy, bits, bits, &black, &black, 0, 0);
        XFreePixmap(dpy, bits);
    }
    // What the screen shows before we cover it.
    Capture(hack ? win : root);

    if (!hack) {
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
        // The root's size changes with the monitors (RandR): its
        // ConfigureNotify says so.
        XSelectInput(dpy, root, StructureNotifyMask);
        XStoreName(dpy, win, "Nubo");
        XMapRaised(dpy, win);
    }
    gc = XCreateGC(dpy, win, 0, nullptr);
    // The grabs wait for the map, which the server makes after the capture:
    // taken by the first Wait, once the first frame is on its way.
    grabbing = !hack;
    XFlush(dpy);
    return true;
}

// Opened at the first key: reading the locale's compose table costs more
// than the whole rest of the start, and most runs end on their first key.
// Every mode composes through it, so that the same keys give the same text
// in the settings' dialogs and at the prompt.
void X11Backend::Impl::SetupInput() {
    imOpened = true;
    // Characters through the locale's input method; plain keysyms without one.
    if (std::setlocale(LC_CTYPE, "") && XSupportsLocale()) {
        XSetLocaleModifiers("");
        xim = XOpenIM(dpy, nullptr, nullptr, nullptr);
        if (xim && !windowsMode)
            xic = XCreateIC(xim, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, win, XNFocusWindow,
                            win, nullptr);
    }
}

void X11Backend::Impl::Grab() {
    // The window must be viewable before it can take the grabs.
    XEvent e;
    XWindowEvent(dpy, win, StructureNotifyMask, &e);
    while (e.type != MapNotify) XWindowEvent(dpy, win, StructureNotifyMask, &e);
    XSetInputFocus(dpy, win, RevertToParent, CurrentTime);
    grabsTaken = true;
    TakeMissingGrabs();
}

// ---- the grabs, for as long as they are missing ----

// One try for each grab still missing: a round trip each, and only while
// one is missing.
void X11Backend::Impl::TakeMissingGrabs() {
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
void X11Backend::Impl::SayGrab(bool keyboard, bool held, GrabState& g, uint64_t now) {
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
void X11Backend::Impl::RetryGrabs() {
    if (!grabsTaken || (grabbedKeyboard && grabbedPointer)) return;
    if (MonotonicMs() - grabTriedMs >= kGrabRetryMs) TakeMissingGrabs();
}

// How long the loop may sleep before a retry is due though nothing ticks
// (the ticks wake it sooner, and no wake is added to theirs); -1: none due.
int X11Backend::Impl::GrabRetryWaitMs() const {
    if (!grabsTaken || (grabbedKeyboard && grabbedPointer)) return -1;
    uint64_t since = MonotonicMs() - grabTriedMs;
    return since >= kGrabRetryIdleMs ? 0 : int(kGrabRetryIdleMs - since);
}

// Usually the completions came long ago and sit in the queue.  Else one round
// trip brings every completion the server will ever send for what it has
// done: a put that failed (the host destroyed its window) sends none, and
// must not be waited for.
void X11Backend::Impl::WaitCompletions() {
    XEvent e;
    while (outstanding > 0 && XCheckTypedEvent(dpy, completionType, &e)) --outstanding;
    if (outstanding == 0) return;
    XSync(dpy, False);
    while (outstanding > 0 && XCheckTypedEvent(dpy, completionType, &e)) --outstanding;
    outstanding = 0;
}

void X11Backend::Impl::AddPending(RECT rc) { AddDamage(pending, rc, winW, winH); }

void X11Backend::Impl::SendPending() {
    if (pending.empty() || gone) {
        pending.clear();
        return;
    }
    for (const RECT& r : pending) {
        unsigned w = unsigned(r.right - r.left), h = unsigned(r.bottom - r.top);
        if (r.left == 0 && r.top == 0 && int(w) == winW && int(h) == winH) wholePutSerial = NextRequest(dpy);
        if (useShm) {
            XShmPutImage(dpy, win, gc, img, int(r.left), int(r.top), int(r.left), int(r.top), w, h, True);
            ++outstanding;
        } else {
            XPutImage(dpy, win, gc, img, int(r.left), int(r.top), int(r.left), int(r.top), w, h);
        }
    }
    pending.clear();
    XFlush(dpy);
}

void X11Backend::Impl::Resize(int w, int h) {
    if (w == winW && h == winH) return;
    WaitCompletions();
    pending.clear();
    XImage* old = img;
    XShmSegmentInfo oldShm = shm;
    bool oldUseShm = useShm;
    int oldW = winW;
    int oldH = winH;
    img = nullptr;
    if (!MakeStore(w, h)) {
        // Keep showing what fits.
        img = old;
        shm = oldShm;
        useShm = oldUseShm;
        return;
    }
    // The saver's screen keeps its size and is fitted to the new window.
    winW = w;
    winH = h;
    for (int y = 0; y < h; ++y) {
        int sy = SrcY(y);
        int oy = std::min(int((int64_t(sy) * oldH + cy - 1) / cy), oldH - 1);
        const char* src = old->data + size_t(oy) * size_t(old->bytes_per_line);
        char* dst = Row(y);
        for (int x = 0; x < w; ++x) {
            int ox = std::min(int((int64_t(SrcX(x)) * oldW + cx - 1) / cx), oldW - 1);
            StorePixel(dst, x, pixelBytes, LoadPixel(src, ox, pixelBytes));
        }
    }
    if (oldUseShm) {
        XShmDetach(dpy, &oldShm);
        XSync(dpy, False);
        shmdt(oldShm.shmaddr);
        old->data = nullptr;
    }
    XDestroyImage(old);
    AddPending(RECT{0, 0, winW, winH});
}

// ---- windows mode ----

void X11Backend::Impl::SetupConfigure() {
    gc = XCreateGC(dpy, root, 0, nullptr);
    aProtocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    aDelete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    aType = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False);
    aDialog = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    aMotif = XInternAtom(dpy, "_MOTIF_WM_HINTS", False);
    aMoveResize = XInternAtom(dpy, "_NET_WM_MOVERESIZE", False);
    // A window manager that moves windows for us says so on the root; one
    // that went away leaves no check window behind.
    Atom aCheck = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    Atom aSupported = XInternAtom(dpy, "_NET_SUPPORTED", False);
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    bool wm = false;
    g_lastError = 0;
    if (XGetWindowProperty(dpy, root, aCheck, 0, 1, False, XA_WINDOW, &type, &format, &n, &after, &data) == Success &&
        data && n == 1) {
        ::Window check = *reinterpret_cast<::Window*>(data);
        XWindowAttributes wa;
        wm = XGetWindowAttributes(dpy, check, &wa) && g_lastError == 0;
    }
    if (data) XFree(data);
    data = nullptr;
    if (wm &&
        XGetWindowProperty(dpy, root, aSupported, 0, 4096, False, XA_ATOM, &type, &format, &n, &after, &data) ==
            Success &&
        data) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < n; ++i)
            if (atoms[i] == aMoveResize) wmMoves = true;
    }
    if (data) XFree(data);
}

TopWindow* X11Backend::Impl::Top(::Window xw) {
    for (TopWindow& t : tops)
        if (t.xw == xw) return &t;
    return nullptr;
}

TopWindow* X11Backend::Impl::TopById(uint32_t id) {
    for (TopWindow& t : tops)
        if (t.id == id) return &t;
    return nullptr;
}

bool X11Backend::Impl::SizeTopImage(TopWindow& t) {
    int w = std::max<int>(1, (t.rc.right - t.rc.left) * scale), h = std::max<int>(1, (t.rc.bottom - t.rc.top) * scale);
    if (t.img && t.img->width == w && t.img->height == h) return true;
    if (t.img) XDestroyImage(t.img);
    t.img = XCreateImage(dpy, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(w), unsigned(h), 32, 0);
    if (!t.img) return false;
    t.img->byte_order = HostIsLsb() ? LSBFirst : MSBFirst;
    t.img->data = static_cast<char*>(std::calloc(size_t(t.img->bytes_per_line) * size_t(h), 1));
    if (!t.img->data) {
        XDestroyImage(t.img);
        t.img = nullptr;
        return false;
    }
    return true;
}

void X11Backend::Impl::MakeTop(TopWindow& t) {
    int w = std::max<int>(1, (t.rc.right - t.rc.left) * scale), h = std::max<int>(1, (t.rc.bottom - t.rc.top) * scale);
    XSetWindowAttributes a{};
    a.background_pixmap = None;  // nothing shows before its pixels
    a.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                   ExposureMask | StructureNotifyMask | FocusChangeMask;
    t.xw = XCreateWindow(dpy, root, int(t.rc.left) * scale, int(t.rc.top) * scale, unsigned(w), unsigned(h), 0, depth,
                         InputOutput, visual, CWBackPixmap | CWEventMask, &a);
    XStoreName(dpy, t.xw, t.title.c_str());
    XClassHint cls{const_cast<char*>("nubo"), const_cast<char*>("Nubo")};
    XSetClassHint(dpy, t.xw, &cls);
    XSetWMProtocols(dpy, t.xw, &aDelete, 1);
    XChangeProperty(dpy, t.xw, aType, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&aDialog), 1);
    // No decorations: flags MWM_HINTS_DECORATIONS, decorations none.
    long motif[5] = {2, 0, 0, 0, 0};
    XChangeProperty(dpy, t.xw, aMotif, aMotif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(motif), 5);
    // At its place and of its size, as the program made it.
    XSizeHints* sh = XAllocSizeHints();
    if (sh) {
        sh->flags = USPosition | PPosition | PMinSize | PMaxSize;
        sh->x = int(t.rc.left) * scale;
        sh->y = int(t.rc.top) * scale;
        sh->min_width = sh->max_width = w;
        sh->min_height = sh->max_height = h;
        XSetWMNormalHints(dpy, t.xw, sh);
        XFree(sh);
    }
    XWMHints* wh = XAllocWMHints();
    if (wh) {
        wh->flags = InputHint;
        wh->input = True;
        XSetWMHints(dpy, t.xw, wh);
        XFree(wh);
    }
    SizeTopImage(t);
}

void X11Backend::Impl::DropTop(TopWindow& t) {
    if (t.xw) DropIcOf(t.xw);
    if (t.xw) XDestroyWindow(dpy, t.xw);
    if (t.img) XDestroyImage(t.img);
    t.xw = 0;
    t.img = nullptr;
    if (t.id && dragId == t.id) dragId = 0;
}

void X11Backend::Impl::SendTops() {
    bool sent = false;
    for (TopWindow& t : tops) {
        if (t.pending.empty()) continue;
        sent = true;
        if (t.img && t.viewable)
            for (const RECT& r : t.pending)
                XPutImage(dpy, t.xw, gc, t.img, int(r.left), int(r.top), int(r.left), int(r.top),
                          unsigned(r.right - r.left), unsigned(r.bottom - r.top));
        t.pending.clear();
    }
    if (sent) XFlush(dpy);
}

void X11Backend::Impl::PointerEvent(TopWindow& t, InputEvent::Type type, int button, int x, int y) {
    auto down = [this](int v) { return v >= 0 ? v / scale : -((-v + scale - 1) / scale); };
    InputEvent e;
    e.type = type;
    e.button = button;
    e.x = std::clamp(int(t.rc.left) + down(x), 0, cx - 1);
    e.y = std::clamp(int(t.rc.top) + down(y), 0, cy - 1);
    events.push_back(e);
}

// A click in one of our windows gives it the keyboard where nothing else
// does: without a window manager (or after one died) the focus stays where
// another client put it.  A manager that focuses on click has done so before
// the press reaches us, and then nothing changes here.  A modal dialog's
// owner hands it on to the dialog (FocusIn).
void X11Backend::Impl::FocusOnClick(TopWindow& t, Time time) {
    ::Window focus = 0;
    int revert;
    XGetInputFocus(dpy, &focus, &revert);
    if (!t.viewable || Top(focus)) return;
    XSetInputFocus(dpy, t.xw, RevertToParent, time);
}

void X11Backend::Impl::HandleTop(TopWindow& t, XEvent& e) {
    switch (e.type) {
    case Expose: {
        RECT r{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width, e.xexpose.y + e.xexpose.height};
        t.pending.push_back(r);
        break;
    }
    case MapNotify:
        t.viewable = true;
        if (t.id == activeId) XSetInputFocus(dpy, t.xw, RevertToParent, CurrentTime);
        break;
    case UnmapNotify: t.viewable = false; break;
    case FocusIn: {
        // A window manager gave the keyboard to one of ours that the
        // platform has not activated (a click on a modal dialog's owner):
        // it goes back to the active one, as the platform's focus stayed.
        if (e.xfocus.mode == NotifyGrab || e.xfocus.mode == NotifyUngrab || e.xfocus.detail == NotifyPointer) break;
        TopWindow* a = t.id != activeId ? TopById(activeId) : nullptr;
        if (a && a->viewable) XSetInputFocus(dpy, a->xw, RevertToParent, CurrentTime);
        break;
    }
    case ConfigureNotify: {
        if (int32_t(e.xconfigure.serial - t.moveSerial) < 0) break;  // before our own move
        int x = e.xconfigure.x, y = e.xconfigure.y;
        if (!e.xconfigure.send_event) {
            // Within a window manager's frame: where it is on the root.
            ::Window child;
            if (!XTranslateCoordinates(dpy, t.xw, root, 0, 0, &x, &y, &child)) break;
        }
        int nx = x / scale, ny = y / scale;
        if (nx == t.rc.left && ny == t.rc.top) break;
        t.rc = RECT{nx, ny, nx + (t.rc.right - t.rc.left), ny + (t.rc.bottom - t.rc.top)};
        InputEvent m;
        m.type = InputEvent::Type::WindowMoved;
        m.window = t.id;
        m.x = nx;
        m.y = ny;
        events.push_back(m);
        break;
    }
    case ClientMessage:
        if (e.xclient.message_type == aProtocols && Atom(e.xclient.data.l[0]) == aDelete) {
            InputEvent c;
            c.type = InputEvent::Type::WindowClose;
            c.window = t.id;
            events.push_back(c);
        }
        break;
    case MotionNotify:
        lastRootX = e.xmotion.x_root;
        lastRootY = e.xmotion.y_root;
        if (dragId) {
            // Our own move, with no window manager to make it.
            if (TopWindow* d = TopById(dragId)) {
                int nx = (lastRootX - dragDx) / scale, ny = (lastRootY - dragDy) / scale;
                if (nx == d->rc.left && ny == d->rc.top) break;
                d->moveSerial = NextRequest(dpy);
                XMoveWindow(dpy, d->xw, nx * scale, ny * scale);
                d->rc = RECT{nx, ny, nx + (d->rc.right - d->rc.left), ny + (d->rc.bottom - d->rc.top)};
                InputEvent m;
                m.type = InputEvent::Type::WindowMoved;
                m.window = d->id;
                m.x = nx;
                m.y = ny;
                events.push_back(m);
            }
            break;
        }
        PointerEvent(t, InputEvent::Type::MouseMove, 0, e.xmotion.x, e.xmotion.y);
        break;
    case ButtonPress:
    case ButtonRelease: {
        static constexpr int kButton[4] = {-1, 0, 2, 1};
        lastRootX = e.xbutton.x_root;
        lastRootY = e.xbutton.y_root;
        if (e.type == ButtonPress) FocusOnClick(t, e.xbutton.time);
        if (e.xbutton.button < 1 || e.xbutton.button > 3) break;
        if (dragId && e.type == ButtonRelease && e.xbutton.button == 1) dragId = 0;
        PointerEvent(t, e.type == ButtonPress ? InputEvent::Type::ButtonDown : InputEvent::Type::ButtonUp,
                     kButton[e.xbutton.button], e.xbutton.x, e.xbutton.y);
        break;
    }
    default: break;
    }
}

// ---- keys and text ----

// Keys, the keyboard's changes and the input method's own traffic; true
// when the event was one of them.
bool X11Backend::Impl::TakeKeyboardEvent(XEvent& e) {
    if (e.type == MappingNotify) {
        if (e.xmapping.request != MappingPointer) {
            XRefreshKeyboardMapping(&e.xmapping);
            layoutGroup = -1;
        }
        return true;
    }
    if (e.type != KeyPress && e.type != KeyRelease) return xim && XFilterEvent(&e, None);
    if (hack || (windowsMode && !Top(e.xkey.window))) return true;
    if (!imOpened) SetupInput();
    XIC ic = IcOf(e.xkey.window);
    if (ic && ic != focusIc) {
        if (focusIc) XUnsetICFocus(focusIc);
        XSetICFocus(ic);
        focusIc = ic;
    }
    if (XFilterEvent(&e, None)) {
        // A dead key, or a key of a compose sequence: its text comes later,
        // as an event of its own, but the key went down now (a dead key
        // ends a saver as any key does).
        if (e.xkey.keycode != 0) {
            taken[takenNext++ % taken.size()] = TakenKey{e.type, e.xkey.keycode, e.xkey.time};
            PostKeyCode(e.xkey, e.type == KeyPress, true);
        }
        return true;
    }
    Key(e.xkey, e.type == KeyPress, ic);
    return true;
}

// The saver's window has its context; in windows mode each window gets
// one at its first key.
XIC X11Backend::Impl::IcOf(::Window w) {
    if (!windowsMode) return xic;
    if (!xim) return nullptr;
    for (auto& [window, ic] : ics)
        if (window == w) return ic;
    XIC ic = XCreateIC(xim, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, w, XNFocusWindow, w,
                       nullptr);
    if (ic) ics.emplace_back(w, ic);
    return ic;
}

void X11Backend::Impl::DropIcOf(::Window w) {
    for (size_t i = 0; i < ics.size(); ++i)
        if (ics[i].first == w) {
            if (ics[i].second == focusIc) focusIc = nullptr;
            XDestroyIC(ics[i].second);
            ics.erase(ics.begin() + long(i));
            return;
        }
}

// The layout's keys in keyboard group `group`: each key's place and its
// first two levels, whence its virtual key.
void X11Backend::Impl::ReadLayout(int group) {
    layoutGroup = group;
    layout.Clear();
    int minKey = 8, maxKey = 255;
    XDisplayKeycodes(dpy, &minKey, &maxKey);
    XkbDescPtr kb = XkbGetMap(dpy, 0, XkbUseCoreKbd);
    const bool named = kb && XkbGetNames(dpy, XkbKeyNamesMask, kb) == Success && kb->names && kb->names->keys;
    for (int kc = std::max(minKey, 0); kc <= std::min(maxKey, 255); ++kc) {
        KeySym plain = XkbKeycodeToKeysym(dpy, KeyCode(kc), group, 0);
        KeySym shifted = XkbKeycodeToKeysym(dpy, KeyCode(kc), group, 1);
        if (plain == NoSymbol && group != 0) {
            // A key the group leaves out keeps the first group's.
            plain = XkbKeycodeToKeysym(dpy, KeyCode(kc), 0, 0);
            shifted = XkbKeycodeToKeysym(dpy, KeyCode(kc), 0, 1);
        }
        std::string_view place;
        if (named && kc >= kb->min_key_code && kc <= kb->max_key_code)
            place = std::string_view(kb->names->keys[kc].name, strnlen(kb->names->keys[kc].name, XkbKeyNameLength));
        layout.Add(unsigned(kc), place, plain, shifted);
    }
    if (kb) XkbFreeKeyboard(kb, 0, True);
    layout.Finish();
}

WORD X11Backend::Impl::CodeOfKey(const XKeyEvent& k) {
    int group = XkbGroupForCoreState(k.state);
    if (group != layoutGroup) ReadLayout(group);
    return layout.VirtualKey(k.keycode);
}

// A key's WM_KEYDOWN or WM_KEYUP: the layout's code as the key goes down,
// the same code as it comes up.  A key that types but has no code of its own
// still goes down (VK_OEM_8), so that it ends a saver and reaches a prompt.
void X11Backend::Impl::PostKeyCode(const XKeyEvent& k, bool down, bool types) {
    if (k.keycode == 0 || k.keycode >= downVk.size()) return;
    WORD vk;
    if (down) {
        vk = CodeOfKey(k);
        if (!vk && types) vk = VK_OEM_8;
        downVk[k.keycode] = vk;
    } else {
        vk = downVk[k.keycode] ? downVk[k.keycode] : CodeOfKey(k);
        downVk[k.keycode] = 0;
    }
    if (!vk) return;
    InputEvent e;
    e.type = down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
    e.vk = vk;
    e.alt = (k.state & Mod1Mask) != 0;
    events.push_back(e);
}

// The input method took this key before (its code went out then) and gives
// it back now.
bool X11Backend::Impl::GivenBack(const XKeyEvent& k) {
    for (TakenKey& t : taken)
        if (t.keycode == k.keycode && t.type == k.type && t.time == k.time) {
            t = TakenKey{};
            return true;
        }
    return false;
}

// A key the input method left to us, or the text it composed (keycode 0):
// the key's code, then its characters in Windows-1252, and a refusal (a
// beep) for each character that has no byte there.
void X11Backend::Impl::Key(XKeyEvent& k, bool down, XIC ic) {
    const bool givenBack = k.keycode != 0 && GivenBack(k);
    if (!down) {
        if (!givenBack) PostKeyCode(k, false, false);
        return;
    }
    std::string text;
    int refused = 0;
    char buf[64];
    std::string big;
    KeySym ks = 0;
    if (ic) {
        Status st;
        int n = Xutf8LookupString(ic, &k, buf, sizeof buf - 1, &ks, &st);
        const char* got = buf;
        if (st == XBufferOverflow && n > 0) {
            // A long commit of an input method.
            big.resize(size_t(n) + 1);
            n = Xutf8LookupString(ic, &k, big.data(), n, &ks, &st);
            got = big.data();
        }
        if ((st == XLookupChars || st == XLookupBoth) && n > 0)
            text = x11::AnsiFromUtf8(std::string_view(got, size_t(n)), &refused);
    } else {
        XLookupString(&k, buf, sizeof buf - 1, &ks, nullptr);
        uint32_t cp = x11::UnicodeForKeysym(ks);
        int a = x11::AnsiFromUnicode(cp);
        if (a > 0)
            text = std::string(1, char(a));
        else if (cp >= 0x20 && a < 0)
            refused = 1;
    }
    if (k.keycode != 0 && !givenBack) PostKeyCode(k, true, !text.empty() || refused > 0);
    // Return, Tab, Backspace and Escape are characters too, as on Windows.
    if (text.empty() && refused == 0 && k.keycode < downVk.size()) {
        switch (downVk[k.keycode]) {
        case VK_RETURN: text = "\r"; break;
        case VK_TAB: text = "\t"; break;
        case VK_BACK: text = "\b"; break;
        case VK_ESCAPE: text = "\x1B"; break;
        default: break;
        }
    }
    const bool alt = (k.state & Mod1Mask) != 0;
    for (char c : text) {
        InputEvent ch;
        ch.type = InputEvent::Type::Char;
        ch.ch = c;
        ch.alt = alt;
        events.push_back(ch);
    }
    for (int i = 0; i < refused; ++i) {
        InputEvent no;
        no.type = InputEvent::Type::Char;
        no.refused = true;
        events.push_back(no);
    }
}

void X11Backend::Impl::Handle(XEvent& e) {
    if (e.type == completionType) {
        if (outstanding > 0) --outstanding;
        return;
    }
    if (TakeKeyboardEvent(e)) return;
    if (windowsMode) {
        if (TopWindow* t = Top(e.xany.window)) HandleTop(*t, e);
        return;
    }
    switch (e.type) {
    case Expose:
        // Our window has no background: until the platform first presents,
        // the screen under it still shows the capture the store holds.  And
        // an exposure from before a put of the whole window was made good by
        // that put.
        if (ownWindow && !presented) break;
        if (int32_t(e.xexpose.serial - wholePutSerial) < 0) break;
        AddPending(RECT{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width, e.xexpose.y + e.xexpose.height});
        break;
    case VisibilityNotify:
        if (ownWindow && e.xvisibility.window == win) NoteCoverVisibility(e.xvisibility.state);
        break;
    case ConfigureNotify:
        if (hack && e.xconfigure.window == win) Resize(e.xconfigure.width, e.xconfigure.height);
        if (ownWindow && e.xconfigure.window == root) FollowScreenSize(e.xconfigure.width, e.xconfigure.height);
        break;
    case UnmapNotify:
        if (ownWindow && e.xunmap.window == win) CoverAgain();
        break;
    case MapNotify:
        if (ownWindow && remapping && e.xmap.window == win) CoverMappedAgain(e);
        break;
    case PropertyNotify:
        if (hack) NoteHostState(e.xproperty);
        break;
    case DestroyNotify:
        if (ownWindow && e.xdestroywindow.window == win) NoteCoverDestroyed();
        if (hack && e.xdestroywindow.window == win && !gone) {
            gone = true;
            std::fprintf(stderr, "nubo: the window 0x%lx was destroyed by its host; the saver ends\n", win);
        }
        break;
    case MotionNotify: {
        // Motion from before our last warp would undo it.
        if (hack || int32_t(e.xmotion.serial - warpSerial) < 0) break;
        InputEvent m;
        m.type = InputEvent::Type::MouseMove;
        m.x = std::clamp(SrcX(e.xmotion.x), 0, cx - 1);
        m.y = std::clamp(SrcY(e.xmotion.y), 0, cy - 1);
        events.push_back(m);
        break;
    }
    case ButtonPress:
    case ButtonRelease: {
        // Buttons 4 to 7 are a wheel, which Windows 3.1 never knew.
        static constexpr int kButton[4] = {-1, 0, 2, 1};
        if (hack || e.xbutton.button < 1 || e.xbutton.button > 3) break;
        InputEvent b;
        b.type = e.type == ButtonPress ? InputEvent::Type::ButtonDown : InputEvent::Type::ButtonUp;
        b.button = kButton[e.xbutton.button];
        b.x = std::clamp(SrcX(e.xbutton.x), 0, cx - 1);
        b.y = std::clamp(SrcY(e.xbutton.y), 0, cy - 1);
        events.push_back(b);
        break;
    }
    default: break;
    }
}

// The saver's screen into a smaller window (a preview): each window pixel
// is the mean of the saver pixels it stands for, so that thin marks and
// edges shrink to fainter ones instead of coming and going.  Along an axis
// that is not smaller, the box is the one pixel that window pixel shows.
void X11Backend::Impl::PresentShrunk(const uint32_t* pixels, int stride, const RECT& rc) {
    const RECT out{LONG(int64_t(rc.left) * winW / cx), LONG(int64_t(rc.top) * winH / cy), EdgeX(rc.right),
                   EdgeY(rc.bottom)};
    auto box = [](int d, int from, int to, int size) {
        int a = int(int64_t(d) * from / to), b = int(int64_t(d + 1) * from / to);
        return std::pair<int, int>{a, std::min(size, std::max(a + 1, b))};
    };
    for (int y = out.top; y < out.bottom; ++y) {
        const auto [y0, y1] = box(y, cy, winH, cy);
        char* row = Row(y);
        for (int x = out.left; x < out.right; ++x) {
            const auto [x0, x1] = box(x, cx, winW, cx);
            uint64_t r = 0, g = 0, b = 0;
            for (int sy = y0; sy < y1; ++sy) {
                const uint32_t* src = pixels + size_t(sy) * size_t(stride);
                for (int sx = x0; sx < x1; ++sx) {
                    r += (src[sx] >> 16) & 0xFF;
                    g += (src[sx] >> 8) & 0xFF;
                    b += src[sx] & 0xFF;
                }
            }
            const uint64_t n = uint64_t(y1 - y0) * uint64_t(x1 - x0);
            StorePixel(row, x, pixelBytes, ToX(uint32_t((r / n) << 16 | (g / n) << 8 | (b / n))));
        }
    }
    AddPending(out);
}

// The screen grew or shrank: the saver's window covers it again, all of it,
// and the saver's screen, which keeps its size, is stretched over it.
void X11Backend::Impl::FollowScreenSize(int w, int h) {
    if (w == winW && h == winH) return;
    XMoveResizeWindow(dpy, win, 0, 0, unsigned(w), unsigned(h));
    Resize(w, h);
}

// Kept above whatever maps over the saver, holding back against a window
// that fights for the top: each raise of ours costs the server a repaint of
// both windows, and a fight without a pause takes a core.
void X11Backend::Impl::NoteCoverVisibility(int state) {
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
int X11Backend::Impl::RaiseCoverWhenDue() {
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
void X11Backend::Impl::CoverAgain() {
    grabbedKeyboard = grabbedPointer = false;
    remapping = true;
    XMapRaised(dpy, win);
}

// Mapped again: the grabs as at the start (Grab waits for this map, so it
// goes back into the queue for it), and the whole window from the store.
void X11Backend::Impl::CoverMappedAgain(XEvent& map) {
    remapping = false;
    XPutBackEvent(dpy, &map);
    grabbing = true;
    AddPending(RECT{0, 0, winW, winH});
}

// Another client destroyed the saver's window: the run ends as when a host
// takes its window back.
void X11Backend::Impl::NoteCoverDestroyed() {
    if (gone) return;
    gone = true;
    std::fprintf(stderr, "nubo: the saver's window was destroyed by another client; the saver ends\n");
}

// ---- hack mode: xscreensaver's own state ----

namespace {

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

// xscreensaver's daemon unblanks at once, but its xscreensaver-gfx, which
// sends the hack SIGTERM, can take seconds to notice that it was told to (a
// signal that lands outside its poll waits for its next timer).  A hack
// started by an xscreensaver that blanks therefore also follows the daemon's
// state on the root, and ends when that says unblanked.  Where xscreensaver
// is idle or absent (another host, a preview, -root on a desktop) nothing is
// watched.
void X11Backend::Impl::WatchHostState() {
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

void X11Backend::Impl::NoteHostState(const XPropertyEvent& e) {
    if (!aSaverStatus || e.window != root || e.atom != aSaverStatus) return;
    if (SaverStatusOf(dpy, root, aSaverStatus) == 0) hostUnblanked = true;
}

void X11Backend::Impl::NoteLost() {
    if (lost) return;
    lost = true;
    std::fprintf(stderr, "nubo: lost the connection to display %s; the %s ends\n", name.c_str(),
                 windowsMode ? "configuration" : "saver");
}

X11Backend::X11Backend(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}
X11Backend::~X11Backend() = default;

std::unique_ptr<X11Backend> X11Backend::Open(const X11Options& options, std::string* err) {
    auto impl = std::make_unique<Impl>();
    if (!impl->Setup(options, err)) return nullptr;
    return std::unique_ptr<X11Backend>(new X11Backend(std::move(impl)));
}

std::string X11Backend::DisplayName() const { return DisplayString(d_->dpy); }
int X11Backend::ScreenWidth() const { return d_->cx; }
int X11Backend::ScreenHeight() const { return d_->cy; }
int X11Backend::StopCode() const { return d_->lost ? 1 : 0; }

void X11Backend::CaptureScreen(uint32_t* pixels, int stride) {
    Impl& d = *d_;
    if (d.windowsMode) {
        // The real desktop shows around the windows: nothing to capture.
        return;
    }
    d.FinishCapture();
    // Window column of each saver column, worked out once.
    std::vector<int> col(size_t(d.cx));
    for (int x = 0; x < d.cx; ++x) col[size_t(x)] = std::min(d.EdgeX(x), d.winW - 1);
    const bool oneToOne = d.winW == d.cx && d.winH == d.cy;
    for (int y = 0; y < d.cy; ++y) {
        const char* row = d.Row(std::min(d.EdgeY(y), d.winH - 1));
        uint32_t* dst = pixels + size_t(y) * size_t(stride);
        if (oneToOne && d.plainXrgb) {
            const uint32_t* src = reinterpret_cast<const uint32_t*>(row);
            for (int x = 0; x < d.cx; ++x) dst[x] = src[x] & 0xFFFFFFu;
        } else {
            for (int x = 0; x < d.cx; ++x) dst[x] = d.FromX(LoadPixel(row, col[size_t(x)], d.pixelBytes));
        }
    }
}

void X11Backend::Present(const uint32_t* pixels, int stride, const RECT& rcIn) {
    Impl& d = *d_;
    RECT rc{std::max<LONG>(rcIn.left, 0), std::max<LONG>(rcIn.top, 0), std::min<LONG>(rcIn.right, d.cx),
            std::min<LONG>(rcIn.bottom, d.cy)};
    if (d.windowsMode) {
        // Each window from its own pixels, into its own store.
        for (TopWindow& t : d.tops) {
            if (!t.shown || !t.pixels || !t.img) continue;
            RECT part{std::max(rc.left, t.rc.left), std::max(rc.top, t.rc.top), std::min(rc.right, t.rc.right),
                      std::min(rc.bottom, t.rc.bottom)};
            if (part.left >= part.right || part.top >= part.bottom) continue;
            const int s = d.scale;
            for (int y = part.top; y < part.bottom; ++y) {
                const uint32_t* src = t.pixels + size_t(y - t.rc.top) * size_t(t.stride) - t.rc.left;
                for (int ry = 0; ry < s; ++ry) {
                    char* dst = t.img->data + size_t((y - t.rc.top) * s + ry) * size_t(t.img->bytes_per_line);
                    uint32_t* dst32 = reinterpret_cast<uint32_t*>(dst);
                    for (int x = part.left; x < part.right; ++x) {
                        uint32_t v = d.ToX(src[x]);
                        for (int rx = 0; rx < s; ++rx) {
                            if (d.pixelBytes == 4)
                                dst32[(x - t.rc.left) * s + rx] = v;
                            else
                                StorePixel(dst, (x - t.rc.left) * s + rx, d.pixelBytes, v);
                        }
                    }
                }
            }
            t.pending.push_back(RECT{(part.left - t.rc.left) * s, (part.top - t.rc.top) * s,
                                     (part.right - t.rc.left) * s, (part.bottom - t.rc.top) * s});
        }
        return;
    }
    if (!pixels || rc.left >= rc.right || rc.top >= rc.bottom) return;
    d.FinishCapture();
    d.presented = true;
    // The server may still be reading the store.
    d.WaitCompletions();
    if (d.cx > d.winW || d.cy > d.winH) {
        d.PresentShrunk(pixels, stride, rc);
        return;
    }
    RECT out{d.EdgeX(rc.left), d.EdgeY(rc.top), d.EdgeX(rc.right), d.EdgeY(rc.bottom)};
    const bool oneToOne = d.winW == d.cx && d.winH == d.cy;
    for (int y = out.top; y < out.bottom; ++y) {
        const uint32_t* src = pixels + size_t(oneToOne ? y : d.SrcY(y)) * size_t(stride);
        if (d.pixelBytes != 4) {
            char* row = d.Row(y);
            for (int x = out.left; x < out.right; ++x)
                StorePixel(row, x, d.pixelBytes, d.ToX(src[oneToOne ? x : d.SrcX(x)]));
            continue;
        }
        uint32_t* dst = d.Row32(y);
        if (oneToOne && d.plainXrgb && !d.opaque) {
            std::memcpy(dst + out.left, src + out.left, size_t(out.right - out.left) * sizeof(uint32_t));
        } else if (oneToOne) {
            for (int x = out.left; x < out.right; ++x) dst[x] = d.ToX(src[x]);
        } else {
            for (int x = out.left, sx = rc.left, next = d.EdgeX(rc.left + 1); x < out.right; ++x) {
                if (x >= next) next = d.EdgeX(++sx + 1);
                dst[x] = d.ToX(src[sx]);
            }
        }
    }
    d.AddPending(out);
}

DWORD X11Backend::Now() { return DWORD(MonotonicMs()); }

WaitResult X11Backend::Wait(Deadline deadline, InputEvent* event) {
    Impl& d = *d_;
    d.FinishCapture();
    for (;;) {
        if ((d.endNote && *d.endNote) || d.gone || d.lost || d.hostUnblanked) return WaitResult::Stop;
        if (!d.events.empty()) {
            if (event) *event = d.events.front();
            d.events.pop_front();
            return WaitResult::Event;
        }
        if (d.windowsMode)
            d.SendTops();
        else
            d.SendPending();
        // The grabs once the first frame is on its way.
        if (d.grabbing) {
            d.grabbing = false;
            d.Grab();
            continue;
        }
        d.RetryGrabs();
        // What was read from the connection already; the connection itself
        // is read only when poll says something came, so a timer's tick
        // costs one poll and nothing more.
        // (Any other Xlib call would read the connection too.)  Every
        // request is flushed where it is made.
        if (QLength(d.dpy) > 0) {
            XEvent e;
            XNextEvent(d.dpy, &e);
            unsigned long before = NextRequest(d.dpy);
            d.Handle(e);
            if (NextRequest(d.dpy) != before) XFlush(d.dpy);  // what the event asked for (a raise, a move)
            continue;
        }
        int timeout = d.RaiseCoverWhenDue();
        if (deadline) {
            int32_t left = int32_t(*deadline - Now());
            if (left <= 0) return WaitResult::Timeout;
            timeout = timeout < 0 ? left : std::min(timeout, int(left));
        }
        if (int retry = d.GrabRetryWaitMs(); retry >= 0 && (timeout < 0 || retry < timeout)) timeout = retry;
        pollfd fds[2] = {{ConnectionNumber(d.dpy), POLLIN, 0}, {d.endFd, POLLIN, 0}};
        int r = poll(fds, d.endFd >= 0 ? 2 : 1, timeout);
        if (r < 0 && errno != EINTR) return WaitResult::Stop;
        if (r > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
            d.NoteLost();
            return WaitResult::Stop;
        }
        if (r > 0 && (fds[0].revents & POLLIN)) XEventsQueued(d.dpy, QueuedAfterReading);
    }
}

bool X11Backend::InitialCursor(int* x, int* y) {
    Impl& d = *d_;
    if (d.hack) return false;
    ::Window r, c;
    int rx, ry, wx, wy;
    unsigned mask;
    if (d.windowsMode) {
        if (!XQueryPointer(d.dpy, d.root, &r, &c, &rx, &ry, &wx, &wy, &mask)) return false;
        *x = std::clamp(rx / d.scale, 0, d.cx - 1);
        *y = std::clamp(ry / d.scale, 0, d.cy - 1);
        return true;
    }
    if (!XQueryPointer(d.dpy, d.win, &r, &c, &rx, &ry, &wx, &wy, &mask)) return false;
    *x = d.SrcX(std::clamp(wx, 0, d.winW - 1));
    *y = d.SrcY(std::clamp(wy, 0, d.winH - 1));
    return true;
}

bool X11Backend::HoldsKeyboard() const { return !d_->ownWindow || d_->grabbedKeyboard; }

void X11Backend::Beep() {
    if (d_->hack) return;  // the host's screen
    XBell(d_->dpy, 0);
    XFlush(d_->dpy);
}

void X11Backend::WarpCursor(int x, int y) {
    Impl& d = *d_;
    if (d.hack) return;  // the host's pointer
    if (d.windowsMode) {
        XWarpPointer(d.dpy, None, d.root, 0, 0, 0, 0, std::clamp(x, 0, d.cx - 1) * d.scale,
                     std::clamp(y, 0, d.cy - 1) * d.scale);
        XFlush(d.dpy);
        return;
    }
    d.warpSerial = NextRequest(d.dpy);
    XWarpPointer(d.dpy, None, d.win, 0, 0, 0, 0, d.EdgeX(std::clamp(x, 0, d.cx - 1)),
                 d.EdgeY(std::clamp(y, 0, d.cy - 1)));
    XFlush(d.dpy);
}

void X11Backend::ShowCursor(bool visible) {
    Impl& d = *d_;
    if (!d.ownWindow) return;
    if (visible && !d.arrow) d.arrow = XCreateFontCursor(d.dpy, XC_left_ptr);
    Cursor c = visible ? d.arrow : d.blank;
    d.cursorShown = c;
    XDefineCursor(d.dpy, d.win, c);
    if (d.grabbedPointer)
        XChangeActivePointerGrab(d.dpy, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, c, CurrentTime);
    XFlush(d.dpy);
}

void X11Backend::TopLevelWindows(const TopLevel* list, int n) {
    Impl& d = *d_;
    if (!d.windowsMode) return;  // one window covers the screen
    std::vector<TopWindow> next;
    std::vector<::Window> toMap;  // mapped once they say whose they are
    next.reserve(size_t(n));
    bool made = false;
    for (int i = 0; i < n; ++i) {
        const TopLevel& l = list[i];
        TopWindow t;
        if (TopWindow* old = d.TopById(l.id)) {
            t = std::move(*old);
            old->id = 0;  // taken over: nothing left to drop
            old->xw = 0;
            old->img = nullptr;
        }
        bool fresh = t.xw == 0;
        RECT was = t.rc;
        t.id = l.id;
        t.rc = l.rc;
        t.pixels = l.pixels;
        t.stride = l.stride;
        std::string title = l.title ? l.title : "";
        if (fresh) {
            t.title = title;
            t.owner = l.owner;
            d.MakeTop(t);
            made = true;
        } else {
            if (title != t.title) {
                t.title = title;
                XStoreName(d.dpy, t.xw, t.title.c_str());
            }
            bool moved = was.left != l.rc.left || was.top != l.rc.top;
            bool sized = (was.right - was.left) != (l.rc.right - l.rc.left) ||
                         (was.bottom - was.top) != (l.rc.bottom - l.rc.top);
            if (moved || sized) {
                t.moveSerial = NextRequest(d.dpy);
                XMoveResizeWindow(d.dpy, t.xw, int(l.rc.left) * d.scale, int(l.rc.top) * d.scale,
                                  unsigned(std::max<LONG>(1, (l.rc.right - l.rc.left) * d.scale)),
                                  unsigned(std::max<LONG>(1, (l.rc.bottom - l.rc.top) * d.scale)));
                if (sized) d.SizeTopImage(t);
            }
            if (l.owner != t.owner) {
                t.owner = l.owner;
                made = true;
            }
        }
        bool map = false;
        if (l.shown != t.shown) {
            t.shown = l.shown;
            if (t.shown) {
                map = true;
            } else {
                XUnmapWindow(d.dpy, t.xw);
                t.viewable = false;
            }
        }
        if (map) toMap.push_back(t.xw);
        next.push_back(std::move(t));
    }
    for (TopWindow& t : d.tops) d.DropTop(t);  // those that are gone
    bool restack = next.size() != d.tops.size();
    for (size_t i = 0; !restack && i < next.size(); ++i) restack = next[i].id != d.tops[i].id;
    d.tops = std::move(next);
    // Owned windows stay with their owners (made after the owner was).
    if (made)
        for (TopWindow& t : d.tops)
            if (TopWindow* o = t.owner ? d.TopById(t.owner) : nullptr) XSetTransientForHint(d.dpy, t.xw, o->xw);
    // After the hint: a window manager reads it when the window maps.
    for (::Window w : toMap) XMapWindow(d.dpy, w);
    if (restack && d.tops.size() > 1) {
        std::vector<::Window> order;
        for (const TopWindow& t : d.tops) order.push_back(t.xw);
        XRestackWindows(d.dpy, order.data(), int(order.size()));
    }
    uint32_t active = 0;
    for (int i = 0; i < n; ++i)
        if (list[i].active && list[i].shown) active = list[i].id;
    if (active != d.activeId) {
        d.activeId = active;
        if (TopWindow* t = d.TopById(active); t && t->viewable)
            XSetInputFocus(d.dpy, t->xw, RevertToParent, CurrentTime);
    }
    XFlush(d.dpy);
}

bool X11Backend::BeginMove(uint32_t id, int x, int y) {
    Impl& d = *d_;
    TopWindow* t = d.windowsMode ? d.TopById(id) : nullptr;
    if (!t || !t->viewable) return false;
    if (d.wmMoves) {
        // The window manager takes the pointer from here until the button
        // is up; the release never reaches us.
        XUngrabPointer(d.dpy, CurrentTime);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = t->xw;
        e.xclient.message_type = d.aMoveResize;
        e.xclient.format = 32;
        e.xclient.data.l[0] = d.lastRootX;
        e.xclient.data.l[1] = d.lastRootY;
        e.xclient.data.l[2] = 8;  // _NET_WM_MOVERESIZE_MOVE
        e.xclient.data.l[3] = Button1;
        e.xclient.data.l[4] = 1;  // a normal application
        XSendEvent(d.dpy, d.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XFlush(d.dpy);
        InputEvent up;
        up.type = InputEvent::Type::ButtonUp;
        up.button = 0;
        up.x = x;
        up.y = y;
        d.events.push_back(up);
        return true;
    }
    // Ourselves: the press's implicit grab brings the motion until release.
    d.dragId = id;
    d.dragDx = d.lastRootX - int(t->rc.left) * d.scale;
    d.dragDy = d.lastRootY - int(t->rc.top) * d.scale;
    return true;
}

}  // namespace nubo
