// Plane geometry for the art generator: points, affine maps, smooth outlines.
//
// Everything here uses only the basic IEEE operations (and sqrt), never the
// C library's trigonometry, so the pictures come out bit-identical on every
// build and machine.
#pragma once

#include <vector>

namespace artgen {

struct Vec {
  double x = 0, y = 0;
};

inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
inline Vec operator*(Vec a, double k) { return {a.x * k, a.y * k}; }
inline Vec operator*(double k, Vec a) { return {a.x * k, a.y * k}; }
double Length(Vec v);
Vec Normalised(Vec v);
inline Vec Perp(Vec v) { return {-v.y, v.x}; }
inline Vec Lerp(Vec a, Vec b, double t) { return a + (b - a) * t; }

// Angles are in degrees. With y growing downwards a positive angle turns
// clockwise on screen.
double Sin(double deg);
double Cos(double deg);
Vec Rotate(Vec v, double deg);
Vec Polar(double r, double deg);  // r * (cos, sin)

// x' = a x + b y + tx, y' = c x + d y + ty
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Vec operator()(Vec p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }
  double Scale() const;  // the length factor of a similarity
};
Affine Then(const Affine& first, const Affine& second);  // second(first(p))
Affine Translation(Vec t);
Affine Rotation(double deg, Vec about = {});
Affine Scaling(double k);

using Poly = std::vector<Vec>;

// A point of a smooth outline; a sharp knot makes a corner there.
struct Knot {
  Vec p;
  bool sharp = false;
};
inline Knot Sharp(double x, double y) { return {{x, y}, true}; }

// Closed Catmull-Rom curve through the knots, cut into straight pieces.
Poly SmoothClosed(const std::vector<Knot>& knots, int piecesPerSpan = 6);
// Open curve through the points (for strokes).
Poly SmoothOpen(const Poly& points, int piecesPerSpan = 6);
Poly Ellipse(Vec c, double rx, double ry, double deg = 0, int n = 0);
// A stadium from a to b with radius ra at a and rb at b.
Poly Capsule(Vec a, Vec b, double ra, double rb);
Poly Map(const Affine& m, const Poly& p);

}  // namespace artgen
