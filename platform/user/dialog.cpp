// Dialog boxes.  The dialog manager itself is yet to come: DialogBox finds
// the template and, until then, reports that the dialog cannot be made (-1),
// the documented result for a dialog that cannot be created.  The calls on
// dialog items work on any window's children.  WinHelp is in help.cpp.
#include "platform/kernel/fail.h"
#include "platform/user/internal.h"
#include "platform/user/user.h"

#include <windows.h>

using namespace nubo;
using namespace nubo::user;

int WINAPI DialogBox(HINSTANCE hinst, LPCSTR lpszDlgTemp, HWND hwndOwner, DLGPROC dlgprc) {
    (void)hwndOwner;
    (void)dlgprc;
    if (FailHere("DialogBox")) return -1;
    if (!FindResource(hinst, lpszDlgTemp, RT_DIALOG)) {
        UserSays("DialogBox: no template", "the module has no such dialog template");
        return -1;
    }
    UserSays("DialogBox: no dialog manager", "dialogs cannot be made yet: -1");
    return -1;
}

void WINAPI EndDialog(HWND hwndDlg, int nResult) {
    (void)hwndDlg;
    UserSays("EndDialog: no dialog manager", "no dialog to end (result %d)", nResult);
}

LRESULT WINAPI DefDlgProc(HWND hwndDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwndDlg, uMsg, wParam, lParam);
}

HWND WINAPI GetDlgItem(HWND hwndDlg, int idControl) {
    Window* w = WindowArgument(hwndDlg, "GetDlgItem");
    if (!w) return 0;
    for (HWND c : w->children) {
        Window* cw = WindowFromHandle(c);
        if (cw && cw->id == static_cast<WORD>(idControl)) return c;
    }
    return 0;
}

int WINAPI GetDlgCtrlID(HWND hwnd) {
    Window* w = WindowArgument(hwnd, "GetDlgCtrlID");
    return w && w->parent ? w->id : 0;
}

LRESULT WINAPI SendDlgItemMessage(HWND hwndDlg, int idDlgItem, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    HWND h = GetDlgItem(hwndDlg, idDlgItem);
    return h ? SendMessage(h, uMsg, wParam, lParam) : 0;
}

void WINAPI CheckDlgButton(HWND hwndDlg, int idButton, UINT uCheck) {
    SendDlgItemMessage(hwndDlg, idButton, BM_SETCHECK, uCheck, 0);
}

UINT WINAPI IsDlgButtonChecked(HWND hwndDlg, int idButton) {
    return static_cast<UINT>(SendDlgItemMessage(hwndDlg, idButton, BM_GETCHECK, 0, 0));
}

int WINAPI GetDlgItemText(HWND hwndDlg, int idControl, LPSTR lpsz, int cbMax) {
    HWND h = GetDlgItem(hwndDlg, idControl);
    if (!h) {
        if (lpsz && cbMax > 0) lpsz[0] = 0;
        return 0;
    }
    return GetWindowText(h, lpsz, cbMax);
}

void WINAPI SetDlgItemText(HWND hwndDlg, int idControl, LPCSTR lpsz) {
    HWND h = GetDlgItem(hwndDlg, idControl);
    if (h) SetWindowText(h, lpsz);
}

BOOL WINAPI IsDialogMessage(HWND hwndDlg, MSG FAR* lpmsg) {
    (void)hwndDlg;
    (void)lpmsg;
    UserSays("IsDialogMessage: no dialog manager", "no dialog takes messages yet: FALSE");
    return FALSE;
}

// Without the dialog manager a message box cannot be made: 0, as Windows
// returns when there is no memory for one.
int WINAPI MessageBox(HWND hwndParent, LPCSTR lpszText, LPCSTR lpszTitle, UINT fuStyle) {
    (void)hwndParent;
    (void)lpszText;
    (void)lpszTitle;
    UserSays("MessageBox: no dialog manager", "a message box cannot be made yet (style 0x%04X): 0", fuStyle);
    return 0;
}
