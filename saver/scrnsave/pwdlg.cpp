/*
 * pwdlg.cpp -- the password gate and its three dialogs: the prompt that
 * guards the end of the saver, the notice of a wrong password, and the
 * dialog that changes the password.
 */
#include <windows.h>

#include "cc/globals.h"
#include "res/resource.h"
#include "scrnsave/scrnsave.h"

#define HELP_CONTEXT_PASSWORD 9000L

/* The stored password as it was when the change dialog opened. */
char szStoredPW[CCH_PWBUF];

/* Whether the last help request of the change dialog started help. */
BOOL fHelpStarted;

/* Set while the prompt shows the wrong-password notice. */
BOOL fInvalidPasswordUp;

/* The notice's own flag: set once a command has ended it. */
BOOL fInvalidPasswordDone;

/* The notice's procedure instance while it runs. */
FARPROC lpfnInvalidPassword;

/* The change dialog's controls, fetched when it opens. */
HWND hOldPassword;
HWND hNewPassword;
HWND hRetypePassword;
HWND hOkButton;
HWND hOldLabel;
HWND hNewLabel;
HWND hRetypeLabel;

/*
 * Clears a buffer that held a password, typed or scrambled, once it has
 * been compared or stored.  The stores go through a volatile pointer, so
 * the compiler cannot leave them out of a buffer that is about to go.
 */
static void WipePassword(LPSTR lpsz, int cb)
{
    volatile char FAR *lpch = lpsz;

    while (cb-- > 0)
        *lpch++ = '\0';
}

BOOL fnGetPassword(HWND hWnd)
{
    HINSTANCE hInstance;
    FARPROC lpfnPrompt;
    int nResult;

    /* Read afresh each time: a change in the file counts at the next attempt. */
    if (!GetPrivateProfileInt(szAppName, szIsPassword, 0, szIniFile))
        return TRUE;

    hInstance = (HINSTANCE)GetWindowWord(hWnd, GWW_HINSTANCE);
    lpfnPrompt = MakeProcInstance(PROC_OF(DlgGetPassword), hInstance);
    if (!lpfnPrompt)
        return FALSE;
    /* -1, a prompt that never appeared, keeps the saver running. */
    nResult = DialogBox(hInstance, MAKEINTRESOURCE(DLG_GETPASSWORD), hWnd, PROC_AS(DLGPROC, lpfnPrompt));
    FreeProcInstance(lpfnPrompt);
    return nResult == TRUE;
}

/* Ends the prompt without a match; the saver keeps running. */
static void EndPrompt(HWND hDlg)
{
    GetSystemMenu(hDlg, TRUE);
    EndDialog(hDlg, FALSE);
}

static BOOL CheckPassword(HWND hDlg)
{
    char szTyped[CCH_PWBUF];
    char szStored[CCH_PWBUF];
    BOOL fMatch;
    HINSTANCE hInstance;

    GetDlgItemText(hDlg, IDC_PASSWORD, szTyped, sizeof(szTyped));
    GetPrivateProfileString(szScreenSaver, szPassword, "", szStored, sizeof(szStored), szIniFile);
    ConvertString(szTyped);
    fMatch = !lstrcmpi(szStored, szTyped);
    WipePassword(szTyped, sizeof(szTyped));
    WipePassword(szStored, sizeof(szStored));
    if (fMatch) {
        EndDialog(hDlg, TRUE);
        return TRUE;
    }

    fInvalidPasswordUp = TRUE;
    hInstance = (HINSTANCE)GetWindowWord(hDlg, GWW_HINSTANCE);
    lpfnInvalidPassword = MakeProcInstance(PROC_OF(DlgInvalidPassword), hInstance);
    if (lpfnInvalidPassword) {
        DialogBox(hInstance, MAKEINTRESOURCE(DLG_INVALIDPASSWORD), hDlg,
                  PROC_AS(DLGPROC, lpfnInvalidPassword));
        FreeProcInstance(lpfnInvalidPassword);
        lpfnInvalidPassword = NULL;
    }
    fInvalidPasswordUp = FALSE;
    EndPrompt(hDlg);
    return FALSE;
}

/*
 * The password prompt: one switch over its messages.
 */
BOOL FAR PASCAL _export DlgGetPassword(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    RECT rc;
    int x;
    int y;

    (void)lParam;

    switch (msg) {
    case WM_INITDIALOG:
        SendDlgItemMessage(hDlg, IDC_ICON, STM_SETICON, (WPARAM)LoadIcon(NULL, IDI_EXCLAMATION), 0L);
        SetWindowText(hDlg, szName);
        /* Centred on the screen, wherever the template puts it. */
        GetWindowRect(hDlg, &rc);
        x = XSCREENORIGIN + GetSystemMetrics(SM_CXSCREEN) / 2 + (rc.left - rc.right) / 2;
        y = YSCREENORIGIN + GetSystemMetrics(SM_CYSCREEN) / 2 + (rc.top - rc.bottom) / 2;
        MoveWindow(hDlg, x, y, rc.right - rc.left, rc.bottom - rc.top, FALSE);
        PostMessage(GetDlgItem(hDlg, IDC_PASSWORD), EM_LIMITTEXT, CCH_MAXPASSWORD, 0L);
        ShowWindow(hDlg, SW_SHOWNORMAL);
        EnableMenuItem(GetSystemMenu(hDlg, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
        return TRUE;

    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            return CheckPassword(hDlg);
        case IDCANCEL:
            EndPrompt(hDlg);
            return FALSE;
        }
        return FALSE;

    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
        /* The prompt keeps the screen, except to its own notice. */
        if (!wParam && !fInvalidPasswordUp)
            return TRUE;
        return FALSE;

    case WM_SYSCOMMAND:
        switch (wParam) {
        case SC_CLOSE:
        case SC_TASKLIST:
        case SC_HOTKEY:
            return TRUE;
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW:
            if (!fInvalidPasswordUp)
                return (BOOL)(ULONG_PTR)hDlg;
            return FALSE;
        }
        return FALSE;
    }
    return FALSE;
}

BOOL FAR PASCAL _export DlgInvalidPassword(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;

    switch (msg) {
    case WM_INITDIALOG:
        fInvalidPasswordDone = FALSE;
        SendDlgItemMessage(hDlg, IDC_ICON, STM_SETICON, (WPARAM)LoadIcon(NULL, IDI_HAND), 0L);
        ShowWindow(hDlg, SW_SHOWNORMAL);
        SetWindowText(hDlg, szName);
        return TRUE;

    case WM_COMMAND:
        fInvalidPasswordDone = TRUE;
        EndDialog(hDlg, TRUE);
        return TRUE;

    case WM_NCACTIVATE:
        if (!wParam && !fInvalidPasswordDone)
            return TRUE;
        return FALSE;

    case WM_SYSCOMMAND:
        switch (wParam) {
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW:
            return (BOOL)(ULONG_PTR)hDlg;
        case SC_TASKLIST:
        case SC_HOTKEY:
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

static void EnableNewPasswordControls(BOOL fEnable)
{
    EnableWindow(hNewPassword, fEnable);
    EnableWindow(hNewLabel, fEnable);
    EnableWindow(hRetypePassword, fEnable);
    EnableWindow(hRetypeLabel, fEnable);
}

static void InitChangePassword(HWND hDlg)
{
    hOldPassword = GetDlgItem(hDlg, IDC_OLDPASSWORD);
    hNewPassword = GetDlgItem(hDlg, IDC_NEWPASSWORD);
    hRetypePassword = GetDlgItem(hDlg, IDC_RETYPEPASSWORD);
    hOkButton = GetDlgItem(hDlg, IDOK);
    hOldLabel = GetDlgItem(hDlg, IDC_OLDLABEL);
    hNewLabel = GetDlgItem(hDlg, IDC_NEWLABEL);
    hRetypeLabel = GetDlgItem(hDlg, IDC_RETYPELABEL);

    PostMessage(hOldPassword, EM_LIMITTEXT, CCH_MAXPASSWORD, 0L);
    PostMessage(hNewPassword, EM_LIMITTEXT, CCH_MAXPASSWORD, 0L);
    PostMessage(hRetypePassword, EM_LIMITTEXT, CCH_MAXPASSWORD, 0L);

    GetPrivateProfileString(szScreenSaver, szPassword, "", szStoredPW, sizeof(szStoredPW), szIniFile);
    if (szStoredPW[0]) {
        /* The old password must be given before a new one. */
        EnableNewPasswordControls(FALSE);
        SetFocus(hOldPassword);
    } else {
        /* Nothing to confirm; OK waits for a new password. */
        EnableWindow(hOldPassword, FALSE);
        EnableWindow(hOldLabel, FALSE);
        SendMessage(hDlg, DM_SETDEFID, IDCANCEL, 0L);
        EnableWindow(hOkButton, FALSE);
        SetFocus(hNewPassword);
    }
}

static void OldPasswordChanged(void)
{
    char szOld[CCH_PWBUF];

    GetWindowText(hOldPassword, szOld, sizeof(szOld));
    EnableNewPasswordControls(szOld[0] != '\0');
    WipePassword(szOld, sizeof(szOld));
}

static void NewPasswordChanged(HWND hDlg)
{
    char szNew[CCH_PWBUF];
    BOOL fNew;

    GetWindowText(hNewPassword, szNew, sizeof(szNew));
    fNew = szNew[0] != '\0';
    WipePassword(szNew, sizeof(szNew));
    if (szStoredPW[0]) {
        EnableWindow(hOkButton, TRUE);
        return;
    }
    SendMessage(hDlg, DM_SETDEFID, fNew ? IDOK : IDCANCEL, 0L);
    EnableWindow(hOkButton, fNew);
}

/* Help leaves with the dialog, and the stored password is forgotten. */
static void LeaveChangePassword(HWND hDlg)
{
    WipePassword(szStoredPW, sizeof(szStoredPW));
    if (fHelpStarted)
        WinHelp(hDlg, szHelpFile, HELP_QUIT, 0L);
}

static BOOL ChangePasswordOK(HWND hDlg)
{
    char szOld[CCH_PWBUF];
    char szNew[CCH_PWBUF];
    char szRetype[CCH_PWBUF];
    BOOL fDone = FALSE;

    GetWindowText(hOldPassword, szOld, sizeof(szOld));
    ConvertString(szOld);
    GetWindowText(hNewPassword, szNew, sizeof(szNew));
    GetWindowText(hRetypePassword, szRetype, sizeof(szRetype));

    if (szStoredPW[0] && lstrcmpi(szOld, szStoredPW)) {
        MessageBox(hDlg, szBadOldPW, szChangePW, MB_OK | MB_ICONSTOP);
        SetWindowText(hNewPassword, "");
        SetWindowText(hRetypePassword, "");
        SetWindowText(hOldPassword, "");
        SetFocus(hOldPassword);
    } else if (lstrcmpi(szNew, szRetype)) {
        MessageBox(hDlg, szDifferentPW, szChangePW, MB_OK | MB_ICONSTOP);
        SetWindowText(hNewPassword, "");
        SetWindowText(hRetypePassword, "");
        SetFocus(hNewPassword);
    } else {
        EndDialog(hDlg, TRUE);
        ConvertString(szNew);
        WritePrivateProfileString(szScreenSaver, szPassword, szNew, szIniFile);
        LeaveChangePassword(hDlg);
        fDone = TRUE;
    }

    WipePassword(szOld, sizeof(szOld));
    WipePassword(szNew, sizeof(szNew));
    WipePassword(szRetype, sizeof(szRetype));
    return fDone;
}

static void ChangePasswordHelp(HWND hDlg)
{
    fHelpStarted = WinHelp(hDlg, szHelpFile, HELP_CONTEXT, HELP_CONTEXT_PASSWORD);
    if (!fHelpStarted)
        MessageBox(hDlg, szNoHelpMemory, szName, MB_OK);
}

BOOL FAR PASCAL _export DlgChangePassword(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;

    /* F1 arrives as the help message; 0 means none was registered. */
    if (MyHelpMessage && msg == MyHelpMessage) {
        ChangePasswordHelp(hDlg);
        return FALSE;
    }

    switch (msg) {
    case WM_INITDIALOG:
        InitChangePassword(hDlg);
        return FALSE; /* the focus is set already */

    case WM_COMMAND:
        /* Only the control id counts, never the notification. */
        switch (LOWORD(wParam)) {
        case IDC_HELP:
            ChangePasswordHelp(hDlg);
            return FALSE;
        case IDOK:
            return ChangePasswordOK(hDlg);
        case IDCANCEL:
            EndDialog(hDlg, FALSE);
            LeaveChangePassword(hDlg);
            return FALSE;
        case IDC_OLDPASSWORD:
            OldPasswordChanged();
            return FALSE;
        case IDC_NEWPASSWORD:
            NewPasswordChanged(hDlg);
            return FALSE;
        }
        return FALSE;
    }
    return FALSE;
}
