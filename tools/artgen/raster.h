// A 16-colour canvas and the few primitives the creature is drawn with:
// filled polygons (nonzero rule, sampled at pixel centres on a 1/16 pixel
// grid, no anti-aliasing), unions of them, outlines by dilation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/artgen/geom.h"

namespace artgen {

// The standard 16-colour table, in its usual order.
enum Colour : uint8_t {
  kBlack,
  kDarkRed,
  kDarkGreen,
  kDarkYellow,
  kDarkBlue,
  kDarkMagenta,
  kDarkCyan,
  kLightGrey,
  kDarkGrey,
  kRed,
  kGreen,
  kYellow,
  kBlue,
  kMagenta,
  kCyan,
  kWhite
};

// One bit per pixel of a w x h picture.
struct Mask {
  int w = 0, h = 0;
  std::vector<uint8_t> on;
  Mask() = default;
  Mask(int w_, int h_) : w(w_), h(h_), on(size_t(w_) * h_, 0) {}
  bool At(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && on[size_t(y) * w + x]; }
  void Set(int x, int y) {
    if (x >= 0 && y >= 0 && x < w && y < h) on[size_t(y) * w + x] = 1;
  }
  bool Empty() const;
};

// Fill a polygon given in pixel coordinates into the mask (OR).
void FillPolygon(Mask& m, const Poly& poly);
// Grow by one pixel towards all eight neighbours, n times.
Mask Dilate8(const Mask& m, int n = 1);
// Grow by one pixel towards the four edge neighbours.
Mask Dilate4(const Mask& m);
Mask Subtract(const Mask& a, const Mask& b);
Mask Intersect(const Mask& a, const Mask& b);

// What a region is painted with: one colour, or a fine checkerboard of two
// colours fixed to the picture's pixel grid.
struct Ink {
  uint8_t a = kBlack, b = kBlack;
  static Ink Solid(uint8_t c) { return {c, c}; }
  static Ink Checker(uint8_t c1, uint8_t c2) { return {c1, c2}; }
  uint8_t At(int x, int y) const { return ((x + y) & 1) ? b : a; }
};

// The colour picture together with its silhouette.
struct Canvas {
  int w = 0, h = 0;
  std::vector<uint8_t> px;     // colour index per pixel
  std::vector<uint8_t> solid;  // 1 inside the silhouette
  Canvas(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * h_, kBlack), solid(size_t(w_) * h_, 0) {}
  void Paint(const Mask& m, Ink ink);
  Mask Silhouette() const;
  // Edge the silhouette on the outside with one pixel of light grey.
  void AddRim();
  Canvas Mirrored() const;
};

// A region: the union of polygons.
struct Shape {
  std::vector<Poly> polys;
  Shape() = default;
  Shape(Poly p) { polys.push_back(std::move(p)); }
  Shape& Add(Poly p) {
    polys.push_back(std::move(p));
    return *this;
  }
  Shape& Add(const Shape& s) {
    for (const Poly& p : s.polys) polys.push_back(p);
    return *this;
  }
};

// Draws shapes given in the creature's coordinates through a map to pixels.
class Painter {
 public:
  Painter(Canvas& canvas, Affine toPixel) : c_(canvas), m_(toPixel) {}
  Canvas& canvas() { return c_; }
  const Affine& map() const { return m_; }
  Mask Rasterise(const Shape& s) const;
  // A body part: black outline around the shape, then the shape's ink.
  void Part(const Shape& s, Ink ink, int outline = 1);
  void Fill(const Shape& s, Ink ink);
  // Fill only where the clip shape is too.
  void FillClipped(const Shape& s, const Shape& clip, Ink ink);
  // A line through the points, width in the creature's units, round ends.
  void Stroke(const Poly& pts, double width, uint8_t colour);

 private:
  Canvas& c_;
  Affine m_;
};

}  // namespace artgen
