// The seat: the keyboard and pointer grabs of saver mode, keys through the
// locale's input method, the pointer's motion and buttons, and the cursor.

#include "platform/backend/x11/impl.h"

#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <string>
#include <string_view>

#include <X11/cursorfont.h>

namespace nubo {

using Impl = X11Backend::Impl;

namespace {

constexpr int kGrabTryMs = 1000;
constexpr int kGrabRetryMs = 20;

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
    uint64_t until = MonotonicMs() + kGrabTryMs;
    for (;;) {
        if (!grabbedKeyboard)
            grabbedKeyboard = XGrabKeyboard(dpy, win, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
        if (!grabbedPointer)
            grabbedPointer = XGrabPointer(dpy, win, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                          GrabModeAsync, GrabModeAsync, None, cursorShown, CurrentTime) == GrabSuccess;
        if ((grabbedKeyboard && grabbedPointer) || MonotonicMs() >= until) break;
        usleep(kGrabRetryMs * 1000);
    }
    if (!grabbedKeyboard) std::fprintf(stderr, "nubo: cannot grab the keyboard; the saver runs without\n");
    if (!grabbedPointer) std::fprintf(stderr, "nubo: cannot grab the pointer; the saver runs without\n");
}

// Opened at the first key: reading the locale's compose table costs more
// than the whole rest of the start, and most runs end on their first key.
void Impl::OpenInputMethod() {
    imOpened = true;
    // Characters through the locale's input method; plain keysyms without one.
    if (std::setlocale(LC_CTYPE, "") && XSupportsLocale()) {
        XSetLocaleModifiers("");
        xim = XOpenIM(dpy, nullptr, nullptr, nullptr);
        if (xim)
            xic = XCreateIC(xim, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, win, XNFocusWindow,
                            win, nullptr);
        if (xic) XSetICFocus(xic);
    }
}

void Impl::KeyEventToInput(XKeyEvent& k, bool down) {
    if (!imOpened) OpenInputMethod();
    InputEvent e;
    e.alt = (k.state & Mod1Mask) != 0;
    e.vk = x11::VirtualKeyForKeysym(XLookupKeysym(&k, 0));
    if (e.vk) {
        e.type = down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
        events.push_back(e);
    }
    if (!down) return;
    std::string text;
    char buf[64];
    KeySym ks = 0;
    if (xic) {
        Status st;
        int n = Xutf8LookupString(xic, &k, buf, sizeof buf - 1, &ks, &st);
        if ((st == XLookupChars || st == XLookupBoth) && n > 0)
            text = x11::AnsiFromUtf8(std::string_view(buf, size_t(n)));
    } else {
        XLookupString(&k, buf, sizeof buf - 1, &ks, nullptr);
        int a = x11::AnsiFromUnicode(x11::UnicodeForKeysym(ks));
        if (a > 0) text = std::string(1, char(a));
    }
    // Return, Tab, Backspace and Escape are characters too, as on Windows.
    if (text.empty()) {
        switch (e.vk) {
        case VK_RETURN: text = "\r"; break;
        case VK_TAB: text = "\t"; break;
        case VK_BACK: text = "\b"; break;
        case VK_ESCAPE: text = "\x1B"; break;
        default: break;
        }
    }
    for (char c : text) {
        InputEvent ch;
        ch.type = InputEvent::Type::Char;
        ch.ch = c;
        ch.alt = e.alt;
        events.push_back(ch);
    }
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
