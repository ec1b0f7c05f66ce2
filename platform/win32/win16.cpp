// win16.cpp -- the Windows 3.1 rules that the Windows build's windows.h
// gives back over the real Win32: window words that hold handles, the
// metrics of the one screen, the timer's callback and its 55 ms pace, and the
// Windows directory of a bare file name.
#include <windows.h>

#include <shlobj.h>

#include <array>
#include <climits>
#include <cstdio>

// The real calls, under the names that windows.h gives to the rules above.
#undef GetWindowWord
#undef GetSystemMetrics
#undef SetTimer
#undef KillTimer

namespace nubo::win32 {
namespace {

// A callback timer, as the saver made it, and when its next tick is due.
struct TickTimer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;  // 0: the slot is free
    TIMERPROC16 lpfn = nullptr;
    UINT period = 0;
    DWORD due = 0;  // GetTickCount of the next tick on the saver's pace
};

// The process state of these rules, in one record.
struct Win16State {
    std::array<TickTimer, 8> timers;
};

Win16State& Win16() {
    static Win16State state;
    return state;
}

TickTimer* TickTimerOf(HWND hwnd, UINT_PTR id) {
    for (TickTimer& t : Win16().timers)
        if (t.id && t.id == id && t.hwnd == hwnd) return &t;
    return nullptr;
}

// Windows' timer fires at its first system tick (15.6 ms apart on most
// machines) after the period has passed, so a plain 55 ms timer runs every
// 62.5 ms.  Each tick therefore sets the next one for the time left to its
// own due time: the ticks then come 55 ms apart on average, as on Windows 3.1,
// whatever the granularity.  A tick that comes more than a period late starts
// the count afresh rather than catching up in a burst.
void CALLBACK TickOnPace(HWND hwnd, UINT msg, UINT_PTR id, DWORD dwTime) {
    TickTimer* t = TickTimerOf(hwnd, id);
    if (!t) {
        KillTimer(hwnd, id);
        return;
    }
    DWORD now = GetTickCount();
    t->due += t->period;
    if (static_cast<LONG>(t->due - now) <= 0) t->due = now + t->period;
    DWORD wait = t->due - now;
    SetTimer(hwnd, id, wait < USER_TIMER_MINIMUM ? USER_TIMER_MINIMUM : wait, TickOnPace);
    TIMERPROC16 lpfn = t->lpfn;  // the callback may kill its own timer
    lpfn(hwnd, msg, static_cast<UINT>(id), dwTime);
}

}  // namespace

LONG_PTR WindowWordOf(HWND hwnd, int nIndex) {
    // The negative indices are the ones that named handles.
    if (nIndex < 0) return GetWindowLongPtrA(hwnd, nIndex);
    return GetWindowWord(hwnd, nIndex);
}

int SystemMetricOf(int nIndex) {
    switch (nIndex) {
    case SM_PENWINDOWS: return 0;
    case SM_CXSCREEN: return GetSystemMetrics(SM_CXVIRTUALSCREEN);
    case SM_CYSCREEN: return GetSystemMetrics(SM_CYVIRTUALSCREEN);
    default: return GetSystemMetrics(nIndex);
    }
}

UINT SetTimerOnTick(HWND hwnd, UINT idEvent, UINT uElapse, TIMERPROC16 lpfn) {
    UINT period = uElapse < kTimerMinimumMs ? kTimerMinimumMs : uElapse;
    if (!lpfn) return static_cast<UINT>(SetTimer(hwnd, idEvent, period, nullptr));

    TickTimer* slot = idEvent ? TickTimerOf(hwnd, idEvent) : nullptr;
    for (TickTimer& t : Win16().timers)
        if (!slot && !t.id) slot = &t;
    if (!slot) return 0;
    UINT_PTR id = SetTimer(hwnd, idEvent, period, TickOnPace);
    if (!id) return 0;
    // The saver keeps the id in a UINT; an id that does not fit is no timer of its.
    if (id > UINT_MAX) {
        KillTimer(hwnd, id);
        return 0;
    }
    *slot = TickTimer{hwnd, id, lpfn, period, GetTickCount() + period};
    return static_cast<UINT>(id);
}

BOOL KillTimerOnTick(HWND hwnd, UINT idEvent) {
    if (TickTimer* t = TickTimerOf(hwnd, idEvent)) *t = TickTimer{};
    return KillTimer(hwnd, idEvent);
}

bool SettingsPathOf(LPCSTR lpFile, char* lpPath, size_t cchPath) {
    if (!lpFile || std::strpbrk(lpFile, "\\/:")) {
        int n = std::snprintf(lpPath, cchPath, "%s", lpFile ? lpFile : "");
        return n >= 0 && static_cast<size_t>(n) < cchPath;
    }
    char szAppData[MAX_PATH];
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, szAppData)))
        return false;
    int n = std::snprintf(lpPath, cchPath, "%s\\Nubo", szAppData);
    if (n < 0 || static_cast<size_t>(n) >= cchPath) return false;
    // Made once; an existing folder is what we want.
    CreateDirectoryA(lpPath, nullptr);
    n = std::snprintf(lpPath, cchPath, "%s\\Nubo\\%s", szAppData, lpFile);
    return n >= 0 && static_cast<size_t>(n) < cchPath;
}

UINT ProfileIntOf(LPCSTR lpSection, LPCSTR lpKey, INT nDefault, LPCSTR lpFile) {
    char szPath[MAX_PATH];
    if (!SettingsPathOf(lpFile, szPath, sizeof(szPath))) return static_cast<UINT>(nDefault);
    return GetPrivateProfileIntA(lpSection, lpKey, nDefault, szPath);
}

DWORD ProfileStringOf(LPCSTR lpSection, LPCSTR lpKey, LPCSTR lpDefault, LPSTR lpBuf, DWORD cchBuf, LPCSTR lpFile) {
    char szPath[MAX_PATH];
    if (!SettingsPathOf(lpFile, szPath, sizeof(szPath))) {
        // As for a missing file: the default.
        if (cchBuf == 0) return 0;
        int n = std::snprintf(lpBuf, cchBuf, "%s", lpDefault ? lpDefault : "");
        return n < 0 ? 0 : static_cast<DWORD>(n) < cchBuf ? static_cast<DWORD>(n) : cchBuf - 1;
    }
    return GetPrivateProfileStringA(lpSection, lpKey, lpDefault, lpBuf, cchBuf, szPath);
}

BOOL WriteProfileStringTo(LPCSTR lpSection, LPCSTR lpKey, LPCSTR lpValue, LPCSTR lpFile) {
    char szPath[MAX_PATH];
    if (!SettingsPathOf(lpFile, szPath, sizeof(szPath))) return FALSE;
    return WritePrivateProfileStringA(lpSection, lpKey, lpValue, szPath);
}

BOOL HelpOf(HWND hwnd, LPCSTR lpFile, UINT uCommand, ULONG_PTR dwData) {
    char szPath[MAX_PATH];
    if (!SettingsPathOf(lpFile, szPath, sizeof(szPath))) return FALSE;
    return WinHelpA(hwnd, szPath, uCommand, dwData);
}

}  // namespace nubo::win32
