// The non-client area of top-level windows, in the Windows 3.1 look, drawn
// into the window's store by DefWindowProc (WM_NCPAINT, WM_NCACTIVATE).
//
// A modal dialog frame (SM_CXDLGFRAME = 4): a black line, a band of two
// pixels in the caption's colour (dark blue while active, white while
// not), a black line.  A thick frame is the same with the border colour.
// The caption (SM_CYCAPTION = 20 with its two lines) holds the system-menu
// box at the left, a grey square with a bar, and the title centred in the
// rest: white on dark blue while active, black on white while not.
#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/user/dialog.h"
#include "platform/user/user.h"

#include <windows.h>

namespace nubo::user {

namespace {

void Fill(HDC hdc, int l, int t, int r, int b, int color) {
    RECT rc{l, t, r, b};
    if (!RectEmpty(rc)) FillRect(hdc, &rc, GetSysColorBrush(color));
}

// A frame `width` wide inside rc: black lines outside and inside, the band
// between them in `band`.
void Frame(HDC hdc, const RECT& rc, int width, int band) {
    Fill(hdc, rc.left, rc.top, rc.right, rc.top + 1, COLOR_WINDOWFRAME);
    Fill(hdc, rc.left, rc.bottom - 1, rc.right, rc.bottom, COLOR_WINDOWFRAME);
    Fill(hdc, rc.left, rc.top, rc.left + 1, rc.bottom, COLOR_WINDOWFRAME);
    Fill(hdc, rc.right - 1, rc.top, rc.right, rc.bottom, COLOR_WINDOWFRAME);
    if (width < 2) return;
    int i = width - 1;
    Fill(hdc, rc.left + 1, rc.top + 1, rc.right - 1, rc.top + i, band);
    Fill(hdc, rc.left + 1, rc.bottom - i, rc.right - 1, rc.bottom - 1, band);
    Fill(hdc, rc.left + 1, rc.top + 1, rc.left + i, rc.bottom - 1, band);
    Fill(hdc, rc.right - i, rc.top + 1, rc.right - 1, rc.bottom - 1, band);
    RECT in{rc.left + i, rc.top + i, rc.right - i, rc.bottom - i};
    Fill(hdc, in.left, in.top, in.right, in.top + 1, COLOR_WINDOWFRAME);
    Fill(hdc, in.left, in.bottom - 1, in.right, in.bottom, COLOR_WINDOWFRAME);
    Fill(hdc, in.left, in.top, in.left + 1, in.bottom, COLOR_WINDOWFRAME);
    Fill(hdc, in.right - 1, in.top, in.right, in.bottom, COLOR_WINDOWFRAME);
}

// The system-menu box: grey, with a white bar edged in black and its shadow.
void SystemMenuBox(HDC hdc, int l, int t, int r, int b) {
    Fill(hdc, l, t, r, b, COLOR_BTNFACE);
    int cx = r - l, cy = b - t;
    int bw = std::max(4, cx * 13 / 18), bh = 3;
    int bl = l + (cx - bw) / 2, bt = t + (cy - bh) / 2;
    Fill(hdc, bl + 1, bt + 1, bl + bw + 1, bt + bh + 1, COLOR_BTNSHADOW);
    Fill(hdc, bl, bt, bl + bw, bt + bh, COLOR_WINDOWFRAME);
    Fill(hdc, bl + 1, bt + 1, bl + bw - 1, bt + bh - 1, COLOR_BTNHIGHLIGHT);
}

}  // namespace

bool CloseGreyed(HWND hwnd) {
    Window* w = WindowFromHandle(hwnd);
    if (!w || !w->hSysMenu) return false;
    int state = UserMenuItemState(w->hSysMenu, SC_CLOSE);
    return state > 0 && (state & (MF_GRAYED | MF_DISABLED));
}

void DrawNonClient(Window* w, bool active) {
    if (!w || w->parent || !w->store) return;
    DWORD style = w->style;
    int cx = w->rcWindow.right - w->rcWindow.left, cy = w->rcWindow.bottom - w->rcWindow.top;
    if (cx <= 0 || cy <= 0) return;
    int b = 0, band = COLOR_ACTIVEBORDER;
    if (style & WS_THICKFRAME) {
        b = GetSystemMetrics(SM_CXFRAME);
        band = active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER;
    } else if ((w->exStyle & WS_EX_DLGMODALFRAME) || ((style & WS_DLGFRAME) && !(style & WS_BORDER))) {
        b = GetSystemMetrics(SM_CXDLGFRAME);
        band = active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION;
    } else if (style & WS_BORDER) {
        b = GetSystemMetrics(SM_CXBORDER);
    }
    bool caption = (style & WS_CAPTION) == WS_CAPTION;
    if (b == 0 && !caption) return;
    HWND hTop = w->hwnd;
    HDC hdc = GdiCreateSurfaceDC(w->store.get(), POINT{0, 0}, RECT{0, 0, cx, cy}, [hTop](const RECT& rc) {
        Window* t = WindowFromHandle(hTop);
        if (t && (t->style & WS_VISIBLE)) InvalidateScreenRect(RectOffset(rc, t->rcWindow.left, t->rcWindow.top));
    });
    if (!hdc) return;
    if (b > 0) Frame(hdc, RECT{0, 0, cx, cy}, b, band);
    if (caption) {
        // From the frame's inner line (its top line) to the line under it.
        int capTop = b > 0 ? b - 1 : 0;
        int capBottom = std::min(cy, capTop + GetSystemMetrics(SM_CYCAPTION));
        int top = capTop + 1, bottom = capBottom;
        int left = std::max(b, 1), right = std::max(left, cx - std::max(b, 1));
        if (b <= 1) Fill(hdc, 0, capTop, cx, capTop + 1, COLOR_WINDOWFRAME);
        Fill(hdc, left, bottom - 1, right, bottom, COLOR_WINDOWFRAME);
        int text = active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT;
        Fill(hdc, left, top, right, bottom - 1, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        int textLeft = left;
        if (style & WS_SYSMENU) {
            int box = GetSystemMetrics(SM_CXSIZE) - 1;
            SystemMenuBox(hdc, left, top, std::min(right, left + box), bottom - 1);
            Fill(hdc, left + box, top, std::min(right, left + box + 1), bottom - 1, COLOR_WINDOWFRAME);
            textLeft = left + box + 1;
        }
        if (!w->text.empty() && textLeft < right) {
            HGDIOBJ old = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
            SetBkMode(hdc, TRANSPARENT);
            SetTextColor(hdc, GetSysColor(text));
            RECT rt{textLeft, top, right, bottom - 1};
            DrawText(hdc, w->text.c_str(), -1, &rt, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            SelectObject(hdc, old);
        }
    }
    GdiDeleteSurfaceDC(hdc);
}

bool HasNonClient(const Window* w) {
    return w && !w->parent &&
           ((w->style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) || (w->exStyle & WS_EX_DLGMODALFRAME));
}

}  // namespace nubo::user
