/*
 * animate.h -- cells (a picture and its mask) and surfaces (an off-screen
 * bitmap with a remembered place), and the flicker-free move of a cell.
 */
#ifndef NUBO_ANIMATE_H
#define NUBO_ANIMATE_H

#include <windows.h>

#include "dib/dib.h"

typedef HGLOBAL HCELL;
typedef HGLOBAL HSURFACE;

/* The program's functions have C linkage, as a Windows program's own do: each
   is known by its plain name, whatever its parameter types. */
extern "C" {

HCELL CreateCell(HDIB hImage, HDIB hMask, DWORD dwSize, BOOL fCopy);
void DeleteCell(HCELL hCell);
DWORD GetCellSize(HCELL hCell);
HSURFACE ShowCell(HDC hdc, HCELL hCell, short x, short y, HSURFACE hSurface);

HSURFACE CreateSurface(HDC hdc, DWORD dwSize);
void DeleteSurface(HSURFACE hSurface);
HDC GetSurfaceDC(HSURFACE hSurface);
DWORD GetSurfaceSize(HSURFACE hSurface);
DWORD GetSurfacePos(HSURFACE hSurface);
void SetSurfacePos(HSURFACE hSurface, DWORD dwPos);
void SaveSurface(HDC hdcSrc, HSURFACE hSurface, short x, short y);
void RestoreSurface(HDC hdcDest, HSURFACE hSurface, short x, short y);

} /* extern "C" */

#endif
