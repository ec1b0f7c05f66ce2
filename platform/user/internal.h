// The window system's own records, shared by the files of platform/user.
//
// One thread, one queue, one set of windows: everything lives in one State
// record that PlatformStart makes and PlatformStop (or UserReset) clears.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/gdi/pixmap.h"
#include "platform/kernel/handles.h"

#include <windows.h>

namespace nubo::user {

struct WndClass {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = 0;
    HICON hIcon = 0;
    HCURSOR hCursor = 0;
    HBRUSH hbrBackground = 0;
    int windows = 0;  // live windows of the class: it cannot go while any exist
};

struct Window : Object {
    ~Window() override;  // its store leaves the GDI's tracking
    HWND hwnd = 0;
    std::shared_ptr<WndClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rcWindow{};  // in the parent's client coordinates (screen for top-level)
    RECT rcClient{};  // same coordinates as rcWindow
    HWND parent = 0;  // a child's parent, else 0
    HWND owner = 0;   // a top-level window's owner, else 0
    WORD id = 0;
    HINSTANCE hInstance = 0;
    std::string text;
    std::vector<HWND> children;  // z-order, top first
    std::vector<BYTE> extra;     // cbWndExtra bytes

    RECT rcUpdate{};  // client coordinates; empty when nothing to paint
    bool fErase = false;

    std::unique_ptr<Pixmap> store;  // top-level windows: the backing store
    HMENU hSysMenu = 0;
    bool destroying = false;
};

// A message waiting in the queue.
struct QMsg {
    MSG msg{};
    bool input = false;    // from the backend (or SetCursorPos): mouse/keys
    bool mouse = false;    // a mouse message, hit-tested when it is taken
    POINT screenPt{};      // where the mouse was
    int keyVk = -1;        // a key or button that changes state on retrieval
    bool keyDown = false;
};

struct Timer {
    HWND hwnd = 0;
    UINT id = 0;
    DWORD period = 0;  // rounded to the system tick
    TIMERPROC proc = nullptr;
    LPARAM token = 0;  // what WM_TIMER's lParam carries for a callback
    DWORD due = 0;
};

struct Hook {
    int idHook = 0;
    HOOKPROC proc = nullptr;
};

// The desktop picture, as it was captured or packed in runs (desktop.cpp).
struct Desktop {
    int cx = 0, cy = 0;
    Pixmap pixels;  // the pixels, unless only the runs are kept
    bool packed = false;
    std::vector<uint32_t> runs;     // (length, colour) pairs, row after row
    std::vector<std::size_t> rows;  // where each row's runs start, and the end
};

// A dialog box's own record, beside its window (dialog*.cpp).
struct DialogRec {
    HWND hwnd = 0;
    DLGPROC proc = nullptr;
    HFONT hFont = 0;         // the DS_SETFONT font, made for this dialog
    int cxUnit = 0, cyUnit = 0;  // dialog base units of its font, in pixels
    HWND hwndFocus = 0;      // the control that had the focus when it was deactivated
    WORD idDefault = 0;      // DM_SETDEFID's id, when fDefSet
    bool fDefSet = false;
    bool fEnded = false;     // EndDialog was called
    int nResult = 0;
    bool fModal = false;     // DialogBox runs its loop
};

struct DcEntry {
    HDC hdc = 0;
    HWND hwnd = 0;  // 0 for the screen DC
};

struct State {
    Backend* backend = nullptr;

    std::vector<std::shared_ptr<WndClass>> classes;
    std::vector<HWND> topLevel;  // z-order, top first
    HWND active = 0;
    HWND focus = 0;
    HWND capture = 0;

    std::deque<QMsg> queue;
    bool quit = false;
    int quitCode = 0;
    bool stopped = false;  // the backend ended the run

    std::vector<Timer> timers;
    UINT nextTimerId = 1;
    LPARAM nextTimerToken = 1;
    UINT systemTick = 55;

    std::vector<Hook> hooks;  // newest first
    std::vector<std::string> registered;  // RegisterWindowMessage names

    POINT cursor{};
    HCURSOR hCursor = 0;
    int cursorCount = 0;  // ShowCursor's display count
    bool cursorShown = true;
    std::array<BYTE, 256> asyncKeys{};  // as input arrives
    std::array<BYTE, 256> syncKeys{};   // as messages are retrieved (GetKeyState)
    DWORD lastClickTime = 0;
    int lastClickButton = -1;
    POINT lastClickPos{};
    HWND lastClickWnd = 0;

    int cxScreen = 0, cyScreen = 0;
    Desktop desktop;  // what the screen showed at start
    // The composition, when it needs a copy of its own (see compose.cpp):
    // while one pixmap alone makes the whole screen, the screen is that
    // pixmap, and this one is empty.
    Pixmap screen;
    bool screenCopy = false;
    RECT screenDrawn{};  // what screen DCs drew that was not recomposed since
    std::vector<RECT> composeDamage;  // screen rectangles to recompose
    std::vector<RECT> presentDamage;  // screen rectangles to show
    std::vector<DcEntry> dcs;         // DCs handed out by GetDC/BeginPaint
    std::vector<std::unique_ptr<DialogRec>> dialogs;  // live dialog boxes (dialog*.cpp)

};

State& S();

// ---- windows (window.cpp) ----
Window* Win(HWND hwnd);       // a live window, or nullptr
Window* TopOf(Window* w);     // the top-level window a window lies in
bool ReallyVisible(Window* w);  // it and its parents are visible
POINT ClientToStore(Window* w);  // client (0,0) in its top-level's store
RECT ClientRectInStore(Window* w);  // the visible client area in store coordinates
POINT ClientToScreenPt(Window* w);  // client (0,0) on the screen
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void DestroyAllWindows();
HWND WindowFromScreenPoint(POINT pt);
void ActivateWindow(HWND hwnd, WORD how);
void ZOrderTop(HWND h);
void CalcClient(DWORD style, DWORD exStyle, const RECT& rcWindow, RECT* rcClient);

// ---- the desktop picture (desktop.cpp) ----
void DesktopTake(Desktop& d, Pixmap&& pixels);  // packs it when that pays
// Copies rc of the desktop (clipped to it) to dst, at rc's place moved by (dx, dy).
void DesktopCopy(const Desktop& d, const RECT& rc, Pixmap& dst, int dx, int dy);
const Pixmap& DesktopPixels(Desktop& d);  // the pixels, unpacked if need be
void DesktopHidden(Desktop& d);           // no pixel shows: keep the runs only
// A cx x cy pixmap for a window's store, its contents to be written: the
// desktop's unpacked pixels when the runs hold them too (no new memory for
// a window that covers the screen), else a new one.
// *desktop tells whether it holds the desktop's pixels (else it is black).
Pixmap DesktopSpare(Desktop& d, int cx, int cy, bool* desktop);

// ---- painting and composition (paint.cpp, compose.cpp) ----
void InvalidateClient(Window* w, const RECT* rc, bool erase);
bool NeedsPaint(Window* w);
void Damage(const RECT& rcScreen);            // recompose and present
void DamagePresentOnly(const RECT& rcScreen);  // present only (screen DC)
void ComposeDamage();
void PresentDamage();
Pixmap* ScreenForDC();  // the composition as a pixmap to draw on (the screen DC)
void ScreenDrawn(const RECT& rc);  // a screen DC drew there
void FillStoreFromScreen(Window* w);  // what the screen shows under it, it left out
void ReleaseWindowDCs(HWND hwnd);

// ---- queue (queue.cpp) ----
void PostInput(const InputEvent& ev);
void PurgeWindowMessages(HWND hwnd);
void QueueMouseMove();  // the cursor moved without an event (SetCursorPos)

// ---- timers (timer.cpp) ----
void KillWindowTimers(HWND hwnd);
bool TimerMatchesDue(HWND hwnd, UINT lo, UINT hi, DWORD* due);
bool TakeTimer(HWND hwnd, UINT lo, UINT hi, bool remove, MSG* out);
bool DispatchTimer(const MSG& m);

// ---- objects (icon.cpp, menu.cpp) ----
void FreeUserObjects();
HCURSOR StockArrow();

// Rectangle helpers.
inline bool RcEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline RECT RcIntersect(const RECT& a, const RECT& b) {
    RECT r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
           a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
    if (RcEmpty(r)) r = RECT{0, 0, 0, 0};
    return r;
}
inline RECT RcUnion(const RECT& a, const RECT& b) {
    if (RcEmpty(a)) return b;
    if (RcEmpty(b)) return a;
    return RECT{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
                a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}
inline RECT RcOffset(RECT r, int dx, int dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    return r;
}
inline bool RcContains(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}
inline bool RcHasPoint(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

DWORD Now();

}  // namespace nubo::user
