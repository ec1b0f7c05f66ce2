// Timers.  They tick on the system tick: a period is rounded up to a whole
// number of ticks (55 ms by default, as on Windows 3.1), so a 10 ms timer
// fires every 55 ms.  Due times are read on the tick count.  A timer that
// comes late fires once and keeps its phase; missed ticks are not made up.
#include <algorithm>

#include "platform/kernel/fail.h"
#include "platform/user/internal.h"
#include "platform/user/user.h"

#include <windows.h>

namespace nubo::user {

namespace {

bool RangeHas(UINT lo, UINT hi, UINT m) { return (lo == 0 && hi == 0) || (m >= lo && m <= hi); }

bool IsDue(const Timer& t, DWORD now) { return TickReached(now, t.due); }

// Whether a is due before b (both within half the tick range of now).
bool Earlier(DWORD a, DWORD b) { return static_cast<int32_t>(a - b) < 0; }

bool Matches(const Timer& t, HWND hwnd) { return !hwnd || t.hwnd == hwnd; }

DWORD RoundToSystemTick(UINT timeout) {
    DWORD tick = UserState().systemTick ? UserState().systemTick : 1;
    DWORD n = (static_cast<DWORD>(timeout) + tick - 1) / tick;
    return (n ? n : 1) * tick;
}

}  // namespace

// The earliest due time among the timers a loop with this filter takes.
bool TimerMatchesDue(HWND hwnd, UINT lo, UINT hi, DWORD* due) {
    if (!RangeHas(lo, hi, WM_TIMER)) return false;
    bool any = false;
    for (const Timer& t : UserState().timers) {
        if (!Matches(t, hwnd)) continue;
        if (!any || Earlier(t.due, *due)) *due = t.due;
        any = true;
    }
    return any;
}

bool TakeTimer(HWND hwnd, UINT lo, UINT hi, Take take, MSG* out) {
    if (!RangeHas(lo, hi, WM_TIMER)) return false;
    DWORD now = Now();
    Timer* best = nullptr;
    for (Timer& t : UserState().timers)
        if (Matches(t, hwnd) && IsDue(t, now) && (!best || Earlier(t.due, best->due))) best = &t;
    if (!best) return false;
    MSG m{};
    m.hwnd = best->hwnd;
    m.message = WM_TIMER;
    m.wParam = best->id;
    m.lParam = best->proc ? best->token : 0;
    m.time = now;
    m.pt = UserState().cursor;
    *out = m;
    if (take == Take::Remove) {
        // The next tick after now, on the timer's own phase.
        DWORD late = now - best->due;
        best->due += (late / best->period + 1) * best->period;
    }
    return true;
}

bool DispatchTimer(const MSG& m) {
    for (const Timer& t : UserState().timers) {
        if (t.token == m.lParam && t.hwnd == m.hwnd && t.id == m.wParam && t.proc) {
            TIMERPROC proc = t.proc;
            proc(m.hwnd, WM_TIMER, m.wParam, m.time);
            return true;
        }
    }
    // A killed timer's message calls nothing.
    return false;
}

void KillWindowTimers(HWND hwnd) {
    auto& v = UserState().timers;
    v.erase(std::remove_if(v.begin(), v.end(), [hwnd](const Timer& t) { return t.hwnd == hwnd; }), v.end());
}

}  // namespace nubo::user

using namespace nubo;
using namespace nubo::user;

UINT WINAPI SetTimer(HWND hwnd, UINT idTimer, UINT uTimeout, TIMERPROC tmprc) {
    if (FailHere("SetTimer")) return 0;
    if (hwnd && !WindowArgument(hwnd, "SetTimer")) return 0;
    State& s = UserState();
    Timer t;
    t.hwnd = hwnd;
    t.period = RoundToSystemTick(uTimeout);
    t.proc = tmprc;
    t.token = tmprc ? s.nextTimerToken++ : 0;
    if (s.nextTimerToken <= 0) s.nextTimerToken = 1;
    t.due = Now() + t.period;
    if (hwnd) {
        t.id = idTimer;
        for (Timer& o : s.timers)
            if (o.hwnd == hwnd && o.id == idTimer) {
                o = t;  // setting it again restarts it
                return idTimer ? idTimer : 1;
            }
    } else {
        // The system chooses the id of a timer without a window.
        UINT id = 0;
        for (int tries = 0; tries < 0x10000; ++tries) {
            UINT c = s.nextTimerId++;
            if (s.nextTimerId == 0) s.nextTimerId = 1;
            if (c == 0) continue;
            bool used =
                std::any_of(s.timers.begin(), s.timers.end(), [c](const Timer& o) { return o.hwnd == 0 && o.id == c; });
            if (!used) {
                id = c;
                break;
            }
        }
        if (!id) return 0;
        t.id = id;
    }
    s.timers.push_back(t);
    return hwnd ? (idTimer ? idTimer : 1) : t.id;
}

BOOL WINAPI KillTimer(HWND hwnd, UINT idTimer) {
    auto& v = UserState().timers;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it->hwnd == hwnd && it->id == idTimer) {
            v.erase(it);
            return TRUE;
        }
    return FALSE;
}

namespace nubo {

void UserSetSystemTick(UINT ms) { user::UserState().systemTick = ms ? ms : 1; }

UINT UserSystemTick() { return user::UserState().systemTick; }

std::size_t UserLiveTimers() { return user::UserState().timers.size(); }

}  // namespace nubo
