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

/* The saver window's class; the cursor stays hidden over it (no cursor of
   its own) and nothing paints its background but the saver. */
static BOOL RegisterSaverClass(HINSTANCE hInstance, UINT style)
{
    WNDCLASS cls;

    cls.style = style;
    cls.lpfnWndProc = ScreenSaverProc;
    cls.cbClsExtra = 0;
    cls.cbWndExtra = 0;
    cls.hInstance = hInstance;
    cls.hIcon = LoadIcon(hInstance, MAKEINTRESOURCE(IDI_SAVER));
    cls.hCursor = NULL;
    cls.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    cls.lpszMenuName = NULL;
    cls.lpszClassName = szClassName;
    return RegisterClass(&cls) != 0;
}

#ifdef _WIN32
/* The window of Screen Saver Settings that shows the preview ("/p HWND"). */
HWND hwndPreviewParent;

/* The owner that "/c:HWND" names for the settings dialog. */
HWND hwndConfigureOwner;

/* Named after the saver: while one instance holds it, no other runs. */
HANDLE hSaverMutex;

/* The screen as it was before the saver covered it, with Clear Screen off:
   Win32 keeps no picture under a window that does not paint. */
HBITMAP hbmDesktop;

/*
 * Windows' own form of the command line: '/' or '-', a letter in either
 * case, and perhaps a window after a colon or blanks ("/p 1234",
 * "/c:1234").  Gives the letter in lower case, or 0 for any other text, and
 * the window, or NULL.
 */
static char WindowsSwitchOf(LPCSTR lpsz, HWND FAR *lphwnd)
{
    char ch;
    ULONG_PTR n;

    *lphwnd = NULL;
    if ((lpsz[0] != '/' && lpsz[0] != '-') || !lpsz[1])
        return 0;
    ch = lpsz[1];
    if (ch >= 'A' && ch <= 'Z')
        ch = (char)(ch - 'A' + 'a');
    lpsz += 2;
    if (*lpsz == ':')
        lpsz++;
    while (*lpsz == ' ' || *lpsz == '\t')
        lpsz++;
    n = 0;
    while (*lpsz >= '0' && *lpsz <= '9')
        n = n * 10 + (ULONG_PTR)(*lpsz++ - '0');
    while (*lpsz == ' ' || *lpsz == '\t')
        lpsz++;
    if (*lpsz)
        return 0;
    *lphwnd = (HWND)n;
    return ch;
}

/* Win32 gives every instance a null hPrevInstance; the mutex tells instead. */
static BOOL AnotherSaverRuns(void)
{
    hSaverMutex = CreateMutex(NULL, FALSE, szAppName);
    return hSaverMutex && GetLastError() == ERROR_ALREADY_EXISTS;
}

/*
 * The preview: the saver window as a child filling the little monitor of
 * Screen Saver Settings.  The creature still walks the whole screen; the
 * window's own DC scales the screen into the window, so the monitor shows
 * all of it, small.
 */
static BOOL PreviewInit(HINSTANCE hInstance, HWND hwndParent)
{
    RECT rc;
    HDC hdc;

    if (!hwndParent || !IsWindow(hwndParent))
        return FALSE;
    if (!RegisterSaverClass(hInstance, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC))
        return FALSE;
    GetClientRect(hwndParent, &rc);
    hwndPreviewParent = hwndParent;
    /* WM_CREATE starts the saver before this returns; its first tick comes
       through the message loop, once the scale is set. */
    hMainWindow = CreateWindowEx(0, szClassName, "", WS_CHILD | WS_VISIBLE, 0, 0, rc.right, rc.bottom,
                                 hwndParent, NULL, hInstance, NULL);
    if (!hMainWindow)
        return FALSE;
    hdc = GetDC(hMainWindow);
    SetMapMode(hdc, MM_ANISOTROPIC);
    SetWindowExtEx(hdc, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), NULL);
    SetViewportExtEx(hdc, rc.right, rc.bottom, NULL);
    SetStretchBltMode(hdc, COLORONCOLOR);
    ReleaseDC(hMainWindow, hdc);
    return TRUE;
}

/* Keeps what the screen shows now, before the saver window appears. */
static void CopyDesktop(void)
{
    HDC hdcScreen;
    HDC hdcCopy;
    HBITMAP hbmOld;
    int cx;
    int cy;

    cx = GetSystemMetrics(SM_CXSCREEN);
    cy = GetSystemMetrics(SM_CYSCREEN);
    hdcScreen = GetDC(NULL);
    if (!hdcScreen)
        return;
    hdcCopy = CreateCompatibleDC(hdcScreen);
    hbmDesktop = hdcCopy ? CreateCompatibleBitmap(hdcScreen, cx, cy) : NULL;
    if (hbmDesktop) {
        hbmOld = (HBITMAP)SelectObject(hdcCopy, hbmDesktop);
        BitBlt(hdcCopy, 0, 0, cx, cy, hdcScreen, XSCREENORIGIN, YSCREENORIGIN, SRCCOPY);
        SelectObject(hdcCopy, hbmOld);
    }
    if (hdcCopy)
        DeleteDC(hdcCopy);
    ReleaseDC(NULL, hdcScreen);
}

/*
 * Paints what lies under the creature: the desktop as it was, or black in
 * the preview, whose own DC the erase does not fill whole.  FALSE when the
 * erase has done it all.
 */
static BOOL PaintSaverBackground(HWND hWnd)
{
    PAINTSTRUCT ps;
    HDC hdc;
    HDC hdcCopy;
    HBITMAP hbmOld;
    RECT rc;

    if (!hbmDesktop && !hwndPreviewParent)
        return FALSE;
    hdc = BeginPaint(hWnd, &ps);
    /* In the screen's coordinates: the preview's DC scales them. */
    SetRect(&rc, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    hdcCopy = hbmDesktop ? CreateCompatibleDC(hdc) : NULL;
    if (hdcCopy) {
        hbmOld = (HBITMAP)SelectObject(hdcCopy, hbmDesktop);
        BitBlt(hdc, 0, 0, rc.right, rc.bottom, hdcCopy, 0, 0, SRCCOPY);
        SelectObject(hdcCopy, hbmOld);
        DeleteDC(hdcCopy);
    } else {
        FillRect(hdc, &rc, (HBRUSH)GetStockObject(BLACK_BRUSH));
    }
    EndPaint(hWnd, &ps);
    return TRUE;
}
#endif

/* Dispatches the saver's messages until WM_QUIT; its wParam is the exit code. */
static int RunMessageLoop(void)
{
    MSG msg;

    while (GetMessage(&msg, NULL, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return (int)msg.wParam;
}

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
    int nExit;
#ifdef _WIN32
    HWND hwndSwitch;
    char chSwitch;
#endif

    hMainInstance = hInstance;

    hPenWin = (HINSTANCE)(ULONG_PTR)GetSystemMetrics(SM_PENWINDOWS);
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
#ifdef _WIN32
    chSwitch = WindowsSwitchOf(lpszCmd, &hwndSwitch);
#endif
    if (!lstrcmpi(lpszCmd, "/s") || !lstrcmpi(lpszCmd, "-s") || !lstrcmpi(lpszCmd, "s")) {
        nExit = 0;
        if (AppInit(hInstance, hPrevInstance, nCmdShow, lpszCmdLine))
            nExit = RunMessageLoop();
    } else if (!lstrcmpi(lpszCmd, "/c") || !lstrcmpi(lpszCmd, "-c") || !lstrcmpi(lpszCmd, "c")) {
        nExit = DoConfigureDialog(hInstance, TRUE);
#ifdef _WIN32
    } else if (chSwitch == 'p') {
        /* Screen Saver Settings asks for this each time the saver is
           picked: a preview or nothing, never a dialog. */
        nExit = 0;
        if (PreviewInit(hInstance, hwndSwitch))
            nExit = RunMessageLoop();
    } else if (chSwitch == 'c' && hwndSwitch) {
        hwndConfigureOwner = hwndSwitch;
        nExit = DoConfigureDialog(hInstance, TRUE);
    } else if (chSwitch == 'a') {
        /* Windows 9x's own password change: the settings dialog has ours. */
        nExit = 0;
#endif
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
    int cxScreen;
    int cyScreen;

    (void)nCmdShow;
    (void)lpszCmdLine;

    /* One saver on the screen is enough. */
    if (hPrevInstance)
        return FALSE;
#ifdef _WIN32
    if (AnotherSaverRuns())
        return FALSE;
#endif

    if (!RegisterSaverClass(hInstance, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS))
        return FALSE;

    cxScreen = GetSystemMetrics(SM_CXSCREEN);
    cyScreen = GetSystemMetrics(SM_CYSCREEN);
    /* WM_CREATE starts the saver before this returns. */
    hMainWindow = CreateWindowEx(WS_EX_TOPMOST, szClassName, "", WS_POPUP | WS_VISIBLE, XSCREENORIGIN,
                                 YSCREENORIGIN, cxScreen, cyScreen, NULL, NULL, hInstance, NULL);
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
#ifdef _WIN32
    /* Win32's active window is only ever one of our own thread's. */
    if (hwndConfigureOwner && IsWindow(hwndConfigureOwner))
        hOwner = hwndConfigureOwner;
#endif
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

    /* lParam holds the record's address; where lParam has 32 bits, the
       platform keeps the record low enough for it. */
    lpMsg = (LPMSG)(ULONG_PTR)lParam;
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
#ifdef _WIN32
    switch (msg) {
    case WM_CREATE:
        /* The window is not shown yet, and the settings are read. */
        if (!ClearScreen)
            CopyDesktop();
        break;

    case WM_PAINT:
        if (PaintSaverBackground(hWnd))
            return 0L;
        break;

    case WM_DESTROY:
        if (hbmDesktop)
            DeleteObject(hbmDesktop);
        hbmDesktop = NULL;
        break;

    default:
        /* The preview only shows: input there belongs to the settings around it. */
        if (hwndPreviewParent)
            return DefWindowProc(hWnd, msg, wParam, lParam);
    }
#endif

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
