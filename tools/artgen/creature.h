// Nubo's body, and the record that poses it for one picture.
//
// Coordinates are those of a portrait picture (150 x 200, y down), whatever
// the picture: a landscape picture (200 x 150) covers x -50..150 and
// y 50..200 of the same space, so both kinds share the ground line and the
// right edge. The creature faces left.
#pragma once

#include "tools/artgen/geom.h"
#include "tools/artgen/raster.h"

namespace artgen {

// The row just below the soles.
constexpr double kGround = 194;

enum class Eyes { Open, Small, Closed, Happy, Squeezed, Heavy, Angry };
enum class Brows { None, Calm, Frown, Raised };
enum class Mouth { Smile, Flat, Open, Teeth, Pucker, Lips, Jagged, Grin };
enum class Hand { Mitten, Fist, Open };

struct Arm {
  Vec hand;      // where the hand is
  int bend = 1;  // which side of the shoulder-hand line the elbow goes
  Hand kind = Hand::Mitten;
};

struct Leg {
  Vec ankle;
  double foot = 0;  // sole angle; 0 is flat on the ground
  int bend = 1;     // which side the knee goes
};

struct Pose {
  bool landscape = false;
  Vec torso;          // centre of the body
  double tilt = 0;    // body turn; negative leans forward
  Vec hinge;          // the jaw joint, which carries the head
  double head = 0;    // head turn; positive lifts the snout
  double jaw = 0;     // how far the lower jaw hangs open
  double cavity = 1;  // how far towards the tips an open mouth is filled
  Eyes eyes = Eyes::Open;
  Vec gaze;  // pupil offset, -1..1 each way
  Brows brows = Brows::Calm;
  Mouth mouth = Mouth::Smile;
  bool tongue = false;  // the tongue lolls out over the lower lip
  Arm nearArm, farArm;
  Leg nearLeg, farLeg;
  double tail = 0;    // tail turn
  int pedals = 0;     // 1..4: riding the bicycle, cranks in that position
  bool puff = false;  // a small cloud coughed out in front of the snout
};

// Where a pedal is with the cranks in position 1..4.
Vec PedalAt(int pedals, bool nearSide);

int PictureWidth(const Pose& p);
int PictureHeight(const Pose& p);

// The finished picture: creature, outline and grey rim.
Canvas Render(const Pose& p);

// Only the head, scaled to fit a square picture of the given size (the icon).
Canvas RenderHead(const Pose& p, int size);

}  // namespace artgen
