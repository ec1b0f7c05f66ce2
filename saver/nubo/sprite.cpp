/*
 * sprite.cpp -- the creature's body: the sprite set, the tick that shows
 * one step, and the start and end of the creature.
 */
#include <windows.h>

#include "animate/animate.h"
#include "cc/globals.h"
#include "dib/dib.h"
#include "nubo/nubo.h"
#include "scrnsave/scrnsave.h"

/* Frames 5 to 10 and 19 lie on their side: 200 wide and 150 high. */
#define IsLandscapeFrame(f) (((f) >= 5 && (f) <= 10) || (f) == 19)
#define LANDSCAPE_SHIFT     50

/* The screen is wiped after this many squats on the black screen. */
#define SQUATS_PER_WIPE 50

/* Ticks still to skip before the next step; every third tick animates. */
short nSkipTicks;

/* The block behind the record, kept for the unlock and free at the end. */
HGLOBAL hStateBlock;

/* Steps that reached the creature, numbered for the debug trace. */
int nTraceStep;

/*
 * Starts the creature: the seed, the record, its starting place and the
 * sprite set, in this order (the seed is drawn from before anything is
 * loaded).  One procedure, long because every step may fail and each
 * failure gives back what the steps before it took.
 */
void InitScreenSaver(HINSTANCE hInstance, HWND hWnd, BOOL fConfigure)
{
    LPSCREENSAVERSTATE lpState;
    HGLOBAL hBlock;
    HDIB hImage;
    HDIB hMask;
    HCELL hCell;
    short d;
    short i;
    int id;

    (void)hWnd;

    /* The prompts take their caption from the name, in both modes. */
    lstrcpy(szName, "Nubo");
    if (fConfigure)
        return;

    srand(LOWORD(GetTickCount()));

    hBlock = GlobalAlloc(GHND, (DWORD)sizeof(ScreenSaverState));
    if (!hBlock)
        return;
    lpState = (LPSCREENSAVERSTATE)GlobalLock(hBlock);
    if (!lpState) {
        GlobalFree(hBlock);
        return;
    }

    lpState->cxScreen = (short)GetSystemMetrics(SM_CXSCREEN);
    lpState->cyScreen = (short)GetSystemMetrics(SM_CYSCREEN);
    if (lpState->cxScreen <= 0 || lpState->cyScreen <= 0) {
        /* The starting place is drawn modulo the screen size: without a
           screen there is no creature. */
        GlobalUnlock(hBlock);
        GlobalFree(hBlock);
        return;
    }
    lpState->nAction = ACT_WALK;
    lpState->xPos = (short)((rand() % lpState->cxScreen) / 2);
    lpState->yPos = (short)((rand() % lpState->cyScreen) / 2);
    lpState->nStepsLeft = 0;
    lpState->hSurface = NULL;
    lpState->fRunning = 0;
    lpState->nDirection = 0;

    for (d = 0; d < 2; d++) {
        for (i = 0; i < NUM_FRAMES; i++) {
            id = NUM_FRAMES * d + i;
            hImage = LoadDIB(hInstance, MAKEINTRESOURCE(IDB_FRAME_FIRST + id));
            hMask = LoadDIB(hInstance, MAKEINTRESOURCE(IDB_MASK_FIRST + id));
            hCell = CreateCell(hImage, hMask, GetDIBSize(hImage), FALSE);
            if (!hCell) {
                /* A refused pair still belongs to us. */
                DeleteDIB(hImage);
                DeleteDIB(hMask);
            }
            lpState->hCells[id] = hCell;
        }
    }

    for (d = 0; d < 2; d++)
        for (i = 0; i < NUM_MARKS; i++)
            lpState->hMarks[NUM_MARKS * d + i] =
                LoadDIB(hInstance, MAKEINTRESOURCE(IDB_MARK_FIRST + NUM_MARKS * d + i));

    hStateBlock = hBlock;
    SetScreenSaverState(lpState);
}

/*
 * One timer tick: every third tick wipes the screen when the squats call
 * for it, advances the creature, shows its cell, leaves a mark after a
 * squat and writes the trace line.  One procedure, long because these
 * calls must come in this order on the one DC of the tick.
 */
void FAR PASCAL AnimateProc(HWND hWnd, UINT msg, UINT idEvent, DWORD dwTime)
{
    LPSCREENSAVERSTATE lpState;
    HSURFACE hOldSurface;
    HDC hdc;
    HDC hdcSurface;
    RECT rc;
    short nFrame;
    short x;
    short y;
    int nMark;
    char szTrace[128];

    (void)hWnd;
    (void)msg;
    (void)idEvent;
    (void)dwTime;

    lpState = (LPSCREENSAVERSTATE)GetScreenSaverState();
    if (!lpState)
        return;

    if (nSkipTicks) {
        nSkipTicks--;
        return;
    }
    nSkipTicks = 2;

    hdc = GetDC(hMainWindow);
    if (!hdc)
        return;

    if (nSquatCount == SQUATS_PER_WIPE && ClearScreen) {
        SetRect(&rc, 0, 0, lpState->cxScreen, lpState->cyScreen);
        FillRect(hdc, &rc, (HBRUSH)GetStockObject(BLACK_BRUSH));
        if (lpState->hSurface && (hdcSurface = GetSurfaceDC(lpState->hSurface)) != NULL)
            FillRect(hdcSurface, &rc, (HBRUSH)GetStockObject(BLACK_BRUSH));
        nSquatCount = 0;
    }

    nFrame = AdvanceCreature(lpState, ClearScreen);

    x = lpState->xPos;
    y = lpState->yPos;
    if (IsLandscapeFrame(nFrame)) {
        x = (short)(lpState->xPos - LANDSCAPE_SHIFT);
        y = (short)(lpState->yPos + LANDSCAPE_SHIFT);
    }

    hOldSurface = lpState->hSurface;
    lpState->hSurface =
        ShowCell(hdc, lpState->hCells[NUM_FRAMES * lpState->nDirection + nFrame - 1], x, y, hOldSurface);
    if (!lpState->hSurface && hOldSurface && GlobalSize(hOldSurface))
        /* Some failures leave the old background to us; nothing will
           restore it now, so let it go rather than lose it. */
        DeleteSurface(hOldSurface);

    lpState->xLast = lpState->xPos;
    lpState->yLast = lpState->yPos;

    nMark = -1;
    if (lpState->nAction == ACT_SQUAT && lpState->nPhase == 0 && lpState->hSurface) {
        hdcSurface = GetSurfaceDC(lpState->hSurface);
        if (hdcSurface) {
            /* The surface holds the background under the squat; the mark
               shows once the creature has moved on.  On the black screen
               it is painted in white (SRCPAINT); over the desktop it is
               cut out in black (DSNA: the destination AND NOT the mark). */
            nMark = rand() % NUM_MARKS;
            DrawDIB(hdcSurface, lpState->hMarks[NUM_MARKS * lpState->nDirection + nMark], 0, 0,
                    ClearScreen ? SRCPAINT : DSNA);
        }
    }

    ReleaseDC(hMainWindow, hdc);

    nTraceStep++;
    if (GetSystemMetrics(SM_DEBUG)) {
        wsprintf(szTrace, "%d %d %d %d %d %d %d %d %d %d\n", nTraceStep, (int)nFrame, (int)lpState->xPos,
                 (int)lpState->yPos, (int)lpState->nDirection, (int)lpState->nAction, (int)lpState->nPhase,
                 (int)lpState->nStepsLeft, (int)lpState->fRunning, nMark);
        OutputDebugString(szTrace);
    }
}

void ExitScreenSaver(HINSTANCE hInstance, HWND hWnd, BOOL fConfigure)
{
    LPSCREENSAVERSTATE lpState;
    short i;

    (void)hInstance;
    (void)hWnd;

    if (fConfigure)
        return;
    lpState = (LPSCREENSAVERSTATE)GetScreenSaverState();
    if (!lpState)
        return;

    for (i = 0; i < NUM_CELLS; i++)
        if (lpState->hCells[i])
            DeleteCell(lpState->hCells[i]);
    for (i = 0; i < 2 * NUM_MARKS; i++)
        if (lpState->hMarks[i])
            DeleteDIB(lpState->hMarks[i]);
    if (lpState->hSurface)
        DeleteSurface(lpState->hSurface);

    /* Nobody may reach the record once its block is gone. */
    SetScreenSaverState(NULL);
    GlobalUnlock(hStateBlock);
    GlobalFree(hStateBlock);
    hStateBlock = NULL;
}
