/*
 * cell.cpp -- cells, a picture and its mask, and the flicker-free move of a
 * cell over a live background.
 *
 * ShowCell composes everything off-screen in a work surface that covers the
 * old and the new place together, and writes the target once: the cell never
 * shows half drawn and the background never shows without it.
 */
#include <windows.h>

#include "animate/animate.h"
#include "animate/records.h"

#define BAD_SIZE 0xFFFFFFFFL

HCELL CreateCell(HDIB hImage, HDIB hMask, DWORD dwSize, BOOL fCopy)
{
    HCELL hCell;
    LPCELL lpc;

    if (GetDIBSize(hImage) != dwSize)
        return NULL;
    if (GetDIBSize(hMask) != dwSize)
        return NULL;

    hCell = GlobalAlloc(GHND, sizeof(CELL));
    if (!hCell)
        return NULL;
    lpc = (LPCELL)GlobalLock(hCell);
    if (!lpc) {
        GlobalFree(hCell);
        return NULL;
    }

    /* A copy that fails leaves that picture out; the cell still works. */
    if (fCopy) {
        lpc->hMask = DuplicateDIB(hMask);
        lpc->hImage = DuplicateDIB(hImage);
    } else {
        lpc->hMask = hMask;
        lpc->hImage = hImage;
    }
    lpc->cx = (short)LOWORD(dwSize);
    lpc->cy = (short)HIWORD(dwSize);

    GlobalUnlock(hCell);
    return hCell;
}

/* Frees the cell and both of its pictures. */
void DeleteCell(HCELL hCell)
{
    LPCELL lpc;

    if (!hCell)
        return;
    lpc = (LPCELL)GlobalLock(hCell);
    if (!lpc)
        return;
    DeleteDIB(lpc->hMask);
    DeleteDIB(lpc->hImage);
    GlobalUnlock(hCell);
    GlobalFree(hCell);
}

DWORD GetCellSize(HCELL hCell)
{
    LPCELL lpc;
    DWORD dwSize;

    if (!hCell)
        return BAD_SIZE;
    lpc = (LPCELL)GlobalLock(hCell);
    if (!lpc)
        return BAD_SIZE;
    dwSize = GetDIBSize(lpc->hImage);
    GlobalUnlock(hCell);
    return dwSize;
}

/*
 * Shows the cell with its upper-left corner at (x, y) and puts back, from
 * hSurface, the background at the place where it was shown before.  Frees
 * hSurface and returns a new surface holding the background under the new
 * place, or null (then nothing was drawn).
 *
 * It is long because the move is one sequence on one work surface: save,
 * restore, save the new background, mask, paint, copy; each failure frees
 * what the steps before it made.
 */
HSURFACE ShowCell(HDC hdc, HCELL hCell, short x, short y, HSURFACE hSurface)
{
    LPCELL lpc;
    RECT rcNew, rcOld, rcWork;
    DWORD dwOldSize, dwOldPos;
    short xOrg, yOrg, cxWork, cyWork, dx, dy;
    HSURFACE hWork, hNew;
    HDC hdcWork;

    if (!hCell)
        return NULL;
    lpc = (LPCELL)GlobalLock(hCell);
    if (!lpc)
        return NULL;

    SetRect(&rcNew, x, y, x + lpc->cx, y + lpc->cy);
    if (hSurface) {
        dwOldSize = GetSurfaceSize(hSurface);
        dwOldPos = GetSurfacePos(hSurface);
        SetRect(&rcOld, (short)LOWORD(dwOldPos), (short)HIWORD(dwOldPos),
                (short)LOWORD(dwOldPos) + (short)LOWORD(dwOldSize),
                (short)HIWORD(dwOldPos) + (short)HIWORD(dwOldSize));
    } else {
        rcOld = rcNew;
    }

    /*
     * The work rectangle covers both places.  Its corner is theirs (the
     * smaller left and top); taken from the union itself it also stays
     * right when one of the places is empty.
     */
    UnionRect(&rcWork, &rcNew, &rcOld);
    xOrg = (short)rcWork.left;
    yOrg = (short)rcWork.top;
    cxWork = (short)(rcWork.right - rcWork.left);
    cyWork = (short)(rcWork.bottom - rcWork.top);
    dx = (short)(x - xOrg);
    dy = (short)(y - yOrg);

    hWork = CreateSurface(hdc, MAKELONG(cxWork, cyWork));
    if (!hWork) {
        GlobalUnlock(hCell);
        return NULL;
    }
    hdcWork = GetSurfaceDC(hWork);

    /* What the target shows now, the cell at its old place included ... */
    SaveSurface(hdc, hWork, xOrg, yOrg);

    /* ... with the background put back over the old picture. */
    if (hSurface) {
        RestoreSurface(hdcWork, hSurface, (short)(rcOld.left - xOrg), (short)(rcOld.top - yOrg));
        DeleteSurface(hSurface);
    }

    hNew = CreateSurface(hdc, MAKELONG(lpc->cx, lpc->cy));
    if (!hNew) {
        GlobalUnlock(hCell);
        DeleteSurface(hWork);
        return NULL;
    }

    /* The background under the new place, before the cell is drawn on it. */
    SaveSurface(hdcWork, hNew, dx, dy);

    if (lpc->hMask)
        DrawDIB(hdcWork, lpc->hMask, dx, dy, SRCAND);
    if (lpc->hImage)
        DrawDIB(hdcWork, lpc->hImage, dx, dy, SRCPAINT);

    BitBlt(hdc, xOrg, yOrg, cxWork, cyWork, hdcWork, 0, 0, SRCCOPY);

    SetSurfacePos(hNew, MAKELONG(x, y));
    DeleteSurface(hWork);

    GlobalUnlock(hCell);
    return hNew;
}
