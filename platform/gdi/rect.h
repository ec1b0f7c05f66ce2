// The platform's rectangle toolkit: one set of rectangle rules for the GDI,
// the window system and the backends, and the Windows calls (rect.cpp) made
// of it.  A rectangle holds the points with left <= x < right and
// top <= y < bottom; it is empty when it holds none.  An empty result is
// always {0, 0, 0, 0}, as Windows' IntersectRect and UnionRect give it.
#pragma once

#include <algorithm>
#include <cstdint>

#include <windows.h>

namespace nubo {

inline bool RectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The points in both (IntersectRect).
inline RECT RectIntersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return RectEmpty(r) ? RECT{0, 0, 0, 0} : r;
}

// The smallest rectangle holding both; an empty one adds nothing (UnionRect).
inline RECT RectUnion(const RECT& a, const RECT& b) {
    if (RectEmpty(a)) return RectEmpty(b) ? RECT{0, 0, 0, 0} : b;
    if (RectEmpty(b)) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// Coordinates wrap like the machine words they were rather than overflowing
// (OffsetRect).
inline int WrapAdd(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline RECT RectOffset(RECT r, int dx, int dy) {
    r.left = WrapAdd(r.left, dx);
    r.right = WrapAdd(r.right, dx);
    r.top = WrapAdd(r.top, dy);
    r.bottom = WrapAdd(r.bottom, dy);
    return r;
}

inline bool RectHasPoint(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Whether every point of inner is in outer (an empty inner: when its
// corners are).
inline bool RectContains(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The clipping spans: a rectangle in 64-bit coordinates, so that a drawing
// call's arguments (a corner plus an extent, an origin added) cannot
// overflow on their way to the clip.
struct Span {
    int64_t left, top, right, bottom;
    bool Empty() const { return right <= left || bottom <= top; }
};

inline Span Intersect(Span a, const RECT& b) {
    a.left = std::max<int64_t>(a.left, b.left);
    a.top = std::max<int64_t>(a.top, b.top);
    a.right = std::min<int64_t>(a.right, b.right);
    a.bottom = std::min<int64_t>(a.bottom, b.bottom);
    return a;
}

// A span that lies inside some RECT (it was intersected with one).
inline RECT ToRect(const Span& s) {
    return RECT{static_cast<int>(s.left), static_cast<int>(s.top), static_cast<int>(s.right),
                static_cast<int>(s.bottom)};
}

}  // namespace nubo
