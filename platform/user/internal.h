// The window system's own records, shared by the files of platform/user.
//
// One thread, one queue, one set of windows: the window system's process
// state lives in one State record (UserState()), made afresh by UserReset,
// PlatformStart and PlatformStop.  Nothing else in platform/user keeps state
// in statics, except what must outlive a reset, listed here:
//   - the stock icons and cursors (icon.cpp, StockObjects): permanent
//     handles, made once for the whole process, as the handle table keeps
//     them;
//   - the low-memory arena for records passed in lParam (platform.cpp,
//     LowMemory): one mapping below 2 GB for the whole process; its blocks
//     are returned in LIFO order by whoever took them.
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
#include "platform/gdi/rect.h"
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
    bool input = false;  // from the backend (or SetCursorPos): mouse/keys
    bool mouse = false;  // a mouse message, hit-tested when it is taken
    POINT screenPt{};    // where the mouse was
    int keyVk = -1;      // a key or button that changes state on retrieval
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
    // The display whose capture fills the pixels when they are first needed:
    // a real display copies its screen while the platform and the program
    // start.  Null once taken (or with nothing to take).
    Backend* capture = nullptr;
    Pixmap pixels;  // the pixels, unless only the runs are kept
    bool packed = false;
    std::vector<uint32_t> runs;     // (length, colour) pairs, row after row
    std::vector<std::size_t> rows;  // where each row's runs start, and the end
};

struct ControlState;  // the controls' records, the caret, the help viewer (controls.h)
// A dialog box's own record, beside its window (dialog*.cpp).
struct DialogRec {
    HWND hwnd = 0;
    DLGPROC proc = nullptr;
    HFONT hFont = 0;             // the DS_SETFONT font, made for this dialog
    int cxUnit = 0, cyUnit = 0;  // dialog base units of its font, in pixels
    HWND hwndFocus = 0;          // the control that had the focus when it was deactivated
    WORD idDefault = 0;          // DM_SETDEFID's id, when fDefSet
    bool fDefSet = false;
    bool fEnded = false;  // EndDialog was called
    int nResult = 0;
    bool fModal = false;  // DialogBox runs its loop
};

struct DcEntry {
    HDC hdc = 0;
    HWND hwnd = 0;  // 0 for the screen DC
};

// An icon loaded from a module: loading it again gives the same handle.
struct LoadedIcon {
    HINSTANCE hinst = 0;
    std::string name;  // "#id" for a number
    HICON hicon = 0;
};

struct State {
    // ---- the display, bound by PlatformStart until PlatformStop: UserReset
    // carries these over into the fresh record (see reset.cpp) ----
    Backend* backend = nullptr;
    int cxScreen = 0, cyScreen = 0;
    Desktop desktop;  // what the screen showed at start
    // The composition, when it needs a copy of its own (see compose.cpp):
    // while one pixmap alone makes the whole screen, the screen is that
    // pixmap, and this one is empty.
    Pixmap screen;
    bool screenCopy = false;
    RECT screenDrawn{};  // what screen DCs drew that was not recomposed since
    POINT cursor{};
    HCURSOR hCursor = 0;

    // ---- everything below starts afresh on every reset ----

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

    std::vector<Hook> hooks;              // newest first
    int hookDepth = 0;                    // hooks calling hooks (DefHookProc), bounded
    std::vector<std::string> registered;  // RegisterWindowMessage names

    HWND keyTarget = 0;   // where the last key went down: its characters follow it
    int cursorCount = 0;  // ShowCursor's display count
    bool cursorShown = true;
    std::array<BYTE, 256> asyncKeys{};  // as input arrives
    std::array<BYTE, 256> syncKeys{};   // as messages are retrieved (GetKeyState)
    DWORD lastClickTime = 0;
    int lastClickButton = -1;
    POINT lastClickPos{};
    HWND lastClickWnd = 0;

    // The top-level windows as the backend last heard of them (compose.cpp),
    // with their titles kept here.
    std::vector<TopLevel> tops;
    std::vector<std::string> topTitles;

    std::vector<RECT> composeDamage;                  // screen rectangles to recompose
    std::vector<RECT> presentDamage;                  // screen rectangles to show
    std::vector<DcEntry> dcs;                         // DCs handed out by GetDC/BeginPaint
    std::shared_ptr<ControlState> controls;           // made by RegisterControlClasses
    std::vector<std::unique_ptr<DialogRec>> dialogs;  // live dialog boxes (dialog*.cpp)

    int cascade = 0;                  // where the next CW_USEDEFAULT top-level window goes
    std::vector<WNDPROC> procTokens;  // GWL_WNDPROC tokens handed out (window.cpp)
    std::vector<LoadedIcon> icons;    // icons loaded from modules (icon.cpp)
};

// The window system's one state record.
State& UserState();

// A refused or unfinished call says why, on standard error, when the
// environment variable NUBO_DEBUG names "user" (NUBO_DEBUG=user,gdi); once
// per site and reset.  `site` names the call and its case ("DialogBox:
// no dialog manager"); fmt and what follows, printf-style, the values.
// Never pass the text of a control: it may be a password.
void UserSays(const char* site, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// The window behind a handle a program passed in, or nullptr; a handle that
// is not 0 and is not a live window (stale, or another kind of object) makes
// `site` say so (UserSays).
Window* WindowArgument(HWND hwnd, const char* site);

// ---- windows (window.cpp) ----
Window* WindowFromHandle(HWND hwnd);  // a live window, or nullptr (silently)
Window* TopOf(Window* w);             // the top-level window a window lies in
bool ReallyVisible(Window* w);        // it and its parents are visible
POINT ClientToStore(Window* w);       // client (0,0) in its top-level's store
RECT ClientRectInStore(Window* w);    // the visible client area in store coordinates
POINT ClientToScreenPt(Window* w);    // client (0,0) on the screen
// Calls the window's procedure now (SendMessage without the broadcast).
LRESULT SendToWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void DestroyAllWindows();
HWND WindowFromScreenPoint(POINT pt);
void ActivateWindow(HWND hwnd, WORD how);
void ZOrderTop(HWND h);
void CalcClient(DWORD style, DWORD exStyle, const RECT& rcWindow, RECT* rcClient);

// ---- the desktop picture (desktop.cpp) ----
void DesktopTake(Desktop& d, Pixmap&& pixels);  // packs it when that pays
// The same for pixels that backend.CaptureScreen fills, not now but when
// they are first needed (any of the calls below).
void DesktopTakeLater(Desktop& d, Pixmap&& pixels, Backend& backend);
void DesktopReady(Desktop& d);  // the capture taken, if it is still to come
// Copies rc of the desktop (clipped to it) to dst, at rc's place moved by (dx, dy).
void DesktopCopy(Desktop& d, const RECT& rc, Pixmap& dst, int dx, int dy);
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
// The screen there is out of date: recompose it from the stores, then
// present it.
void InvalidateScreenRect(const RECT& rcScreen);
// The composition there is right (a screen DC drew on it): present it only.
void InvalidatePresentedRect(const RECT& rcScreen);
void ComposeScreenDamage();        // recomposes what is out of date
void PresentScreenDamage();        // recomposes, then shows the backend what changed
Pixmap* ScreenForDC();             // the composition as a pixmap to draw on (the screen DC)
void ScreenDrawn(const RECT& rc);  // a screen DC drew there
// Tells the backend where the top-level windows are, when that changed.
void ReportTopLevels();
void FillStoreFromScreen(Window* w);  // what the screen shows under it, it left out
void ReleaseWindowDCs(HWND hwnd);

// ---- queue (queue.cpp) ----
// Whether a message found is taken out of the queue or only looked at.
enum class Take { Peek, Remove };
// What the loop does when no message is there: return at once (PeekMessage)
// or wait in the backend for one (GetMessage).
enum class WhenEmpty { Return, Wait };
void PostInput(const InputEvent& ev);
void PurgeWindowMessages(HWND hwnd);
void QueueMouseMove();  // the cursor moved without an event (SetCursorPos)
// Whether typed text reaches this program alone (Backend::HoldsKeyboard):
// while it does not, no password box takes text and none is made.
bool KeyboardHeld();

// ---- timers (timer.cpp) ----
void KillWindowTimers(HWND hwnd);
bool TimerMatchesDue(HWND hwnd, UINT lo, UINT hi, DWORD* due);
bool TakeTimer(HWND hwnd, UINT lo, UINT hi, Take take, MSG* out);
bool DispatchTimer(const MSG& m);

// ---- objects (icon.cpp, menu.cpp) ----
void FreeUserObjects();
HCURSOR StockArrow();

// Rectangles: the platform's toolkit, platform/gdi/rect.h.

DWORD Now();

}  // namespace nubo::user
