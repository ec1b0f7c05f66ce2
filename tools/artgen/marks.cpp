#include "tools/artgen/marks.h"

#include <cstdint>

namespace artgen {

namespace {

// A small private random sequence, so the shapes never change.
struct Rng {
  uint32_t s;
  double Next() {  // [0, 1)
    s = s * 1103515245u + 12345u;
    return double((s >> 8) & 0xFFFFu) / 65536.0;
  }
  double Range(double lo, double hi) { return lo + (hi - lo) * Next(); }
};

const Box kBoxes[kMarks] = {
    {48, 104, 87, 138},
    {45, 80, 103, 139},
    {49, 93, 103, 140},
    {52, 89, 97, 140},
};

// A closed outline around c whose radius wanders by the given amount.
Poly Blob(Rng& rng, Vec c, double rx, double ry, double wobble, int n) {
  std::vector<Knot> k;
  for (int i = 0; i < n; ++i) {
    double f = 1.0 + rng.Range(-wobble, wobble);
    Vec d = Polar(1.0, 360.0 * i / n + rng.Range(-8, 8));
    k.push_back({c + Vec{d.x * rx * f, d.y * ry * f}});
  }
  return SmoothClosed(k, 5);
}

// A streak thinning out from a to b.
Poly Streak(Vec a, Vec b, double ra, double rb) { return Capsule(a, b, ra, rb); }

Mask Draft(int k) {
  Mask m(kMarkWidth, kMarkHeight);
  Rng rng{uint32_t(0x5EED0 + 977 * k)};
  switch (k) {
    case 0: {
      // A small heap: flat underneath, ragged peaks on top.
      Poly heap;
      heap.push_back({48, 139});
      heap.push_back({88, 139});
      const int n = 9;
      for (int i = n; i >= 0; --i) {
        double x = 48 + 40.0 * i / n;
        double hump = 1.0 - ((x - 67) / 21) * ((x - 67) / 21);  // highest in the middle
        double top = 139 - (8 + 26 * hump) * ((i & 1) ? 1.0 : rng.Range(0.72, 0.9));
        heap.push_back({x, top});
      }
      FillPolygon(m, heap);
      FillPolygon(m, Ellipse({68, 133}, 20, 6));
      break;
    }
    case 1: {
      // A ragged splat flung about, with thin streaks.
      FillPolygon(m, Blob(rng, {74, 120}, 17, 13, 0.3, 14));
      FillPolygon(m, Streak({70, 116}, {60, 81}, 3.5, 1.0));
      FillPolygon(m, Streak({80, 114}, {97, 88}, 3.0, 1.0));
      FillPolygon(m, Streak({84, 124}, {103.5, 121}, 3.0, 0.8));
      FillPolygon(m, Streak({64, 124}, {46, 128}, 3.0, 1.0));
      FillPolygon(m, Streak({76, 130}, {80, 139.5}, 2.5, 1.0));
      FillPolygon(m, Ellipse({52, 106}, 2.5, 2.5));
      FillPolygon(m, Ellipse({94, 134}, 2.5, 2.0));
      break;
    }
    case 2: {
      // A splat with one long streak running off to the upper right.
      FillPolygon(m, Blob(rng, {70, 117}, 19, 18, 0.25, 12));
      FillPolygon(m, Streak({74, 116}, {103.5, 93.5}, 4.0, 1.2));
      FillPolygon(m, Ellipse({52, 137}, 3, 2.5));
      FillPolygon(m, Ellipse({86, 138}, 3, 2.5));
      break;
    }
    default: {
      // A rounded blob.
      FillPolygon(m, Blob(rng, {75, 115}, 23, 25.5, 0.07, 10));
      break;
    }
  }
  return m;
}

}  // namespace

Box MarkBox(int k) { return kBoxes[k]; }

Mask MakeMark(int k) {
  // The draft shows the shape; it is then fitted into the box exactly, with
  // the draft's first and last rows and columns landing on the box's own.
  Mask d = Draft(k);
  int l = d.w, t = d.h, r = -1, b = -1;
  for (int y = 0; y < d.h; ++y)
    for (int x = 0; x < d.w; ++x)
      if (d.At(x, y)) {
        if (x < l) l = x;
        if (x > r) r = x;
        if (y < t) t = y;
        if (y > b) b = y;
      }
  Box box = kBoxes[k];
  int tw = box.right - box.left + 1, th = box.bottom - box.top + 1;
  int sw = r - l + 1, sh = b - t + 1;
  Mask m(kMarkWidth, kMarkHeight);
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < tw; ++x) {
      int sx = l + (tw > 1 ? (2 * x * (sw - 1) + (tw - 1)) / (2 * (tw - 1)) : 0);
      int sy = t + (th > 1 ? (2 * y * (sh - 1) + (th - 1)) / (2 * (th - 1)) : 0);
      if (d.At(sx, sy)) m.Set(box.left + x, box.top + y);
    }
  // Sampling may step over a thin tip on the draft's border; carry the
  // border pixels over one by one so the box is met on all four sides.
  auto to = [](int s, int s0, int sn, int tn) {
    return sn > 1 ? ((s - s0) * 2 * (tn - 1) + (sn - 1)) / (2 * (sn - 1)) : 0;
  };
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x)
      if (d.At(x, y) && (x == l || x == r || y == t || y == b))
        m.Set(box.left + to(x, l, sw, tw), box.top + to(y, t, sh, th));
  return m;
}

}  // namespace artgen
