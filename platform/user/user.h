// The window system as the rest of the platform and the tests see it.
//
// A program sees only the Windows calls of windows.h.  Backends, entry.cpp, the
// dialog manager and tests use these too.
//
// How a run ends: when the backend's Wait returns Stop, GetMessage (and every
// later GetMessage or PeekMessage) returns the quit message, FALSE from
// GetMessage, with the backend's StopCode() as its wParam, exactly as if
// PostQuitMessage(StopCode()) had been called.  So WinMain's ordinary loop ends
// and returns the stop code; nested modal loops see WM_QUIT too.
//
// Pointers in lParam.  LPARAM is 32 bits as on Windows 3.1, a pointer is not.
// Every record the platform itself passes in an lParam (the CREATESTRUCT of
// WM_NCCREATE/WM_CREATE, the MSG of a message-filter hook, text buffers) lies
// in the low 2 GB of the address space, so it survives the round trip:
//     LPMSG lpMsg = (LPMSG)(uintptr_t)(DWORD)lParam;
// UserLParamFromPointer/UserPointerFromLParam do the same for platform code.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/backend.h"
#include "platform/gdi/pixmap.h"

#include <windows.h>

namespace nubo {

// ---- our Windows over a backend (platform.cpp) ----

// Starts our Windows over a backend: the clock, the screen of the backend's
// size with its start-up contents, stock objects, the window system.
void PlatformStart(Backend& backend);

// Takes down what PlatformStart made.
void PlatformStop();

// The backend in use, or nullptr before PlatformStart.
Backend* PlatformBackend();

// ---- time ----

// The system tick that timers run on, in milliseconds (55 by default, as on
// Windows 3.1; --timer-ms).  A timer's period is rounded up to a multiple of
// it.  0 is taken as 1.  Applies to timers set from now on.
void UserSetSystemTick(UINT ms);
UINT UserSystemTick();

// ---- the screen ----

// The composed screen, brought up to date with every drawing made so far.
// While one window covers the screen this is that window's store itself; the
// reference is good until windows are next made, moved, shown or hidden.
const Pixmap& UserComposedScreen();

// A top-level window's backing store (the whole window, its non-client area
// included), or nullptr for anything else.
const Pixmap* UserWindowPixmap(HWND hwnd);

// The visible and hidden top-level windows, top of the z-order first.
std::vector<HWND> UserTopLevelWindows();

// Recomposes what was drawn and presents it to the backend now (the message
// loop does this itself before it waits).
void UserPresent();

// ---- the message loop ----

// Dispatches every message that is ready without waiting (posted messages,
// paints, timers already due), as a program's loop would, and returns how
// many it dispatched.  Stops at WM_QUIT (leaving it pending for GetMessage)
// or after `limit` messages.
int UserRunUntilIdle(int limit = 100000);

// Calls the message-filter hooks (WH_MSGFILTER) for a modal loop's message,
// as CallMsgFilter does: TRUE when a hook consumed it.
BOOL UserCallMsgFilter(MSG* msg, int code);

// Whether WM_QUIT has been posted (or the backend stopped) and not yet
// retrieved, and the exit code it carries.
bool UserQuitPending(int* code = nullptr);

// ---- live objects, for leak checks ----
// Windows are counted by the handle table (Kind::Window); icons, cursors and
// menus too (Kind::Icon, Kind::Cursor, Kind::Menu; stock ones are permanent).
std::size_t UserLiveTimers();
std::size_t UserLiveHooks();
std::size_t UserLiveClasses();

// Destroys every window (with their messages), frees what the window system
// handed out, and starts its state record afresh: no timer, hook, class,
// registered message or queued message is left, and ids, tokens and the
// cascade start again.  The display (backend, screen, desktop picture,
// cursor) stays bound until PlatformStop.  PlatformStart and PlatformStop
// call it.
void UserReset();

// ---- pointers in lParam ----

// Copies of records in low memory, so that a pointer fits an LPARAM.  Blocks
// are handed out and returned in LIFO order (they live for one SendMessage).
void* UserLowAlloc(std::size_t size);
void UserLowFree(void* p);
LPARAM UserLParamFromPointer(const void* p);  // 0 for a pointer that does not fit
void* UserPointerFromLParam(LPARAM lParam);

}  // namespace nubo

namespace nubo {

// The state (MF_ENABLED, MF_GRAYED, MF_DISABLED) of the item with command
// `cmd` of a menu (such as a system menu), or -1.
int UserMenuItemState(HMENU hmenu, UINT cmd);

}  // namespace nubo
