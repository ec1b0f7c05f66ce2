/*
 * records.h -- the records behind cell and surface handles.  Only the
 * animate module opens them; everyone else holds the handles.
 */
#ifndef NUBO_ANIMATE_RECORDS_H
#define NUBO_ANIMATE_RECORDS_H

#include <windows.h>

#include "dib/dib.h"

typedef struct tagCELL {
    HDIB hMask;  /* black where the figure is, white elsewhere: SRCAND */
    HDIB hImage; /* the figure's colours on black: SRCPAINT */
    short cx;
    short cy;
} CELL, FAR *LPCELL;

typedef struct tagSURFACE {
    HDC hdc;        /* memory DC compatible with the target */
    HBITMAP hbmOld; /* the DC's bitmap before ours, put back before it goes */
    short x;        /* the place on the target whose contents it holds */
    short y;
    short cx;
    short cy;
} SURFACE, FAR *LPSURFACE;

#endif
