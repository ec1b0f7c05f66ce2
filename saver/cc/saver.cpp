/*
 * saver.cpp -- the saver window's own procedure, the start-up that both
 * modes share, the animation timer and the creature's state pointer.
 */
#include <windows.h>

#include "cc/globals.h"
#include "scrnsave/scrnsave.h"

/* The animation timer asks for 10 ms; the platform's tick decides. */
#define ANIMATION_PERIOD 10

/* The creature's record, once it exists. */
static LPVOID lpScreenSaverState;

void FAR PASCAL SetScreenSaverState(LPVOID lpState)
{
    lpScreenSaverState = lpState;
}

LPVOID FAR PASCAL GetScreenSaverState(void)
{
    return lpScreenSaverState;
}

void InitSaverCommon(void)
{
    LoadString(hMainInstance, IDS_APPNAME, szAppName, CCH_APPNAME);
    LoadString(hMainInstance, IDS_ISPASSWORD, szIsPassword, CCH_ISPASSWORD);
    LoadString(hMainInstance, IDS_INIFILE, szIniFile, CCH_INIFILE);
    LoadString(hMainInstance, IDS_SCREENSAVER, szScreenSaver, CCH_SCREENSAVER);
    LoadString(hMainInstance, IDS_PASSWORD, szPassword, CCH_PASSWORD);
    LoadString(hMainInstance, IDS_DIFFERENTPW, szDifferentPW, CCH_DIFFERENTPW);
    LoadString(hMainInstance, IDS_CHANGEPW, szChangePW, CCH_CHANGEPW);
    LoadString(hMainInstance, IDS_BADOLDPW, szBadOldPW, CCH_BADOLDPW);
    LoadString(hMainInstance, IDS_HELPFILE, szHelpFile, CCH_HELPFILE);
    LoadString(hMainInstance, IDS_NOHELPMEMORY, szNoHelpMemory, CCH_NOHELPMEMORY);

    fPasswordProtected = (short)GetPrivateProfileInt(szAppName, szIsPassword, 0, szIniFile);
    ClearScreen = (short)GetPrivateProfileInt(szAppName, "Clear", 1, szIniFile);

    if (!IsConfigure)
        idTimer = SetTimer(NULL, 0, ANIMATION_PERIOD, TimerProc);

    SetScreenSaverState(NULL);
    InitScreenSaver(hMainInstance, hMainWindow, IsConfigure);
}

void FAR PASCAL _export TimerProc(HWND hWnd, UINT msg, UINT idEvent, DWORD dwTime)
{
    AnimateProc(hWnd, msg, idEvent, dwTime);
}

LRESULT FAR PASCAL _export ScreenSaverProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    RECT rc;

    switch (msg) {
    case WM_CREATE:
        /* The creature draws into this window from its first tick. */
        hMainWindow = hWnd;
        IsConfigure = 0;
        InitSaverCommon();
        break;

    case WM_DESTROY:
        /* No tick may reach the record once it is freed. */
        if (!IsConfigure)
            KillTimer(NULL, idTimer);
        ExitScreenSaver(hMainInstance, hMainWindow, IsConfigure);
        break;

    case WM_ERASEBKGND:
        /* Without the clear setting the window keeps showing the desktop
           as it was, and the creature roams over that. */
        if (ClearScreen) {
            GetClientRect(hWnd, &rc);
            FillRect((HDC)wParam, &rc, (HBRUSH)GetStockObject(BLACK_BRUSH));
        }
        return 0L;
    }
    return DefScreenSaverProc(hWnd, msg, wParam, lParam);
}
