// What the control classes share: their registration, their records, the
// notification path to the parent, their font and colours.
#include <memory>

#include "platform/user/controls.h"

#include <windows.h>

namespace nubo::user {

// Makes the control records reachable from the user State, puts the built-in classes into its
// class list and gives the control procedures their shared answers. Ctl makes the records on first
// use, but RegisterControlClasses replaces them, so a reference taken before it must not be kept.
// Messages that a control leaves pass through ControlDefProc to DefWindowProc.
ControlState& Ctl() {
    State& s = UserState();
    if (!s.controls) s.controls = std::make_shared<ControlState>();
    return *s.controls;
}

void RegisterControlClasses() {
    State& s = UserState();
    s.controls = std::make_shared<ControlState>();
    // System classes: straight into the class list, so that no failure
    // armed for a program's RegisterClass is spent on them.
    struct Row {
        const char* name;
        WNDPROC proc;
        UINT style;
        LPCSTR cursor;
    };
    static const Row kClasses[] = {
        {"BUTTON", ButtonWndProc, CS_DBLCLKS | CS_PARENTDC | CS_GLOBALCLASS, IDC_ARROW},
        {"STATIC", StaticWndProc, CS_PARENTDC | CS_GLOBALCLASS, IDC_ARROW},
        {"EDIT", EditWndProc, CS_DBLCLKS | CS_GLOBALCLASS, IDC_IBEAM},
        {"NuboHelp", HelpWndProc, CS_GLOBALCLASS, IDC_ARROW},
    };
    for (const Row& r : kClasses) {
        auto c = std::make_shared<WndClass>();
        c->name = r.name;
        c->style = r.style;
        c->proc = r.proc;
        c->hCursor = LoadCursor(0, r.cursor);
        s.classes.push_back(std::move(c));
    }
}

void NotifyParent(HWND hwnd, WORD code) {
    Window* w = WindowFromHandle(hwnd);
    if (!w || !w->parent) return;
    // Sent, not posted: the parent's handler runs before this returns and may destroy the control,
    // so a caller looks its record up again afterwards.
    SendMessage(w->parent, WM_COMMAND, w->id, MAKELONG(hwnd, code));
}

void RedrawControl(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
}

LRESULT ControlDefProc(HWND hwnd, HFONT* font, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SETTEXT: {
        // The text is stored before the repaint, or the old text would be drawn.
        LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
        RedrawControl(hwnd);
        return r;
    }
    case WM_ENABLE: RedrawControl(hwnd); return 0;
    case WM_SETFONT:
        if (font) *font = static_cast<HFONT>(wParam);
        if (LOWORD(lParam)) RedrawControl(hwnd);
        return 0;
    case WM_GETFONT: return font ? *font : 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

HFONT ControlFont(HFONT hfont) {
    // The kind is checked at each use because the program may delete a font that the control still
    // holds.
    if (hfont && HandleKind(hfont) == Kind::Font) return hfont;
    return GetStockObject(SYSTEM_FONT);
}

HBRUSH ControlColor(HWND hwnd, HDC hdc, int type) {
    // Defaults go in before the parent is asked, so that colours it sets on the DC win.
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
    Window* w = WindowFromHandle(hwnd);
    HBRUSH hbr = 0;
    if (w && w->parent) hbr = static_cast<HBRUSH>(SendMessage(w->parent, WM_CTLCOLOR, hdc, MAKELONG(hwnd, type)));
    if (!hbr || HandleKind(hbr) != Kind::Brush) hbr = GetSysColorBrush(COLOR_WINDOW);
    return hbr;
}

bool ControlTransparentToMouse(Window* w) {
    if (!w) return false;
    if (w->proc == StaticWndProc) return true;
    // The low four bits hold the button's kind: style 0x50000007 gives 7, BS_GROUPBOX.
    return w->proc == ButtonWndProc && (w->style & 0x0F) == BS_GROUPBOX;
}

}  // namespace nubo::user
