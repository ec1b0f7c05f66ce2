/*
 * Draws a cartoon creature, optionally on a bicycle, from a Pose that gives joint positions,
 * angles and facial styles. Each part is built as a Shape in its own coordinates, moved into the
 * picture by an Affine and handed to a Painter, where later parts cover earlier ones, so the order
 * of calls decides what is in front. DrawCreature sets that order for the whole figure and
 * DrawHead for the head. Render makes the full picture; RenderHead reuses DrawHead alone, scaled
 * to fill a square. In all these coordinates y grows downwards and the creature faces left,
 * towards negative x.
 */
#include "tools/artgen/creature.h"

#include <cmath>

namespace artgen {

namespace {

const Ink kSkin = Ink::Checker(kGreen, kCyan);

// Limb lengths and thicknesses.
constexpr double kUpperArm = 22, kForearm = 20;
// The sums limit how far a limb reaches: 42 for an arm, 52 for a leg. DrawArm and DrawLeg pull in
// targets that lie further away.
constexpr double kThigh = 27, kShin = 25;

// Both eyes sit on top of the head; the far one a little higher and behind.
struct EyeSpot {
  Vec c;
  double r;
  bool near;
};
// Far eye first, since DrawHead paints in this order. The centres are about 27.7 apart and the
// radii add up to 28, so the near eye just overlaps the far one.
const EyeSpot kEyes[2] = {{{-14, -57}, 13, false}, {{-41, -51}, 15, true}};

// Two segments of lengths l1 and l2 from a to b: where the middle joint goes.
Vec Joint(Vec a, Vec b, double l1, double l2, int bend) {
  Vec d = b - a;
  double len = Length(d);
  // Keeps the triangle solvable and len above zero for the division below. For an arm the range is
  // 2.5 to 41.99, so a fully stretched limb still has a trace of a bend.
  double lo = std::fabs(l1 - l2) + 0.5, hi = l1 + l2 - 0.01;
  if (len < lo) len = lo;
  if (len > hi) len = hi;
  Vec u = Normalised(d);
  // Law of cosines: how far along the line from a to b the joint's foot lies. With 22, 20 and a
  // distance of 30 it is (484 - 400 + 900) / 60 = 16.4, and the joint then sits about 14.7 off the
  // line. The sign of bend picks the side.
  double along = (l1 * l1 - l2 * l2 + len * len) / (2 * len);
  double h2 = l1 * l1 - along * along;
  // Rounding could push h2 just below zero, and the square root would then be NaN.
  double h = h2 > 0 ? std::sqrt(h2) : 0;
  return a + u * along + Perp(u) * (h * bend);
}

// Where the far end of a limb really is once it cannot stretch further.
Vec Reach(Vec a, Vec b, double l) {
  Vec d = b - a;
  double len = Length(d);
  // A target 60 away with a limit of 42 is scaled by 0.7 and lands exactly 42 away in the same
  // direction; a nearer one stays as it is.
  return len > l ? a + d * (l / len) : b;
}

Shape Mapped(const Affine& m, const Shape& s) {
  Shape out;
  for (const Poly& p : s.polys) out.Add(Map(m, p));
  return out;
}

// ---- head, in its own coordinates: the jaw joint at the origin --------------

Shape UpperHead() {
  // Runs from the joint round the back of the skull and over the top to the snout. The two Sharp
  // points at y 1 bound the bite edge, which lies on the same line as the top of LowerJaw, so a
  // closed mouth leaves no gap.
  return SmoothClosed({Sharp(0, 1),
                       {{14, 9}},
                       {{27, -4}},
                       {{27, -28}},
                       {{15, -46}},
                       {{-8, -55}},
                       {{-34, -52}},
                       {{-57, -42}},
                       {{-75, -33}},
                       {{-87, -21}},
                       {{-91, -8}},
                       Sharp(-87, 1)});
}

Shape LowerJaw() {
  // Extends behind the joint to x 10, so that the upper head, painted later, still overlaps it
  // when the jaw swings open.
  return SmoothClosed(
      {Sharp(4, 1), Sharp(-83, 1), {{-87, 9}}, {{-80, 20}}, {{-58, 27}}, {{-30, 28}}, {{-6, 24}}, {{10, 13}}});
}

void Tooth(Shape& s, Vec root, Vec tip, double halfWidth) {
  Vec u = Normalised(tip - root), v = Perp(u);
  // The fourth point lies 2 units behind the root, inside the jaw. DrawHead paints the jaws after
  // the teeth, which hides these bases.
  s.Add({root + v * halfWidth, tip, root - v * halfWidth, root - u * 2.0});
}

// One switch over the eye styles, each a few shapes over the same ball.
void DrawEye(Painter& pt, const Affine& H, const EyeSpot& e, const Pose& p) {
  Vec c = e.c;
  double r = e.r;
  Shape ball = Mapped(H, Shape(Ellipse(c, r, r)));
  // The side of this eye that faces the other one.
  double inward = e.near ? 1.0 : -1.0;
  // For these styles the ball is the eyeball itself. For the others it is skin, with the marks of
  // the style drawn on top.
  bool yellow = p.eyes == Eyes::Open || p.eyes == Eyes::Heavy || p.eyes == Eyes::Angry;
  pt.Part(ball, yellow ? Ink::Solid(kYellow) : kSkin, 1);
  // Mapping moves only the points, so the stroke width has to be scaled separately.
  auto line = [&](Poly pts, double w) { pt.Stroke(Map(H, SmoothOpen(pts)), w * H.Scale(), kBlack); };
  auto pupil = [&](Vec at, double pr) {
    pt.Fill(Mapped(H, Shape(Ellipse(at, pr, pr))), Ink::Solid(kBlack));
    // The highlight sits up and to the left: for a pupil of radius 10, at (-4, -4) with radius
    // 3.2.
    Vec glint = at + Vec{-0.4 * pr, -0.4 * pr};
    pt.Fill(Mapped(H, Shape(Ellipse(glint, pr * 0.32, pr * 0.32))), Ink::Solid(kWhite));
  };
  switch (p.eyes) {
    // With a gaze of length 1 the pupil's far edge is at 0.42 + 0.45 = 0.87 of the radius, still
    // inside the ball.
    case Eyes::Open: pupil(c + Vec{p.gaze.x * r * 0.42, p.gaze.y * r * 0.42}, r * 0.45); break;
    case Eyes::Small: {
      Vec at = c + Vec{p.gaze.x * r * 0.2, p.gaze.y * r * 0.2};
      pt.Part(Mapped(H, Shape(Ellipse(at, r * 0.55, r * 0.6))), Ink::Solid(kYellow), 1);
      // The pupil moves on from the yellow patch, which has itself moved with the gaze, so both
      // shifts add up.
      pupil(at + Vec{p.gaze.x * r * 0.22, p.gaze.y * r * 0.25}, r * 0.3);
      break;
    }
    case Eyes::Heavy:
    case Eyes::Angry: {
      // Only the sideways gaze counts here. The height is fixed, which puts the pupil's top at
      // 0.38 - 0.42 = -0.04 of the radius, right under the edge of a heavy lid.
      pupil(c + Vec{p.gaze.x * r * 0.35, r * 0.38}, r * 0.42);
      // The lid comes down over the top of the eye; an angry one slants
      // down towards the other eye.
      double yOut = p.eyes == Eyes::Angry ? -0.55 * r : 0.0;
      // For an angry eye of radius 15, the lid's edge runs from 8.25 above the centre on the outer
      // side to 2.25 below it on the inner side. A heavy lid is level through the centre.
      double yIn = p.eyes == Eyes::Angry ? 0.15 * r : 0.0;
      Vec a = c + Vec{-inward * r * 1.3, yOut}, b = c + Vec{inward * r * 1.3, yIn};
      Shape lid(Poly{a, b, b + Vec{0, -3 * r}, a + Vec{0, -3 * r}});
      // The lid is drawn far larger than the eye and cut to an ellipse slightly smaller than the
      // ball, so that the ball's outline stays visible around it.
      pt.FillClipped(Mapped(H, lid), Mapped(H, Shape(Ellipse(c, r - 0.6, r - 0.6))), kSkin);
      line({c + Vec{-inward * r, yOut * 0.95}, c + Vec{inward * r, yIn * 0.95}}, 2.4);
      break;
    }
    case Eyes::Closed:
      line({c + Vec{-0.75 * r, -0.05 * r}, c + Vec{0, 0.32 * r}, c + Vec{0.75 * r, -0.05 * r}}, 2.4);
      break;
    case Eyes::Happy:
      line({c + Vec{-0.72 * r, 0.3 * r}, c + Vec{0, -0.28 * r}, c + Vec{0.72 * r, 0.3 * r}}, 2.6);
      break;
    case Eyes::Squeezed:
      // The two strokes meet on the inner side, so the pair of eyes reads as "> <".
      line({c + Vec{-inward * 0.6 * r, -0.5 * r}, c + Vec{inward * 0.55 * r, 0}}, 2.4);
      line({c + Vec{inward * 0.55 * r, 0}, c + Vec{-inward * 0.6 * r, 0.5 * r}}, 2.4);
      break;
  }
  // Brows.
  double top = -r - 5;
  switch (p.brows) {
    case Brows::None: break;
    case Brows::Calm: line({c + Vec{-0.7 * r, top + 3}, c + Vec{0, top}, c + Vec{0.7 * r, top + 3}}, 3.2); break;
    case Brows::Raised:
      line({c + Vec{-0.75 * r, top - 1}, c + Vec{0, top - 6}, c + Vec{0.75 * r, top - 1}}, 3.2);
      break;
    // The inner end is 11 lower than the outer one, so the brows slope down towards each other.
    case Brows::Frown: line({c + Vec{-inward * 0.95 * r, top - 4}, c + Vec{inward * 0.8 * r, top + 7}}, 4.2); break;
  }
}

// The head from the back to the front: painting order is its structure,
// so it stays one function.
void DrawHead(Painter& pt, const Pose& p) {
  // Then applies its first argument first: the head turns about the jaw joint, its origin, and is
  // then moved to the hinge. Torso builds the same map to attach the neck, so the two must stay
  // alike.
  Affine H = Then(Rotation(p.head), Translation(p.hinge));
  Affine J = Then(Rotation(-p.jaw), H);  // lower jaw coordinates to world
  bool open = p.jaw > 0.5;
  if (open) {
    // The inside of the mouth, between the two jaws.
    double front = -86 * p.cavity;
    Poly inside;
    // Forwards along the upper jaw's edge to the joint, round a point behind it, then back along
    // the lower jaw's edge in jaw coordinates. The outline thus follows both jaws at any opening.
    for (int i = 0; i <= 8; ++i) inside.push_back(H({front + (0 - front) * i / 8.0, 1}));
    inside.push_back(H({10, 6}));
    for (int i = 0; i <= 8; ++i) inside.push_back(J({0 + (front - 0) * i / 8.0, 1}));
    pt.Part(Shape(inside), Ink::Solid(p.jaw < 12 ? kBlack : kDarkRed), 1);
    if (!p.tongue && p.jaw >= 12) pt.Part(Mapped(J, Shape(Ellipse({-38, -1}, 25, 6))), Ink::Solid(kRed), 1);
    // Teeth: a big fang in front, smaller ones behind it.
    Shape upper, lower;
    // Teeth in front of the cavity are left out: with cavity 0.5, front is -43, so only those
    // beyond -45 stay, here -37 and -24. The fang is tied to index 0 and goes with its position.
    const double ux[] = {-77, -63, -50, -37, -24};
    for (int i = 0; i < 5; ++i)
      if (ux[i] > front - 2) Tooth(upper, {ux[i], 0}, {ux[i] + 1, i == 0 ? 11.0 : 7.5}, i == 0 ? 4.5 : 4.0);
    const double lx[] = {-70, -56, -43, -30};
    for (int i = 0; i < 4; ++i)
      if (lx[i] > front - 2) Tooth(lower, {lx[i], 1}, {lx[i] - 1, -6.5}, 4.0);
    pt.Part(Mapped(H, upper), Ink::Solid(kCyan), 1);
    pt.Part(Mapped(J, lower), Ink::Solid(kCyan), 1);
  }
  // Painted over the lower teeth's bases and the cavity's lower edge. The tongue follows, to hang
  // over this jaw, and the upper head comes last, to cover the tongue's root.
  pt.Part(Mapped(J, LowerJaw()), kSkin, 1);
  if (p.tongue) {
    Shape tongue = SmoothClosed({{{-36, -3}},
                                 {{-70, -4}},
                                 {{-86, -2}},
                                 {{-94, 6}},
                                 {{-94, 15}},
                                 {{-87, 19}},
                                 {{-81, 11}},
                                 {{-76, 5}},
                                 {{-50, 4}}});
    pt.Part(Mapped(J, tongue), Ink::Solid(kRed), 1);
    pt.Stroke(Map(J, SmoothOpen({{-72, 0}, {-85, 3}, {-88, 11}})), 1.6 * H.Scale(), kBlack);
  }
  pt.Part(Mapped(H, UpperHead()), kSkin, 1);
  // Nostril.
  pt.Fill(Mapped(H, Shape(Ellipse({-80, -23}, 3, 2.2, -20))), Ink::Solid(kBlack));
  auto line = [&](Poly pts, double w) { pt.Stroke(Map(H, SmoothOpen(pts)), w * H.Scale(), kBlack); };
  switch (p.mouth) {
    case Mouth::Smile: line({{-8, 1}, {2, -2}, {8, -8}}, 2.4); break;
    case Mouth::Grin: line({{-8, 1}, {3, -3}, {8, -11}}, 2.6); break;
    case Mouth::Lips: {
      pt.Part(Mapped(H, Shape(Ellipse({-85, 2}, 9, 6.5, -8))), Ink::Solid(kRed), 1);
      line({{-93, 3}, {-85, 1.5}, {-77, 1}}, 1.8);
      break;
    }
    case Mouth::Pucker: {
      pt.Part(Mapped(H, Shape(Ellipse({-89, 2}, 5.5, 7))), Ink::Solid(kRed), 1);
      pt.Fill(Mapped(H, Shape(Ellipse({-91, 2}, 1.8, 2.8))), Ink::Solid(kBlack));
      break;
    }
    case Mouth::Jagged: {
      Poly z;
      // Eleven points from x -84 to -4, alternately 3.5 below and above the bite line. They are
      // stroked without SmoothOpen, which would round the corners off.
      for (int i = 0; i <= 10; ++i) z.push_back({-84 + i * 8.0, (i & 1) ? -3.5 : 3.5});
      pt.Stroke(Map(H, z), 2.2 * H.Scale(), kBlack);
      break;
    }
    // These add no mark of their own; the jaw angle and the cavity already decide what shows.
    case Mouth::Flat:
    case Mouth::Open:
    case Mouth::Teeth: break;
  }
  // After the upper head, because the eyes sit on the skull's outline and have to cover it.
  for (const EyeSpot& e : kEyes) DrawEye(pt, H, e, p);
  if (p.puff) {
    Shape cloud;
    // Three overlapping ellipses in one Shape make the cloud, in front of the snout's tip at x
    // -91; the two loose puffs are separate parts.
    cloud.Add(Ellipse({-100, 6}, 9, 8)).Add(Ellipse({-108, -4}, 7, 6.5)).Add(Ellipse({-110, 13}, 6, 5.5));
    pt.Part(Mapped(H, cloud), Ink::Solid(kWhite), 1);
    pt.Part(Mapped(H, Shape(Ellipse({-116, -12}, 3, 3))), Ink::Solid(kWhite), 1);
    pt.Part(Mapped(H, Shape(Ellipse({-118, 21}, 2.5, 2.5))), Ink::Solid(kWhite), 1);
  }
}

// ---- body and limbs ---------------------------------------------------------

struct BodyFrame {
  Affine T;  // body coordinates to world
  Vec shoulderNear, shoulderFar, hipNear, hipFar, tailRoot, neck;
};

// Turns the fixed attachment points with the torso, so that limbs, tail and neck follow a tilt
// without the pose naming each of them.
BodyFrame Body(const Pose& p) {
  BodyFrame b;
  b.T = Then(Rotation(p.tilt), Translation(p.torso));
  b.shoulderNear = b.T({-12, -14});
  b.shoulderFar = b.T({12, -18});
  b.hipNear = b.T({-6, 22});
  b.hipFar = b.T({14, 20});
  b.tailRoot = b.T({25, 18});
  b.neck = b.T({-4, -26});
  return b;
}

Shape Torso(const Pose& p, const BodyFrame& b) {
  Shape s = Mapped(b.T, Shape(SmoothClosed({{{0, -34}},
                                            {{-22, -28}},
                                            {{-31, -8}},
                                            {{-30, 16}},
                                            {{-18, 32}},
                                            {{4, 36}},
                                            {{24, 28}},
                                            {{32, 8}},
                                            {{28, -16}},
                                            {{16, -30}}})));
  Affine H = Then(Rotation(p.head), Translation(p.hinge));
  // The neck joins a point that turns with the body to one that turns with the head, and is added
  // to the torso's own shape. Its upper end lies under the skull, which is painted later.
  s.Add(Capsule(b.neck, H({8, -6}), 17, 17));
  return s;
}

void DrawArm(Painter& pt, Vec shoulder, const Arm& a) {
  // The target is limited first, so that the elbow is worked out from where the hand really ends
  // up.
  Vec hand = Reach(shoulder, a.hand, kUpperArm + kForearm);
  Vec elbow = Joint(shoulder, hand, kUpperArm, kForearm, a.bend);
  Shape s;
  s.Add(Capsule(shoulder, elbow, 7, 6)).Add(Capsule(elbow, hand, 6, 5.5));
  Vec dir = Normalised(hand - elbow);
  switch (a.kind) {
    case Hand::Mitten:
      s.Add(Ellipse(hand + dir * 2.0, 7.5, 7.5));
      // The thumb. Multiplying by bend puts it on the other side when the elbow bends the other
      // way.
      s.Add(Capsule(hand + dir * 2.0, hand + dir * 4.0 + Perp(dir) * (-7.0 * a.bend), 3.5, 3.2));
      break;
    case Hand::Fist: s.Add(Ellipse(hand + dir * 2.5, 8.5, 8.5)); break;
    case Hand::Open:
      s.Add(Ellipse(hand + dir * 1.5, 7, 7));
      for (int i = -1; i <= 1; ++i) {
        // Three fingers, at -34, 0 and 34 degrees to the forearm.
        Vec f = Rotate(dir, 34.0 * i);
        s.Add(Capsule(hand + dir * 2.0, hand + dir * 2.0 + f * 11.0, 3.2, 2.8));
      }
      break;
  }
  pt.Part(s, kSkin, 1);
  // After the hand's own part, which would otherwise paint over these lines.
  if (a.kind == Hand::Fist) {
    // Curled fingers.
    Vec c = hand + dir * 2.5;
    Vec v = Perp(dir);
    for (int i = -1; i <= 1; ++i)
      pt.Stroke({c + dir * 2.0 + v * (3.0 * i), c + dir * 7.0 + v * (3.5 * i)}, 1.4, kBlack);
  }
}

Shape Foot(Vec ankle, double angle) {
  Affine F = Then(Rotation(angle), Translation(ankle));
  return Mapped(
      F, Shape(SmoothClosed(
             {{{8, -6}}, {{12, 3}}, Sharp(10, 10), Sharp(-22, 10), {{-28, 6}}, {{-27, -1}}, {{-17, -5}}, {{-5, -8}}})));
}

void DrawLeg(Painter& pt, Vec hip, const Leg& l) {
  Vec ankle = Reach(hip, l.ankle, kThigh + kShin);
  Vec knee = Joint(hip, ankle, kThigh, kShin, l.bend);
  Shape s;
  s.Add(Capsule(hip, knee, 11, 9.5)).Add(Capsule(knee, ankle, 9.5, 7.5));
  s.Add(Foot(ankle, l.foot));
  pt.Part(s, kSkin, 1);
  // Toes.
  Affine F = Then(Rotation(l.foot), Translation(ankle));
  for (double x : {-20.0, -13.0}) pt.Stroke({F({x, 10}), F({x + 1, 4.5})}, 1.5, kBlack);
}

void DrawTail(Painter& pt, Vec root, double turn) {
  // A short tail curling up at the tip.
  Vec a = root + Polar(14, -8 + turn);
  // With turn 0 the segments point at -8, -40 and -82 degrees, ever closer to straight up. turn is
  // added to each of them, so the tail swings as a whole and keeps its curl. The widths match
  // where segments meet.
  Vec b = a + Polar(11, -40 + turn);
  Vec c = b + Polar(8, -82 + turn);
  Shape s;
  s.Add(Capsule(root, a, 10, 7)).Add(Capsule(a, b, 7, 4.5)).Add(Capsule(b, c, 4.5, 2));
  pt.Part(s, kSkin, 1);
}

// ---- the bicycle ------------------------------------------------------------

constexpr double kWheel = 16;
// One wheel radius above the ground, so that the tyres touch it.
const Vec kRearHub = {118, kGround - kWheel}, kFrontHub = {36, kGround - kWheel};
const Vec kCrank = {84, kGround - 21};
const Vec kSeat = {104, 146}, kHead = {46, 138};
constexpr double kCrankArm = 9;

}  // namespace

Vec PedalAt(int pedals, bool nearSide) {
  // Position 1 has the near pedal forward and a little down; each next
  // position turns the cranks a quarter turn onwards (anticlockwise on
  // screen, as the wheels roll to the left).
  double a = 150.0 - 90.0 * (pedals - 1);
  // The far crank is opposite the near one. Near angles for positions 1 to 4 are 150, 60, -30 and
  // -120 degrees, and 5 is the same as 1.
  if (!nearSide) a += 180.0;
  return kCrank + Polar(kCrankArm, a);
}

namespace {

void DrawWheel(Painter& pt, Vec hub, int pedals) {
  Shape tyre;
  Poly outer = Ellipse(hub, kWheel, kWheel, 0, 72), inner = Ellipse(hub, kWheel - 4.5, kWheel - 4.5, 0, 72);
  // A ring: outer contour forwards, inner backwards (nonzero rule).
  Poly ring = outer;
  // Closes the outer circle before the outline steps to the inner one, so that a single Poly holds
  // both.
  ring.push_back(outer[0]);
  for (size_t i = inner.size(); i-- > 0;) ring.push_back(inner[i]);
  ring.push_back(inner[0]);
  tyre.Add(ring);
  pt.Part(tyre, Ink::Solid(kBlack), 1);
  // Spokes turn a little with every picture so the wheel seems to roll.
  double turn = -30.0 * (pedals - 1);
  // Three diameters 60 degrees apart give six spokes. A step of 30 is half that gap, so
  // neighbouring positions look different and every second one looks the same.
  for (int i = 0; i < 3; ++i) {
    Vec d = Polar(kWheel - 4.5, turn + 60.0 * i);
    pt.Stroke({hub - d, hub + d}, 1.2, kWhite);
  }
  pt.Part(Shape(Ellipse(hub, 3, 3)), Ink::Solid(kWhite), 1);
}

void DrawPedal(Painter& pt, int pedals, bool nearSide) {
  Vec at = PedalAt(pedals, nearSide);
  // A wide black stroke under a narrow white one leaves a dark edge of 0.9 on each side of the
  // crank.
  pt.Stroke({kCrank, at}, 3.2, kBlack);
  pt.Stroke({kCrank, at}, 1.4, kWhite);
  pt.Part(Shape(Poly{at + Vec{-5, -2}, at + Vec{5, -2}, at + Vec{5, 2}, at + Vec{-5, 2}}), Ink::Solid(kWhite), 1);
}

void DrawBicycle(Painter& pt, int pedals) {
  DrawWheel(pt, kRearHub, pedals);
  DrawWheel(pt, kFrontHub, pedals);
  Shape frame;
  // All tubes go into one shape, painted once after both wheels, so that the frame lies over them.
  auto tube = [&](Vec a, Vec b) { frame.Add(Capsule(a, b, 2.3, 2.3)); };
  tube(kCrank, kSeat);
  tube(kCrank, kRearHub);
  tube(kSeat + Vec{-2, 6}, kRearHub);
  tube(kSeat + Vec{-3, 8}, kHead + Vec{1, 4});
  tube(kCrank, kHead + Vec{1, 8});
  tube(kHead, kFrontHub);
  tube(kHead, kHead + Vec{-1, -14});
  pt.Part(frame, Ink::Solid(kRed), 1);
  // Chain ring, saddle and handlebar.
  pt.Part(Shape(Ellipse(kCrank, 5.5, 5.5)), Ink::Solid(kWhite), 1);
  pt.Part(Shape(Ellipse(kSeat + Vec{0, -3}, 11, 3.5)), Ink::Solid(kWhite), 1);
  Shape bar;
  bar.Add(Capsule(kHead + Vec{-1, -14}, kHead + Vec{10, -18}, 2, 2));
  bar.Add(Capsule(kHead + Vec{8, -18}, kHead + Vec{15, -18}, 3, 3));
  pt.Part(bar, Ink::Solid(kWhite), 1);
}

// Poses keep one coordinate system for both formats. The landscape picture is 50 lower in height,
// so moving up by 50 keeps the ground equally far from the bottom edge, and moving right by 50
// puts the extra width on the left.
Affine PictureMap(const Pose& p) { return p.landscape ? Translation({50, -50}) : Affine{}; }

void DrawCreature(Painter& pt, const Pose& p) {
  // From the back to the front. The far pedal comes before the far leg and the near pedal after
  // the near leg; the bicycle lies between the legs, under the torso. pedals 0 means no bicycle.
  BodyFrame b = Body(p);
  DrawArm(pt, b.shoulderFar, p.farArm);
  if (p.pedals) DrawPedal(pt, p.pedals, false);
  DrawLeg(pt, b.hipFar, p.farLeg);
  DrawTail(pt, b.tailRoot, p.tail);
  if (p.pedals) DrawBicycle(pt, p.pedals);
  pt.Part(Torso(p, b), kSkin, 1);
  DrawLeg(pt, b.hipNear, p.nearLeg);
  if (p.pedals) DrawPedal(pt, p.pedals, true);
  DrawHead(pt, p);
  DrawArm(pt, b.shoulderNear, p.nearArm);
}

}  // namespace

int PictureWidth(const Pose& p) { return p.landscape ? 200 : 150; }
int PictureHeight(const Pose& p) { return p.landscape ? 150 : 200; }

Canvas Render(const Pose& p) {
  Canvas c(PictureWidth(p), PictureHeight(p));
  Painter pt(c, PictureMap(p));
  DrawCreature(pt, p);
  // Works on the finished canvas, so it has to follow all drawing.
  c.AddRim();
  return c;
}

Canvas RenderHead(const Pose& p, int size) {
  Canvas c(size, size);
  // The head spans about x -92..28 and y -72..24 around the jaw joint.
  double k = (size - 3) / 122.0;
  // Takes the hinge out again, so that the head lands in the same place whatever the pose's
  // position; its rotation stays. For size 64, k is 61 / 122 = 0.5 and the joint goes to (46, 37).
  Affine toPixel = Then(Translation({92 - p.hinge.x, 74 - p.hinge.y}), Scaling(k));
  // A margin of 1.5 all round, plus half the height left over: for size 64 that is (61 - 49) / 2 =
  // 6, so the joint ends at (47.5, 44.5).
  toPixel = Then(toPixel, Translation({1.5, 1.5 + (size - 3 - 98 * k) / 2}));
  Painter pt(c, toPixel);
  DrawHead(pt, p);
  c.AddRim();
  return c;
}

}  // namespace artgen
