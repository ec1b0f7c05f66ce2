/*
 * globals.h -- the globals that the saver host and the saver shell share.
 */
#ifndef NUBO_CC_GLOBALS_H
#define NUBO_CC_GLOBALS_H

#include <windows.h>

/* String table ids. */
#define IDS_ISPASSWORD 1000
#define IDS_INIFILE 1001
#define IDS_SCREENSAVER 1002
#define IDS_PASSWORD 1003
#define IDS_DIFFERENTPW 1004
#define IDS_CHANGEPW 1005
#define IDS_BADOLDPW 1006
#define IDS_APPNAME 1007
#define IDS_NOHELPMEMORY 1008
#define IDS_HELPFILE 1009

/* The maximum handed to LoadString for each, counting the terminating zero. */
#define CCH_ISPASSWORD 22
#define CCH_INIFILE 13
#define CCH_SCREENSAVER 22
#define CCH_PASSWORD 16
#define CCH_DIFFERENTPW 255
#define CCH_CHANGEPW 30
#define CCH_BADOLDPW 255
#define CCH_APPNAME 40
#define CCH_NOHELPMEMORY 255
#define CCH_HELPFILE 13
#define CCH_NAME 40

extern HINSTANCE hMainInstance;
extern HWND hMainWindow;
extern BOOL IsConfigure;
extern short ClearScreen;
extern short fPasswordProtected;
extern UINT idTimer;

extern char szIsPassword[22];
extern char szIniFile[14];
extern char szScreenSaver[22];
extern char szPassword[16];
extern char szDifferentPW[255];
extern char szChangePW[30];
extern char szBadOldPW[256];
extern char szAppName[40];
extern char szNoHelpMemory[255];
extern char szHelpFile[13];
extern char szName[CCH_NAME];

extern UINT MyHelpMessage;
extern FARPROC fpMessageFilter;
extern HHOOK _fnNextMsgFilterHookFunc;

#endif
