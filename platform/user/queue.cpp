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
#include "platform/user/internal.h"
#include "platform/user/user.h"

#include <windows.h>

namespace nubo::user {

bool TakeTimer(HWND hwnd, UINT lo, UINT hi, bool remove, MSG* out);
bool TimerMatchesDue(HWND hwnd, UINT lo, UINT hi, DWORD* due);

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
    m.pt = S().cursor;
    return m;
}

bool Down(const std::array<BYTE, 256>& keys, int vk) { return (keys[static_cast<std::size_t>(vk)] & 0x80) != 0; }

WPARAM MouseKeys() {
    const auto& k = S().asyncKeys;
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
    State& s = S();
    if (s.queue.size() >= kMaxQueue) return;
    s.queue.push_back(q);
}

HWND KeyTarget(bool* sys) {
    State& s = S();
    if (s.focus && Win(s.focus)) return s.focus;
    // With no focus, keys go to the active window as system keys.
    *sys = true;
    return s.active && Win(s.active) ? s.active : 0;
}

// Queues a mouse message for the window under the cursor (or the capture).
// It is hit-tested when it is taken (see TakeMouse).
void QueueMouse(UINT clientMsg, int vkChange, bool down, bool mayDouble) {
    State& s = S();
    POINT pt = s.cursor;
    HWND hwnd = s.capture && Win(s.capture) ? s.capture : WindowFromScreenPoint(pt);
    Window* w = Win(hwnd);
    if (!w) return;
    Window* top = TopOf(w);
    // A disabled window gets no mouse input.
    if ((w->style & WS_DISABLED) || (top && (top->style & WS_DISABLED))) return;
    UINT message = clientMsg;
    if (mayDouble) {
        bool dbl = w->cls && (w->cls->style & CS_DBLCLKS) && s.lastClickWnd == hwnd &&
                   s.lastClickButton == vkChange && Now() - s.lastClickTime <= kDoubleClickMs &&
                   std::abs(pt.x - s.lastClickPos.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                   std::abs(pt.y - s.lastClickPos.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        if (dbl) {
            message = clientMsg + 2;  // WM_xBUTTONDBLCLK follows WM_xBUTTONUP
            s.lastClickWnd = 0;
            s.lastClickButton = -1;
        } else {
            s.lastClickWnd = hwnd;
            s.lastClickButton = vkChange;
            s.lastClickTime = Now();
            s.lastClickPos = pt;
        }
    }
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

void ApplyKeyState(const QMsg& q) {
    if (q.keyVk < 0 || q.keyVk > 255) return;
    auto& k = S().syncKeys[static_cast<std::size_t>(q.keyVk)];
    if (q.keyDown) {
        if (!(k & 0x80)) k ^= 0x01;
        k |= 0x80;
    } else {
        k &= static_cast<BYTE>(~0x80);
    }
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
    State& s = S();
    MSG& m = q.msg;
    if (!Win(m.hwnd)) return false;
    UINT clientMsg = m.message;
    int hit = HTCLIENT;
    if (s.capture != m.hwnd) {
        hit = static_cast<short>(Send(m.hwnd, WM_NCHITTEST, 0, MAKELONG(q.screenPt.x, q.screenPt.y)));
        if (!Win(m.hwnd) || hit <= HTNOWHERE) return false;
    }
    if (hit != HTCLIENT) {
        m.message = clientMsg - (WM_MOUSEMOVE - WM_NCMOUSEMOVE);
        m.wParam = static_cast<WPARAM>(hit);
        m.lParam = MAKELONG(q.screenPt.x, q.screenPt.y);
    }
    if (IsButtonDown(clientMsg)) {
        Window* top = TopOf(Win(m.hwnd));
        if (top && top->hwnd != s.active) {
            LRESULT r = Send(m.hwnd, WM_MOUSEACTIVATE, top->hwnd, MAKELONG(hit, clientMsg));
            if ((r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT) && Win(top->hwnd))
                ActivateWindow(top->hwnd, WA_CLICKACTIVE);
            if (r == MA_ACTIVATEANDEAT || r == 4 /* MA_NOACTIVATEANDEAT */) return false;
        }
    }
    if (!Win(m.hwnd)) return false;
    if (s.capture != m.hwnd) Send(m.hwnd, WM_SETCURSOR, m.hwnd, MAKELONG(hit, clientMsg));
    return Win(m.hwnd) != nullptr;
}

bool Poll() {
    State& s = S();
    if (!s.backend || s.stopped) return false;
    InputEvent ev;
    // A deadline already reached: take what has arrived, without sleeping.
    WaitResult r = s.backend->Wait(s.backend->Now(), &ev);
    if (r == WaitResult::Event) {
        PostInput(ev);
        return true;
    }
    if (r == WaitResult::Stop) {
        s.stopped = true;
        s.quit = true;
        s.quitCode = s.backend->StopCode();
        return true;
    }
    return false;
}

Window* FindPaint(Window* w, HWND hwnd, int depth) {
    if (!w || !(w->style & WS_VISIBLE) || depth > 64) return nullptr;
    if (NeedsPaint(w) && (!hwnd || w->hwnd == hwnd)) return w;
    for (HWND c : w->children)
        if (Window* p = FindPaint(Win(c), hwnd, depth + 1)) return p;
    return nullptr;
}

bool TakePaint(HWND hwnd, UINT lo, UINT hi, MSG* out) {
    if (!RangeHas(lo, hi, WM_PAINT)) return false;
    for (HWND h : S().topLevel)
        if (Window* w = FindPaint(Win(h), hwnd, 0)) {
            *out = MakeMsg(w->hwnd, WM_PAINT, 0, 0);
            return true;
        }
    return false;
}

bool HasPaint(HWND hwnd, UINT lo, UINT hi) {
    MSG m;
    return TakePaint(hwnd, lo, hi, &m);
}

MSG QuitMsg() { return MakeMsg(0, WM_QUIT, static_cast<WPARAM>(S().quitCode), 0); }

}  // namespace

// One message, by the rules at the top of this file.  `block`: wait in the
// backend when there is none.
bool Retrieve(MSG* out, HWND hwnd, UINT lo, UINT hi, bool remove, bool block) {
    State& s = S();
    bool polled = false;
    for (;;) {
        bool restart = false;
        for (std::size_t i = 0; i < s.queue.size(); ++i) {
            if (!Matches(s.queue[i].msg, hwnd, lo, hi)) continue;
            QMsg q = s.queue[i];
            if (!remove) {
                *out = q.msg;
                return true;
            }
            s.queue.erase(s.queue.begin() + static_cast<std::ptrdiff_t>(i));
            ApplyKeyState(q);
            if (q.mouse && !TakeMouse(q)) {
                restart = true;
                break;
            }
            *out = q.msg;
            return true;
        }
        if (restart) continue;
        // WM_QUIT comes whatever the filter: a filtered loop ends too.
        if (s.quit) {
            *out = QuitMsg();
            if (remove && !s.stopped) s.quit = false;
            return true;
        }
        DWORD due;
        bool ready = HasPaint(hwnd, lo, hi) || (TimerMatchesDue(hwnd, lo, hi, &due) && TickReached(Now(), due));
        if (ready && !polled) {
            // Input comes before paints and timers: take what has arrived.
            polled = true;
            if (Poll()) continue;
        }
        if (TakePaint(hwnd, lo, hi, out)) return true;
        if (TakeTimer(hwnd, lo, hi, remove, out)) return true;
        if (!block) {
            if (!polled) {
                polled = true;
                if (Poll()) continue;
            }
            PresentDamage();
            return false;
        }
        if (!s.backend || s.stopped) {
            // Nothing can ever arrive: end the loop rather than hang.
            s.quit = true;
            continue;
        }
        PresentDamage();
        Deadline deadline;  // none without a timer this loop takes
        if (TimerMatchesDue(hwnd, lo, hi, &due)) deadline = due;
        InputEvent ev;
        WaitResult r = s.backend->Wait(deadline, &ev);
        polled = true;
        if (r == WaitResult::Event) {
            PostInput(ev);
        } else if (r == WaitResult::Stop) {
            s.stopped = true;
            s.quit = true;
            s.quitCode = s.backend->StopCode();
        }
    }
}

void PostInput(const InputEvent& ev) {
    State& s = S();
    switch (ev.type) {
    case InputEvent::Type::KeyDown:
    case InputEvent::Type::KeyUp: {
        bool down = ev.type == InputEvent::Type::KeyDown;
        WORD vk = ev.vk & 0xFF;
        BYTE& k = s.asyncKeys[vk];
        bool wasDown = (k & 0x80) != 0;
        if (down) {
            if (!wasDown) k ^= 0x01;
            k |= 0x80;
        } else {
            k &= static_cast<BYTE>(~0x80);
        }
        bool sys = ev.alt || vk == VK_MENU || vk == VK_F10;
        HWND target = KeyTarget(&sys);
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
        break;
    }
    case InputEvent::Type::Char: {
        bool sys = ev.alt;
        HWND target = KeyTarget(&sys);
        if (!target) return;
        QMsg q;
        q.input = true;
        DWORD lp = 1u | (ev.alt ? 1u << 29 : 0u);
        q.msg = MakeMsg(target, sys ? WM_SYSCHAR : WM_CHAR, static_cast<BYTE>(ev.ch), static_cast<LPARAM>(lp));
        Enqueue(q);
        break;
    }
    case InputEvent::Type::MouseMove: {
        int cx = s.cxScreen > 0 ? s.cxScreen - 1 : 0;
        int cy = s.cyScreen > 0 ? s.cyScreen - 1 : 0;
        s.cursor = POINT{std::clamp(ev.x, 0, cx), std::clamp(ev.y, 0, cy)};
        QueueMouse(WM_MOUSEMOVE, -1, false, false);
        break;
    }
    case InputEvent::Type::ButtonDown:
    case InputEvent::Type::ButtonUp: {
        static const int vks[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
        static const UINT downs[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
        if (ev.button < 0 || ev.button > 2) return;
        bool down = ev.type == InputEvent::Type::ButtonDown;
        int cx = s.cxScreen > 0 ? s.cxScreen - 1 : 0;
        int cy = s.cyScreen > 0 ? s.cyScreen - 1 : 0;
        POINT p{std::clamp(ev.x, 0, cx), std::clamp(ev.y, 0, cy)};
        if (p.x != s.cursor.x || p.y != s.cursor.y) {
            s.cursor = p;
            QueueMouse(WM_MOUSEMOVE, -1, false, false);
        }
        int vk = vks[ev.button];
        auto& k = s.asyncKeys[static_cast<std::size_t>(vk)];
        if (down) k |= 0x80;
        else k &= static_cast<BYTE>(~0x80);
        QueueMouse(down ? downs[ev.button] : downs[ev.button] + 1, vk, down, down);
        break;
    }
    }
}

void QueueMouseMove() { QueueMouse(WM_MOUSEMOVE, -1, false, false); }

void PurgeWindowMessages(HWND hwnd) {
    auto& q = S().queue;
    q.erase(std::remove_if(q.begin(), q.end(), [hwnd](const QMsg& m) { return m.msg.hwnd == hwnd; }), q.end());
}

}  // namespace nubo::user

using namespace nubo;
using namespace nubo::user;

BOOL WINAPI GetMessage(MSG FAR* lpmsg, HWND hwnd, UINT uMsgFilterMin, UINT uMsgFilterMax) {
    if (!lpmsg) return FALSE;
    if (hwnd && !Win(hwnd)) return -1;
    Retrieve(lpmsg, hwnd, uMsgFilterMin, uMsgFilterMax, true, true);
    return lpmsg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI PeekMessage(MSG FAR* lpmsg, HWND hwnd, UINT uFilterFirst, UINT uFilterLast, UINT fuRemove) {
    if (!lpmsg) return FALSE;
    if (hwnd && !Win(hwnd)) return FALSE;
    return Retrieve(lpmsg, hwnd, uFilterFirst, uFilterLast, (fuRemove & PM_REMOVE) != 0, false) ? TRUE : FALSE;
}

BOOL WINAPI PostMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (FailHere("PostMessage")) return FALSE;
    State& s = S();
    if (s.queue.size() >= kMaxQueue) return FALSE;
    if (hwnd == 0xFFFF) {
        for (HWND h : s.topLevel) {
            QMsg q;
            q.msg = MakeMsg(h, uMsg, wParam, lParam);
            Enqueue(q);
        }
        return TRUE;
    }
    if (hwnd && !Win(hwnd)) return FALSE;
    QMsg q;
    q.msg = MakeMsg(hwnd, uMsg, wParam, lParam);
    Enqueue(q);
    return TRUE;
}

LRESULT WINAPI SendMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (hwnd == 0xFFFF) {
        auto tops = S().topLevel;
        for (HWND h : tops) Send(h, uMsg, wParam, lParam);
        return 0;
    }
    return Send(hwnd, uMsg, wParam, lParam);
}

void WINAPI PostQuitMessage(int nExitCode) {
    State& s = S();
    if (s.stopped) return;
    s.quit = true;
    s.quitCode = nExitCode;
}

namespace {

// The character a key gives on a US keyboard, or 0.
int CharOfKey(WORD vk) {
    const auto& k = S().syncKeys;
    bool shift = Down(k, VK_SHIFT);
    bool ctrl = Down(k, VK_CONTROL);
    bool caps = (k[VK_CAPITAL] & 0x01) != 0;
    if (vk >= 'A' && vk <= 'Z') {
        if (ctrl) return vk - 'A' + 1;
        return (shift != caps) ? vk : vk - 'A' + 'a';
    }
    if (ctrl) {
        switch (vk) {
        case VK_BACK: return 0x7F;
        case VK_RETURN: return '\n';
        case VK_ESCAPE: return 0x1B;
        case 0xDB: return 0x1B;
        case 0xDC: return 0x1C;
        case 0xDD: return 0x1D;
        default: return 0;
        }
    }
    if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : vk;
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return '0' + (vk - VK_NUMPAD0);
    switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 0x1B;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case 0xBA: return shift ? ':' : ';';
    case 0xBB: return shift ? '+' : '=';
    case 0xBC: return shift ? '<' : ',';
    case 0xBD: return shift ? '_' : '-';
    case 0xBE: return shift ? '>' : '.';
    case 0xBF: return shift ? '?' : '/';
    case 0xC0: return shift ? '~' : '`';
    case 0xDB: return shift ? '{' : '[';
    case 0xDC: return shift ? '|' : '\\';
    case 0xDD: return shift ? '}' : ']';
    case 0xDE: return shift ? '"' : '\'';
    default: return 0;
    }
}

}  // namespace

BOOL WINAPI TranslateMessage(const MSG FAR* lpmsg) {
    if (!lpmsg) return FALSE;
    if (lpmsg->message != WM_KEYDOWN && lpmsg->message != WM_SYSKEYDOWN) return FALSE;
    int ch = CharOfKey(lpmsg->wParam);
    if (!ch) return FALSE;
    // The character comes next, before the key's release.
    QMsg q;
    q.msg = *lpmsg;
    q.msg.message = lpmsg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    q.msg.wParam = static_cast<WPARAM>(ch);
    S().queue.push_front(q);
    return TRUE;
}

LONG WINAPI DispatchMessage(const MSG FAR* lpmsg) {
    if (!lpmsg) return 0;
    if (lpmsg->message == WM_TIMER && lpmsg->lParam != 0) {
        DispatchTimer(*lpmsg);
        return 0;
    }
    if (!lpmsg->hwnd || !Win(lpmsg->hwnd)) return 0;
    return Send(lpmsg->hwnd, lpmsg->message, lpmsg->wParam, lpmsg->lParam);
}

UINT WINAPI RegisterWindowMessage(LPCSTR lpsz) {
    if (!lpsz || IS_INTRESOURCE(lpsz) || !*lpsz) return 0;
    auto& v = S().registered;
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
        if (!Retrieve(&m, 0, 0, 0, false, false) || m.message == WM_QUIT) break;
        if (!Retrieve(&m, 0, 0, 0, true, false)) break;
        if (m.message == WM_QUIT) {
            // Taken by accident: keep it for the program's loop.
            if (!S().stopped) PostQuitMessage(m.wParam);
            break;
        }
        TranslateMessage(&m);
        DispatchMessage(&m);
        ++n;
    }
    return n;
}

bool UserQuitPending(int* code) {
    if (code) *code = S().quitCode;
    return S().quit;
}

}  // namespace nubo
