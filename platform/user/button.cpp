// The BUTTON class in the Windows 3.1 look: push buttons (the default one
// with its heavy frame), check boxes with their cross, group boxes.
//
// A click is a press and a release on the button: the left mouse button goes
// down on it (the button takes the focus and the capture and looks pressed
// while the pointer stays over it) and comes up over it; or Space goes down
// and up while it has the focus; or BM_CLICK.  An automatic check box flips
// its check first; then the parent gets BN_CLICKED.
//
// Painting is one function per style (kPainters); every state change
// repaints at once through WM_PAINT.
#include <algorithm>
#include <cstring>

#include "platform/user/controls.h"

#include <windows.h>

namespace nubo::user {

namespace {

constexpr int kCheckBox = 13;    // the check box's square
constexpr int kCheckGap = 4;     // between the square and the text
constexpr int kGroupIndent = 8;  // the group box's text from its left edge

UINT StyleOf(HWND hwnd) { return static_cast<UINT>(GetWindowLong(hwnd, GWL_STYLE) & 0x0F); }

ButtonData* Data(HWND hwnd) {
    auto& m = Ctl().buttons;
    auto it = m.find(hwnd);
    return it == m.end() ? nullptr : &it->second;
}

bool IsCheckStyle(UINT st) {
    return st == BS_CHECKBOX || st == BS_AUTOCHECKBOX || st == BS_RADIOBUTTON || st == BS_3STATE ||
           st == BS_AUTO3STATE || st == BS_AUTORADIOBUTTON;
}

std::string TextOf(HWND hwnd) {
    Window* w = WindowFromHandle(hwnd);
    return w ? w->text : std::string();
}

// A line of pixels, or a rectangle, in one system colour.
void Line(HDC hdc, int x, int y, int cx, int cy, int color) { FillSolid(hdc, x, y, cx, cy, color); }

// The text, its colour from the enabled state, drawn transparent.
void DrawLabel(HDC hdc, HWND hwnd, RECT rc, UINT fmt, RECT* drawn) {
    std::string t = TextOf(hwnd);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    RECT calc = rc;
    DrawText(hdc, t.c_str(), static_cast<int>(t.size()), &calc, (fmt & ~DT_VCENTER & ~DT_CENTER) | DT_CALCRECT);
    // Place the measured rectangle as the format asks, so the focus frame fits it.
    int tw = calc.right - calc.left, th = calc.bottom - calc.top;
    RECT at = rc;
    if (fmt & DT_CENTER) at.left = rc.left + (rc.right - rc.left - tw) / 2;
    if (fmt & DT_VCENTER) at.top = rc.top + (rc.bottom - rc.top - th) / 2;
    at.right = at.left + tw;
    at.bottom = at.top + th;
    RECT out = at;
    DrawText(hdc, t.c_str(), static_cast<int>(t.size()), &out, (fmt & ~DT_VCENTER & ~DT_CENTER) | DT_NOCLIP);
    if (drawn) *drawn = at;
}

void FocusAround(HDC hdc, RECT text, const RECT& client) {
    if (text.right <= text.left) return;  // no text: no frame
    text.left -= 1;
    text.top -= 1;
    text.right += 1;
    text.bottom += 1;
    text.left = std::max(text.left, client.left);
    text.top = std::max(text.top, client.top);
    text.right = std::min(text.right, client.right);
    text.bottom = std::min(text.bottom, client.bottom);
    DrawDottedFocus(hdc, text);
}

// ---- painters, one per style ----

void PaintPush(HWND hwnd, HDC hdc, const ButtonData& d, const RECT& rc) {
    int w = rc.right, h = rc.bottom;
    if (w < 4 || h < 4) return;
    bool def = StyleOf(hwnd) == BS_DEFPUSHBUTTON;
    // The cut corners show what lies under the button.
    HBRUSH bg = ControlColor(hwnd, hdc, CTLCOLOR_BTN);
    RECT corners[4] = {{0, 0, 1, 1}, {w - 1, 0, w, 1}, {0, h - 1, 1, h}, {w - 1, h - 1, w, h}};
    for (const RECT& c : corners) FillRect(hdc, &c, bg);
    // The frame: black, one pixel, two for the default button.
    Line(hdc, 1, 0, w - 2, 1, COLOR_WINDOWFRAME);
    Line(hdc, 1, h - 1, w - 2, 1, COLOR_WINDOWFRAME);
    Line(hdc, 0, 1, 1, h - 2, COLOR_WINDOWFRAME);
    Line(hdc, w - 1, 1, 1, h - 2, COLOR_WINDOWFRAME);
    int b = 1;
    if (def) {
        Line(hdc, 1, 1, w - 2, 1, COLOR_WINDOWFRAME);
        Line(hdc, 1, h - 2, w - 2, 1, COLOR_WINDOWFRAME);
        Line(hdc, 1, 1, 1, h - 2, COLOR_WINDOWFRAME);
        Line(hdc, w - 2, 1, 1, h - 2, COLOR_WINDOWFRAME);
        b = 2;
    }
    int fx = b, fy = b, fw = w - 2 * b, fh = h - 2 * b;
    Line(hdc, fx, fy, fw, fh, COLOR_BTNFACE);
    int shift = 0;
    if (d.fPushed) {
        // Pressed in: a shadow along the top and the left, the text moved.
        Line(hdc, fx, fy, fw, 1, COLOR_BTNSHADOW);
        Line(hdc, fx, fy, 1, fh, COLOR_BTNSHADOW);
        shift = 1;
    } else {
        // Raised: two pixels of highlight above and left, of shadow below
        // and right, meeting on the diagonals.
        for (int k = 0; k < 2; ++k) {
            Line(hdc, fx, fy + k, fw - k - 1, 1, COLOR_BTNHIGHLIGHT);
            Line(hdc, fx + k, fy, 1, fh - k - 1, COLOR_BTNHIGHLIGHT);
            Line(hdc, fx + k + 1, fy + fh - 1 - k, fw - k - 1, 1, COLOR_BTNSHADOW);
            Line(hdc, fx + fw - 1 - k, fy + k + 1, 1, fh - k - 1, COLOR_BTNSHADOW);
        }
    }
    RECT inner{fx + 2 + shift, fy + 2 + shift, fx + fw - 2 + shift, fy + fh - 2 + shift};
    RECT text{};
    DrawLabel(hdc, hwnd, inner, DT_CENTER | DT_VCENTER | DT_SINGLELINE, &text);
    if (d.fFocus) FocusAround(hdc, text, inner);
}

void PaintCheck(HWND hwnd, HDC hdc, const ButtonData& d, const RECT& rc) {
    HBRUSH bg = ControlColor(hwnd, hdc, CTLCOLOR_BTN);
    FillRect(hdc, &rc, bg);
    int y0 = (rc.bottom - kCheckBox) / 2;
    // The square: a black frame round white (doubled while pressed), and
    // the cross of its two diagonals when checked.
    Line(hdc, 0, y0, kCheckBox, kCheckBox, COLOR_WINDOWFRAME);
    int in = d.fPushed ? 2 : 1;
    Line(hdc, in, y0 + in, kCheckBox - 2 * in, kCheckBox - 2 * in, COLOR_WINDOW);
    if (d.check) {
        int n = kCheckBox - 2;
        for (int i = 0; i < n; ++i) {
            Line(hdc, 1 + i, y0 + 1 + i, 1, 1, COLOR_WINDOWFRAME);
            Line(hdc, kCheckBox - 2 - i, y0 + 1 + i, 1, 1, COLOR_WINDOWFRAME);
        }
    }
    RECT textArea{kCheckBox + kCheckGap, 0, rc.right, rc.bottom};
    RECT text{};
    DrawLabel(hdc, hwnd, textArea, DT_LEFT | DT_VCENTER | DT_SINGLELINE, &text);
    if (d.fFocus) FocusAround(hdc, text, rc);
}

void PaintGroup(HWND hwnd, HDC hdc, const ButtonData& d, const RECT& rc) {
    (void)d;
    HBRUSH bg = ControlColor(hwnd, hdc, CTLCOLOR_BTN);
    std::string t = TextOf(hwnd);
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    int ty = tm.tmHeight / 2;
    // The frame, its top line through the middle of the text.  The inside
    // is left alone: it belongs to the parent and the controls in the box.
    Line(hdc, 0, ty, rc.right, 1, COLOR_WINDOWFRAME);
    Line(hdc, 0, rc.bottom - 1, rc.right, 1, COLOR_WINDOWFRAME);
    Line(hdc, 0, ty, 1, rc.bottom - ty, COLOR_WINDOWFRAME);
    Line(hdc, rc.right - 1, ty, 1, rc.bottom - ty, COLOR_WINDOWFRAME);
    if (t.empty()) return;
    RECT calc{0, 0, rc.right, rc.bottom};
    DrawText(hdc, t.c_str(), static_cast<int>(t.size()), &calc, DT_SINGLELINE | DT_CALCRECT);
    RECT gap{kGroupIndent - 2, 0, std::min<int>(rc.right, kGroupIndent + calc.right + 2), tm.tmHeight};
    FillRect(hdc, &gap, bg);
    RECT at{kGroupIndent, 0, rc.right, tm.tmHeight};
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    DrawText(hdc, t.c_str(), static_cast<int>(t.size()), &at, DT_SINGLELINE | DT_LEFT);
}

using Painter = void (*)(HWND, HDC, const ButtonData&, const RECT&);

// By style: BS_PUSHBUTTON .. BS_AUTORADIOBUTTON; radio buttons and the
// three-state boxes draw as check boxes (the saver uses none of them).
constexpr Painter kPainters[] = {
    PaintPush,   // BS_PUSHBUTTON
    PaintPush,   // BS_DEFPUSHBUTTON
    PaintCheck,  // BS_CHECKBOX
    PaintCheck,  // BS_AUTOCHECKBOX
    PaintCheck,  // BS_RADIOBUTTON
    PaintCheck,  // BS_3STATE
    PaintCheck,  // BS_AUTO3STATE
    PaintGroup,  // BS_GROUPBOX
    PaintPush,   // BS_USERBUTTON
    PaintCheck,  // BS_AUTORADIOBUTTON
};

void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc) return;
    ButtonData* d = Data(hwnd);
    UINT st = StyleOf(hwnd);
    if (d && st < std::size(kPainters)) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        HGDIOBJ old = SelectObject(hdc, ControlFont(d->hfont));
        kPainters[st](hwnd, hdc, *d, rc);
        SelectObject(hdc, old);
    }
    EndPaint(hwnd, &ps);
}

void Click(HWND hwnd) {
    ButtonData* d = Data(hwnd);
    if (!d) return;
    UINT st = StyleOf(hwnd);
    if (st == BS_AUTOCHECKBOX) {
        d->check = d->check ? BST_UNCHECKED : BST_CHECKED;
        RedrawControl(hwnd);
    }
    NotifyParent(hwnd, BN_CLICKED);
}

void SetPushed(HWND hwnd, bool pushed) {
    ButtonData* d = Data(hwnd);
    if (!d || d->fPushed == pushed) return;
    d->fPushed = pushed;
    RedrawControl(hwnd);
}

POINT PointOf(LPARAM lParam) { return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}; }

}  // namespace

void FillSolid(HDC hdc, int x, int y, int cx, int cy, int colorIndex) {
    if (cx <= 0 || cy <= 0) return;
    RECT r{x, y, x + cx, y + cy};
    FillRect(hdc, &r, static_cast<HBRUSH>(colorIndex + 1));
}

void DrawDottedFocus(HDC hdc, const RECT& rc) {
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (w <= 0 || h <= 0) return;
    // Every other pixel of the outline inverted, counted round the frame
    // clockwise from the top-left corner, so the dots keep their rhythm at
    // the corners.
    int n = 0;
    auto dot = [&](int x, int y) {
        if ((n++ & 1) == 0) PatBlt(hdc, x, y, 1, 1, DSTINVERT);
    };
    for (int x = rc.left; x < rc.right; ++x) dot(x, rc.top);
    for (int y = rc.top + 1; y < rc.bottom; ++y) dot(rc.right - 1, y);
    if (h > 1)
        for (int x = rc.right - 2; x >= rc.left; --x) dot(x, rc.bottom - 1);
    if (w > 1)
        for (int y = rc.bottom - 2; y > rc.top; --y) dot(rc.left, y);
}

LRESULT CALLBACK ButtonWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCCREATE: Ctl().buttons[hwnd] = ButtonData{}; return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY: Ctl().buttons.erase(hwnd); return 0;
    case WM_NCHITTEST:
        if (StyleOf(hwnd) == BS_GROUPBOX) return HTTRANSPARENT;
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_ERASEBKGND: return 1;  // the painters cover what they own
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_GETDLGCODE:
        switch (StyleOf(hwnd)) {
        case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
        }
    case WM_SETFOCUS:
        if (ButtonData* d = Data(hwnd)) d->fFocus = true;
        RedrawControl(hwnd);
        return 0;
    case WM_KILLFOCUS:
        if (ButtonData* d = Data(hwnd)) {
            d->fFocus = false;
            d->fSpace = false;
            if (d->fTracking) {
                d->fTracking = false;
                if (GetCapture() == hwnd) ReleaseCapture();
            }
            d->fPushed = false;
        }
        RedrawControl(hwnd);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        ButtonData* d = Data(hwnd);
        if (!d || StyleOf(hwnd) == BS_GROUPBOX) return 0;
        SetFocus(hwnd);
        if (!(d = Data(hwnd))) return 0;
        SetCapture(hwnd);
        d->fTracking = true;
        SetPushed(hwnd, true);
        return 0;
    }
    case WM_MOUSEMOVE: {
        ButtonData* d = Data(hwnd);
        if (!d || !d->fTracking) return 0;
        RECT rc;
        GetClientRect(hwnd, &rc);
        SetPushed(hwnd, PtInRect(&rc, PointOf(lParam)) != 0);
        return 0;
    }
    case WM_LBUTTONUP: {
        ButtonData* d = Data(hwnd);
        if (!d || !d->fTracking) return 0;
        d->fTracking = false;
        if (GetCapture() == hwnd) ReleaseCapture();
        RECT rc;
        GetClientRect(hwnd, &rc);
        bool inside = PtInRect(&rc, PointOf(lParam)) != 0;
        SetPushed(hwnd, false);
        if (inside) Click(hwnd);
        return 0;
    }
    case WM_KEYDOWN: {
        ButtonData* d = Data(hwnd);
        if (!d || wParam != VK_SPACE || StyleOf(hwnd) == BS_GROUPBOX) return 0;
        if (!d->fSpace) {
            d->fSpace = true;
            SetPushed(hwnd, true);
        }
        return 0;
    }
    case WM_KEYUP: {
        ButtonData* d = Data(hwnd);
        if (!d || wParam != VK_SPACE || !d->fSpace) return 0;
        d->fSpace = false;
        bool was = d->fPushed;
        SetPushed(hwnd, false);
        if (was) Click(hwnd);
        return 0;
    }
    case BM_CLICK:
        if (IsWindowEnabled(hwnd) && StyleOf(hwnd) != BS_GROUPBOX) Click(hwnd);
        return 0;
    case BM_GETCHECK: {
        ButtonData* d = Data(hwnd);
        return d ? d->check : 0;
    }
    case BM_SETCHECK: {
        ButtonData* d = Data(hwnd);
        if (!d || !IsCheckStyle(StyleOf(hwnd))) return 0;
        UINT v = wParam > 2 ? BST_CHECKED : wParam;
        if (v == BST_INDETERMINATE && StyleOf(hwnd) != BS_3STATE && StyleOf(hwnd) != BS_AUTO3STATE) v = BST_CHECKED;
        if (d->check != v) {
            d->check = v;
            RedrawControl(hwnd);
        }
        return 0;
    }
    case BM_GETSTATE: {
        ButtonData* d = Data(hwnd);
        if (!d) return 0;
        return static_cast<LRESULT>(d->check | (d->fPushed ? BST_PUSHED : 0) | (d->fFocus ? BST_FOCUS : 0));
    }
    case BM_SETSTATE: SetPushed(hwnd, wParam != 0); return 0;
    case BM_SETSTYLE: {
        Window* w = WindowFromHandle(hwnd);
        if (!w) return 0;
        DWORD st = (w->style & ~0x0Ful) | (wParam & 0x0F);
        if (st == w->style) return 0;
        w->style = st;
        if (LOWORD(lParam)) RedrawControl(hwnd);
        return 0;
    }
    default: {
        ButtonData* d = Data(hwnd);
        return ControlDefProc(hwnd, d ? &d->hfont : nullptr, msg, wParam, lParam);
    }
    }
}

}  // namespace nubo::user

using namespace nubo::user;

void WINAPI DrawFocusRect(HDC hdc, const RECT FAR* lprc) {
    if (lprc) DrawDottedFocus(hdc, *lprc);
}
