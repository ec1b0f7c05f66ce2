// DefWindowProc: what a window does with the messages its procedure passes on.
#include <cstring>

#include "platform/user/dialog.h"
#include "platform/user/internal.h"
#include "platform/user/user.h"

#include <windows.h>

namespace nubo::user {

namespace {

// Gives messages their default answers: DefWindowProc resolves the handle, returns 0 when there is
// no live window, and hands the longer cases to the helpers. Mouse input runs as a chain: HitTest
// turns a screen point into a code, a press on HTCAPTION or a double click on HTSYSMENU becomes
// WM_SYSCOMMAND, and DefSysCommand starts the move or sends WM_CLOSE, whose default destroys the
// window. These steps travel as messages, so the window's own procedure can step in between. The
// title lives in the Window's text, which the create and text messages share.
int HitTest(Window* w, POINT pt) {
    RECT rw;
    GetWindowRect(w->hwnd, &rw);
    if (!RectHasPoint(rw, pt)) return HTNOWHERE;
    POINT o = ClientToScreenPt(w);
    RECT rc{o.x, o.y, o.x + (w->rcClient.right - w->rcClient.left), o.y + (w->rcClient.bottom - w->rcClient.top)};
    if (RectHasPoint(rc, pt)) return HTCLIENT;
    // WS_CAPTION is two bits, one of them WS_BORDER, so the whole mask is compared; a nonzero test
    // would take a merely bordered window for a captioned one.
    if ((w->style & WS_CAPTION) == WS_CAPTION && pt.y < rc.top && pt.y >= rw.top) {
        int b = (w->style & WS_THICKFRAME)           ? GetSystemMetrics(SM_CXFRAME)
                : (w->exStyle & WS_EX_DLGMODALFRAME) ? GetSystemMetrics(SM_CXDLGFRAME)
                                                     : GetSystemMetrics(SM_CXBORDER);
        if (pt.y >= rw.top + b && pt.x >= rw.left + b && pt.x < rw.right - b) {
            // With rw.left 100, a border of 4 and a box 18 wide, x from 104 to 121 is the
            // system-menu box and 122 is caption.
            if ((w->style & WS_SYSMENU) && pt.x < rw.left + b + GetSystemMetrics(SM_CXSIZE)) return HTSYSMENU;
            return HTCAPTION;
        }
    }
    return HTBORDER;
}

// Each message DefWindowProc handles beyond a line or two, by its name.

LRESULT DefNcCreate(Window* w, LPARAM lParam) {
    auto* cs = static_cast<CREATESTRUCT*>(UserPointerFromLParam(lParam));
    // An ordinal in place of a name is a number, not an address, and must not be read as a string.
    if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
    return TRUE;
}

// A child's parent decides first; then the class cursor over the client
// area, a beep for a click on nothing (HTERROR), the arrow elsewhere.
LRESULT DefSetCursor(HWND hwnd, Window* w, WPARAM wParam, LPARAM lParam) {
    if (w->parent && SendMessage(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
    // The parent's handler may have destroyed this window, so the old pointer is not used again.
    if (!(w = WindowFromHandle(hwnd))) return FALSE;
    // Hit codes can be negative: HTERROR is -2, which LOWORD gives as 65534, and only the signed
    // cast makes it compare equal.
    short hit = static_cast<short>(LOWORD(lParam));
    if (hit == HTCLIENT) {
        if (w->cls && w->cls->hCursor) {
            SetCursor(w->cls->hCursor);
            return TRUE;
        }
        return FALSE;
    }
    if (hit == HTERROR) {
        UINT m = HIWORD(lParam);
        if (m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN) MessageBeep(0);
        return FALSE;
    }
    SetCursor(LoadCursor(0, IDC_ARROW));
    return FALSE;
}

LRESULT DefMouseActivate(Window* w, WPARAM wParam, LPARAM lParam) {
    if (w->parent) {
        // The parent's nonzero answer wins. A parent that leaves the message to DefWindowProc asks
        // its own parent in turn.
        LRESULT r = SendMessage(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
        if (r) return r;
    }
    return MA_ACTIVATE;
}

// The class brush over the client area; 1 when it was painted.
LRESULT DefEraseBackground(HWND hwnd, Window* w, HDC hdc) {
    HBRUSH hbr = w->cls ? w->cls->hbrBackground : 0;
    if (!hbr) return 0;
    if (HandleKind(hbr) != Kind::Brush) {
        UserSays("DefWindowProc: WM_ERASEBKGND", "the class background 0x%04X is no brush: nothing erased", hbr);
        return 0;
    }
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(hdc, &rc, hbr);
    return 1;
}

LRESULT DefSysCommand(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    // The low four bits can carry a hit code: SC_MOVE | HTCAPTION is 0xF012 and must be masked to
    // 0xF010 to match its case.
    switch (wParam & 0xFFF0) {
    case SC_CLOSE: return SendMessage(hwnd, WM_CLOSE, 0, 0);
    case SC_MOVE: {
        // Dragged by the caption: a display that shows the window on its own
        // moves it (WindowMoved follows); elsewhere it stays.
        Window* w = WindowFromHandle(hwnd);
        Backend* b = UserState().backend;
        // Only a top-level window is moved. The signed casts keep points left of or above the
        // screen's origin negative.
        if (w && !w->parent && b)
            b->BeginMove(hwnd, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        return 0;
    }
    default: return 0;
    }
}

// Alt+F4 closes the top-level window.
LRESULT DefSysKeyDown(Window* w, WPARAM wParam, LPARAM lParam) {
    // Bit 29 of lParam says Alt is down; F10 also arrives as WM_SYSKEYDOWN, but without it.
    if ((HIWORD(lParam) & 0x2000) && wParam == VK_F4) {
        // The focus may be in a child, so the close goes to its top-level window.
        Window* top = TopOf(w);
        // Not while the system menu's Close is greyed.
        if (top && !CloseGreyed(top->hwnd)) PostMessage(top->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    return 0;
}

// A press on the caption starts a move.
LRESULT DefNcButtonDown(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    // lParam passes on unchanged, since DefSysCommand reads the starting point from it.
    if (wParam == HTCAPTION) SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
    return 0;
}

// A double click on the system-menu box is its Close.
LRESULT DefNcDoubleClick(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    if (wParam == HTSYSMENU && !CloseGreyed(hwnd)) SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
    return 0;
}

LRESULT DefGetText(Window* w, WPARAM cchMax, LPARAM lParam) {
    char* p = static_cast<char*>(UserPointerFromLParam(lParam));
    // A size of 0 leaves no room even for the NUL, and the subtraction below would wrap.
    if (!p || cchMax == 0) return 0;
    std::size_t n = w->text.size();
    // cchMax counts the NUL: "Hello" with cchMax 4 copies "Hel" and returns 3.
    if (n > static_cast<std::size_t>(cchMax) - 1) n = static_cast<std::size_t>(cchMax) - 1;
    std::memcpy(p, w->text.data(), n);
    p[n] = 0;
    return static_cast<LRESULT>(n);
}

LRESULT DefCtlColor(HDC hdc) {
    SetTextColor(hdc, RGB(0, 0, 0));
    SetBkColor(hdc, RGB(255, 255, 255));
    return GetStockObject(WHITE_BRUSH);
}

}  // namespace

}  // namespace nubo::user

using namespace nubo;
using namespace nubo::user;

LRESULT WINAPI DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = WindowArgument(hwnd, "DefWindowProc");
    if (!w) return 0;
    switch (msg) {
    case WM_NCCREATE: return DefNcCreate(w, lParam);
    case WM_NCCALCSIZE: return 0;
    case WM_NCHITTEST: return HitTest(w, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
    case WM_NCPAINT: DrawNonClient(w, UserState().active == hwnd); return 0;
    case WM_NCACTIVATE: DrawNonClient(w, wParam != 0); return TRUE;
    case WM_NCLBUTTONDOWN: return DefNcButtonDown(hwnd, wParam, lParam);
    case WM_NCLBUTTONDBLCLK: return DefNcDoubleClick(hwnd, wParam, lParam);
    case WM_ACTIVATE:
        // A nonzero HIWORD(lParam) means the window is minimized, and then it does not take the
        // focus.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(lParam)) SetFocus(hwnd);
        return 0;
    case WM_MOUSEACTIVATE: return DefMouseActivate(w, wParam, lParam);
    case WM_SETCURSOR: return DefSetCursor(hwnd, w, wParam, lParam);
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // The empty paint validates the update region; without it WM_PAINT would keep coming.
        if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: return DefEraseBackground(hwnd, w, static_cast<HDC>(wParam));
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSCOMMAND: return DefSysCommand(hwnd, wParam, lParam);
    case WM_SYSKEYDOWN: return DefSysKeyDown(w, wParam, lParam);
    case WM_SETTEXT: {
        const char* p = static_cast<const char*>(UserPointerFromLParam(lParam));
        // A null pointer clears the title.
        w->text = p ? p : "";
        if (HasNonClient(w) && (w->style & WS_VISIBLE)) DrawNonClient(w, UserState().active == hwnd);
        return TRUE;
    }
    case WM_GETTEXT: return DefGetText(w, wParam, lParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_CTLCOLOR: return DefCtlColor(static_cast<HDC>(wParam));
    default: return 0;
    }
}
