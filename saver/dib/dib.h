/*
 * dib.h -- packed device-independent bitmaps.
 *
 * An HDIB is one movable global block: the BITMAPINFOHEADER, its colour table
 * and the bits, one after the other.
 */
#ifndef NUBO_DIB_H
#define NUBO_DIB_H

#include <windows.h>

typedef HGLOBAL HDIB;

/* The program's functions have C linkage, as a Windows program's own do: each
   is known by its plain name, whatever its parameter types. */
extern "C" {

HDIB LoadDIB(HINSTANCE hInstance, LPCSTR lpszName);
HDIB LoadDIBFile(LPCSTR lpszPath);
HDIB DuplicateDIB(HDIB hDIB);
void DeleteDIB(HDIB hDIB);
DWORD GetDIBSize(HDIB hDIB);
void DrawDIB(HDC hdc, HDIB hDIB, short x, short y, DWORD dwRop);
void StretchDIB(HDC hdc, HDIB hDIB, short x, short y, short cx, short cy, DWORD dwRop);

} /* extern "C" */

#endif
