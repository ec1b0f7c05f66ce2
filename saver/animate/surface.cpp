/*
 * surface.cpp -- surfaces: an off-screen bitmap in a memory DC of its own,
 * with the place on the target DC whose contents it holds.
 *
 * The bitmap is made from the DC given at creation, not from the memory DC,
 * so it has the target's colour format; it stays selected for the surface's
 * whole life.
 */
#include <windows.h>

#include "animate/animate.h"
#include "animate/records.h"

HSURFACE CreateSurface(HDC hdc, DWORD dwSize)
{
    HSURFACE hSurface;
    LPSURFACE lps;
    HBITMAP hbm;

    hSurface = GlobalAlloc(GHND, sizeof(SURFACE));
    if (!hSurface)
        return NULL;
    lps = (LPSURFACE)GlobalLock(hSurface);
    if (!lps) {
        GlobalFree(hSurface);
        return NULL;
    }

    /*
     * A surface without its DC or bitmap would copy nothing and hand back
     * black for a background: refuse it, as if there were no memory.
     */
    lps->hdc = CreateCompatibleDC(hdc);
    hbm = lps->hdc ? CreateCompatibleBitmap(hdc, (short)LOWORD(dwSize), (short)HIWORD(dwSize)) : NULL;
    lps->hbmOld = hbm ? (HBITMAP)SelectObject(lps->hdc, hbm) : NULL;
    if (!lps->hbmOld) {
        if (hbm)
            DeleteObject(hbm);
        if (lps->hdc)
            DeleteDC(lps->hdc);
        GlobalUnlock(hSurface);
        GlobalFree(hSurface);
        return NULL;
    }
    lps->cx = (short)LOWORD(dwSize);
    lps->cy = (short)HIWORD(dwSize);

    GlobalUnlock(hSurface);
    return hSurface;
}

/* Frees the surface; what it holds is not put back on the target. */
void DeleteSurface(HSURFACE hSurface)
{
    LPSURFACE lps;

    if (!hSurface)
        return;
    lps = (LPSURFACE)GlobalLock(hSurface);
    if (!lps)
        return;
    DeleteObject(SelectObject(lps->hdc, lps->hbmOld));
    DeleteDC(lps->hdc);
    GlobalUnlock(hSurface);
    GlobalFree(hSurface);
}

HDC GetSurfaceDC(HSURFACE hSurface)
{
    LPSURFACE lps;
    HDC hdc;

    if (!hSurface)
        return NULL;
    lps = (LPSURFACE)GlobalLock(hSurface);
    if (!lps)
        return NULL;
    hdc = lps->hdc;
    GlobalUnlock(hSurface);
    return hdc;
}

DWORD GetSurfaceSize(HSURFACE hSurface)
{
    LPSURFACE lps;
    DWORD dwSize;

    if (!hSurface)
        return 0;
    lps = (LPSURFACE)GlobalLock(hSurface);
    if (!lps)
        return 0;
    dwSize = (DWORD)MAKELONG(lps->cx, lps->cy);
    GlobalUnlock(hSurface);
    return dwSize;
}

DWORD GetSurfacePos(HSURFACE hSurface)
{
    LPSURFACE lps;
    DWORD dwPos;

    if (!hSurface)
        return 0;
    lps = (LPSURFACE)GlobalLock(hSurface);
    if (!lps)
        return 0;
    dwPos = (DWORD)MAKELONG(lps->x, lps->y);
    GlobalUnlock(hSurface);
    return dwPos;
}

void SetSurfacePos(HSURFACE hSurface, DWORD dwPos)
{
    LPSURFACE lps;

    if (!hSurface)
        return;
    lps = (LPSURFACE)GlobalLock(hSurface);
    if (!lps)
        return;
    lps->x = (short)LOWORD(dwPos);
    lps->y = (short)HIWORD(dwPos);
    GlobalUnlock(hSurface);
}

/* Copies what the source shows at (x, y) into the surface, which then holds that place. */
void SaveSurface(HDC hdcSrc, HSURFACE hSurface, short x, short y)
{
    LPSURFACE lps;

    if (!hSurface)
        return;
    lps = (LPSURFACE)GlobalLock(hSurface);
    if (!lps)
        return;
    BitBlt(lps->hdc, 0, 0, lps->cx, lps->cy, hdcSrc, x, y, SRCCOPY);
    lps->x = x;
    lps->y = y;
    GlobalUnlock(hSurface);
}

/* Copies the surface's contents to (x, y) of the destination; its own place is not used. */
void RestoreSurface(HDC hdcDest, HSURFACE hSurface, short x, short y)
{
    LPSURFACE lps;

    if (!hSurface)
        return;
    lps = (LPSURFACE)GlobalLock(hSurface);
    if (!lps)
        return;
    BitBlt(hdcDest, x, y, lps->cx, lps->cy, lps->hdc, 0, 0, SRCCOPY);
    GlobalUnlock(hSurface);
}
