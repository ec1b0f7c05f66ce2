// Block transfers and single pixels: BitBlt, PatBlt, FillRect, SetPixel,
// GetPixel.  Each call clips once, then hands whole rows to the kernels.
#include <cstring>
#include <vector>

#include "platform/gdi/clip.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/rop.h"

#include <windows.h>

using namespace nubo;
using namespace nubo::gdi;

namespace {

// Normalises a rectangle given by a corner and signed extents.
void Normalise(int64_t& x, int64_t& extent) {
    if (extent < 0) {
        x += extent;
        extent = -extent;
    }
}

// The pattern for a call: the colour of the DC's brush.  False when the brush
// is the null brush (or gone), in which case an operation that needs the
// pattern draws nothing.
bool PatternOf(HBRUSH hbr, uint32_t* pat) {
    BrushObj* br = GetBrush(hbr);
    if (!br || br->fNull) return false;
    *pat = XrgbFromColorref(br->color);
    return true;
}

// Runs the operation over rc of d with the source rows of s from (sx, sy).
// When d and s are the same pixmap the rows go in the order that reads every
// source row before it is overwritten, and a row that overlaps itself is read
// through a copy.
void BlitRows(Pixmap& d, const RECT& rc, const Pixmap& s, int sx, int sy, uint8_t code, uint32_t pat) {
    int w = rc.right - rc.left;
    int h = rc.bottom - rc.top;
    bool same = &d == &s;
    bool bottomUp = same && rc.top > sy;
    bool sameRow = same && rc.top == sy && rc.left != sx;
    std::vector<uint32_t> scratch(sameRow ? static_cast<std::size_t>(w) : 0);
    for (int k = 0; k < h; ++k) {
        int row = bottomUp ? h - 1 - k : k;
        uint32_t* dr = d.Row(rc.top + row) + rc.left;
        const uint32_t* sr = s.Row(sy + row) + sx;
        if (sameRow) {
            std::memcpy(scratch.data(), sr, static_cast<std::size_t>(w) * sizeof(uint32_t));
            sr = scratch.data();
        }
        RopRow(code, dr, sr, pat, w);
    }
}

BOOL PatBltCore(DcObj& dc, int64_t X, int64_t Y, int64_t W, int64_t H, uint8_t code, HBRUSH hbr) {
    Normalise(X, W);
    Normalise(Y, H);
    uint32_t pat = 0;
    if (RopUsesPat(code) && !PatternOf(hbr, &pat)) return TRUE;
    Span s{X + dc.origin.x, Y + dc.origin.y, X + dc.origin.x + W, Y + dc.origin.y + H};
    s = Intersect(s, DeviceClip(dc));
    if (s.Empty()) return TRUE;
    RECT rc = ToRect(s);
    MaterializeCopiesFrom(dc.target);
    MaterializePixelsForRop(dc, rc, code);
    for (int row = rc.top; row < rc.bottom; ++row)
        RopRow(code, dc.target->Row(row) + rc.left, nullptr, pat, rc.right - rc.left);
    ReportDamage(dc, rc);
    return TRUE;
}

// The device point of a logical point, or false when it lies outside the clip.
bool DevicePoint(const DcObj& dc, int x, int y, int* dx, int* dy) {
    int64_t X = int64_t{x} + dc.origin.x;
    int64_t Y = int64_t{y} + dc.origin.y;
    if (Intersect(Span{X, Y, X + 1, Y + 1}, DeviceClip(dc)).Empty()) return false;
    *dx = static_cast<int>(X);
    *dy = static_cast<int>(Y);
    return true;
}

}  // namespace

BOOL WINAPI BitBlt(HDC hdcDest, int nXDest, int nYDest, int nWidth, int nHeight, HDC hdcSrc, int nXSrc, int nYSrc,
                   DWORD dwRop) {
    DcObj* dst = GetDc(hdcDest);
    if (!dst) return FALSE;
    uint8_t code = RopCode(dwRop);
    // An operation without source is a PatBlt; hdcSrc is not looked at.
    if (!RopUsesSrc(code)) return PatBltCore(*dst, nXDest, nYDest, nWidth, nHeight, code, dst->hbr);
    DcObj* src = GetDc(hdcSrc);
    if (!src) return FALSE;
    int64_t X = nXDest, Y = nYDest, W = nWidth, H = nHeight, XS = nXSrc, YS = nYSrc;
    if (W < 0) {
        X += W;
        XS += W;
        W = -W;
    }
    if (H < 0) {
        Y += H;
        YS += H;
        H = -H;
    }
    uint32_t pat = 0;
    if (RopUsesPat(code) && !PatternOf(dst->hbr, &pat)) return TRUE;
    CopyRects r;
    if (!ClipCopy(X + dst->origin.x, Y + dst->origin.y, W, H, DeviceClip(*dst), XS + src->origin.x, YS + src->origin.y,
                  DeviceClip(*src), &r))
        return TRUE;
    MaterializePixels(*src);
    if (code != kSrcCopy || !DeferCopy(*dst, r.dst, *src, r.sx, r.sy)) {
        MaterializeCopiesFrom(dst->target);
        MaterializePixelsForRop(*dst, r.dst, code);
        BlitRows(*dst->target, r.dst, *src->target, r.sx, r.sy, code, pat);
    }
    ReportDamage(*dst, r.dst);
    return TRUE;
}

BOOL WINAPI PatBlt(HDC hdc, int nLeft, int nTop, int nWidth, int nHeight, DWORD fdwRop) {
    DcObj* dc = GetDc(hdc);
    uint8_t code = RopCode(fdwRop);
    if (!dc || RopUsesSrc(code)) return FALSE;
    return PatBltCore(*dc, nLeft, nTop, nWidth, nHeight, code, dc->hbr);
}

int WINAPI FillRect(HDC hdc, const RECT FAR* lprc, HBRUSH hbr) {
    hbr = BrushOrSysColor(hbr);
    DcObj* dc = GetDc(hdc);
    if (!dc || !lprc) return 0;
    if (!GetBrush(hbr)) {
        WarnNotLive(hbr, Kind::Brush);
        return 0;
    }
    // An empty or upside-down rectangle fills nothing.
    if (RectEmpty(*lprc)) return 1;
    PatBltCore(*dc, lprc->left, lprc->top, int64_t{lprc->right} - lprc->left, int64_t{lprc->bottom} - lprc->top,
               RopCode(PATCOPY), hbr);
    return 1;
}

COLORREF WINAPI SetPixel(HDC hdc, int nXPos, int nYPos, COLORREF clrref) {
    DcObj* dc = GetDc(hdc);
    int x, y;
    if (!dc || !DevicePoint(*dc, nXPos, nYPos, &x, &y)) return CLR_INVALID;
    MaterializeCopiesFrom(dc->target);
    MaterializePixels(*dc);
    // A true-colour device shows every colour exactly.
    dc->target->At(x, y) = XrgbFromColorref(clrref);
    ReportDamage(*dc, RECT{x, y, x + 1, y + 1});
    return clrref & 0x00FFFFFFu;
}

COLORREF WINAPI GetPixel(HDC hdc, int nXPos, int nYPos) {
    DcObj* dc = GetDc(hdc);
    int x, y;
    if (!dc || !DevicePoint(*dc, nXPos, nYPos, &x, &y)) return CLR_INVALID;
    MaterializePixels(*dc);
    return ColorrefFromXrgb(dc->target->At(x, y));
}
