// Windows mode: each top-level window that the platform names an X window
// of its own, drawn from its pixels, moved by the window manager (or by us),
// its close request and focus passed on.

#include "platform/backend/x11/impl.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace nubo {

using Impl = X11Backend::Impl;
using x11::TopWindow;

// The display's own visual and size; small windows, sent as they change.
bool Impl::SetUpWindowsMode(const X11Options& o, std::string* err) {
    visual = DefaultVisual(dpy, screen);
    depth = DefaultDepth(dpy, screen);
    winW = DisplayWidth(dpy, screen);
    winH = DisplayHeight(dpy, screen);
    useShm = false;
    if (!CheckVisual("the display's", err)) return false;
    scale = o.scale > 0 ? o.scale : AutoScale(winW, winH);
    cx = std::max(1, winW / scale);
    cy = std::max(1, winH / scale);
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
    x11::g_lastError = 0;
    if (XGetWindowProperty(dpy, root, aCheck, 0, 1, False, XA_WINDOW, &type, &format, &n, &after, &data) == Success &&
        data && n == 1) {
        ::Window check = *reinterpret_cast<::Window*>(data);
        XWindowAttributes wa;
        wm = XGetWindowAttributes(dpy, check, &wa) && x11::g_lastError == 0;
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
    return true;
}

TopWindow* Impl::TopWindowOf(::Window xw) {
    for (TopWindow& t : tops)
        if (t.xw == xw) return &t;
    return nullptr;
}

TopWindow* Impl::TopWindowOfId(uint32_t id) {
    for (TopWindow& t : tops)
        if (t.id == id) return &t;
    return nullptr;
}

bool Impl::SizeTopWindowImage(TopWindow& t) {
    int w = std::max<int>(1, (t.rc.right - t.rc.left) * scale), h = std::max<int>(1, (t.rc.bottom - t.rc.top) * scale);
    if (t.img && t.img->width == w && t.img->height == h) return true;
    if (t.img) XDestroyImage(t.img);
    t.img = XCreateImage(dpy, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(w), unsigned(h), 32, 0);
    if (!t.img) return false;
    t.img->byte_order = x11::HostIsLsb() ? LSBFirst : MSBFirst;
    t.img->data = static_cast<char*>(std::calloc(size_t(t.img->bytes_per_line) * size_t(h), 1));
    if (!t.img->data) {
        XDestroyImage(t.img);
        t.img = nullptr;
        return false;
    }
    return true;
}

// At its place and of its size, of dialog type, without the window
// manager's decorations (the platform draws the caption).
void Impl::MakeTopWindow(TopWindow& t) {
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
    SizeTopWindowImage(t);
}

void Impl::DropTopWindow(TopWindow& t) {
    if (t.xw) DropIcOf(t.xw);
    if (t.xw) XDestroyWindow(dpy, t.xw);
    if (t.img) XDestroyImage(t.img);
    t.xw = 0;
    t.img = nullptr;
    if (t.id && dragId == t.id) dragId = 0;
}

void Impl::SendTopWindows() {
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

void Impl::TopWindowPointerToInput(TopWindow& t, InputEvent::Type type, int button, int x, int y) {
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
void Impl::FocusTopWindowOnClick(TopWindow& t, Time time) {
    ::Window focus = 0;
    int revert;
    XGetInputFocus(dpy, &focus, &revert);
    if (!t.viewable || TopWindowOf(focus)) return;
    XSetInputFocus(dpy, t.xw, RevertToParent, time);
}

// Moved, by the window manager or by us: WindowMoved where it is now.
void Impl::NoteTopWindowConfigured(TopWindow& t, const XConfigureEvent& c) {
    if (int32_t(c.serial - t.moveSerial) < 0) return;  // before our own move
    int x = c.x, y = c.y;
    if (!c.send_event) {
        // Within a window manager's frame: where it is on the root.
        ::Window child;
        if (!XTranslateCoordinates(dpy, t.xw, root, 0, 0, &x, &y, &child)) return;
    }
    int nx = x / scale, ny = y / scale;
    if (nx == t.rc.left && ny == t.rc.top) return;
    t.rc = RECT{nx, ny, nx + (t.rc.right - t.rc.left), ny + (t.rc.bottom - t.rc.top)};
    InputEvent m;
    m.type = InputEvent::Type::WindowMoved;
    m.window = t.id;
    m.x = nx;
    m.y = ny;
    events.push_back(m);
}

// Our own move, with no window manager to make it: the dragged window after
// the pointer, now at (rootX, rootY).
void Impl::DragTopWindowTo(int rootX, int rootY) {
    TopWindow* d = TopWindowOfId(dragId);
    if (!d) return;
    int nx = (rootX - dragDx) / scale, ny = (rootY - dragDy) / scale;
    if (nx == d->rc.left && ny == d->rc.top) return;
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

void Impl::DispatchTopWindowEvent(TopWindow& t, XEvent& e) {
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
        TopWindow* a = t.id != activeId ? TopWindowOfId(activeId) : nullptr;
        if (a && a->viewable) XSetInputFocus(dpy, a->xw, RevertToParent, CurrentTime);
        break;
    }
    case ConfigureNotify: NoteTopWindowConfigured(t, e.xconfigure); break;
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
            DragTopWindowTo(lastRootX, lastRootY);
            break;
        }
        TopWindowPointerToInput(t, InputEvent::Type::MouseMove, 0, e.xmotion.x, e.xmotion.y);
        break;
    case ButtonPress:
    case ButtonRelease: {
        lastRootX = e.xbutton.x_root;
        lastRootY = e.xbutton.y_root;
        if (e.type == ButtonPress) FocusTopWindowOnClick(t, e.xbutton.time);
        if (e.xbutton.button < 1 || e.xbutton.button > 3) break;
        if (dragId && e.type == ButtonRelease && e.xbutton.button == 1) dragId = 0;
        TopWindowPointerToInput(t, e.type == ButtonPress ? InputEvent::Type::ButtonDown : InputEvent::Type::ButtonUp,
                                x11::kButtonOf[e.xbutton.button], e.xbutton.x, e.xbutton.y);
        break;
    }
    default: break;
    }
}

// Each window from its own pixels, into its own store, scale x scale blocks.
void Impl::DrawTopWindows(const RECT& rc) {
    for (TopWindow& t : tops) {
        if (!t.shown || !t.pixels || !t.img) continue;
        RECT part{std::max(rc.left, t.rc.left), std::max(rc.top, t.rc.top), std::min(rc.right, t.rc.right),
                  std::min(rc.bottom, t.rc.bottom)};
        if (part.left >= part.right || part.top >= part.bottom) continue;
        const int s = scale;
        for (int y = part.top; y < part.bottom; ++y) {
            const uint32_t* src = t.pixels + size_t(y - t.rc.top) * size_t(t.stride) - t.rc.left;
            for (int ry = 0; ry < s; ++ry) {
                char* dst = t.img->data + size_t((y - t.rc.top) * s + ry) * size_t(t.img->bytes_per_line);
                uint32_t* dst32 = reinterpret_cast<uint32_t*>(dst);
                for (int x = part.left; x < part.right; ++x) {
                    uint32_t v = PixelOfXrgb(src[x]);
                    for (int rx = 0; rx < s; ++rx) {
                        if (pixelBytes == 4)
                            dst32[(x - t.rc.left) * s + rx] = v;
                        else
                            x11::StorePixel(dst, (x - t.rc.left) * s + rx, pixelBytes, v);
                    }
                }
            }
        }
        t.pending.push_back(RECT{(part.left - t.rc.left) * s, (part.top - t.rc.top) * s, (part.right - t.rc.left) * s,
                                 (part.bottom - t.rc.top) * s});
    }
}

// The platform's top-level windows, top first: each made, moved, resized,
// retitled, shown or hidden to match, the gone ones dropped, the stack and
// the focus as the platform has them.
void Impl::ShowTopLevels(const TopLevel* list, int n) {
    std::vector<TopWindow> next;
    std::vector<::Window> toMap;  // mapped once they say whose they are
    next.reserve(size_t(n));
    bool made = false;
    for (int i = 0; i < n; ++i) {
        const TopLevel& l = list[i];
        TopWindow t;
        if (TopWindow* old = TopWindowOfId(l.id)) {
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
            MakeTopWindow(t);
            made = true;
        } else {
            if (title != t.title) {
                t.title = title;
                XStoreName(dpy, t.xw, t.title.c_str());
            }
            bool moved = was.left != l.rc.left || was.top != l.rc.top;
            bool sized = (was.right - was.left) != (l.rc.right - l.rc.left) ||
                         (was.bottom - was.top) != (l.rc.bottom - l.rc.top);
            if (moved || sized) {
                t.moveSerial = NextRequest(dpy);
                XMoveResizeWindow(dpy, t.xw, int(l.rc.left) * scale, int(l.rc.top) * scale,
                                  unsigned(std::max<LONG>(1, (l.rc.right - l.rc.left) * scale)),
                                  unsigned(std::max<LONG>(1, (l.rc.bottom - l.rc.top) * scale)));
                if (sized) SizeTopWindowImage(t);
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
                XUnmapWindow(dpy, t.xw);
                t.viewable = false;
            }
        }
        if (map) toMap.push_back(t.xw);
        next.push_back(std::move(t));
    }
    for (TopWindow& t : tops) DropTopWindow(t);  // those that are gone
    bool restack = next.size() != tops.size();
    for (size_t i = 0; !restack && i < next.size(); ++i) restack = next[i].id != tops[i].id;
    tops = std::move(next);
    // Owned windows stay with their owners (made after the owner was).
    if (made)
        for (TopWindow& t : tops)
            if (TopWindow* o = t.owner ? TopWindowOfId(t.owner) : nullptr) XSetTransientForHint(dpy, t.xw, o->xw);
    // After the hint: a window manager reads it when the window maps.
    for (::Window w : toMap) XMapWindow(dpy, w);
    if (restack && tops.size() > 1) {
        std::vector<::Window> order;
        for (const TopWindow& t : tops) order.push_back(t.xw);
        XRestackWindows(dpy, order.data(), int(order.size()));
    }
    uint32_t active = 0;
    for (int i = 0; i < n; ++i)
        if (list[i].active && list[i].shown) active = list[i].id;
    if (active != activeId) {
        activeId = active;
        if (TopWindow* t = TopWindowOfId(active); t && t->viewable)
            XSetInputFocus(dpy, t->xw, RevertToParent, CurrentTime);
    }
    XFlush(dpy);
}

// A drag by the caption: the window manager's (_NET_WM_MOVERESIZE), or ours
// where there is none.
bool Impl::BeginWindowMove(uint32_t id, int x, int y) {
    TopWindow* t = windowsMode ? TopWindowOfId(id) : nullptr;
    if (!t || !t->viewable) return false;
    if (wmMoves) {
        // The window manager takes the pointer from here until the button
        // is up; the release never reaches us.
        XUngrabPointer(dpy, CurrentTime);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = t->xw;
        e.xclient.message_type = aMoveResize;
        e.xclient.format = 32;
        e.xclient.data.l[0] = lastRootX;
        e.xclient.data.l[1] = lastRootY;
        e.xclient.data.l[2] = 8;  // _NET_WM_MOVERESIZE_MOVE
        e.xclient.data.l[3] = Button1;
        e.xclient.data.l[4] = 1;  // a normal application
        XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XFlush(dpy);
        InputEvent up;
        up.type = InputEvent::Type::ButtonUp;
        up.button = 0;
        up.x = x;
        up.y = y;
        events.push_back(up);
        return true;
    }
    // Ourselves: the press's implicit grab brings the motion until release.
    dragId = id;
    dragDx = lastRootX - int(t->rc.left) * scale;
    dragDy = lastRootY - int(t->rc.top) * scale;
    return true;
}

}  // namespace nubo
