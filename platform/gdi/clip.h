// Clipping, done once above the kernels: a drawing call turns its logical
// rectangles into device rectangles that lie inside every bound, or learns
// that there is nothing to draw.  Arithmetic is 64-bit (Span, rect.h), so
// that no argument can overflow on the way.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/gdi/rect.h"

#include <windows.h>

namespace nubo::gdi {

// A copy of w x h pixels (w, h > 0) from device point (sx, sy) of a source to
// device point (dx, dy) of a destination, clipped against both bounds.
struct CopyRects {
    RECT dst;    // clipped destination, device coordinates
    int sx, sy;  // the source pixel that lands on dst's upper-left corner
};

inline bool ClipCopy(int64_t dx, int64_t dy, int64_t w, int64_t h, const RECT& dstBound, int64_t sx, int64_t sy,
                     const RECT& srcBound, CopyRects* out) {
    Span d{dx, dy, dx + w, dy + h};
    d = Intersect(d, dstBound);
    if (d.Empty()) return false;
    // The same cut on the source, then the source's own bound cuts both.
    Span s{sx + (d.left - dx), sy + (d.top - dy), sx + (d.right - dx), sy + (d.bottom - dy)};
    Span sc = Intersect(s, srcBound);
    if (sc.Empty()) return false;
    d.left += sc.left - s.left;
    d.top += sc.top - s.top;
    d.right -= s.right - sc.right;
    d.bottom -= s.bottom - sc.bottom;
    out->dst = ToRect(d);
    out->sx = static_cast<int>(sc.left);
    out->sy = static_cast<int>(sc.top);
    return true;
}

}  // namespace nubo::gdi
