// windows.h -- the Windows build's <windows.h>: the system's own header, and
// the few Windows 3.1 names and rules that the saver's sources rely on beyond
// it.  The saver includes <windows.h> on every platform; the Windows build puts
// this folder first on its include path, as the Linux build puts
// platform/include.
//
// What Win32 changed and this header gives back:
//   - _export, hmemcpy, DSNA and RPA_DEFAULT, which Win32 dropped;
//   - GetWindowWord with the GWW_* indices, which name handles: a handle no
//     longer fits a word, so those indices read the whole value through
//     GetWindowLongPtr;
//   - SetTimer with the Windows 3.1 callback (a UINT timer id) and its pace:
//     nothing faster than the 55 ms tick, which Windows' own 15.6 ms timer
//     granularity would otherwise round into 62.5 ms or undercut;
//   - GetSystemMetrics: no Pen Windows (SM_PENWINDOWS answers 0), and "the
//     screen" is the virtual screen, every monitor, as a Windows 3.1 program
//     knew its one display;
//   - the profile calls and WinHelp: a bare file name ("control.ini",
//     "control.hlp") meant the Windows directory, which a standard user
//     cannot write today; it goes to %APPDATA%\Nubo\ instead.
#ifndef NUBO_WIN32_WINDOWS_H
#define NUBO_WIN32_WINDOWS_H

#ifndef STRICT
#define STRICT
#endif
#include_next <windows.h>

#ifndef RC_INVOKED

#include <cstring>

// The 16-bit compiler's keyword for exported procedures; a Win32 callback
// needs nothing but its calling convention.
#define _export

// The Windows 3.1 raster operation "destination AND NOT source".
#define DSNA 0x00220326L

// Pen Windows' default registration flag; no Win32 system has Pen Windows.
#define RPA_DEFAULT 1

// The window words that held handles, read whole.
#define GWW_HINSTANCE GWLP_HINSTANCE
#define GWW_HWNDPARENT GWLP_HWNDPARENT
#define GWW_ID GWLP_ID

// Windows 3.1's timer callback: the timer's id is a UINT.
typedef void(CALLBACK* TIMERPROC16)(HWND, UINT, UINT, DWORD);

namespace nubo::win32 {

// The shortest period Windows 3.1 gave a timer: its one system tick.
inline constexpr UINT kTimerMinimumMs = 55;

// Copies any number of bytes, as hmemcpy copied across 64 KB segments.
inline void CopyHugeMemory(void* lpDst, const void* lpSrc, long cb) {
    if (cb > 0) std::memcpy(lpDst, lpSrc, static_cast<size_t>(cb));
}

LONG_PTR WindowWordOf(HWND hwnd, int nIndex);
int SystemMetricOf(int nIndex);
UINT SetTimerOnTick(HWND hwnd, UINT idEvent, UINT uElapse, TIMERPROC16 lpfn);
BOOL KillTimerOnTick(HWND hwnd, UINT idEvent);
UINT ProfileIntOf(LPCSTR lpSection, LPCSTR lpKey, INT nDefault, LPCSTR lpFile);
DWORD ProfileStringOf(LPCSTR lpSection, LPCSTR lpKey, LPCSTR lpDefault, LPSTR lpBuf, DWORD cchBuf, LPCSTR lpFile);
BOOL WriteProfileStringTo(LPCSTR lpSection, LPCSTR lpKey, LPCSTR lpValue, LPCSTR lpFile);
BOOL HelpOf(HWND hwnd, LPCSTR lpFile, UINT uCommand, ULONG_PTR dwData);

// Where a bare file name of the saver lives: "%APPDATA%\Nubo\NAME", the folder
// made when missing.  A name with a folder in it is left as it is.  Gives
// false when the result would not fit cchPath.
bool SettingsPathOf(LPCSTR lpFile, char* lpPath, size_t cchPath);

}  // namespace nubo::win32

#define hmemcpy nubo::win32::CopyHugeMemory

// A Win32 procedure needs no instance thunk; freeing one does nothing.
#undef FreeProcInstance
#define FreeProcInstance(lpProc) ((void)(lpProc))

#undef GetWindowWord
#define GetWindowWord nubo::win32::WindowWordOf
#undef GetSystemMetrics
#define GetSystemMetrics nubo::win32::SystemMetricOf
#undef SetTimer
#define SetTimer nubo::win32::SetTimerOnTick
#undef KillTimer
#define KillTimer nubo::win32::KillTimerOnTick
#undef GetPrivateProfileInt
#define GetPrivateProfileInt nubo::win32::ProfileIntOf
#undef GetPrivateProfileString
#define GetPrivateProfileString nubo::win32::ProfileStringOf
#undef WritePrivateProfileString
#define WritePrivateProfileString nubo::win32::WriteProfileStringTo
#undef WinHelp
#define WinHelp nubo::win32::HelpOf

// The saver's resource ids reuse these names for dialog controls; the
// system's cursor ids of the same names are not used.
#undef IDC_ICON
#undef IDC_HELP

#endif  // RC_INVOKED
#endif  // NUBO_WIN32_WINDOWS_H
