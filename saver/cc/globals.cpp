/*
 * globals.cpp -- the globals that the saver host and the saver shell share.
 *
 * Each is zero until its owner sets it; the texts are loaded from the string
 * table once per start of either mode and only read afterwards.  The arrays
 * are as large as the LoadString maximum of their text (one larger for
 * szIniFile and szBadOldPW), so a text that fills its maximum still fits.
 */
#include <windows.h>

#include "cc/globals.h"

HINSTANCE hMainInstance;  /* the module instance */
HWND hMainWindow;         /* the saver window, or the configuration dialog */
BOOL IsConfigure;         /* nonzero while the configuration dialog runs */
short ClearScreen;        /* "Clear": run on a black screen */
short fPasswordProtected; /* "PWProtected" as loaded at the start of the mode */
UINT idTimer;             /* the animation timer, saver mode only */

char szIsPassword[CCH_ISPASSWORD];     /* 1000 "PWProtected" */
char szIniFile[CCH_INIFILE + 1];       /* 1001 "control.ini" */
char szScreenSaver[CCH_SCREENSAVER];   /* 1002 "ScreenSaver" */
char szPassword[CCH_PASSWORD];         /* 1003 "Password" */
char szDifferentPW[CCH_DIFFERENTPW];   /* 1004 */
char szChangePW[CCH_CHANGEPW];         /* 1005 "Change Password" */
char szBadOldPW[CCH_BADOLDPW + 1];     /* 1006 */
char szAppName[CCH_APPNAME];           /* 1007 "Screen Saver.Nubo" */
char szNoHelpMemory[CCH_NOHELPMEMORY]; /* 1008 */
char szHelpFile[CCH_HELPFILE];         /* 1009 "control.hlp" */
char szName[CCH_NAME];                 /* the display name, "Nubo" */

UINT MyHelpMessage;             /* registered under szAppName; 0 if that failed */
FARPROC fpMessageFilter;        /* procedure instance of the F1 hook */
HHOOK _fnNextMsgFilterHookFunc; /* the hook installed before ours */
