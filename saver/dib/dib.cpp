/*
 * dib.cpp -- packed DIBs: loading from a "DIB" resource or a bitmap file,
 * copying, measuring, drawing and freeing.
 *
 * A packed DIB is one movable block: the 40-byte BITMAPINFOHEADER with
 * biClrUsed and biSizeImage made explicit, biClrUsed colour-table entries,
 * then biSizeImage bytes of bits.  Loading allocates the header alone first,
 * reads and checks it, and only then grows the block to its final size.
 *
 * A picture whose header could not describe such a block is refused before
 * anything is sized from it: nothing is read past the end of a resource, no
 * size is computed in a width that could overflow, and the drawing code can
 * trust biClrUsed and biSizeImage to cover every row.
 */
#include <windows.h>

#include "dib/dib.h"

#define CB_FILEHEADER 14
#define CB_INFOHEADER 40
#define MAX_CLRUSED   16384  /* the colour table's byte count is a 16-bit word */
#define MAX_DIBDIM    32767  /* sizes travel as signed 16-bit halves */
#define BFT_BITMAP    0x4D42 /* "BM" */

/* Bytes of one row: whole 32-bit words. */
static long long RowBytes(const BITMAPINFOHEADER FAR *lpbi)
{
    return (((long long)lpbi->biBitCount * lpbi->biWidth + 31) / 32) * 4;
}

/*
 * Makes biClrUsed and biSizeImage explicit and checks that the header
 * describes a picture the block can hold.  *lpcbTotal gets the block's size.
 */
static BOOL FixHeader(LPBITMAPINFOHEADER lpbi, DWORD FAR *lpcbTotal)
{
    long long cbRows, cbTotal;
    long cyAbs;

    if (lpbi->biSize != CB_INFOHEADER)
        return FALSE;
    switch (lpbi->biBitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
        break;
    default:
        return FALSE;
    }
    if (lpbi->biWidth <= 0 || lpbi->biWidth > MAX_DIBDIM)
        return FALSE;
    if (lpbi->biHeight == 0 || lpbi->biHeight > MAX_DIBDIM || lpbi->biHeight < -MAX_DIBDIM)
        return FALSE;
    cyAbs = lpbi->biHeight < 0 ? -lpbi->biHeight : lpbi->biHeight;

    /* Two to the bit count as a 16-bit word: 16 and 24 bits carry no table. */
    if (lpbi->biClrUsed == 0)
        lpbi->biClrUsed = (WORD)(1u << lpbi->biBitCount);
    if (lpbi->biClrUsed >= MAX_CLRUSED)
        return FALSE;

    cbRows = RowBytes(lpbi) * cyAbs;
    if (lpbi->biSizeImage == 0) {
        /* Rows times the signed height; a top-down picture must say its size. */
        long long cb = RowBytes(lpbi) * lpbi->biHeight;
        if (cb <= 0)
            return FALSE;
        lpbi->biSizeImage = (DWORD)cb;
    }
    if ((long long)lpbi->biSizeImage < cbRows)
        return FALSE;

    cbTotal = CB_INFOHEADER + 4LL * lpbi->biClrUsed + lpbi->biSizeImage;
    if (cbTotal > 0x7FFFFFFFLL) /* the copies take a long count */
        return FALSE;
    *lpcbTotal = (DWORD)cbTotal;
    return TRUE;
}

static DWORD ReadDword(const BYTE FAR *lp)
{
    return (DWORD)lp[0] | ((DWORD)lp[1] << 8) | ((DWORD)lp[2] << 16) | ((DWORD)lp[3] << 24);
}

/*
 * Copies a "DIB" resource (a .BMP file as stored) into a packed DIB.  Long
 * because each of the resource and the two allocations may fail and every
 * failure lets go of what was taken before it.
 */
HDIB LoadDIB(HINSTANCE hInstance, LPCSTR lpszName)
{
    HRSRC hRsrc;
    HGLOBAL hRes;
    const BYTE FAR *lpRes;
    DWORD cbRes, cbTotal, offBits;
    HDIB hDIB, hNew;
    LPBITMAPINFOHEADER lpbi;

    hRsrc = FindResource(hInstance, lpszName, "DIB");
    if (!hRsrc)
        return NULL;
    hRes = LoadResource(hInstance, hRsrc);
    if (!hRes)
        return NULL;
    lpRes = (const BYTE FAR *)LockResource(hRes);
    if (!lpRes) {
        FreeResource(hRes);
        return NULL;
    }

    /* Both headers must be there, and the file must say "BM". */
    cbRes = SizeofResource(hInstance, hRsrc);
    if (cbRes < CB_FILEHEADER + CB_INFOHEADER || lpRes[0] != 'B' || lpRes[1] != 'M') {
        FreeResource(hRes);
        return NULL;
    }
    offBits = ReadDword(lpRes + 10);

    hDIB = GlobalAlloc(GHND, CB_INFOHEADER);
    if (!hDIB) {
        FreeResource(hRes);
        return NULL;
    }
    lpbi = (LPBITMAPINFOHEADER)GlobalLock(hDIB);
    if (!lpbi) {
        GlobalFree(hDIB);
        FreeResource(hRes);
        return NULL;
    }

    hmemcpy(lpbi, lpRes + CB_FILEHEADER, CB_INFOHEADER);

    /* The colour table and the bits must lie inside the resource. */
    if (!FixHeader(lpbi, &cbTotal) ||
        CB_FILEHEADER + CB_INFOHEADER + 4LL * lpbi->biClrUsed > (long long)cbRes ||
        (long long)offBits + lpbi->biSizeImage > (long long)cbRes) {
        GlobalUnlock(hDIB);
        GlobalFree(hDIB);
        FreeResource(hRes);
        return NULL;
    }

    GlobalUnlock(hDIB);
    hNew = GlobalReAlloc(hDIB, cbTotal, GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (!hNew) {
        GlobalFree(hDIB);
        FreeResource(hRes);
        return NULL;
    }
    hDIB = hNew;

    lpbi = (LPBITMAPINFOHEADER)GlobalLock(hDIB);
    if (!lpbi) {
        GlobalFree(hDIB);
        FreeResource(hRes);
        return NULL;
    }
    hmemcpy((BYTE FAR *)lpbi + CB_INFOHEADER, lpRes + CB_FILEHEADER + CB_INFOHEADER,
            4L * (long)lpbi->biClrUsed);
    hmemcpy((BYTE FAR *)lpbi + CB_INFOHEADER + 4L * (long)lpbi->biClrUsed, lpRes + offBits,
            (long)lpbi->biSizeImage);

    GlobalUnlock(hDIB);
    FreeResource(hRes);
    return hDIB;
}

/*
 * Reads a .BMP file into a packed DIB; long for the same reason as LoadDIB.
 */
HDIB LoadDIBFile(LPCSTR lpszPath)
{
    OFSTRUCT of;
    HFILE hf;
    BITMAPFILEHEADER bf;
    HDIB hDIB, hNew;
    LPBITMAPINFOHEADER lpbi;
    DWORD cbTotal;

    if (!lpszPath)
        return NULL;
    hf = OpenFile(lpszPath, &of, OF_READ);
    if (hf == HFILE_ERROR)
        return NULL;

    if (_lread(hf, &bf, CB_FILEHEADER) != CB_FILEHEADER || bf.bfType != BFT_BITMAP) {
        _lclose(hf);
        return NULL;
    }

    hDIB = GlobalAlloc(GHND, CB_INFOHEADER);
    if (!hDIB) {
        _lclose(hf);
        return NULL;
    }
    lpbi = (LPBITMAPINFOHEADER)GlobalLock(hDIB);
    if (!lpbi) {
        GlobalFree(hDIB);
        _lclose(hf);
        return NULL;
    }

    if (_lread(hf, lpbi, CB_INFOHEADER) != CB_INFOHEADER || !FixHeader(lpbi, &cbTotal)) {
        GlobalUnlock(hDIB);
        GlobalFree(hDIB);
        _lclose(hf);
        return NULL;
    }

    GlobalUnlock(hDIB);
    hNew = GlobalReAlloc(hDIB, cbTotal, GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (!hNew) {
        GlobalFree(hDIB);
        _lclose(hf);
        return NULL;
    }
    hDIB = hNew;

    lpbi = (LPBITMAPINFOHEADER)GlobalLock(hDIB);
    if (!lpbi) {
        GlobalFree(hDIB);
        _lclose(hf);
        return NULL;
    }

    /* A file that ends early still loads: what did not arrive stays zero. */
    _lread(hf, (BYTE FAR *)lpbi + CB_INFOHEADER, (UINT)(4 * lpbi->biClrUsed));
    _llseek(hf, (LONG)bf.bfOffBits, 0);
    _hread(hf, (BYTE FAR *)lpbi + CB_INFOHEADER + 4L * (long)lpbi->biClrUsed, (long)lpbi->biSizeImage);

    GlobalUnlock(hDIB);
    _lclose(hf);
    return hDIB;
}

HDIB DuplicateDIB(HDIB hDIB)
{
    LPVOID lpSrc, lpDst;
    DWORD cb;
    HDIB hCopy;

    if (!hDIB)
        return NULL;
    lpSrc = GlobalLock(hDIB);
    if (!lpSrc)
        return NULL;

    /* The whole block, as large as the heap made it. */
    cb = GlobalSize(hDIB);
    hCopy = GlobalAlloc(GHND, cb);
    if (!hCopy) {
        GlobalUnlock(hDIB);
        return NULL;
    }
    lpDst = GlobalLock(hCopy);
    if (!lpDst) {
        GlobalFree(hCopy);
        GlobalUnlock(hDIB);
        return NULL;
    }
    hmemcpy(lpDst, lpSrc, (long)cb);

    GlobalUnlock(hCopy);
    GlobalUnlock(hDIB);
    return hCopy;
}

void DeleteDIB(HDIB hDIB)
{
    GlobalFree(hDIB);
}

DWORD GetDIBSize(HDIB hDIB)
{
    LPBITMAPINFOHEADER lpbi;
    DWORD dwSize;

    if (!hDIB)
        return 0xFFFFFFFFL;
    lpbi = (LPBITMAPINFOHEADER)GlobalLock(hDIB);
    if (!lpbi)
        return 0xFFFFFFFFL;
    dwSize = (DWORD)MAKELONG(LOWORD(lpbi->biWidth), LOWORD(lpbi->biHeight));
    GlobalUnlock(hDIB);
    return dwSize;
}

/* The bits follow the header and its biClrUsed colour-table entries. */
static const void FAR *DIBBits(const BITMAPINFOHEADER FAR *lpbi)
{
    return (const BYTE FAR *)lpbi + CB_INFOHEADER + 4L * (long)lpbi->biClrUsed;
}

/*
 * Draws the picture one to one with its upper-left corner at (x, y).  It
 * goes through a palette made from its own colour table, so that a palette
 * device shows its colours as well as it can; the DC's palette is put back
 * afterwards.  Without memory for the palette it is drawn all the same.
 *
 * It is long because the palette is made, selected, realised and put back
 * around the one draw, each step allowed to fail.
 */
void DrawDIB(HDC hdc, HDIB hDIB, short x, short y, DWORD dwRop)
{
    LPBITMAPINFOHEADER lpbi;
    const RGBQUAD FAR *lprgb;
    HGLOBAL hPalMem;
    LPLOGPALETTE lpPal;
    HPALETTE hPal = NULL, hPalOld = NULL;
    short cx, cy;
    WORD i;

    if (!hDIB)
        return;
    lpbi = (LPBITMAPINFOHEADER)GlobalLock(hDIB);
    if (!lpbi)
        return;

    hPalMem = GlobalAlloc(GHND, 4 * (lpbi->biClrUsed + 2));
    lpPal = hPalMem ? (LPLOGPALETTE)GlobalLock(hPalMem) : NULL;
    if (lpPal) {
        lpPal->palVersion = 0x300;
        lpPal->palNumEntries = (WORD)lpbi->biClrUsed;
        lprgb = (const RGBQUAD FAR *)((const BYTE FAR *)lpbi + CB_INFOHEADER);
        for (i = 0; i < (WORD)lpbi->biClrUsed; i++) {
            lpPal->palPalEntry[i].peRed = lprgb[i].rgbRed;
            lpPal->palPalEntry[i].peGreen = lprgb[i].rgbGreen;
            lpPal->palPalEntry[i].peBlue = lprgb[i].rgbBlue;
            lpPal->palPalEntry[i].peFlags = 0;
        }
        hPal = CreatePalette(lpPal);
        if (hPal) {
            UnrealizeObject(hPal);
            hPalOld = SelectPalette(hdc, hPal, FALSE);
            if (hPalOld) {
                RealizePalette(hdc);
            } else {
                /* Not selected (no such DC): nothing to put back later. */
                DeleteObject(hPal);
                hPal = NULL;
            }
        }
        GlobalUnlock(hPalMem);
    }
    if (hPalMem)
        GlobalFree(hPalMem);

    cx = (short)LOWORD(lpbi->biWidth);
    cy = (short)LOWORD(lpbi->biHeight);
    StretchDIBits(hdc, x, y, cx, cy, 0, 0, cx, cy, DIBBits(lpbi), (const BITMAPINFO FAR *)lpbi,
                  DIB_RGB_COLORS, dwRop);

    if (hPal) {
        UnrealizeObject(hPalOld);
        DeleteObject(SelectPalette(hdc, hPalOld, FALSE));
        RealizePalette(hdc);
    }

    GlobalUnlock(hDIB);
}

/* Draws the whole picture scaled into the given rectangle, without a palette. */
void StretchDIB(HDC hdc, HDIB hDIB, short x, short y, short cx, short cy, DWORD dwRop)
{
    LPBITMAPINFOHEADER lpbi;

    if (!hDIB)
        return;
    lpbi = (LPBITMAPINFOHEADER)GlobalLock(hDIB);
    if (!lpbi)
        return;
    StretchDIBits(hdc, x, y, cx, cy, 0, 0, (short)LOWORD(lpbi->biWidth), (short)LOWORD(lpbi->biHeight),
                  DIBBits(lpbi), (const BITMAPINFO FAR *)lpbi, DIB_RGB_COLORS, dwRop);
    GlobalUnlock(hDIB);
}
