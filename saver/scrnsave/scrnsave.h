/*
 * scrnsave.h -- what the parts of the screen saver call of one another.
 *
 * A saver built on this skeleton defines three functions, and the skeleton
 * owns everything else: the entry point, the full-screen window, the message
 * loop, the animation timer, the input that ends the saver and the password.
 *
 *   InitScreenSaver   once, when the saver window is made (fConfigure FALSE),
 *                     or when the settings dialog opens (fConfigure TRUE)
 *   AnimateProc       at every tick of the animation timer, with the saver window
 *   ExitScreenSaver   once, when the saver window goes, after the timer is killed
 *
 * and its resources: the strings 1000 to 1009 (szName, the saver's name, among
 * them), the settings dialog 2003 and the icon 100.  It may use the globals of
 * cc/globals.h (hMainInstance, hMainWindow, IsConfigure, ClearScreen,
 * fPasswordProtected, szAppName, szIniFile), keep one record through
 * SetScreenSaverState and GetScreenSaverState, and call Windows.  It does not
 * sleep, run a loop of its own or end the program: input that ends the saver
 * goes through DefScreenSaverProc.
 */
#ifndef NUBO_SCRNSAVE_H
#define NUBO_SCRNSAVE_H

#include <windows.h>

extern "C" {

/* What a saver defines. */
void InitScreenSaver(HINSTANCE hInstance, HWND hWnd, BOOL fConfigure);
void FAR PASCAL AnimateProc(HWND hWnd, UINT msg, UINT idEvent, DWORD dwTime);
void ExitScreenSaver(HINSTANCE hInstance, HWND hWnd, BOOL fConfigure);

/* What it may call to keep its one record. */
void FAR PASCAL SetScreenSaverState(LPVOID lpState);
LPVOID FAR PASCAL GetScreenSaverState(void);

} /* extern "C" */

/* The rest is the skeleton's own. */

/* A procedure travels through FARPROC untyped; void (*)(void) is the one
   type that converts to and from every procedure type.  PROC_OF makes a
   FARPROC of a procedure; PROC_AS(type, lpfn) gives it its type back. */
#define PROC_OF(fn)         ((FARPROC)(void (*)(void))(fn))
#define PROC_AS(type, lpfn) ((type)(void (*)(void))(lpfn))

/* Passwords are at most this long; buffers hold one more for the zero. */
#define CCH_MAXPASSWORD 20
#define CCH_PWBUF       (CCH_MAXPASSWORD + 1)

typedef void(FAR PASCAL *REGISTERPENAPP)(WORD wFlags, BOOL fRegister);

/* The screen's top left corner: Windows 3.1 has one display, at 0, 0; the
   virtual screen of Win32, every monitor, may begin left of or above the
   primary one. */
#ifdef _WIN32
#define XSCREENORIGIN GetSystemMetrics(SM_XVIRTUALSCREEN)
#define YSCREENORIGIN GetSystemMetrics(SM_YVIRTUALSCREEN)
#else
#define XSCREENORIGIN 0
#define YSCREENORIGIN 0
#endif

/* Module state of the skeleton (skeleton.cpp), for the whole life of the program. */
extern REGISTERPENAPP lpfnRegisterPenApp; /* held from the registration with Pen Windows to the end */
extern BOOL fCursorRefSet;                /* whether ptCursorRef holds a position yet */
extern POINT ptCursorRef;                 /* where later movements are measured from */
extern BOOL fClosePending;                /* a close attempt asks for the password, or was allowed */
#ifdef _WIN32
extern HWND hwndPreviewParent;  /* "/p HWND": the window the preview is made in */
extern HWND hwndConfigureOwner; /* "/c:HWND": the settings dialog's owner */
extern HANDLE hSaverMutex;      /* held by the one saver that runs */
extern HBITMAP hbmDesktop;      /* the screen as it was, with Clear Screen off */
#endif

/* Module state of the password dialogs (pwdlg.cpp). */
extern char szStoredPW[CCH_PWBUF];  /* the stored password as the change dialog found it */
extern BOOL fHelpStarted;           /* the change dialog's last help request started help */
extern BOOL fInvalidPasswordUp;     /* the prompt shows the wrong-password notice */
extern BOOL fInvalidPasswordDone;   /* a command has ended the notice */
extern FARPROC lpfnInvalidPassword; /* the notice's procedure instance while it runs */
extern HWND hOldPassword;           /* the change dialog's controls, fetched when it opens */
extern HWND hNewPassword;
extern HWND hRetypePassword;
extern HWND hOkButton;
extern HWND hOldLabel;
extern HWND hNewLabel;
extern HWND hRetypeLabel;

/* The program's functions have C linkage, as a Windows program's own do: each
   is known by its plain name, whatever its parameter types. */
extern "C" {

/* Window procedure of the saver window, and its default handling. */
LRESULT FAR PASCAL _export ScreenSaverProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT FAR PASCAL DefScreenSaverProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

/* The configuration dialog. */
BOOL FAR PASCAL _export ScreenSaverConfigureDialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL FAR PASCAL ConfigureDialogProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL FAR PASCAL RegisterDialogClasses(HINSTANCE hInstance);

/* The animation timer. */
void FAR PASCAL _export TimerProc(HWND hWnd, UINT msg, UINT idEvent, DWORD dwTime);

/* Entry, saver window and the F1 hook. */
BOOL AppInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, int nCmdShow, LPSTR lpszCmdLine);
int DoConfigureDialog(HINSTANCE hInstance, BOOL fUseActiveWindow);
LRESULT FAR PASCAL _export HelpMessageFilterHookFunction(int nCode, WPARAM wParam, LPARAM lParam);

/* Password protection. */
BOOL fnGetPassword(HWND hWnd);
BOOL FAR PASCAL _export DlgGetPassword(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL FAR PASCAL _export DlgInvalidPassword(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL FAR PASCAL _export DlgChangePassword(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
void ConvertString(LPSTR lpszText);
void Encrypt(LPSTR lpszText);
BOOL TwiddleBits(LPSTR lpch, int nMask);

/* Start-up shared by both modes. */
void InitSaverCommon(void);

} /* extern "C" */

#endif
