// The caret: one for the whole system, owned by one window at a time (the
// edit with the focus), drawn by inverting its rectangle in the owner.
//
// It does not blink.  A blinking caret needs a timer that wakes the program
// twice a second for as long as an edit has the focus: an idle dialog would
// never sleep in the backend's wait with nothing to wait for, and a picture
// of the screen would depend on the moment it was taken.  A steady caret
// costs nothing while nobody types, and it is where the user looks for it.
// GetCaretBlinkTime still answers what it was set to (530 ms at start, as in
// Windows) for programs that ask.
//
// Whoever repaints the owner's pixels hides the caret first and shows it
// after (the edit does so round its painting), since an inverted caret
// painted over and inverted again would leave a mark.
#include "platform/user/controls.h"

#include <windows.h>

namespace nubo::user {

namespace {

constexpr UINT kDefaultBlinkMs = 530;

// Inverts the caret's pixels (on or off: the same operation).
void Invert(Caret& c) {
    Window* w = WindowFromHandle(c.hwnd);
    if (!w || !ReallyVisible(w)) return;
    HDC hdc = GetDC(c.hwnd);
    if (!hdc) return;
    PatBlt(hdc, c.pos.x, c.pos.y, c.cx, c.cy, DSTINVERT);
    ReleaseDC(c.hwnd, hdc);
    c.fDrawn = !c.fDrawn;
}

void Remove(Caret& c) {
    if (c.fDrawn) Invert(c);
    c.fDrawn = false;
}

void Draw(Caret& c) {
    if (!c.fDrawn && c.hideCount == 0) Invert(c);
}

// The caret, forgotten when its owner went without destroying it.
Caret& Live() {
    Caret& c = Ctl().caret;
    if (c.hwnd && !WindowFromHandle(c.hwnd)) {
        UINT blink = c.blinkMs;
        c = Caret{};
        c.blinkMs = blink;
    }
    return c;
}

}  // namespace

}  // namespace nubo::user

using namespace nubo::user;

void WINAPI CreateCaret(HWND hwnd, HBITMAP hbmp, int nWidth, int nHeight) {
    (void)hbmp;  // a picture or grey caret draws as a solid one
    if (!WindowFromHandle(hwnd)) return;
    DestroyCaret();
    Caret& c = Live();
    c.hwnd = hwnd;
    c.cx = nWidth > 0 ? nWidth : GetSystemMetrics(SM_CXBORDER);
    c.cy = nHeight > 0 ? nHeight : GetSystemMetrics(SM_CYBORDER);
    c.pos = POINT{0, 0};
    c.hideCount = 1;  // hidden until ShowCaret
    c.fDrawn = false;
}

void WINAPI DestroyCaret(void) {
    Caret& c = Live();
    if (!c.hwnd) return;
    Remove(c);
    UINT blink = c.blinkMs;
    c = Caret{};
    c.blinkMs = blink;
}

void WINAPI HideCaret(HWND hwnd) {
    Caret& c = Live();
    if (!c.hwnd || (hwnd && hwnd != c.hwnd)) return;
    if (c.hideCount == 0) Remove(c);
    ++c.hideCount;
}

void WINAPI ShowCaret(HWND hwnd) {
    Caret& c = Live();
    if (!c.hwnd || (hwnd && hwnd != c.hwnd) || c.hideCount == 0) return;
    if (--c.hideCount == 0) Draw(c);
}

void WINAPI SetCaretPos(int x, int y) {
    Caret& c = Live();
    if (!c.hwnd) return;
    if (c.pos.x == x && c.pos.y == y) return;
    Remove(c);
    c.pos = POINT{x, y};
    Draw(c);
}

void WINAPI GetCaretPos(POINT FAR* lppt) {
    if (!lppt) return;
    *lppt = Live().pos;
}

UINT WINAPI GetCaretBlinkTime(void) {
    UINT ms = Live().blinkMs;
    return ms ? ms : kDefaultBlinkMs;
}

void WINAPI SetCaretBlinkTime(UINT uMSeconds) { Live().blinkMs = uMSeconds; }
