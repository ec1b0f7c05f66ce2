// The calls on dialog items.  They work on any window's children.  The
// dialog manager itself lives in dlgcreate.cpp, defdlg.cpp and dlgkeys.cpp.
#include "platform/kernel/fail.h"
#include "platform/user/internal.h"
#include "platform/user/user.h"

#include <windows.h>

using namespace nubo;
using namespace nubo::user;

// Finds a child window by its id and acts on it. The item calls go through GetDlgItem, which looks
// at direct children only and returns the first match when ids repeat. Without a match they change
// no control and return 0 where they have a result.
HWND WINAPI GetDlgItem(HWND hwndDlg, int idControl) {
    Window* w = WindowArgument(hwndDlg, "GetDlgItem");
    if (!w) return 0;
    for (HWND c : w->children) {
        Window* cw = WindowFromHandle(c);
        // Ids are compared as 16 bits, so -1 finds a child whose id is 0xFFFF.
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
        // The buffer is emptied so that the caller does not read old contents as the item's text.
        if (lpsz && cbMax > 0) lpsz[0] = 0;
        return 0;
    }
    return GetWindowText(h, lpsz, cbMax);
}

void WINAPI SetDlgItemText(HWND hwndDlg, int idControl, LPCSTR lpsz) {
    HWND h = GetDlgItem(hwndDlg, idControl);
    if (h) SetWindowText(h, lpsz);
}
