/*
 * globals.h -- the globals that the saver host and the saver shell share.
 */
#ifndef NUBO_CC_GLOBALS_H
#define NUBO_CC_GLOBALS_H

#include <windows.h>

#include "res/resource.h"

/* The maximum handed to LoadString for each, counting the terminating zero. */
#define CCH_ISPASSWORD   22
#define CCH_INIFILE      13
#define CCH_SCREENSAVER  22
#define CCH_PASSWORD     16
#define CCH_DIFFERENTPW  255
#define CCH_CHANGEPW     30
#define CCH_BADOLDPW     255
#define CCH_APPNAME      40
#define CCH_NOHELPMEMORY 255
#define CCH_HELPFILE     13
#define CCH_NAME         40

extern HINSTANCE hMainInstance;
extern HWND hMainWindow;
extern BOOL IsConfigure;
extern short ClearScreen;
extern short fPasswordProtected;
extern UINT idTimer;

extern char szIsPassword[CCH_ISPASSWORD];
extern char szIniFile[CCH_INIFILE + 1];
extern char szScreenSaver[CCH_SCREENSAVER];
extern char szPassword[CCH_PASSWORD];
extern char szDifferentPW[CCH_DIFFERENTPW];
extern char szChangePW[CCH_CHANGEPW];
extern char szBadOldPW[CCH_BADOLDPW + 1];
extern char szAppName[CCH_APPNAME];
extern char szNoHelpMemory[CCH_NOHELPMEMORY];
extern char szHelpFile[CCH_HELPFILE];
extern char szName[CCH_NAME];

extern UINT MyHelpMessage;
extern FARPROC fpMessageFilter;
extern HHOOK _fnNextMsgFilterHookFunc;

#endif
