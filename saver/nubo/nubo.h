/*
 * nubo.h -- the creature: its state record, its frame table and one step.
 */
#ifndef NUBO_NUBO_H
#define NUBO_NUBO_H

#include <windows.h>

#include "res/resource.h"

#define NUM_FRAMES 22
#define NUM_CELLS  (2 * NUM_FRAMES)
#define NUM_MARKS  4

/* What the creature does: a row of FrameMap. */
#define ACT_WALK     0  /* walks, eyes closed */
#define ACT_SNARL    1  /* jaws open, then a snarl */
#define ACT_WALKWIDE 2  /* walks wide-eyed, then stands */
#define ACT_FIST     3  /* teeth, then a raised fist */
#define ACT_HOWL     4  /* snarl, then head thrown back */
#define ACT_REACH    5  /* crouches, tongue out, then reaches forward */
#define ACT_SQUAT    6  /* squats: leaves a mark */
#define ACT_POUT     7  /* crouches, lips pursed */
#define ACT_COUGH    8  /* grins, then coughs */
#define ACT_SIT      9  /* sits */
#define ACT_RIDE1    10 /* rides the bicycle, pedals 1 and 2 */
#define ACT_RIDE2    11 /* rides the bicycle, pedals 3 and 4 */
#define NUM_ACTIONS  12

typedef struct tagSCREENSAVERSTATE {
    HANDLE hCells[NUM_CELLS];     /* HCELL, frame f facing d at 22*d + f - 1 */
    HANDLE hMarks[2 * NUM_MARKS]; /* HDIB, mark k facing d at 4*d + k */
    HANDLE hSurface;              /* HSURFACE under the frame shown last */
    short xLast;
    short yLast;
    short nDirection; /* 0 left, 1 right */
    short nAction;    /* ACT_WALK..ACT_RIDE2, a row of FrameMap */
    short nPhase;     /* 0 or 1, a column of FrameMap */
    short nStepsLeft;
    short xPos;
    short yPos;
    short cxScreen;
    short cyScreen;
    short fRunning;
    short nRunDirection;
} ScreenSaverState, FAR *LPSCREENSAVERSTATE;

/* With 16-bit handles, as on Windows 3.1, the record is 65 words. */
static_assert(sizeof(HANDLE) != 2 || sizeof(ScreenSaverState) == 65 * sizeof(WORD),
              "the state record is 65 words");

extern const short FrameMap[NUM_ACTIONS][2];

/* Module state of the creature, for the whole life of the program. */
extern short nSquatCount;
extern WORD nVertDirection;
extern short nSkipTicks;
extern HGLOBAL hStateBlock; /* the block behind the record, for the unlock and free at the end */
extern int nTraceStep;      /* steps that reached the creature, numbered for the debug trace */

/* C linkage, as the program's functions have: known by its plain name. */
extern "C" short AdvanceCreature(LPSCREENSAVERSTATE lpState, short fClearScreen);

#endif
