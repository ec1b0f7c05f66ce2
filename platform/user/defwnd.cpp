// DefWindowProc: what a window does with the messages its procedure passes on.
#include <cstring>

#include "platform/user/dialog.h"
#include "platform/user/internal.h"
#include "platform/user/user.h"

#include <windows.h>

namespace nubo::user {

namespace {

int HitTest(Window* w, POINT pt) {
    RECT rw;
    GetWindowRect(w->hwnd, &rw);
    if (!RcHasPoint(rw, pt)) return HTNOWHERE;
    POINT o = ClientToScreenPt(w);
    RECT rc{o.x, o.y, o.x + (w->rcClient.right - w->rcClient.left), o.y + (w->rcClient.bottom - w->rcClient.top)};
    if (RcHasPoint(rc, pt)) return HTCLIENT;
    if ((w->style & WS_CAPTION) == WS_CAPTION && pt.y < rc.top && pt.y >= rw.top) {
        int b = (w->style & WS_THICKFRAME) ? GetSystemMetrics(SM_CXFRAME)
                : (w->exStyle & WS_EX_DLGMODALFRAME) ? GetSystemMetrics(SM_CXDLGFRAME)
                                                     : GetSystemMetrics(SM_CXBORDER);
        if (pt.y >= rw.top + b && pt.x >= rw.left + b && pt.x < rw.right - b) {
            if ((w->style & WS_SYSMENU) && pt.x < rw.left + b + GetSystemMetrics(SM_CXSIZE)) return HTSYSMENU;
            return HTCAPTION;
        }
    }
    return HTBORDER;
}

}  // namespace

}  // namespace nubo::user

using namespace nubo;
using namespace nubo::user;

LRESULT WINAPI DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = Win(hwnd);
    if (!w) return 0;
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = static_cast<CREATESTRUCT*>(UserPointerFromLParam(lParam));
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
        return TRUE;
    }
    case WM_NCCALCSIZE:
        return 0;
    case WM_NCHITTEST:
        return HitTest(w, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
    case WM_NCPAINT:
        DrawNonClient(w, S().active == hwnd);
        return 0;
    case WM_NCACTIVATE:
        DrawNonClient(w, wParam != 0);
        return TRUE;
    case WM_NCLBUTTONDBLCLK:
        // A double click on the system-menu box is its Close.
        if (wParam == HTSYSMENU && !CloseGreyed(hwnd)) SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(lParam)) SetFocus(hwnd);
        return 0;
    case WM_MOUSEACTIVATE:
        if (w->parent) {
            LRESULT r = SendMessage(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
            if (r) return r;
        }
        return MA_ACTIVATE;
    case WM_SETCURSOR: {
        // A child's parent decides first.
        if (w->parent && SendMessage(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
        if (!(w = Win(hwnd))) return FALSE;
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
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH hbr = w->cls ? w->cls->hbrBackground : 0;
        if (!hbr || HandleKind(hbr) != Kind::Brush) return 0;
        RECT rc;
        GetClientRect(hwnd, &rc);
        FillRect(static_cast<HDC>(wParam), &rc, hbr);
        return 1;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            return SendMessage(hwnd, WM_CLOSE, 0, 0);
        default:
            return 0;
        }
    case WM_SYSKEYDOWN:
        // Alt+F4 closes the top-level window.
        if ((HIWORD(lParam) & 0x2000) && wParam == VK_F4) {
            Window* top = TopOf(w);
            // Not while the system menu's Close is greyed.
            if (top && !CloseGreyed(top->hwnd)) PostMessage(top->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_SETTEXT: {
        const char* p = static_cast<const char*>(UserPointerFromLParam(lParam));
        w->text = p ? p : "";
        if (HasNonClient(w) && (w->style & WS_VISIBLE)) DrawNonClient(w, S().active == hwnd);
        return TRUE;
    }
    case WM_GETTEXT: {
        char* p = static_cast<char*>(UserPointerFromLParam(lParam));
        if (!p || wParam == 0) return 0;
        std::size_t n = w->text.size();
        if (n > static_cast<std::size_t>(wParam) - 1) n = static_cast<std::size_t>(wParam) - 1;
        std::memcpy(p, w->text.data(), n);
        p[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_CTLCOLOR:
        SetTextColor(static_cast<HDC>(wParam), RGB(0, 0, 0));
        SetBkColor(static_cast<HDC>(wParam), RGB(255, 255, 255));
        return GetStockObject(WHITE_BRUSH);
    default:
        return 0;
    }
}
