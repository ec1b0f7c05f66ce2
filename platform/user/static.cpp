// The STATIC class: text (left, centred, right; word-wrapped, line feeds,
// & mnemonics underlined unless SS_NOPREFIX), icons (SS_ICON with
// STM_SETICON/STM_GETICON, sized to the icon as Windows does) and the plain
// rectangles and frames.  A static takes no input: it answers HTTRANSPARENT,
// so a click reaches whatever lies beneath it.
#include <string>

#include "platform/user/controls.h"

#include <windows.h>

namespace nubo::user {

namespace {

// Data holds one StaticData per control, keyed by window handle, from WM_NCCREATE until
// WM_NCDESTROY. StaticWndProc routes the messages: Paint picks a solid fill, a frame, an icon or
// PaintText by the style, and SetIcon changes the icon for both WM_CREATE and STM_SETICON.
// Messages without a case of their own go to ControlDefProc, which gets the address of the stored
// font handle. Data returns null outside that lifetime, so callers test it.
StaticData* Data(HWND hwnd) {
    auto& m = Ctl().statics;
    auto it = m.find(hwnd);
    return it == m.end() ? nullptr : &it->second;
}

// The low four bits are one number, the kind of static, so it is compared whole. SS_NOPREFIX lies
// above them and is tested on the full style in PaintText.
UINT StyleOf(HWND hwnd) { return static_cast<UINT>(GetWindowLong(hwnd, GWL_STYLE) & 0x0F); }

void PaintText(HWND hwnd, HDC hdc, const StaticData& d, const RECT& rc, UINT st) {
    HBRUSH bg = ControlColor(hwnd, hdc, CTLCOLOR_STATIC);
    // The background is filled before the empty-text test, so a control whose text was cleared
    // also wipes the old words.
    FillRect(hdc, &rc, bg);
    Window* w = WindowFromHandle(hwnd);
    if (!w || w->text.empty()) return;
    UINT fmt = 0;
    switch (st) {
    case SS_CENTER: fmt = DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: fmt = DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE: fmt = DT_LEFT | DT_SINGLELINE; break;
    // Without DT_WORDBREAK long lines are not wrapped, but line feeds still start new lines,
    // unlike DT_SINGLELINE above.
    case SS_LEFTNOWORDWRAP: fmt = DT_LEFT; break;
    default: fmt = DT_LEFT | DT_WORDBREAK; break;
    }
    if (GetWindowLong(hwnd, GWL_STYLE) & SS_NOPREFIX) fmt |= DT_NOPREFIX;
    HGDIOBJ old = SelectObject(hdc, ControlFont(d.hfont));
    SetBkMode(hdc, TRANSPARENT);
    // This comes after ControlColor, so gray wins over a text colour chosen there.
    if (!IsWindowEnabled(hwnd)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    RECT r = rc;
    DrawText(hdc, w->text.c_str(), static_cast<int>(w->text.size()), &r, fmt);
    SelectObject(hdc, old);
}

void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc) return;
    StaticData* d = Data(hwnd);
    RECT rc;
    GetClientRect(hwnd, &rc);
    UINT st = StyleOf(hwnd);
    // The rectangles and frames in their colours, as Windows 3.1 names them.
    int fill = -1, frame = -1;
    // Both colours start at -1 because 0 is a valid COLOR_ index.
    switch (st) {
    case SS_BLACKRECT: fill = COLOR_WINDOWFRAME; break;
    case SS_GRAYRECT: fill = COLOR_BACKGROUND; break;
    case SS_WHITERECT: fill = COLOR_WINDOW; break;
    case SS_BLACKFRAME: frame = COLOR_WINDOWFRAME; break;
    case SS_GRAYFRAME: frame = COLOR_BACKGROUND; break;
    case SS_WHITEFRAME: frame = COLOR_WINDOW; break;
    default: break;
    }
    if (fill >= 0) {
        FillSolid(hdc, 0, 0, rc.right, rc.bottom, fill);
    } else if (frame >= 0) {
        FillSolid(hdc, 0, 0, rc.right, 1, frame);
        // The arguments are x, y, width and height. In a 100 by 40 client area the bottom edge is
        // at y 39 and the right edge at x 99.
        FillSolid(hdc, 0, rc.bottom - 1, rc.right, 1, frame);
        FillSolid(hdc, 0, 0, 1, rc.bottom, frame);
        FillSolid(hdc, rc.right - 1, 0, 1, rc.bottom, frame);
    } else if (st == SS_ICON) {
        HBRUSH bg = ControlColor(hwnd, hdc, CTLCOLOR_STATIC);
        FillRect(hdc, &rc, bg);
        if (d && d->hicon) DrawIcon(hdc, 0, 0, d->hicon);
    } else if (d) {
        PaintText(hwnd, hdc, *d, rc, st);
    }
    EndPaint(hwnd, &ps);
}

HICON SetIcon(HWND hwnd, HICON hicon) {
    StaticData* d = Data(hwnd);
    if (!d) return 0;
    HICON old = d->hicon;
    d->hicon = hicon;
    // Clearing the icon with 0 keeps the present size. The new handle is stored before
    // SetWindowPos, whose messages may already paint, and d is not used after it.
    if (hicon && StyleOf(hwnd) == SS_ICON)
        SetWindowPos(hwnd, 0, 0, 0, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RedrawControl(hwnd);
    return old;
}

}  // namespace

LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCCREATE: {
        Ctl().statics[hwnd] = StaticData{};
        if (StyleOf(hwnd) == SS_ICON) {
            // The text names an icon of the module (a number as "#n" or a name).
            auto* cs = static_cast<CREATESTRUCT*>(UserPointerFromLParam(lParam));
            if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) && *cs->lpszName) {
                LPCSTR name = cs->lpszName;
                // "#12" becomes the integer resource 12, while other text is looked up as a name.
                if (name[0] == '#') name = MAKEINTRESOURCE(std::atoi(name + 1));
                Ctl().statics[hwnd].hicon = LoadIcon(cs->hInstance, name);
            }
            // A zero result here would make CreateWindowEx destroy the window.
            return TRUE;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case WM_CREATE:
        if (StaticData* d = Data(hwnd); d && d->hicon) {
            HICON h = d->hicon;
            d->hicon = 0;
            // The icon loaded in WM_NCCREATE goes through SetIcon again to get the same resizing
            // as STM_SETICON.
            SetIcon(hwnd, h);
        }
        return 0;
    case WM_NCDESTROY: Ctl().statics.erase(hwnd); return 0;
    case WM_NCHITTEST: return HTTRANSPARENT;
    // Paint covers the background itself, so nothing is erased beforehand.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case STM_SETICON: return SetIcon(hwnd, static_cast<HICON>(wParam));
    case STM_GETICON: {
        StaticData* d = Data(hwnd);
        return d ? d->hicon : 0;
    }
    default: {
        StaticData* d = Data(hwnd);
        return ControlDefProc(hwnd, d ? &d->hfont : nullptr, msg, wParam, lParam);
    }
    }
}

}  // namespace nubo::user
