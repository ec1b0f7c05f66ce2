// USER's rectangle helpers.  A rectangle holds the points with
// left <= x < right and top <= y < bottom; it is empty when it holds none.
// Null pointers are refused instead of faulting, and coordinates wrap like
// the machine words they were rather than overflowing.
#include <algorithm>
#include <cstdint>

#include <windows.h>

namespace {

int WrapAdd(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

void WINAPI SetRect(RECT FAR* lprc, int nLeft, int nTop, int nRight, int nBottom) {
    if (!lprc) return;
    *lprc = RECT{nLeft, nTop, nRight, nBottom};
}

void WINAPI SetRectEmpty(RECT FAR* lprc) {
    if (lprc) *lprc = RECT{0, 0, 0, 0};
}

BOOL WINAPI IsRectEmpty(const RECT FAR* lprc) { return !lprc || Empty(*lprc) ? TRUE : FALSE; }

void WINAPI OffsetRect(RECT FAR* lprc, int x, int y) {
    if (!lprc) return;
    lprc->left = WrapAdd(lprc->left, x);
    lprc->right = WrapAdd(lprc->right, x);
    lprc->top = WrapAdd(lprc->top, y);
    lprc->bottom = WrapAdd(lprc->bottom, y);
}

BOOL WINAPI PtInRect(const RECT FAR* lprc, POINT pt) {
    if (!lprc) return FALSE;
    return pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top && pt.y < lprc->bottom ? TRUE : FALSE;
}

BOOL WINAPI IntersectRect(RECT FAR* lprcDst, const RECT FAR* lprcSrc1, const RECT FAR* lprcSrc2) {
    if (!lprcDst) return FALSE;
    if (!lprcSrc1 || !lprcSrc2) {
        SetRectEmpty(lprcDst);
        return FALSE;
    }
    RECT r{std::max(lprcSrc1->left, lprcSrc2->left), std::max(lprcSrc1->top, lprcSrc2->top),
           std::min(lprcSrc1->right, lprcSrc2->right), std::min(lprcSrc1->bottom, lprcSrc2->bottom)};
    if (Empty(*lprcSrc1) || Empty(*lprcSrc2) || Empty(r)) {
        SetRectEmpty(lprcDst);
        return FALSE;
    }
    *lprcDst = r;
    return TRUE;
}

BOOL WINAPI UnionRect(RECT FAR* lprcDst, const RECT FAR* lprcSrc1, const RECT FAR* lprcSrc2) {
    if (!lprcDst) return FALSE;
    // An empty rectangle adds nothing to the union.
    bool e1 = !lprcSrc1 || Empty(*lprcSrc1);
    bool e2 = !lprcSrc2 || Empty(*lprcSrc2);
    if (e1 && e2) {
        SetRectEmpty(lprcDst);
        return FALSE;
    }
    if (e1) {
        *lprcDst = *lprcSrc2;
        return TRUE;
    }
    if (e2) {
        *lprcDst = *lprcSrc1;
        return TRUE;
    }
    *lprcDst = RECT{std::min(lprcSrc1->left, lprcSrc2->left), std::min(lprcSrc1->top, lprcSrc2->top),
                    std::max(lprcSrc1->right, lprcSrc2->right), std::max(lprcSrc1->bottom, lprcSrc2->bottom)};
    return TRUE;
}
