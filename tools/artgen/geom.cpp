/*
 * Provides the turning, mapping and curve drawing from which outlines are built as lists of
 * points. All angles go through SinCos, which reduces them to a small range and sums two series.
 * The smooth curves share CatmullRom and differ in how they choose neighbours at corners and ends.
 * Closed outlines do not repeat their first point at the end, so whoever uses them must join last
 * to first.
 */
#include "tools/artgen/geom.h"

#include <cmath>

namespace artgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Taylor series on [-pi/4, pi/4]; enough terms for full double precision.
double SinSeries(double x) {
  double x2 = x * x, term = x, sum = x;
  for (int n = 1; n <= 11; ++n) {
    // Each term comes from the one before, so no factorials or powers are needed: the divisors run
    // 2 * 3, 4 * 5 and so on up to 22 * 23.
    term = -term * x2 / ((2.0 * n) * (2.0 * n + 1.0));
    sum = sum + term;
  }
  return sum;
}

double CosSeries(double x) {
  double x2 = x * x, term = 1.0, sum = 1.0;
  for (int n = 1; n <= 11; ++n) {
    term = -term * x2 / ((2.0 * n - 1.0) * (2.0 * n));
    sum = sum + term;
  }
  return sum;
}

// Reduce to an octant so the series stays short and accurate.
void SinCos(double deg, double* s, double* c) {
  // floor rounds down for negative angles too, so -30 becomes 330. That gives quadrant 4 and a
  // rest of -30 degrees; 4 & 3 is case 0, and the sine is -0.5 as it should be.
  double r = deg - 360.0 * std::floor(deg / 360.0);                // [0, 360)
  int quadrant = static_cast<int>(std::floor((r + 45.0) / 90.0));  // 0..4
  double rest = (r - 90.0 * quadrant) * (kPi / 180.0);
  double sr = SinSeries(rest), cr = CosSeries(rest);
  // Adding a quarter turn swaps sine and cosine and flips one sign: sin(90 + r) is cos r, and
  // cos(90 + r) is -sin r.
  switch (quadrant & 3) {
    case 0:
      *s = sr;
      *c = cr;
      break;
    case 1:
      *s = cr;
      *c = -sr;
      break;
    case 2:
      *s = -sr;
      *c = -cr;
      break;
    default:
      *s = -cr;
      *c = sr;
      break;
  }
}

// The curve runs from p1 at t = 0 to p2 at t = 1; p0 and p3 only set the directions there. The
// slope at p1 is half of p2 - p0, which makes neighbouring spans meet without a kink.
Vec CatmullRom(Vec p0, Vec p1, Vec p2, Vec p3, double t) {
  double t2 = t * t, t3 = t2 * t;
  auto f = [&](double a, double b, double c, double d) {
    return 0.5 *
           ((2.0 * b) + (-a + c) * t + (2.0 * a - 5.0 * b + 4.0 * c - d) * t2 + (-a + 3.0 * b - 3.0 * c + d) * t3);
  };
  return {f(p0.x, p1.x, p2.x, p3.x), f(p0.y, p1.y, p2.y, p3.y)};
}

}  // namespace

double Length(Vec v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// A zero vector yields (1, 0) instead of a division by zero, so Capsule still gets a direction
// when both its ends coincide.
Vec Normalised(Vec v) {
  double l = Length(v);
  return l > 0 ? v * (1.0 / l) : Vec{1, 0};
}

double Sin(double deg) {
  double s, c;
  SinCos(deg, &s, &c);
  return s;
}

double Cos(double deg) {
  double s, c;
  SinCos(deg, &s, &c);
  return c;
}

Vec Rotate(Vec v, double deg) {
  double s, c;
  SinCos(deg, &s, &c);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

Vec Polar(double r, double deg) {
  double s, c;
  SinCos(deg, &s, &c);
  return {r * c, r * s};
}

// The determinant is the area factor, and its root the length factor: a scaling by 3 has
// determinant 9. The absolute value covers mirroring maps.
double Affine::Scale() const { return std::sqrt(std::fabs(a * d - b * c)); }

// The matrix product g * f. The shift of f also passes through the linear part of g, so swapping
// the arguments generally gives a different map.
Affine Then(const Affine& f, const Affine& g) {
  Affine r;
  r.a = g.a * f.a + g.b * f.c;
  r.b = g.a * f.b + g.b * f.d;
  r.c = g.c * f.a + g.d * f.c;
  r.d = g.c * f.b + g.d * f.d;
  r.tx = g.a * f.tx + g.b * f.ty + g.tx;
  r.ty = g.c * f.tx + g.d * f.ty + g.ty;
  return r;
}

Affine Translation(Vec t) {
  Affine m;
  m.tx = t.x;
  m.ty = t.y;
  return m;
}

Affine Rotation(double deg, Vec about) {
  double s, c;
  SinCos(deg, &s, &c);
  Affine m;
  m.a = c;
  m.b = -s;
  m.c = s;
  m.d = c;
  // The shift is chosen so that the point about maps onto itself.
  m.tx = about.x - (c * about.x - s * about.y);
  m.ty = about.y - (s * about.x + c * about.y);
  return m;
}

Affine Scaling(double k) {
  Affine m;
  m.a = m.d = k;
  return m;
}

Poly SmoothClosed(const std::vector<Knot>& knots, int pieces) {
  Poly out;
  size_t n = knots.size();
  if (n < 3) {
    for (const Knot& k : knots) out.push_back(k.p);
    return out;
  }
  for (size_t i = 0; i < n; ++i) {
    const Knot& k1 = knots[i];
    const Knot& k2 = knots[(i + 1) % n];
    // A sharp knot stops the curve from bending through it: the span is
    // shaped as if the neighbour beyond the corner sat on the corner itself.
    Vec p0 = k1.sharp ? k1.p : knots[(i + n - 1) % n].p;
    Vec p3 = k2.sharp ? k2.p : knots[(i + 2) % n].p;
    // t stops short of 1 because the next span begins with that point. Four knots with 6 pieces
    // give 24 points.
    for (int j = 0; j < pieces; ++j) out.push_back(CatmullRom(p0, k1.p, k2.p, p3, double(j) / pieces));
  }
  return out;
}

Poly SmoothOpen(const Poly& pts, int pieces) {
  Poly out;
  size_t n = pts.size();
  if (n < 3) return pts;
  for (size_t i = 0; i + 1 < n; ++i) {
    // An end has no neighbour beyond it, so the end point itself is used twice.
    Vec p0 = i == 0 ? pts[0] : pts[i - 1];
    Vec p3 = i + 2 < n ? pts[i + 2] : pts[n - 1];
    for (int j = 0; j < pieces; ++j) out.push_back(CatmullRom(p0, pts[i], pts[i + 1], p3, double(j) / pieces));
  }
  // The spans leave out their own ends, so the last point is added here: 4 points with 6 pieces
  // give 19.
  out.push_back(pts[n - 1]);
  return out;
}

Poly Ellipse(Vec c, double rx, double ry, double deg, int n) {
  if (n <= 0) {
    // Larger ellipses get more points, up to 96: a radius of 20 gives 52.
    n = static_cast<int>(2.0 * (rx > ry ? rx : ry)) + 12;
    if (n > 96) n = 96;
  }
  Poly out;
  for (int i = 0; i < n; ++i) {
    Vec p = Polar(1.0, 360.0 * i / n);
    // The radii are applied before the turn, so the axes tilt with deg.
    out.push_back(c + Rotate({p.x * rx, p.y * ry}, deg));
  }
  return out;
}

Poly Capsule(Vec a, Vec b, double ra, double rb) {
  Vec u = Normalised(b - a), v = Perp(u);
  Poly out;
  int n = 10 + static_cast<int>(ra > rb ? ra : rb);
  if (n > 40) n = 40;
  // Half circle around b (the front), then around a (the back).
  for (int i = 0; i <= n; ++i) {
    // The first arc ends on the +v side and the second starts there, so the points run round in
    // one direction and the straight sides arise from joining the arcs.
    Vec p = Polar(1.0, -90.0 + 180.0 * i / n);
    out.push_back(b + (u * p.x + v * p.y) * rb);
  }
  for (int i = 0; i <= n; ++i) {
    Vec p = Polar(1.0, 90.0 + 180.0 * i / n);
    out.push_back(a + (u * p.x + v * p.y) * ra);
  }
  return out;
}

Poly Map(const Affine& m, const Poly& p) {
  Poly out;
  out.reserve(p.size());
  for (Vec v : p) out.push_back(m(v));
  return out;
}

}  // namespace artgen
