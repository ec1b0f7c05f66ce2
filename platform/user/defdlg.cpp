// DefDlgProc: the window procedure of every dialog.  The program's dialog
// procedure sees each message first; TRUE means it handled it (the result
// is then DWL_MSGRESULT, or the BOOL itself for the few messages whose
// answer is their result), FALSE leaves it to the dialog manager here and
// then to DefWindowProc.
#include <algorithm>

#include "platform/user/dialog.h"
#include "platform/user/user.h"

#include <windows.h>

namespace nubo::user {

namespace {

bool AnswerIsResult(UINT msg) {
    switch (msg) {
    case WM_CTLCOLOR:
    case WM_INITDIALOG:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON: return true;
    default: return false;
    }
}

bool IsPushButton(HWND h) {
    return h && (SendMessage(h, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON));
}

void SaveFocus(HWND hDlg) {
    HWND f = GetFocus();
    if (f && IsChild(hDlg, f))
        if (DialogRec* d = DialogOf(hDlg)) d->hwndFocus = f;
}

void RestoreFocus(HWND hDlg) {
    DialogRec* d = DialogOf(hDlg);
    HWND f = d ? d->hwndFocus : 0;
    if (!f || !IsWindow(f) || !IsChild(hDlg, f) || !IsWindowEnabled(f) || !(GetWindowLong(f, GWL_STYLE) & WS_VISIBLE))
        f = GetNextDlgTabItem(hDlg, 0, FALSE);
    if (f) DlgSetFocus(hDlg, f);
}

// The default push button's look follows the focus: a push button with
// the focus is the default one while it has it; elsewhere the dialog's own
// default button is.
void ShowDefault(HWND hDlg, HWND hFocusTo) {
    HWND want = IsPushButton(hFocusTo) ? hFocusTo : DefaultButton(hDlg);
    Window* w = WindowFromHandle(hDlg);
    if (!w) return;
    auto kids = w->children;
    for (HWND c : kids) {
        if (!IsWindow(c)) continue;
        UINT code = static_cast<UINT>(SendMessage(c, WM_GETDLGCODE, 0, 0));
        if ((code & DLGC_DEFPUSHBUTTON) && c != want) SendMessage(c, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        if ((code & DLGC_UNDEFPUSHBUTTON) && c == want) SendMessage(c, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }
}

LRESULT DefDialogHandling(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_ERASEBKGND: {
        // The dialog's colour is what WM_CTLCOLOR says (white, by default).
        HDC hdc = static_cast<HDC>(wParam);
        HBRUSH hbr = static_cast<HBRUSH>(SendMessage(hDlg, WM_CTLCOLOR, hdc, MAKELONG(hDlg, CTLCOLOR_DLG)));
        if (!hbr) hbr = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        RECT rc;
        GetClientRect(hDlg, &rc);
        FillRect(hdc, &rc, hbr);
        return TRUE;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE)
            SaveFocus(hDlg);
        else
            RestoreFocus(hDlg);
        return 0;
    case WM_SETFOCUS: RestoreFocus(hDlg); return 0;
    case WM_SHOWWINDOW:
        if (!wParam) SaveFocus(hDlg);
        return DefWindowProc(hDlg, msg, wParam, lParam);
    case WM_CLOSE: {
        // Closing a dialog is its Cancel, when Cancel can be pressed.
        HWND hCancel = GetDlgItem(hDlg, IDCANCEL);
        if (hCancel && !IsWindowEnabled(hCancel)) {
            MessageBeep(0);
            return 0;
        }
        PostMessage(hDlg, WM_COMMAND, IDCANCEL, MAKELONG(hCancel, BN_CLICKED));
        return 0;
    }
    case DM_GETDEFID: {
        DialogRec* d = DialogOf(hDlg);
        if (d && d->fDefSet) return MAKELONG(d->idDefault, DC_HASDEFID);
        return 0;
    }
    case DM_SETDEFID: {
        DialogRec* d = DialogOf(hDlg);
        if (!d) return FALSE;
        d->idDefault = static_cast<WORD>(wParam);
        d->fDefSet = true;
        ShowDefault(hDlg, GetFocus() && IsChild(hDlg, GetFocus()) ? GetFocus() : 0);
        return TRUE;
    }
    case WM_NEXTDLGCTL: {
        HWND to;
        if (LOWORD(lParam))
            to = static_cast<HWND>(wParam);
        else
            to = GetNextDlgTabItem(hDlg, GetFocus(), wParam != 0);
        if (to && IsChild(hDlg, to)) DlgSetFocus(hDlg, to);
        return 0;
    }
    case WM_GETFONT: {
        DialogRec* d = DialogOf(hDlg);
        return d ? d->hFont : 0;
    }
    case WM_NCDESTROY: {
        auto& v = UserState().dialogs;
        for (auto it = v.begin(); it != v.end(); ++it)
            if ((*it)->hwnd == hDlg) {
                if ((*it)->hFont) DeleteObject((*it)->hFont);
                v.erase(it);
                break;
            }
        return DefWindowProc(hDlg, msg, wParam, lParam);
    }
    default: return DefWindowProc(hDlg, msg, wParam, lParam);
    }
}

}  // namespace

void DlgSetFocus(HWND hDlg, HWND hwndCtl) {
    if (!hwndCtl || !IsWindow(hwndCtl)) return;
    if (SendMessage(hwndCtl, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessage(hwndCtl, EM_SETSEL, 0, MAKELONG(0, 0x7FFF));
    ShowDefault(hDlg, hwndCtl);
    SetFocus(hwndCtl);
}

}  // namespace nubo::user

using namespace nubo;
using namespace nubo::user;

LRESULT WINAPI DefDlgProc(HWND hwndDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    DialogRec* d = DialogOf(hwndDlg);
    DLGPROC proc = d ? d->proc : nullptr;
    if (proc) {
        SetWindowLong(hwndDlg, DWL_MSGRESULT, 0);
        BOOL handled = proc(hwndDlg, uMsg, wParam, lParam);
        if (!IsWindow(hwndDlg)) return handled;
        if (handled && uMsg != WM_NCDESTROY) {
            return AnswerIsResult(uMsg) ? static_cast<LRESULT>(handled) : GetWindowLong(hwndDlg, DWL_MSGRESULT);
        }
    }
    return DefDialogHandling(hwndDlg, uMsg, wParam, lParam);
}
