/*
 * Turns polygons into pixel masks and lays the masks onto a 16-colour canvas. A drawing call maps
 * a shape's polygons through the painter's transform, ORs them into one fresh mask of the canvas's
 * size and paints that mask in an ink. Painting also marks the pixels as solid, and the rim is
 * later built from that record. New paint covers old, so the order of calls is the depth order.
 * Subtract, Intersect and Paint index both sides alike and need masks of equal size.
 */
#include "tools/artgen/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace artgen {

namespace {

// The centre of pixel p lies at step 16p + 8, hence the kSub / 2 in the row and column sums below.
constexpr int kSub = 16;  // sub-pixel steps per pixel

struct IPt {
  int64_t x, y;
};

IPt ToGrid(Vec v) {
  return {static_cast<int64_t>(std::floor(v.x * kSub + 0.5)), static_cast<int64_t>(std::floor(v.y * kSub + 0.5))};
}

struct Crossing {
  double x;
  int wind;
};

}  // namespace

bool Mask::Empty() const {
  return std::none_of(on.begin(), on.end(), [](uint8_t b) { return b != 0; });
}

void FillPolygon(Mask& m, const Poly& poly) {
  if (poly.size() < 3) return;
  std::vector<IPt> pts;
  pts.reserve(poly.size());
  for (Vec v : poly) pts.push_back(ToGrid(v));
  int64_t ymin = pts[0].y, ymax = pts[0].y;
  for (const IPt& p : pts) {
    ymin = std::min(ymin, p.y);
    ymax = std::max(ymax, p.y);
  }
  // Integer division truncates towards zero, so the range is one row wider at both ends; the test
  // inside drops edges that miss a row's centre line.
  int rowFirst = std::max<int64_t>(0, (ymin - kSub / 2) / kSub - 1);
  int rowLast = std::min<int64_t>(m.h - 1, (ymax - kSub / 2) / kSub + 1);
  std::vector<Crossing> xs;
  for (int row = rowFirst; row <= rowLast; ++row) {
    int64_t yc = int64_t(row) * kSub + kSub / 2;
    xs.clear();
    for (size_t i = 0; i < pts.size(); ++i) {
      IPt a = pts[i], b = pts[(i + 1) % pts.size()];
      if (a.y == b.y) continue;
      int wind = 1;
      if (a.y > b.y) {
        std::swap(a, b);
        wind = -1;
      }
      // The lower end is left out, so a vertex exactly on the centre line counts once where one
      // edge continues into the next and the winding sum still returns to zero.
      if (yc < a.y || yc >= b.y) continue;
      // Exact product of integers, one rounding in the division.
      double x = double(a.x) + double((yc - a.y) * (b.x - a.x)) / double(b.y - a.y);
      xs.push_back({x, wind});
    }
    std::sort(xs.begin(), xs.end(),
              [](const Crossing& p, const Crossing& q) { return p.x < q.x || (p.x == q.x && p.wind < q.wind); });
    int w = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      w += xs[i].wind;
      if (w == 0) continue;
      // Pixels whose centre lies in [x0, x1).
      double x0 = xs[i].x, x1 = xs[i + 1].x;
      // Rounding up at both ends lets neighbouring spans meet without overlap: x0 = 8 and x1 = 24
      // give first = 0 and last = 1 - 1 = 0, so pixel 0 alone.
      int first = static_cast<int>(std::ceil((x0 - kSub / 2) / kSub));
      int last = static_cast<int>(std::ceil((x1 - kSub / 2) / kSub)) - 1;
      first = std::max(first, 0);
      last = std::min(last, m.w - 1);
      for (int x = first; x <= last; ++x) m.on[size_t(row) * m.w + x] = 1;
    }
  }
}

Mask Dilate8(const Mask& m, int n) {
  Mask cur = m;
  for (int k = 0; k < n; ++k) {
    Mask out(m.w, m.h);
    for (int y = 0; y < m.h; ++y)
      for (int x = 0; x < m.w; ++x) {
        bool any = false;
        for (int dy = -1; dy <= 1 && !any; ++dy)
          for (int dx = -1; dx <= 1 && !any; ++dx) any = cur.At(x + dx, y + dy);
        if (any) out.on[size_t(y) * m.w + x] = 1;
      }
    cur = std::move(out);
  }
  return cur;
}

Mask Dilate4(const Mask& m) {
  Mask out(m.w, m.h);
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x)
      if (m.At(x, y) || m.At(x - 1, y) || m.At(x + 1, y) || m.At(x, y - 1) || m.At(x, y + 1))
        out.on[size_t(y) * m.w + x] = 1;
  return out;
}

Mask Subtract(const Mask& a, const Mask& b) {
  Mask out = a;
  for (size_t i = 0; i < out.on.size(); ++i)
    if (b.on[i]) out.on[i] = 0;
  return out;
}

Mask Intersect(const Mask& a, const Mask& b) {
  Mask out = a;
  for (size_t i = 0; i < out.on.size(); ++i)
    if (!b.on[i]) out.on[i] = 0;
  return out;
}

void Canvas::Paint(const Mask& m, Ink ink) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (m.on[size_t(y) * w + x]) {
        px[size_t(y) * w + x] = ink.At(x, y);
        solid[size_t(y) * w + x] = 1;
      }
}

Mask Canvas::Silhouette() const {
  Mask m(w, h);
  m.on = solid;
  return m;
}

void Canvas::AddRim() {
  Mask s = Silhouette();
  // The ring is worked out from a snapshot, then painted as solid, so it joins the silhouette and
  // a second call would add another ring outside it.
  Paint(Subtract(Dilate4(s), s), Ink::Solid(kLightGrey));
}

Canvas Canvas::Mirrored() const {
  Canvas out(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      out.px[size_t(y) * w + x] = px[size_t(y) * w + (w - 1 - x)];
      out.solid[size_t(y) * w + x] = solid[size_t(y) * w + (w - 1 - x)];
    }
  return out;
}

Mask Painter::Rasterise(const Shape& s) const {
  Mask m(c_.w, c_.h);
  for (const Poly& p : s.polys) FillPolygon(m, Map(m_, p));
  return m;
}

void Painter::Part(const Shape& s, Ink ink, int outline) {
  Mask m = Rasterise(s);
  // The grown mask covers the shape too, so it must go down first; the ink then leaves just the
  // ring black, over whatever was painted before.
  if (outline > 0) c_.Paint(Dilate8(m, outline), Ink::Solid(kBlack));
  c_.Paint(m, ink);
}

void Painter::Fill(const Shape& s, Ink ink) { c_.Paint(Rasterise(s), ink); }

void Painter::FillClipped(const Shape& s, const Shape& clip, Ink ink) {
  c_.Paint(Intersect(Rasterise(s), Rasterise(clip)), ink);
}

void Painter::Stroke(const Poly& pts, double width, uint8_t colour) {
  Shape s;
  double r = width / 2;
  for (size_t i = 0; i + 1 < pts.size(); ++i) s.Add(Capsule(pts[i], pts[i + 1], r, r));
  // A single point has no segment to draw and becomes a dot; an empty list paints nothing.
  if (pts.size() == 1) s.Add(Ellipse(pts[0], r, r));
  Fill(s, Ink::Solid(colour));
}

}  // namespace artgen
