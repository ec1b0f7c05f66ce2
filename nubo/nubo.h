/*
 * nubo.h -- the creature: its state record, its frame table and one step.
 */
#ifndef NUBO_NUBO_H
#define NUBO_NUBO_H

#include <windows.h>

#define NUM_FRAMES 22
#define NUM_CELLS (2 * NUM_FRAMES)
#define NUM_MARKS 4

/* Resource ids of the pictures. */
#define IDB_FRAME_FIRST 300 /* frame f facing d: 300 + 22*d + f - 1 */
#define IDB_MASK_FIRST 400  /* mask of frame n: n + 100 */
#define IDB_MARK_FIRST 500  /* mark k facing d: 500 + 4*d + k */

typedef struct tagSCREENSAVERSTATE {
    HANDLE hCells[NUM_CELLS];        /* HCELL, frame f facing d at 22*d + f - 1 */
    HANDLE hMarks[2 * NUM_MARKS];    /* HDIB, mark k facing d at 4*d + k */
    HANDLE hSurface;                 /* HSURFACE under the frame shown last */
    short xLast;
    short yLast;
    short nDirection;                /* 0 left, 1 right */
    short nAction;                   /* 0..11, a row of FrameMap */
    short nPhase;                    /* 0 or 1, a column of FrameMap */
    short nStepsLeft;
    short xPos;
    short yPos;
    short cxScreen;
    short cyScreen;
    short fRunning;
    short nRunDirection;
} ScreenSaverState, FAR* LPSCREENSAVERSTATE;

static_assert(sizeof(ScreenSaverState) == 65 * sizeof(WORD), "the state record is 65 words");

extern const short FrameMap[12][2];

/* Module state of the creature, for the whole life of the program. */
extern short nSquatCount;
extern WORD nVertDirection;
extern short nSkipTicks;

short AdvanceCreature(LPSCREENSAVERSTATE lpState, short fClearScreen);

#endif
