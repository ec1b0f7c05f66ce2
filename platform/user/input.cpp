// The cursor, the mouse capture, the keyboard state and the system metrics.
#include <algorithm>

#include "platform/kernel/debug.h"
#include "platform/user/internal.h"
#include "platform/user/user.h"

#include <windows.h>

namespace nubo::user {

namespace {

// The cursor shows only while a cursor handle is set and the display count is not negative.
// SetCursor and ShowCursor both end here after changing one of the two, and the backend hears of
// it only when the result flips. From a count of 0 with a cursor set, two hides give -1 and -2 but
// one backend call; it takes two shows to bring it back.
void TellCursorVisibility() {
    State& s = UserState();
    bool visible = s.hCursor != 0 && s.cursorCount >= 0;
    if (visible == s.cursorShown) return;
    s.cursorShown = visible;
    if (s.backend) s.backend->ShowCursor(visible);
}

}  // namespace

bool KeyboardHeld() {
    // With no backend bound the keyboard counts as held.
    Backend* b = UserState().backend;
    return !b || b->HoldsKeyboard();
}

}  // namespace nubo::user

using namespace nubo;
using namespace nubo::user;

BOOL WINAPI GetCursorPos(POINT FAR* lppt) {
    if (!lppt) return FALSE;
    *lppt = UserState().cursor;
    return TRUE;
}

void WINAPI SetCursorPos(int x, int y) {
    State& s = UserState();
    // The last valid coordinate is one less than the size: a width of 640 clamps x to 0..639. A
    // size of 0 gives an upper bound of 0, since std::clamp needs its bounds in order.
    int cx = s.cxScreen > 0 ? s.cxScreen - 1 : 0;
    int cy = s.cyScreen > 0 ? s.cyScreen - 1 : 0;
    POINT p{std::clamp(x, 0, cx), std::clamp(y, 0, cy)};
    // Compared after clamping, so pushing further against an edge neither warps the cursor nor
    // queues a movement.
    if (p.x == s.cursor.x && p.y == s.cursor.y) return;
    s.cursor = p;
    if (s.backend) s.backend->WarpCursor(p.x, p.y);
    // The moved cursor is a mouse movement, read at the next GetMessage.
    QueueMouseMove();
}

HCURSOR WINAPI SetCursor(HCURSOR hcur) {
    State& s = UserState();
    HCURSOR prev = s.hCursor;
    // A null handle passes this test and is stored, which hides the cursor whatever the count.
    if (hcur && HandleKind(hcur) != Kind::Cursor) {
        UserSays("SetCursor: not a cursor", "handle 0x%04X is no live cursor: the cursor stays", hcur);
        return prev;
    }
    s.hCursor = hcur;
    TellCursorVisibility();
    return prev;
}

int WINAPI ShowCursor(BOOL fShow) {
    State& s = UserState();
    s.cursorCount += fShow ? 1 : -1;
    TellCursorVisibility();
    return s.cursorCount;
}

HWND WINAPI SetCapture(HWND hwnd) {
    State& s = UserState();
    HWND prev = s.capture;
    // A handle that is no live window leaves the capture where it was; ReleaseCapture is what
    // clears it.
    if (WindowFromHandle(hwnd)) s.capture = hwnd;
    return prev;
}

void WINAPI ReleaseCapture(void) { UserState().capture = 0; }

HWND WINAPI GetCapture(void) { return UserState().capture; }

void WINAPI ClientToScreen(HWND hwnd, POINT FAR* lppt) {
    Window* w = WindowArgument(hwnd, "ClientToScreen");
    if (!w || !lppt) return;
    // With the client origin at (100, 50) on the screen, client point (5, 7) becomes (105, 57);
    // ScreenToClient subtracts the same origin.
    POINT o = ClientToScreenPt(w);
    lppt->x += o.x;
    lppt->y += o.y;
}

void WINAPI ScreenToClient(HWND hwnd, POINT FAR* lppt) {
    Window* w = WindowArgument(hwnd, "ScreenToClient");
    if (!w || !lppt) return;
    POINT o = ClientToScreenPt(w);
    lppt->x -= o.x;
    lppt->y -= o.y;
}

HWND WINAPI WindowFromPoint(POINT pt) { return WindowFromScreenPoint(pt); }

int WINAPI GetKeyState(int vkey) {
    if (vkey < 0 || vkey > 255) return 0;
    // Read from the state as of the messages retrieved, not from asyncKeys, so the answer fits the
    // message being handled.
    BYTE k = UserState().syncKeys[static_cast<std::size_t>(vkey)];
    // The down bit moves from 0x80 to the sign bit of a short, so a held key reads as negative:
    // 0x81 gives 0x8001, which is -32767. Bit 0 is passed on as it is.
    return static_cast<short>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

// Every kind of beep is the display's one bell.
void WINAPI MessageBeep(UINT uAlert) {
    (void)uAlert;
    if (Backend* b = UserState().backend) b->Beep();
}

// The values of Windows 3.1 on a VGA display: a table, one case per metric.
int WINAPI GetSystemMetrics(int nIndex) {
    State& s = UserState();
    // A bound backend is asked for its present size; the recorded size serves only without one.
    int cx = s.backend ? s.backend->ScreenWidth() : s.cxScreen;
    int cy = s.backend ? s.backend->ScreenHeight() : s.cyScreen;
    switch (nIndex) {
    case SM_CXSCREEN: return cx;
    case SM_CYSCREEN: return cy;
    case SM_CXVSCROLL: return 17;
    case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 20;
    case SM_CXBORDER: return 1;
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: return 4;
    case SM_CYDLGFRAME: return 4;
    case SM_CYVTHUMB: return 17;
    case SM_CXHTHUMB: return 17;
    case SM_CXICON: return 32;
    case SM_CYICON: return 32;
    case SM_CXCURSOR: return 32;
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 18;
    case SM_CXFULLSCREEN: return cx;
    // The screen less a caption of 20, the SM_CYCAPTION value above: 480 gives 460, and never
    // below 0.
    case SM_CYFULLSCREEN: return cy > 20 ? cy - 20 : 0;
    case SM_CYKANJIWINDOW: return 0;
    case SM_MOUSEPRESENT: return 1;
    case SM_CYVSCROLL: return 17;
    case SM_CXHSCROLL: return 17;
    case SM_DEBUG: return DebugSinkSet() ? 1 : 0;
    case SM_SWAPBUTTON: return 0;
    case SM_CXMIN: return 100;
    case SM_CYMIN: return 27;
    case SM_CXSIZE: return 18;
    case SM_CYSIZE: return 18;
    case SM_CXFRAME: return 4;
    case SM_CYFRAME: return 4;
    case SM_CXMINTRACK: return 100;
    case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK: return 4;
    case SM_CYDOUBLECLK: return 4;
    case SM_CXICONSPACING: return 64;
    case SM_CYICONSPACING: return 64;
    case SM_MENUDROPALIGNMENT: return 0;
    case SM_PENWINDOWS: return 0;
    case SM_DBCSENABLED: return 0;
    default: return 0;
    }
}
