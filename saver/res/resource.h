/*
 * resource.h -- the ids of the saver's resources, shared by nubo.rc and the
 * code that loads them: strings, the icon, the pictures, the dialogs and
 * their controls.  Only #define lines: the resource compiler reads them too.
 */
#ifndef NUBO_RES_RESOURCE_H
#define NUBO_RES_RESOURCE_H

/* String table. */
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

/* The icon. */
#define IDI_SAVER 100

/* The pictures. */
#define IDB_FRAME_FIRST 300 /* frame f facing d: 300 + 22*d + f - 1 */
#define IDB_MASK_FIRST 400  /* mask of frame n: n + 100 */
#define IDB_MARK_FIRST 500  /* mark k facing d: 500 + 4*d + k */

/* Dialogs. */
#define DLG_CHANGEPASSWORD 2000
#define DLG_GETPASSWORD 2001
#define DLG_INVALIDPASSWORD 2002
#define DLG_CONFIGURE 2003

/* Controls of the configuration dialog. */
#define IDC_PASSWORDPROTECTED 100
#define IDC_SETPASSWORD 101
#define IDC_CLEARSCREEN 103

/* Controls of the password dialogs. */
#define IDC_OLDLABEL 100
#define IDC_NEWLABEL 101
#define IDC_RETYPELABEL 102
#define IDC_OLDPASSWORD 104
#define IDC_NEWPASSWORD 105
#define IDC_RETYPEPASSWORD 106
#define IDC_PASSWORDLABEL 103
#define IDC_PASSWORD 107
#define IDC_ICON 108
#define IDC_HELP 109

#endif
