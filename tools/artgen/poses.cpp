#include "tools/artgen/poses.h"

namespace artgen {

namespace {

constexpr double kAnkle = kGround - 10;  // ankle height of a planted foot

// Upright, legs together, arms hanging.
Pose Standing() {
  Pose p;
  p.torso = {92, 118};
  p.hinge = {102, 86};
  p.nearArm = {{74, 144}, -1, Hand::Mitten};
  p.farArm = {{100, 142}, -1, Hand::Mitten};
  p.nearLeg = {{84, kAnkle}, 0, 1};
  p.farLeg = {{107, kAnkle}, 0, 1};
  return p;
}

// Mid-stride: the near foot planted forward, the rear one lifted back.
Pose Striding() {
  Pose p = Standing();
  p.torso = {92, 120};
  p.hinge = {102, 88};
  p.tilt = -3;
  p.nearLeg = {{78, kAnkle}, 0, 1};
  p.farLeg = {{126, kAnkle - 14}, 38, 1};
  p.nearArm = {{98, 146}, -1, Hand::Mitten};
  p.farArm = {{76, 138}, -1, Hand::Mitten};
  return p;
}

// Legs together mid-step.
Pose Passing() {
  Pose p = Standing();
  p.torso = {92, 117};
  p.hinge = {102, 85};
  p.nearLeg = {{89, kAnkle}, 0, 1};
  p.farLeg = {{104, kAnkle - 4}, 10, 1};
  p.nearArm = {{82, 145}, -1, Hand::Mitten};
  p.farArm = {{96, 143}, -1, Hand::Mitten};
  return p;
}

// Squatting on folded legs, body leaning forward (landscape pictures).
Pose Crouching() {
  Pose p;
  p.landscape = true;
  p.torso = {100, 152};
  p.tilt = -24;
  p.hinge = {62, 134};
  p.nearLeg = {{84, kAnkle}, 0, 1};
  p.farLeg = {{114, kAnkle}, 0, 1};
  p.nearArm = {{70, 178}, -1, Hand::Mitten};
  p.farArm = {{88, 178}, -1, Hand::Mitten};
  p.tail = -60;
  return p;
}

// Sitting on the ground, legs stretched out in front.
Pose Sitting() {
  Pose p;
  p.torso = {100, 156};
  p.tilt = 4;
  p.hinge = {102, 122};
  p.nearLeg = {{46, kGround - 13}, 80, 1};
  p.farLeg = {{60, kGround - 18}, 76, 1};
  p.nearArm = {{68, 166}, -1, Hand::Mitten};
  p.farArm = {{76, 160}, -1, Hand::Mitten};
  p.tail = -30;
  p.eyes = Eyes::Heavy;
  return p;
}

// On the bicycle, cranks in position n (1..4).
Pose Riding(int n) {
  Pose p;
  p.pedals = n;
  p.torso = {106, 108};
  p.tilt = -10;
  p.hinge = {100, 86};
  p.head = 4;
  p.eyes = Eyes::Happy;
  p.mouth = Mouth::Smile;
  p.nearArm = {{58, 118}, 1, Hand::Fist};
  p.farArm = {{62, 116}, 1, Hand::Fist};
  p.tail = -70;
  p.nearLeg = {PedalAt(n, true) + Vec{11, -11}, 0, 1};
  p.farLeg = {PedalAt(n, false) + Vec{11, -11}, 0, 1};
  return p;
}

}  // namespace

Pose FramePose(int f) {
  Pose p;
  switch (f) {
    case 1:  // walking, eyes closed, contented, rear leg lifted
      p = Striding();
      p.eyes = Eyes::Happy;
      p.mouth = Mouth::Smile;
      break;
    case 2:  // walking, eyes closed, legs together
      p = Passing();
      p.eyes = Eyes::Happy;
      p.mouth = Mouth::Smile;
      break;
    case 3:  // eyes closed, jaws wide open
      p = Standing();
      p.head = 14;
      p.hinge = {103, 90};
      p.jaw = 40;
      p.eyes = Eyes::Closed;
      p.mouth = Mouth::Open;
      p.nearArm = {{70, 136}, -1, Hand::Open};
      break;
    case 4:  // angry, clenched teeth bared
      p = Standing();
      p.jaw = 7;
      p.eyes = Eyes::Angry;
      p.brows = Brows::Frown;
      p.mouth = Mouth::Teeth;
      p.nearArm = {{70, 140}, -1, Hand::Fist};
      p.farArm = {{108, 138}, -1, Hand::Fist};
      break;
    case 5:  // crouching low, head near the ground, looking up, lips pursed
      p = Crouching();
      p.hinge = {62, 146};
      p.head = -6;
      p.eyes = Eyes::Small;
      p.gaze = {-0.3, -1};
      p.mouth = Mouth::Pucker;
      break;
    case 6:  // crouching, eyes wide, one arm stretched forward, jagged mouth
      p = Crouching();
      p.hinge = {64, 136};
      p.head = 4;
      p.eyes = Eyes::Open;
      p.brows = Brows::Raised;
      p.mouth = Mouth::Jagged;
      p.nearArm = {{20, 152}, 1, Hand::Open};
      break;
    case 7:  // crouching, jaws open to the ground, eyes shut, arm up behind
      // The open mouth hangs over the spot where the mark is left, its
      // tips on either side of it.
      p = Crouching();
      p.torso = {82, 132};
      p.tilt = -30;
      p.hinge = {38, 96};
      p.head = -55;
      p.jaw = 50;
      p.cavity = 0.9;
      p.eyes = Eyes::Squeezed;
      p.brows = Brows::None;
      p.mouth = Mouth::Open;
      p.farArm = {{100, 72}, 1, Hand::Open};
      p.nearArm = {{94, 162}, 1, Hand::Mitten};
      p.nearLeg = {{86, kAnkle}, 0, 1};
      p.farLeg = {{114, kAnkle}, 0, 1};
      break;
    case 8:  // crouching, eyes squeezed shut, coughing a puff
      p = Crouching();
      p.hinge = {78, 134};
      p.head = 6;
      p.jaw = 24;
      p.eyes = Eyes::Squeezed;
      p.mouth = Mouth::Open;
      p.puff = true;
      p.nearArm = {{58, 152}, -1, Hand::Fist};
      break;
    case 9:  // half crouching mid-step, grin, one arm raised high
      p = Crouching();
      p.torso = {100, 146};
      p.tilt = -12;
      p.hinge = {66, 130};
      p.head = 4;
      p.jaw = 9;
      p.eyes = Eyes::Open;
      p.mouth = Mouth::Grin;
      p.nearLeg = {{72, kAnkle}, 0, 1};
      p.farLeg = {{108, kAnkle - 9}, 12, 1};
      p.farArm = {{116, 94}, 1, Hand::Open};
      break;
    case 10:  // crouching, looking down, tongue hanging out
      p = Crouching();
      p.hinge = {66, 136};
      p.head = -10;
      p.jaw = 16;
      p.tongue = true;
      p.eyes = Eyes::Open;
      p.gaze = {-0.5, 1};
      p.mouth = Mouth::Open;
      break;
    case 11:  // sitting, heavy-lidded, hands on the belly
      p = Sitting();
      p.mouth = Mouth::Smile;
      break;
    case 12:  // sitting, heavy-lidded, jaws wide open, tongue out
      p = Sitting();
      p.head = 10;
      p.jaw = 36;
      p.tongue = true;
      p.mouth = Mouth::Open;
      break;
    case 13:  // walking, big eyes, puckered lips
      p = Striding();
      p.eyes = Eyes::Open;
      p.mouth = Mouth::Pucker;
      break;
    case 14:  // walking, big eyes, teeth showing, arms forward
      p = Striding();
      p.jaw = 7;
      p.eyes = Eyes::Open;
      p.brows = Brows::Raised;
      p.mouth = Mouth::Teeth;
      p.nearArm = {{46, 122}, 1, Hand::Open};
      p.farArm = {{52, 116}, 1, Hand::Open};
      break;
    case 15:
    case 16:
    case 17:
    case 18:
      p = Riding(f - 14);
      break;
    case 19:  // as 5, mouth hanging open, tongue showing
      p = FramePose(5);
      p.hinge.y -= 2;
      p.jaw = 16;
      p.mouth = Mouth::Open;
      break;
    case 20:  // standing, legs together, big eyes, red lips
      p = Standing();
      p.eyes = Eyes::Open;
      p.mouth = Mouth::Lips;
      break;
    case 21:  // head thrown back, jaws open upwards, heavy lids
      p = Standing();
      p.head = 46;
      p.hinge = {96, 98};
      p.jaw = 38;
      p.eyes = Eyes::Heavy;
      p.brows = Brows::None;
      p.mouth = Mouth::Open;
      break;
    case 22:  // glaring, teeth showing, one fist raised
      p = Standing();
      p.jaw = 7;
      p.eyes = Eyes::Angry;
      p.brows = Brows::Frown;
      p.mouth = Mouth::Teeth;
      p.nearArm = {{90, 66}, -1, Hand::Fist};
      p.farArm = {{108, 138}, -1, Hand::Fist};
      break;
  }
  return p;
}

Pose IconPose() {
  Pose p = FramePose(20);
  p.mouth = Mouth::Smile;
  return p;
}

}  // namespace artgen
