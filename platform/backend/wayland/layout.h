// Where the saver's screen lies on a Wayland desktop, and which pixels of a
// surface's buffer show which pixels of the saver's screen.
//
// The compositor places its outputs in one logical space (xdg-output, else
// wl_output geometry).  The saver's screen is the box around every output,
// each saver pixel `n` x `n` logical pixels (n is --scale N, 1 for auto).  A
// surface covers its output's place; its buffer has the output's pixels
// (logical size times the output's scale, integer or fractional), shown at
// the logical size through wp_viewporter or the buffer scale.  Corners of
// the box that no output shows are never seen.
#pragma once

#include <vector>

namespace nubo::wl {

// A place in the compositor's logical space.
struct Place {
    int x = 0, y = 0, w = 0, h = 0;
};

// The saver's screen: the box's corner in logical pixels and its size in
// saver pixels.
struct Span {
    int x0 = 0, y0 = 0, cx = 0, cy = 0;
};

// The box around the places with `n` logical pixels a saver pixel; an empty
// span without places.
Span SpanOf(const std::vector<Place>& places, int n);

// The buffer of a surface of w x h logical pixels at a scale of
// scale120 / 120 (120 is 1, 180 is 1.5): at least 1 x 1.
void BufferSize(int w, int h, int scale120, int* bw, int* bh);

// One surface: its place relative to the span's corner, its buffer's size,
// and the saver's screen it shows a part of.  The surface is as large as
// its place, or shows its place stretched to a size of its own (viewW x
// viewH logical pixels: an output that came after the saver's screen was
// made shows all of that screen).
class Mapping {
public:
    Mapping() = default;
    Mapping(Place place, int bw, int bh, int n, int cx, int cy, int viewW = 0, int viewH = 0);

    int BufferWidth() const { return bw_; }
    int BufferHeight() const { return bh_; }
    // The first buffer column (row) that shows saver column (row) s or one
    // after it, in [0, width].  Saver columns [a, b) are buffer columns
    // [EdgeX(a), EdgeX(b)).
    int EdgeX(int s) const { return Edge(s, p_.x, p_.w, bw_); }
    int EdgeY(int s) const { return Edge(s, p_.y, p_.h, bh_); }
    // The saver column (row) that buffer column (row) b shows.
    int SaverX(int b) const { return Saver(b, p_.x, p_.w, bw_, cx_); }
    int SaverY(int b) const { return Saver(b, p_.y, p_.h, bh_, cy_); }
    // Logical surface coordinates to saver pixels, clamped to the screen.
    int SaverXAt(double sx) const;
    int SaverYAt(double sy) const;
    // Whether each saver pixel is one buffer pixel, at the same offset.
    bool OneToOne() const { return n_ == 1 && bw_ == p_.w && bh_ == p_.h; }

private:
    int Edge(int s, int at, int len, int blen) const;
    int Saver(int b, int at, int len, int blen, int limit) const;
    Place p_;
    int bw_ = 0, bh_ = 0, n_ = 1, cx_ = 0, cy_ = 0;
    int vw_ = 0, vh_ = 0;  // the surface's logical size
};

}  // namespace nubo::wl
