/*
 * skeleton.cpp -- the screen saver's entry point, its full-screen window,
 * the F1 hook of its dialogs and the default handling of the input that
 * ends the saver.
 */
#include <windows.h>

#include "cc/globals.h"
#include "res/resource.h"
#include "scrnsave/scrnsave.h"

/* The cursor may wander this far (dx + dy) before the saver ends. */
#define CURSOR_SLACK 3

static const char szClassName[] = "WindowsScreenSaverClass";

/* Held from the registration with Pen Windows to the end of the run. */
REGISTERPENAPP lpfnRegisterPenApp;

/* The cursor position that later movements are measured from. */
BOOL fCursorRefSet;
POINT ptCursorRef;

/* Set while a close attempt asks for the password, and for good once it
   is allowed, so that exactly one WM_CLOSE is posted. */
BOOL fClosePending;

/*
 * The entry point: Pen Windows, the help message and its hook, then the
 * mode from the command line (the saver's message loop or the settings
 * dialog), then the undoing of the first two in turn.  Long because set-up and clean-up pair up around the
 * loop in this order.
 */
int PASCAL WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpszCmdLine, int nCmdShow)
{
    HINSTANCE hPenWin;
    LPCSTR lpszCmd;
    MSG msg;
    int nExit;

    hMainInstance = hInstance;

    hPenWin = (HINSTANCE)GetSystemMetrics(SM_PENWINDOWS);
    if (hPenWin) {
        lpfnRegisterPenApp = PROC_AS(REGISTERPENAPP, GetProcAddress(hPenWin, "RegisterPenApp"));
        if (lpfnRegisterPenApp)
            (*lpfnRegisterPenApp)(RPA_DEFAULT, TRUE);
    }

    /* The help message is registered under the saver's own name. */
    LoadString(hInstance, IDS_APPNAME, szAppName, CCH_APPNAME);
    MyHelpMessage = RegisterWindowMessage(szAppName);
    if (MyHelpMessage) {
        fpMessageFilter = MakeProcInstance(PROC_OF(HelpMessageFilterHookFunction), hMainInstance);
        /* Without a procedure instance the dialogs simply get no F1. */
        if (fpMessageFilter)
            _fnNextMsgFilterHookFunc = SetWindowsHook(WH_MSGFILTER, PROC_AS(HOOKPROC, fpMessageFilter));
    }

    lpszCmd = lpszCmdLine ? lpszCmdLine : "";
    if (!lstrcmpi(lpszCmd, "/s") || !lstrcmpi(lpszCmd, "-s") || !lstrcmpi(lpszCmd, "s")) {
        nExit = 0;
        if (AppInit(hInstance, hPrevInstance, nCmdShow, lpszCmdLine)) {
            while (GetMessage(&msg, NULL, 0, 0)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            nExit = (int)msg.wParam;
        }
    } else if (!lstrcmpi(lpszCmd, "/c") || !lstrcmpi(lpszCmd, "-c") || !lstrcmpi(lpszCmd, "c")) {
        nExit = DoConfigureDialog(hInstance, TRUE);
    } else {
        nExit = DoConfigureDialog(hInstance, FALSE);
    }

    if (lpfnRegisterPenApp)
        (*lpfnRegisterPenApp)(RPA_DEFAULT, FALSE);

    if (MyHelpMessage && fpMessageFilter) {
        UnhookWindowsHook(WH_MSGFILTER, PROC_AS(HOOKPROC, fpMessageFilter));
        FreeProcInstance(fpMessageFilter);
        fpMessageFilter = NULL;
    }
    return nExit;
}

BOOL AppInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, int nCmdShow, LPSTR lpszCmdLine)
{
    WNDCLASS cls;
    int cxScreen;
    int cyScreen;

    (void)nCmdShow;
    (void)lpszCmdLine;

    /* One saver on the screen is enough. */
    if (hPrevInstance)
        return FALSE;

    cls.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS;
    cls.lpfnWndProc = ScreenSaverProc;
    cls.cbClsExtra = 0;
    cls.cbWndExtra = 0;
    cls.hInstance = hInstance;
    cls.hIcon = LoadIcon(hInstance, MAKEINTRESOURCE(IDI_SAVER));
    cls.hCursor = NULL; /* so that the cursor stays hidden over the saver */
    cls.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    cls.lpszMenuName = NULL;
    cls.lpszClassName = szClassName;
    if (!RegisterClass(&cls))
        return FALSE;

    cxScreen = GetSystemMetrics(SM_CXSCREEN);
    cyScreen = GetSystemMetrics(SM_CYSCREEN);
    /* WM_CREATE starts the saver before this returns. */
    hMainWindow = CreateWindowEx(WS_EX_TOPMOST, szClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, cxScreen,
                                 cyScreen, NULL, NULL, hInstance, NULL);
    return hMainWindow != NULL;
}

int DoConfigureDialog(HINSTANCE hInstance, BOOL fUseActiveWindow)
{
    FARPROC lpfnConfigure;
    HWND hOwner;

    lpfnConfigure = MakeProcInstance(PROC_OF(ScreenSaverConfigureDialog), hInstance);
    if (!lpfnConfigure)
        return 0;

    hOwner = fUseActiveWindow ? GetActiveWindow() : NULL;
    if (RegisterDialogClasses(hInstance)) {
        hMainWindow = NULL;
        DialogBox(hInstance, MAKEINTRESOURCE(DLG_CONFIGURE), hOwner, PROC_AS(DLGPROC, lpfnConfigure));
    }
    FreeProcInstance(lpfnConfigure);
    return 1;
}

LRESULT FAR PASCAL _export HelpMessageFilterHookFunction(int nCode, WPARAM wParam, LPARAM lParam)
{
    LPMSG lpMsg;
    HWND hwnd;
    HWND hwndParent;

    if (nCode < 0)
        return DefHookProc(nCode, wParam, lParam, &_fnNextMsgFilterHookFunc);

    /* Menus and scroll bars have nothing to do with help. */
    if (nCode != MSGF_DIALOGBOX)
        return 0L;

    /* The platform keeps the record low, where a 32-bit lParam reaches it. */
    lpMsg = (LPMSG)(uintptr_t)(DWORD)lParam;
    if (lpMsg && lpMsg->message == WM_KEYDOWN && lpMsg->wParam == VK_F1 && lpMsg->hwnd) {
        /* Help belongs to the dialog box, not to the control with the focus. */
        hwnd = lpMsg->hwnd;
        while ((GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) &&
               (hwndParent = (HWND)GetWindowWord(hwnd, GWW_HWNDPARENT)))
            hwnd = hwndParent;
        PostMessage(hwnd, MyHelpMessage, 0, 0L);
        return 1L;
    }
    return DefHookProc(nCode, wParam, lParam, &_fnNextMsgFilterHookFunc);
}

/* Asks the password gate whether the saver may close, and closes it. */
static LRESULT CloseAttempt(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    /* The prompt's own loop brings input back here while it is up. */
    if (fClosePending)
        return 0L;
    fClosePending = TRUE;

    if (fnGetPassword(hMainWindow)) {
        /* A full queue cannot take the close; the window goes at once
           then, or nothing could end the saver any more. */
        if (!PostMessage(hWnd, WM_CLOSE, 0, 0L)) {
            DestroyWindow(hWnd);
            return 0L;
        }
    } else {
        fClosePending = FALSE;
        SetFocus(hWnd);
        /* A refused movement starts measuring afresh from where the cursor is next seen. */
        if (msg == WM_MOUSEMOVE)
            fCursorRefSet = FALSE;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

/* The first test only records where the cursor is; later ones end the saver
   once the cursor is more than a few pixels from there. */
static LRESULT MovementTest(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    POINT pt;
    short dx;
    short dy;

    if (!fCursorRefSet) {
        GetCursorPos(&ptCursorRef);
        fCursorRefSet = TRUE;
        return DefWindowProc(hWnd, msg, wParam, lParam);
    }

    GetCursorPos(&pt);
    dx = (short)(pt.x - ptCursorRef.x);
    if (dx < 0)
        dx = (short)-dx;
    dy = (short)(pt.y - ptCursorRef.y);
    if (dy < 0)
        dy = (short)-dy;
    if ((short)(dx + dy) <= CURSOR_SLACK)
        return DefWindowProc(hWnd, msg, wParam, lParam);
    return CloseAttempt(hWnd, msg, wParam, lParam);
}

/* Moves the cursor one pixel up and to the right, or to the left where the
   screen's lower right corner stops it. */
static void NudgeCursor(void)
{
    POINT pt;
    POINT ptNew;
    int x;

    GetCursorPos(&pt);
    SetCursorPos(pt.x + 1, pt.y + 1);
    GetCursorPos(&ptNew);
    x = (ptNew.x != pt.x + 1 && ptNew.y != pt.y + 1) ? pt.x - 1 : pt.x + 1;
    SetCursorPos(x, pt.y - 1);
}

LRESULT FAR PASCAL DefScreenSaverProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_DESTROY:
        PostQuitMessage(0);
        break;

    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
        /* Losing the screen to another window counts as a movement. */
        if (!wParam)
            return MovementTest(hWnd, msg, wParam, lParam);
        break;

    case WM_SETCURSOR:
        SetCursor(NULL);
        break;

    case WM_NCACTIVATE:
        /* The saver stays active, except for the password prompt. */
        if (!wParam && !fClosePending)
            return 0L;
        break;

    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        return CloseAttempt(hWnd, msg, wParam, lParam);

    case WM_SYSCOMMAND:
        /* Neither a second saver nor a close that skips the password. */
        if (wParam == SC_SCREENSAVE || wParam == SC_CLOSE)
            return 0L;
        break;

    case WM_MOUSEMOVE:
        return MovementTest(hWnd, msg, wParam, lParam);

    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        NudgeCursor();
        return CloseAttempt(hWnd, msg, wParam, lParam);
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}
