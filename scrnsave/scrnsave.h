/*
 * scrnsave.h -- what the parts of the screen saver call of one another.
 */
#ifndef NUBO_SCRNSAVE_H
#define NUBO_SCRNSAVE_H

#include <windows.h>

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

/* Start-up shared by both modes, and the creature's state record. */
void InitSaverCommon(void);
void FAR PASCAL SetScreenSaverState(LPVOID lpState);
LPVOID FAR PASCAL GetScreenSaverState(void);

/* The creature (nubo). */
void InitScreenSaver(HINSTANCE hInstance, HWND hWnd, BOOL fConfigure);
void ExitScreenSaver(HINSTANCE hInstance, HWND hWnd, BOOL fConfigure);
void FAR PASCAL AnimateProc(HWND hWnd, UINT msg, UINT idEvent, DWORD dwTime);

/* Integer settings. */
BOOL FAR PASCAL UTL_WRITEPRIVATEPROFILEINT(LPCSTR lpSection, LPCSTR lpKey, WORD wValue, LPCSTR lpFile);

#endif
