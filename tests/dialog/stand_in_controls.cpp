// Stand-in controls: enough of BUTTON, STATIC and EDIT for the dialog
// manager's keyboard, default button and notifications.
#include "tests/dialog/stand_in_controls.h"

#include <cstring>
#include <string>

#include "platform/user/user.h"

#include <windows.h>

namespace dlgtest {

namespace {

// Window words: 0 check state, 2 limit (edit) or icon (static).
constexpr int kCheck = 0, kExtra = 2;

// Packs WM_COMMAND the 16-bit way: the id in wParam, the window in the low word of lParam and the
// code in the high word. SendMessage returns only after the parent has handled it.
void Notify(HWND hwnd, WORD code) {
    HWND parent = GetParent(hwnd);
    if (parent) SendMessage(parent, WM_COMMAND, GetDlgCtrlID(hwnd), MAKELONG(hwnd, code));
}

DWORD Kind(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & 0x0F; }

// Only an auto checkbox flips itself; a plain BS_CHECKBOX leaves that to its parent. The flip
// comes before the notification, so a parent that asks for BM_GETCHECK sees the new state.
void Click(HWND hwnd) {
    DWORD k = Kind(hwnd);
    if (k == BS_AUTOCHECKBOX) SetWindowWord(hwnd, kCheck, GetWindowWord(hwnd, kCheck) ? 0 : 1);
    Notify(hwnd, BN_CLICKED);
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    DWORD k = Kind(hwnd);
    switch (msg) {
    // The dialog manager moves the default button by these codes as the focus moves, and a group
    // box answers as static text so that it is not treated as a button.
    case WM_GETDLGCODE:
        if (k == BS_GROUPBOX) return DLGC_STATIC;
        if (k == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (k == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        return DLGC_BUTTON;
    case BM_SETSTYLE: {
        LONG st = GetWindowLong(hwnd, GWL_STYLE);
        // Only the four type bits change: wParam 0 turns 0x50010001 into 0x50010000, a default
        // button into a plain one that keeps its tab stop.
        SetWindowLong(hwnd, GWL_STYLE, (st & ~0x0FL) | static_cast<LONG>(wParam & 0x0F));
        return 0;
    }
    case BM_GETCHECK: return GetWindowWord(hwnd, kCheck);
    case BM_SETCHECK: SetWindowWord(hwnd, kCheck, wParam); return 0;
    case BM_CLICK:
        if (k != BS_GROUPBOX) Click(hwnd);
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE && k != BS_GROUPBOX) Click(hwnd);
        return 0;
    case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
    case WM_LBUTTONUP:
        if (k != BS_GROUPBOX) Click(hwnd);
        return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_GETDLGCODE: return DLGC_STATIC;
    case STM_SETICON: {
        WORD old = GetWindowWord(hwnd, kExtra);
        SetWindowWord(hwnd, kExtra, wParam);
        return old;
    }
    case STM_GETICON: return GetWindowWord(hwnd, kExtra);
    // Lets the mouse through to the window beneath.
    case WM_NCHITTEST: return HTTRANSPARENT;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

std::string EditText(HWND hwnd) {
    char buf[256];
    GetWindowText(hwnd, buf, sizeof buf);
    return buf;
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case EM_LIMITTEXT: SetWindowWord(hwnd, kExtra, wParam); return 0;
    // There is no selection or caret, so typing appends and backspace takes the last character.
    case EM_SETSEL: return 0;
    case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
    case WM_CHAR: {
        std::string t = EditText(hwnd);
        WORD limit = GetWindowWord(hwnd, kExtra);
        if (wParam == '\b') {
            if (t.empty()) return 0;
            t.pop_back();
        } else if (wParam >= ' ') {
            // A limit of 0 means none. With a limit of 2 and "ab" present, a third character is
            // dropped without any notification, while backspace still works.
            if (limit && t.size() >= limit) return 0;
            t.push_back(static_cast<char>(wParam));
        } else {
            return 0;
        }
        // Stored before the notifications, so a parent that reads the text in response gets the
        // new one.
        SetWindowText(hwnd, t.c_str());
        Notify(hwnd, EN_UPDATE);
        Notify(hwnd, EN_CHANGE);
        return 0;
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

bool Register(const std::string& name, WNDPROC proc) {
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    // Room for the two window words, at offsets 0 and 2.
    wc.cbWndExtra = 4;
    wc.lpszClassName = name.c_str();
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    return RegisterClass(&wc) != FALSE;
}

}  // namespace

// RegisterClass refuses a name already taken, so such a class adds 0 to the count.
int RegisterStandInControls(const std::string& prefix) {
    int n = 0;
    n += Register(prefix + "BUTTON", ButtonProc);
    n += Register(prefix + "STATIC", StaticProc);
    n += Register(prefix + "EDIT", EditProc);
    return n;
}

}  // namespace dlgtest
