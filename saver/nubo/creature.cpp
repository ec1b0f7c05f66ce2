/*
 * creature.cpp -- the creature's mind: which way it faces, what it does next,
 * and one step of movement.  Nothing here draws.
 *
 * All arithmetic is that of 16-bit words: sums are taken back to a signed
 * short before they are compared, so a position near the end of the range
 * wraps exactly as it did on the real machine.
 */
#include <windows.h>

#include "nubo/nubo.h"

/* The frame shown for each action in phase 0 and phase 1. */
const short FrameMap[NUM_ACTIONS][2] = {
    {1, 2},   /* 0  walk, eyes closed */
    {3, 4},   /* 1  jaws open, then a snarl */
    {13, 20}, /* 2  walk wide-eyed, then stand */
    {14, 22}, /* 3  teeth, then a raised fist */
    {4, 21},  /* 4  snarl, then head thrown back */
    {10, 6},  /* 5  crouch, tongue out */
    {7, 6},   /* 6  squat: leaves a mark */
    {5, 19},  /* 7  crouch, lips pursed */
    {9, 8},   /* 8  grin, then a cough */
    {11, 12}, /* 9  sitting */
    {15, 16}, /* 10 bicycle, pedals 1 and 2 */
    {17, 18}, /* 11 bicycle, pedals 3 and 4 */
};

short nSquatCount;   /* squats chosen on the black screen since the last wipe */
WORD nVertDirection; /* drift while walking: 0 down, 1 up */

#define CX_EDGE     50  /* a box this close to the right edge turns back */
#define CX_RUNSTART 150 /* this far off the left edge it may start a run */
#define CY_BOX      208 /* the box's height and the drift step below it */
#define DY_DRIFT    8
#define DX_WALK     16
#define DX_RIDE     32

static short Add16(short a, int b)
{
    return (short)(a + b);
}

/* One draw of the random source: rand() mod n; rand() is never negative. */
static short RandMod(short n)
{
    return (short)(rand() % n);
}

static void Decide(LPSCREENSAVERSTATE lp, short fClearScreen)
{
    /* Which way to face: the edges force a turn, elsewhere 1 in 50. */
    if (lp->xPos < 0)
        lp->nDirection = 1;
    else if (lp->xPos > Add16(lp->cxScreen, -CX_EDGE))
        lp->nDirection = 0;
    else if (RandMod(50) == 0)
        lp->nDirection = lp->nDirection ? 0 : 1;

    /* A run ends once it has carried the creature off the side it rode to. */
    if (lp->fRunning &&
        ((lp->xPos < 0 && lp->nRunDirection == 0) || (lp->xPos > lp->cxScreen && lp->nRunDirection == 1)))
        lp->fRunning = 0;

    /* Far enough off either side, a run may start, 1 in 5. */
    if ((lp->xPos < -CX_RUNSTART || lp->xPos > Add16(lp->cxScreen, -CX_EDGE)) && !lp->fRunning) {
        if (RandMod(5) == 0) {
            lp->fRunning = 1;
            lp->nRunDirection = lp->nDirection;
        }
    }

    if (lp->fRunning) {
        lp->nAction = (lp->nAction == ACT_RIDE1) ? ACT_RIDE2 : ACT_RIDE1;
    } else if (lp->nAction == ACT_SQUAT) {
        lp->nAction = ACT_WALKWIDE; /* walks away from its mark */
    } else {
        short r = RandMod(10);
        if (r <= 2)
            lp->nAction = ACT_WALK;
        else if (r <= 6)
            lp->nAction = ACT_SQUAT;
        else
            lp->nAction = RandMod(10);
    }

    if (lp->nAction == ACT_SQUAT)
        lp->nStepsLeft = 2;
    else
        lp->nStepsLeft = (short)(RandMod(5) + 1);

    lp->nPhase = 0;

    if (fClearScreen && lp->nAction == ACT_SQUAT)
        nSquatCount = Add16(nSquatCount, 1);
}

/* Walking drifts up or down by 8 now and then, kept on the screen. */
static void Drift(LPSCREENSAVERSTATE lp)
{
    if (RandMod(4) >= 2)
        return;

    if (RandMod(15) == 0)
        nVertDirection = (WORD)RandMod(2);

    if (nVertDirection == 0 && Add16(lp->yPos, CY_BOX) <= lp->cyScreen)
        lp->yPos = Add16(lp->yPos, DY_DRIFT);
    else if (Add16(lp->yPos, -DY_DRIFT) < 0)
        lp->yPos = Add16(lp->yPos, DY_DRIFT);
    else
        lp->yPos = Add16(lp->yPos, -DY_DRIFT);

    if (Add16(lp->yPos, CY_BOX) > lp->cyScreen)
        nVertDirection = 1;
    if (Add16(lp->yPos, -DY_DRIFT) < 0)
        nVertDirection = 0;
}

short AdvanceCreature(LPSCREENSAVERSTATE lpState, short fClearScreen)
{
    short nFrame;

    if (lpState->nStepsLeft != 0)
        lpState->nPhase = lpState->nPhase ? 0 : 1;
    else
        Decide(lpState, fClearScreen);

    switch (lpState->nAction) {
    case ACT_WALK:
    case ACT_WALKWIDE:
        Drift(lpState);
        lpState->xPos = Add16(lpState->xPos, lpState->nDirection ? DX_WALK : -DX_WALK);
        break;
    case ACT_RIDE1:
    case ACT_RIDE2:
        lpState->xPos = Add16(lpState->xPos, lpState->nDirection ? DX_RIDE : -DX_RIDE);
        break;
    default:
        break; /* standing actions stay put */
    }

    nFrame = FrameMap[lpState->nAction][lpState->nPhase];

    if (lpState->nPhase == 1)
        lpState->nStepsLeft = Add16(lpState->nStepsLeft, -1);

    return nFrame;
}
