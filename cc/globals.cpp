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

char szIsPassword[22];    /* 1000 "PWProtected" */
char szIniFile[14];       /* 1001 "control.ini" */
char szScreenSaver[22];   /* 1002 "ScreenSaver" */
char szPassword[16];      /* 1003 "Password" */
char szDifferentPW[255];  /* 1004 */
char szChangePW[30];      /* 1005 "Change Password" */
char szBadOldPW[256];     /* 1006 */
char szAppName[40];       /* 1007 "Screen Saver.Nubo" */
char szNoHelpMemory[255]; /* 1008 */
char szHelpFile[13];      /* 1009 "control.hlp" */
char szName[CCH_NAME];    /* the display name, "Nubo" */

UINT MyHelpMessage;                /* registered under szAppName; 0 if that failed */
FARPROC fpMessageFilter;           /* procedure instance of the F1 hook */
HHOOK _fnNextMsgFilterHookFunc;    /* the hook installed before ours */
