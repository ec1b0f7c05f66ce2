// The dialog keyboard: IsDialogMessage and the order of a dialog's controls.
//
//   Tab, Shift+Tab   next, previous WS_TABSTOP control (enabled, visible)
//   arrows           next, previous control of the WS_GROUP group
//   Enter            the focused push button, else the default one
//   Escape           IDCANCEL
//   Alt+letter       the control whose text underlines that letter; a
//                    static's mnemonic goes to the control after it
//   letter           the same, when the focused control takes no characters
// A control keeps any of these keys by answering WM_GETDLGCODE (an edit
// takes characters and arrows, a control that wants Tab takes Tab).
#include <cctype>
#include <string>

#include "platform/kernel/text.h"
#include "platform/user/dialog.h"
#include "platform/user/user.h"

#include <windows.h>

namespace nubo::user {

namespace {

// Visible and enabled by its own style: a dialog's controls count before
// the dialog itself is shown.
bool Usable(HWND h) {
    DWORD st = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
    return (st & WS_VISIBLE) && !(st & WS_DISABLED);
}

std::vector<HWND> Controls(HWND hDlg) {
    Window* w = WindowFromHandle(hDlg);
    return w ? w->children : std::vector<HWND>{};
}

DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }

UINT DlgCode(HWND h, const MSG* msg) {
    LPARAM lp = 0;
    MSG* low = msg ? static_cast<MSG*>(UserLowAlloc(sizeof(MSG))) : nullptr;
    if (low) {
        *low = *msg;
        lp = UserLParamFromPointer(low);
    }
    UINT code = static_cast<UINT>(SendMessage(h, WM_GETDLGCODE, 0, lp));
    if (low) UserLowFree(low);
    return code;
}

// The letter after the text's '&' ("&&" is a plain ampersand), or 0.
char MnemonicOf(const std::string& text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return text[i + 1];
    }
    return 0;
}

std::string TextOf(HWND h) {
    char buf[256];
    GetWindowText(h, buf, sizeof buf);
    return buf;
}

void Press(HWND hDlg, HWND hBtn) {
    SendMessage(hDlg, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(hBtn)), MAKELONG(hBtn, BN_CLICKED));
}

// The control that answers a mnemonic, searched from the one after the
// focus round the dialog; true when one took it.
bool Mnemonic(HWND hDlg, char ch) {
    if (!ch) return false;
    auto kids = Controls(hDlg);
    if (kids.empty()) return false;
    HWND focus = GetFocus();
    std::size_t start = 0;
    for (std::size_t i = 0; i < kids.size(); ++i)
        if (kids[i] == focus || IsChild(kids[i], focus)) start = i + 1;
    unsigned char want = AnsiToUpper(static_cast<unsigned char>(ch));
    for (std::size_t k = 0; k < kids.size(); ++k) {
        HWND c = kids[(start + k) % kids.size()];
        if (!Usable(c)) continue;
        UINT code = DlgCode(c, nullptr);
        // Only labels and buttons carry mnemonics: the text of an edit (a
        // password, perhaps) is never read here.
        if (!(code & (DLGC_STATIC | DLGC_BUTTON))) continue;
        if ((code & DLGC_STATIC) && (StyleOf(c) & SS_NOPREFIX)) continue;
        std::string text = TextOf(c);
        char m = MnemonicOf(text);
        if (!m) continue;
        if (AnsiToUpper(static_cast<unsigned char>(m)) != want) continue;
        if (code & DLGC_STATIC) {
            // A label hands its letter to the next control that can take it.
            std::size_t at = (start + k) % kids.size();
            for (std::size_t j = 1; j < kids.size(); ++j) {
                HWND n = kids[(at + j) % kids.size()];
                if (!Usable(n)) continue;
                if (DlgCode(n, nullptr) & DLGC_STATIC) continue;
                DlgSetFocus(hDlg, n);
                return true;
            }
            return true;
        }
        if (code & DLGC_BUTTON) {
            if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) DlgSetFocus(hDlg, c);
            SendMessage(c, BM_CLICK, 0, 0);
            return true;
        }
        DlgSetFocus(hDlg, c);
        return true;
    }
    return false;
}

// The control of the dialog that holds h (h itself, or its ancestor).
HWND ControlOf(HWND hDlg, HWND h) {
    Window* w = WindowFromHandle(h);
    while (w && w->parent && w->parent != hDlg) w = WindowFromHandle(w->parent);
    return w && w->parent == hDlg ? w->hwnd : 0;
}

}  // namespace

}  // namespace nubo::user

using namespace nubo;
using namespace nubo::user;

HWND WINAPI GetNextDlgTabItem(HWND hwndDlg, HWND hwndCtrl, BOOL fPrevious) {
    auto kids = Controls(hwndDlg);
    if (kids.empty()) return 0;
    HWND from = hwndCtrl ? ControlOf(hwndDlg, hwndCtrl) : 0;
    std::size_t n = kids.size();
    std::size_t at = n;  // without a start: the first (or last) of all
    for (std::size_t i = 0; i < n; ++i)
        if (kids[i] == from) at = i;
    for (std::size_t k = 1; k <= n; ++k) {
        std::size_t i;
        if (at == n)
            i = fPrevious ? n - k : k - 1;
        else
            i = fPrevious ? (at + n - k) % n : (at + k) % n;
        HWND c = kids[i];
        if ((StyleOf(c) & WS_TABSTOP) && Usable(c)) return c;
    }
    return from;
}

HWND WINAPI GetNextDlgGroupItem(HWND hwndDlg, HWND hwndCtrl, BOOL fPrevious) {
    auto kids = Controls(hwndDlg);
    HWND from = ControlOf(hwndDlg, hwndCtrl);
    std::size_t n = kids.size(), at = n;
    for (std::size_t i = 0; i < n; ++i)
        if (kids[i] == from) at = i;
    if (at == n) return 0;
    // The group: from the control with WS_GROUP at or before it, up to the next one.
    std::size_t first = at;
    while (first > 0 && !(StyleOf(kids[first]) & WS_GROUP)) --first;
    std::size_t last = at + 1;
    while (last < n && !(StyleOf(kids[last]) & WS_GROUP)) ++last;
    std::size_t size = last - first;
    for (std::size_t k = 1; k < size; ++k) {
        std::size_t off = at - first;
        std::size_t i = first + (fPrevious ? (off + size - k) % size : (off + k) % size);
        if (Usable(kids[i])) return kids[i];
    }
    return from;
}

BOOL WINAPI IsDialogMessage(HWND hwndDlg, MSG FAR* lpmsg) {
    if (!lpmsg || !WindowFromHandle(hwndDlg)) return FALSE;
    HWND h = lpmsg->hwnd;
    if (h != hwndDlg && !IsChild(hwndDlg, h)) return FALSE;
    UINT code = DlgCode(h, lpmsg);
    bool wantsAll = (code & DLGC_WANTMESSAGE) != 0;
    auto dispatch = [&] {
        TranslateMessage(lpmsg);
        DispatchMessage(lpmsg);
        return TRUE;
    };
    switch (lpmsg->message) {
    case WM_KEYDOWN:
        if (wantsAll) return dispatch();
        switch (lpmsg->wParam) {
        case VK_TAB:
            if (code & DLGC_WANTTAB) return dispatch();
            if (HWND to = GetNextDlgTabItem(hwndDlg, GetFocus(), GetKeyState(VK_SHIFT) < 0)) DlgSetFocus(hwndDlg, to);
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (code & DLGC_WANTARROWS) return dispatch();
            bool back = lpmsg->wParam == VK_LEFT || lpmsg->wParam == VK_UP;
            HWND to = GetNextDlgGroupItem(hwndDlg, GetFocus(), back);
            if (to) {
                DlgSetFocus(hwndDlg, to);
                if (DlgCode(to, nullptr) & DLGC_RADIOBUTTON) SendMessage(to, BM_CLICK, 0, 0);
            }
            return TRUE;
        }
        case VK_RETURN: {
            HWND btn =
                (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) ? ControlOf(hwndDlg, h) : DefaultButton(hwndDlg);
            if (btn && !IsWindowEnabled(btn)) {
                MessageBeep(0);
                return TRUE;
            }
            if (btn)
                Press(hwndDlg, btn);
            else
                SendMessage(hwndDlg, WM_COMMAND, IDOK, MAKELONG(0, BN_CLICKED));
            return TRUE;
        }
        case VK_ESCAPE:
            SendMessage(hwndDlg, WM_COMMAND, IDCANCEL, MAKELONG(GetDlgItem(hwndDlg, IDCANCEL), BN_CLICKED));
            return TRUE;
        default: return dispatch();
        }
    case WM_CHAR:
        if (wantsAll || (code & DLGC_WANTCHARS)) return dispatch();
        // Tab, Enter and Escape did their work as keys.
        if (lpmsg->wParam == '\t' || lpmsg->wParam == '\r' || lpmsg->wParam == 0x1B) return TRUE;
        if (Mnemonic(hwndDlg, static_cast<char>(lpmsg->wParam))) return TRUE;
        return dispatch();
    case WM_SYSCHAR:
        if (Mnemonic(hwndDlg, static_cast<char>(lpmsg->wParam))) return TRUE;
        return dispatch();
    default: return dispatch();
    }
}
