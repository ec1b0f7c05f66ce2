// The message queue and the message loop.
//
// What GetMessage returns, in order: posted messages and input (input becomes
// messages as it arrives, so both keep their arrival order), then WM_QUIT,
// then WM_PAINT for a window with something to paint, then WM_TIMER for a
// timer that is due.  Paint and timer messages are never queued: they are
// made when nothing else is waiting, so a timer has at most one pending.
// With nothing to return, the loop presents the screen's damage and waits in
// the backend until the next timer is due or input arrives: the one place the
// program sleeps.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/kernel/fail.h"
#include "platform/kernel/text.h"
#include "platform/user/dialog.h"
#include "platform/user/internal.h"
#include "platform/user/user.h"

#include <windows.h>

namespace nubo::user {

namespace {

constexpr std::size_t kMaxQueue = 10000;
constexpr DWORD kDoubleClickMs = 500;

bool RangeHas(UINT lo, UINT hi, UINT m) { return (lo == 0 && hi == 0) || (m >= lo && m <= hi); }

bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
    if (hwnd && m.hwnd != hwnd) return false;
    return RangeHas(lo, hi, m.message);
}

MSG MakeMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m{};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = Now();
    m.pt = UserState().cursor;
    return m;
}

bool Down(const std::array<BYTE, 256>& keys, int vk) { return (keys[static_cast<std::size_t>(vk)] & 0x80) != 0; }

// A key's state byte as the key goes down or up: bit 7 while it is down,
// bit 0 toggled by each press (Caps Lock's light).
void KeyTransition(BYTE& k, bool down) {
    if (down) {
        if (!(k & 0x80)) k ^= 0x01;
        k |= 0x80;
    } else {
        k &= static_cast<BYTE>(~0x80);
    }
}

WPARAM MouseKeys() {
    const auto& k = UserState().asyncKeys;
    WPARAM f = 0;
    if (Down(k, VK_LBUTTON)) f |= MK_LBUTTON;
    if (Down(k, VK_RBUTTON)) f |= MK_RBUTTON;
    if (Down(k, VK_MBUTTON)) f |= MK_MBUTTON;
    if (Down(k, VK_SHIFT)) f |= MK_SHIFT;
    if (Down(k, VK_CONTROL)) f |= MK_CONTROL;
    return f;
}

// The scan code of the IBM keyboard for a virtual key, for lParam.
BYTE ScanCode(WORD vk) {
    static const char* const row1 = "QWERTYUIOP";
    static const char* const row2 = "ASDFGHJKL";
    static const char* const row3 = "ZXCVBNM";
    if (vk >= '1' && vk <= '9') return static_cast<BYTE>(2 + (vk - '1'));
    if (vk == '0') return 11;
    for (int i = 0; row1[i]; ++i)
        if (vk == row1[i]) return static_cast<BYTE>(0x10 + i);
    for (int i = 0; row2[i]; ++i)
        if (vk == row2[i]) return static_cast<BYTE>(0x1E + i);
    for (int i = 0; row3[i]; ++i)
        if (vk == row3[i]) return static_cast<BYTE>(0x2C + i);
    if (vk >= VK_F1 && vk <= VK_F10) return static_cast<BYTE>(0x3B + (vk - VK_F1));
    switch (vk) {
    case VK_ESCAPE: return 0x01;
    case VK_BACK: return 0x0E;
    case VK_TAB: return 0x0F;
    case VK_RETURN: return 0x1C;
    case VK_CONTROL: return 0x1D;
    case VK_SHIFT: return 0x2A;
    case VK_MENU: return 0x38;
    case VK_SPACE: return 0x39;
    case VK_F11: return 0x57;
    case VK_F12: return 0x58;
    default: return 0;
    }
}

void Enqueue(const QMsg& q) {
    State& s = UserState();
    if (s.queue.size() >= kMaxQueue) {
        UserSays("queue full", "%zu messages wait: message 0x%04X is dropped", s.queue.size(), q.msg.message);
        return;
    }
    s.queue.push_back(q);
}

HWND KeyTarget(bool* sys) {
    State& s = UserState();
    if (s.focus && WindowFromHandle(s.focus)) return s.focus;
    // With no focus, keys go to the active window as system keys.
    *sys = true;
    return s.active && WindowFromHandle(s.active) ? s.active : 0;
}

// Whether a button press at pt is the second click of a double click on
// this window (a class with CS_DBLCLKS, the same button, soon enough and
// near enough), which then starts no new one; else it is remembered as the
// first.
bool IsDoubleClick(Window* w, HWND hwnd, int vk, POINT pt) {
    State& s = UserState();
    bool dbl = w->cls && (w->cls->style & CS_DBLCLKS) && s.lastClickWnd == hwnd && s.lastClickButton == vk &&
               Now() - s.lastClickTime <= kDoubleClickMs &&
               std::abs(pt.x - s.lastClickPos.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
               std::abs(pt.y - s.lastClickPos.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    if (dbl) {
        s.lastClickWnd = 0;
        s.lastClickButton = -1;
    } else {
        s.lastClickWnd = hwnd;
        s.lastClickButton = vk;
        s.lastClickTime = Now();
        s.lastClickPos = pt;
    }
    return dbl;
}

// Queues a mouse message for the window under the cursor (or the capture).
// It is hit-tested when it is taken (see TakeMouse).
void QueueMouse(UINT clientMsg, int vkChange, bool down, bool mayDouble) {
    State& s = UserState();
    POINT pt = s.cursor;
    HWND hwnd = s.capture && WindowFromHandle(s.capture) ? s.capture : WindowFromScreenPoint(pt);
    Window* w = WindowFromHandle(hwnd);
    if (!w) return;
    Window* top = TopOf(w);
    // A disabled window gets no mouse input.
    if ((w->style & WS_DISABLED) || (top && (top->style & WS_DISABLED))) return;
    UINT message = clientMsg;
    if (mayDouble && IsDoubleClick(w, hwnd, vkChange, pt))
        message = clientMsg + 2;  // WM_xBUTTONDBLCLK follows WM_xBUTTONUP
    QMsg q;
    q.input = true;
    q.mouse = true;
    q.screenPt = pt;
    q.keyVk = vkChange;
    q.keyDown = down;
    POINT o = ClientToScreenPt(w);
    q.msg = MakeMsg(hwnd, message, MouseKeys(), MAKELONG(pt.x - o.x, pt.y - o.y));
    // Mouse moves not yet read coalesce, as in the system queue.
    if (message == WM_MOUSEMOVE && !s.queue.empty()) {
        QMsg& last = s.queue.back();
        if (last.mouse && last.msg.message == WM_MOUSEMOVE && last.msg.hwnd == hwnd) {
            last = q;
            return;
        }
    }
    Enqueue(q);
}

// GetKeyState's view follows the messages as they are read.
void ApplyKeyState(const QMsg& q) {
    if (q.keyVk < 0 || q.keyVk > 255) return;
    KeyTransition(UserState().syncKeys[static_cast<std::size_t>(q.keyVk)], q.keyDown);
}

bool IsButtonDown(UINT m) {
    return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_LBUTTONDBLCLK ||
           m == WM_RBUTTONDBLCLK || m == WM_MBUTTONDBLCLK || m == WM_NCLBUTTONDOWN || m == WM_NCRBUTTONDOWN ||
           m == WM_NCMBUTTONDOWN;
}

// What happens as a mouse message is taken: the hit test (a message outside
// the client area takes its non-client form), activation by a click, then
// WM_SETCURSOR.  False when the message goes nowhere or the click was eaten.
bool TakeMouse(QMsg& q) {
    State& s = UserState();
    MSG& m = q.msg;
    if (!WindowFromHandle(m.hwnd)) return false;
    UINT clientMsg = m.message;
    int hit = HTCLIENT;
    if (s.capture != m.hwnd) {
        hit = static_cast<short>(SendToWindow(m.hwnd, WM_NCHITTEST, 0, MAKELONG(q.screenPt.x, q.screenPt.y)));
        if (!WindowFromHandle(m.hwnd) || hit <= HTNOWHERE) return false;
    }
    if (hit != HTCLIENT) {
        m.message = clientMsg - (WM_MOUSEMOVE - WM_NCMOUSEMOVE);
        m.wParam = static_cast<WPARAM>(hit);
        m.lParam = MAKELONG(q.screenPt.x, q.screenPt.y);
    }
    if (IsButtonDown(clientMsg)) {
        Window* top = TopOf(WindowFromHandle(m.hwnd));
        if (top && top->hwnd != s.active) {
            LRESULT r = SendToWindow(m.hwnd, WM_MOUSEACTIVATE, top->hwnd, MAKELONG(hit, clientMsg));
            if ((r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT) && WindowFromHandle(top->hwnd))
                ActivateWindow(top->hwnd, WA_CLICKACTIVE);
            if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT) return false;
        }
    }
    if (!WindowFromHandle(m.hwnd)) return false;
    if (s.capture != m.hwnd) SendToWindow(m.hwnd, WM_SETCURSOR, m.hwnd, MAKELONG(hit, clientMsg));
    return WindowFromHandle(m.hwnd) != nullptr;
}

// The one way a run stops: the backend's Wait said Stop.  From now on every
// loop gets WM_QUIT with the backend's code (see user.h).
void StopFromBackend() {
    State& s = UserState();
    s.stopped = true;
    s.quit = true;
    s.quitCode = s.backend->StopCode();
}

// Waits in the backend until the deadline or input; true when something came
// (input, now queued, or the stop).
bool WaitForBackend(Deadline deadline) {
    State& s = UserState();
    InputEvent ev;
    WaitResult r = s.backend->Wait(deadline, &ev);
    if (r == WaitResult::Event) {
        PostInput(ev);
        return true;
    }
    if (r == WaitResult::Stop) {
        StopFromBackend();
        return true;
    }
    return false;
}

// Takes what input has arrived, without sleeping (a deadline already
// reached).
bool PollBackend() {
    State& s = UserState();
    if (!s.backend || s.stopped) return false;
    return WaitForBackend(s.backend->Now());
}

Window* FindPaint(Window* w, HWND hwnd, int depth) {
    if (!w || !(w->style & WS_VISIBLE) || depth > 64) return nullptr;
    if (NeedsPaint(w) && (!hwnd || w->hwnd == hwnd)) return w;
    for (HWND c : w->children)
        if (Window* p = FindPaint(WindowFromHandle(c), hwnd, depth + 1)) return p;
    return nullptr;
}

bool TakePaint(HWND hwnd, UINT lo, UINT hi, MSG* out) {
    if (!RangeHas(lo, hi, WM_PAINT)) return false;
    for (HWND h : UserState().topLevel)
        if (Window* w = FindPaint(WindowFromHandle(h), hwnd, 0)) {
            *out = MakeMsg(w->hwnd, WM_PAINT, 0, 0);
            return true;
        }
    return false;
}

bool HasPaint(HWND hwnd, UINT lo, UINT hi) {
    MSG m;
    return TakePaint(hwnd, lo, hi, &m);
}

MSG QuitMsg() { return MakeMsg(0, WM_QUIT, static_cast<WPARAM>(UserState().quitCode), 0); }

// The first queued message the filter takes; Take::Remove takes it out (a
// mouse message is hit-tested then, and may go nowhere: *retry).
bool TakeQueued(MSG* out, HWND hwnd, UINT lo, UINT hi, Take take, bool* retry) {
    State& s = UserState();
    *retry = false;
    for (std::size_t i = 0; i < s.queue.size(); ++i) {
        if (!Matches(s.queue[i].msg, hwnd, lo, hi)) continue;
        QMsg q = s.queue[i];
        if (take == Take::Peek) {
            *out = q.msg;
            return true;
        }
        s.queue.erase(s.queue.begin() + static_cast<std::ptrdiff_t>(i));
        ApplyKeyState(q);
        if (q.mouse && !TakeMouse(q)) {
            *retry = true;
            return false;
        }
        *out = q.msg;
        return true;
    }
    return false;
}

}  // namespace

// One message, by the rules at the top of this file; with none,
// WhenEmpty::Wait waits in the backend for one.
bool Retrieve(MSG* out, HWND hwnd, UINT lo, UINT hi, Take take, WhenEmpty whenEmpty) {
    State& s = UserState();
    bool polled = false;
    for (;;) {
        bool retry = false;
        if (TakeQueued(out, hwnd, lo, hi, take, &retry)) return true;
        if (retry) continue;
        // WM_QUIT comes whatever the filter: a filtered loop ends too.
        if (s.quit) {
            *out = QuitMsg();
            if (take == Take::Remove && !s.stopped) s.quit = false;
            return true;
        }
        DWORD due;
        bool ready = HasPaint(hwnd, lo, hi) || (TimerMatchesDue(hwnd, lo, hi, &due) && TickReached(Now(), due));
        if (ready && !polled) {
            // Input comes before paints and timers: take what has arrived.
            polled = true;
            if (PollBackend()) continue;
        }
        if (TakePaint(hwnd, lo, hi, out)) return true;
        if (TakeTimer(hwnd, lo, hi, take, out)) return true;
        if (whenEmpty == WhenEmpty::Return) {
            if (!polled) {
                polled = true;
                if (PollBackend()) continue;
            }
            PresentScreenDamage();
            return false;
        }
        if (!s.backend || s.stopped) {
            // Nothing can ever arrive: end the loop rather than hang.
            s.quit = true;
            continue;
        }
        PresentScreenDamage();
        Deadline deadline;  // none without a timer this loop takes
        if (TimerMatchesDue(hwnd, lo, hi, &due)) deadline = due;
        polled = true;
        WaitForBackend(deadline);
    }
}

namespace {

// A key from the backend: its asynchronous state now, then WM_KEYDOWN or
// WM_KEYUP (WM_SYSKEY... with Alt, for Alt and F10, or with no focus) for
// the focus, with the repeat count, scan code and transition bits in lParam.
void PostKey(const InputEvent& ev) {
    bool down = ev.type == InputEvent::Type::KeyDown;
    WORD vk = ev.vk & 0xFF;
    BYTE& k = UserState().asyncKeys[vk];
    bool wasDown = (k & 0x80) != 0;
    KeyTransition(k, down);
    bool sys = ev.alt || vk == VK_MENU || vk == VK_F10;
    HWND target = KeyTarget(&sys);
    if (down) UserState().keyTarget = target;
    if (!target) return;
    DWORD lp = 1u | (static_cast<DWORD>(ScanCode(vk)) << 16);
    if (ev.alt) lp |= 1u << 29;
    if (wasDown) lp |= 1u << 30;
    if (!down) lp |= (1u << 30) | (1u << 31);
    UINT m = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    QMsg q;
    q.input = true;
    q.keyVk = vk;
    q.keyDown = down;
    q.msg = MakeMsg(target, m, vk, static_cast<LPARAM>(lp));
    Enqueue(q);
}

// A character the backend typed itself (not one TranslateMessage made).
// One that the ANSI character set cannot hold is refused aloud: a password
// that silently lost a character could never be typed again.
void PostChar(const InputEvent& ev) {
    State& s = UserState();
    if (ev.refused) {
        MessageBeep(0);
        return;
    }
    bool sys = ev.alt;
    HWND target = KeyTarget(&sys);
    // A key's character goes where the key went, as TranslateMessage sends
    // it, even when the key's message has opened a dialog since.
    if (s.backend && s.backend->TypesCharacters() && WindowFromHandle(s.keyTarget)) target = s.keyTarget;
    if (!target) return;
    QMsg q;
    q.input = true;
    DWORD lp = 1u | (ev.alt ? 1u << 29 : 0u);
    q.msg = MakeMsg(target, sys ? WM_SYSCHAR : WM_CHAR, static_cast<BYTE>(ev.ch), static_cast<LPARAM>(lp));
    Enqueue(q);
}

POINT OnScreen(int x, int y) {
    State& s = UserState();
    int cx = s.cxScreen > 0 ? s.cxScreen - 1 : 0;
    int cy = s.cyScreen > 0 ? s.cyScreen - 1 : 0;
    return POINT{std::clamp(x, 0, cx), std::clamp(y, 0, cy)};
}

// A button: first a move to where it happened, then the button message.
void PostButton(const InputEvent& ev) {
    static const int vks[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    static const UINT downs[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    if (ev.button < 0 || ev.button > 2) return;
    State& s = UserState();
    bool down = ev.type == InputEvent::Type::ButtonDown;
    POINT p = OnScreen(ev.x, ev.y);
    if (p.x != s.cursor.x || p.y != s.cursor.y) {
        s.cursor = p;
        QueueMouse(WM_MOUSEMOVE, -1, false, false);
    }
    int vk = vks[ev.button];
    KeyTransition(s.asyncKeys[static_cast<std::size_t>(vk)], down);
    QueueMouse(down ? downs[ev.button] : downs[ev.button] + 1, vk, down, down);
}

}  // namespace

void PostInput(const InputEvent& ev) {
    switch (ev.type) {
    case InputEvent::Type::KeyDown:
    case InputEvent::Type::KeyUp: PostKey(ev); break;
    case InputEvent::Type::Char: PostChar(ev); break;
    case InputEvent::Type::MouseMove:
        UserState().cursor = OnScreen(ev.x, ev.y);
        QueueMouse(WM_MOUSEMOVE, -1, false, false);
        break;
    case InputEvent::Type::ButtonDown:
    case InputEvent::Type::ButtonUp: PostButton(ev); break;
    case InputEvent::Type::WindowMoved:
        // The display moved a top-level window: it is where it shows.
        if (Window* w = WindowFromHandle(static_cast<HWND>(ev.window));
            w && !w->parent && (w->rcWindow.left != ev.x || w->rcWindow.top != ev.y))
            SetWindowPos(w->hwnd, 0, ev.x, ev.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        break;
    case InputEvent::Type::WindowClose:
        // The display's close request is the system menu's Close.
        if (Window* w = WindowFromHandle(static_cast<HWND>(ev.window));
            w && !w->parent && !(w->style & WS_DISABLED) && !CloseGreyed(w->hwnd))
            PostMessage(w->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    }
}

void QueueMouseMove() { QueueMouse(WM_MOUSEMOVE, -1, false, false); }

void PurgeWindowMessages(HWND hwnd) {
    auto& q = UserState().queue;
    q.erase(std::remove_if(q.begin(), q.end(), [hwnd](const QMsg& m) { return m.msg.hwnd == hwnd; }), q.end());
}

}  // namespace nubo::user

using namespace nubo;
using namespace nubo::user;

BOOL WINAPI GetMessage(MSG FAR* lpmsg, HWND hwnd, UINT uMsgFilterMin, UINT uMsgFilterMax) {
    if (!lpmsg) return FALSE;
    if (hwnd && !WindowArgument(hwnd, "GetMessage")) return -1;
    Retrieve(lpmsg, hwnd, uMsgFilterMin, uMsgFilterMax, Take::Remove, WhenEmpty::Wait);
    return lpmsg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI PeekMessage(MSG FAR* lpmsg, HWND hwnd, UINT uFilterFirst, UINT uFilterLast, UINT fuRemove) {
    if (!lpmsg) return FALSE;
    if (hwnd && !WindowArgument(hwnd, "PeekMessage")) return FALSE;
    Take take = (fuRemove & PM_REMOVE) ? Take::Remove : Take::Peek;
    return Retrieve(lpmsg, hwnd, uFilterFirst, uFilterLast, take, WhenEmpty::Return) ? TRUE : FALSE;
}

BOOL WINAPI PostMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (FailHere("PostMessage")) return FALSE;
    State& s = UserState();
    if (s.queue.size() >= kMaxQueue) return FALSE;
    if (hwnd == HWND_BROADCAST) {
        for (HWND h : s.topLevel) {
            QMsg q;
            q.msg = MakeMsg(h, uMsg, wParam, lParam);
            Enqueue(q);
        }
        return TRUE;
    }
    if (hwnd && !WindowArgument(hwnd, "PostMessage")) return FALSE;
    QMsg q;
    q.msg = MakeMsg(hwnd, uMsg, wParam, lParam);
    Enqueue(q);
    return TRUE;
}

LRESULT WINAPI SendMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        auto tops = UserState().topLevel;
        for (HWND h : tops) SendToWindow(h, uMsg, wParam, lParam);
        return 0;
    }
    if (hwnd && !WindowArgument(hwnd, "SendMessage")) return 0;
    return SendToWindow(hwnd, uMsg, wParam, lParam);
}

void WINAPI PostQuitMessage(int nExitCode) {
    State& s = UserState();
    if (s.stopped) return;
    s.quit = true;
    s.quitCode = nExitCode;
}

namespace {

// The character a key gives on a US keyboard with the keys now down, or 0.
int CharOfKey(WORD vk) {
    const auto& k = UserState().syncKeys;
    return AnsiCharOfKey(vk, Down(k, VK_SHIFT), Down(k, VK_CONTROL), (k[VK_CAPITAL] & 0x01) != 0);
}

}  // namespace

BOOL WINAPI TranslateMessage(const MSG FAR* lpmsg) {
    if (!lpmsg) return FALSE;
    if (lpmsg->message != WM_KEYDOWN && lpmsg->message != WM_SYSKEYDOWN) return FALSE;
    // The display's layout typed the character already.
    if (UserState().backend && UserState().backend->TypesCharacters()) return FALSE;
    int ch = CharOfKey(lpmsg->wParam);
    if (!ch) return FALSE;
    // The character comes next, before the key's release.
    QMsg q;
    q.msg = *lpmsg;
    q.msg.message = lpmsg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    q.msg.wParam = static_cast<WPARAM>(ch);
    UserState().queue.push_front(q);
    return TRUE;
}

LONG WINAPI DispatchMessage(const MSG FAR* lpmsg) {
    if (!lpmsg) return 0;
    if (lpmsg->message == WM_TIMER && lpmsg->lParam != 0) {
        DispatchTimer(*lpmsg);
        return 0;
    }
    if (!lpmsg->hwnd || !WindowFromHandle(lpmsg->hwnd)) return 0;
    return SendToWindow(lpmsg->hwnd, lpmsg->message, lpmsg->wParam, lpmsg->lParam);
}

UINT WINAPI RegisterWindowMessage(LPCSTR lpsz) {
    if (!lpsz || IS_INTRESOURCE(lpsz) || !*lpsz) return 0;
    auto& v = UserState().registered;
    for (std::size_t i = 0; i < v.size(); ++i)
        if (lstrcmpi(v[i].c_str(), lpsz) == 0) return static_cast<UINT>(0xC000 + i);
    if (v.size() >= 0x4000) return 0;
    v.emplace_back(lpsz);
    return static_cast<UINT>(0xC000 + v.size() - 1);
}

namespace nubo {

int UserRunUntilIdle(int limit) {
    int n = 0;
    MSG m;
    while (n < limit) {
        if (!Retrieve(&m, 0, 0, 0, Take::Peek, WhenEmpty::Return) || m.message == WM_QUIT) break;
        if (!Retrieve(&m, 0, 0, 0, Take::Remove, WhenEmpty::Return)) break;
        if (m.message == WM_QUIT) {
            // Taken by accident: keep it for the program's loop.
            if (!UserState().stopped) PostQuitMessage(m.wParam);
            break;
        }
        TranslateMessage(&m);
        DispatchMessage(&m);
        ++n;
    }
    return n;
}

bool UserQuitPending(int* code) {
    if (code) *code = UserState().quitCode;
    return UserState().quit;
}

}  // namespace nubo
