/*
 * config.cpp -- the configuration dialog: the two settings and the button
 * that changes the password.
 */
#include <windows.h>

#include "cc/globals.h"
#include "res/resource.h"
#include "scrnsave/scrnsave.h"
#include "util/profile.h"

BOOL FAR PASCAL RegisterDialogClasses(HINSTANCE hInstance)
{
    /* The dialog uses only the platform's own classes. */
    (void)hInstance;
    return TRUE;
}

BOOL FAR PASCAL ConfigureDialogProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;

    /* OK and Cancel end alike; only OK has written the settings first. */
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(hDlg, 0);
        return TRUE;
    }
    return FALSE;
}

/*
 * The configuration dialog: one switch over its messages and its buttons.
 */
BOOL FAR PASCAL _export ScreenSaverConfigureDialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    FARPROC lpfnChange;

    switch (msg) {
    case WM_INITDIALOG:
        hMainWindow = hDlg;
        IsConfigure = 1;
        InitSaverCommon();
        SendDlgItemMessage(hDlg, IDC_PASSWORDPROTECTED, BM_SETCHECK, (WPARAM)fPasswordProtected, 0L);
        SendDlgItemMessage(hDlg, IDC_CLEARSCREEN, BM_SETCHECK, (WPARAM)ClearScreen, 0L);
        EnableWindow(GetDlgItem(hDlg, IDC_SETPASSWORD), fPasswordProtected);
        break;

    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_CLEARSCREEN:
            /* A plain check box: it changes only when told. */
            ClearScreen ^= 1;
            CheckDlgButton(hDlg, IDC_CLEARSCREEN, (UINT)ClearScreen);
            return TRUE;

        case IDC_PASSWORDPROTECTED:
            fPasswordProtected ^= 1;
            CheckDlgButton(hDlg, IDC_PASSWORDPROTECTED, (UINT)fPasswordProtected);
            EnableWindow(GetDlgItem(hDlg, IDC_SETPASSWORD), fPasswordProtected);
            return TRUE;

        case IDC_SETPASSWORD:
            lpfnChange = MakeProcInstance(PROC_OF(DlgChangePassword), hMainInstance);
            if (!lpfnChange)
                return FALSE;
            DialogBox(hMainInstance, MAKEINTRESOURCE(DLG_CHANGEPASSWORD), hDlg, PROC_AS(DLGPROC, lpfnChange));
            FreeProcInstance(lpfnChange);
            SendMessage(hDlg, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(hDlg, IDOK), 1L);
            return TRUE;

        case IDOK:
            fPasswordProtected = (short)IsDlgButtonChecked(hDlg, IDC_PASSWORDPROTECTED);
            ClearScreen = (short)IsDlgButtonChecked(hDlg, IDC_CLEARSCREEN);
            UTL_WRITEPRIVATEPROFILEINT(szAppName, szIsPassword, (WORD)fPasswordProtected, szIniFile);
            UTL_WRITEPRIVATEPROFILEINT(szAppName, "Clear", (WORD)ClearScreen, szIniFile);
            break;
        }
        break;

    case WM_DESTROY:
        if (!IsConfigure)
            KillTimer(NULL, idTimer);
        ExitScreenSaver(hMainInstance, hMainWindow, IsConfigure);
        break;
    }
    return ConfigureDialogProc(hDlg, msg, wParam, lParam);
}
