// USER's rectangle calls, over the platform's rectangle toolkit (rect.h).
// Null pointers are refused instead of faulting.
#include "platform/gdi/rect.h"

#include <windows.h>

using namespace nubo;

void WINAPI SetRect(RECT FAR* lprc, int nLeft, int nTop, int nRight, int nBottom) {
    if (!lprc) return;
    *lprc = RECT{nLeft, nTop, nRight, nBottom};
}

void WINAPI SetRectEmpty(RECT FAR* lprc) {
    if (lprc) *lprc = RECT{0, 0, 0, 0};
}

BOOL WINAPI IsRectEmpty(const RECT FAR* lprc) { return !lprc || RectEmpty(*lprc) ? TRUE : FALSE; }

void WINAPI OffsetRect(RECT FAR* lprc, int x, int y) {
    if (lprc) *lprc = RectOffset(*lprc, x, y);
}

BOOL WINAPI PtInRect(const RECT FAR* lprc, POINT pt) { return lprc && RectHasPoint(*lprc, pt) ? TRUE : FALSE; }

BOOL WINAPI IntersectRect(RECT FAR* lprcDst, const RECT FAR* lprcSrc1, const RECT FAR* lprcSrc2) {
    if (!lprcDst) return FALSE;
    *lprcDst = lprcSrc1 && lprcSrc2 ? RectIntersect(*lprcSrc1, *lprcSrc2) : RECT{0, 0, 0, 0};
    return RectEmpty(*lprcDst) ? FALSE : TRUE;
}

BOOL WINAPI UnionRect(RECT FAR* lprcDst, const RECT FAR* lprcSrc1, const RECT FAR* lprcSrc2) {
    if (!lprcDst) return FALSE;
    // A missing rectangle adds nothing, as an empty one.
    const RECT none{0, 0, 0, 0};
    *lprcDst = RectUnion(lprcSrc1 ? *lprcSrc1 : none, lprcSrc2 ? *lprcSrc2 : none);
    return RectEmpty(*lprcDst) ? FALSE : TRUE;
}
