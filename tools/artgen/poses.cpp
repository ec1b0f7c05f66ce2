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

// 1: walking, eyes closed, contented, rear leg lifted
Pose WalkingContentStride() {
  Pose p = Striding();
  p.eyes = Eyes::Happy;
  p.mouth = Mouth::Smile;
  return p;
}

// 2: walking, eyes closed, legs together
Pose WalkingContentPassing() {
  Pose p = Passing();
  p.eyes = Eyes::Happy;
  p.mouth = Mouth::Smile;
  return p;
}

// 3: eyes closed, jaws wide open
Pose JawsWideOpen() {
  Pose p = Standing();
  p.head = 14;
  p.hinge = {103, 90};
  p.jaw = 40;
  p.eyes = Eyes::Closed;
  p.mouth = Mouth::Open;
  p.nearArm = {{70, 136}, -1, Hand::Open};
  return p;
}

// 4: angry, clenched teeth bared
Pose TeethBared() {
  Pose p = Standing();
  p.jaw = 7;
  p.eyes = Eyes::Angry;
  p.brows = Brows::Frown;
  p.mouth = Mouth::Teeth;
  p.nearArm = {{70, 140}, -1, Hand::Fist};
  p.farArm = {{108, 138}, -1, Hand::Fist};
  return p;
}

// 5: crouching low, head near the ground, looking up, lips pursed
Pose CrouchingPursedLips() {
  Pose p = Crouching();
  p.hinge = {62, 146};
  p.head = -6;
  p.eyes = Eyes::Small;
  p.gaze = {-0.3, -1};
  p.mouth = Mouth::Pucker;
  return p;
}

// 6: crouching, eyes wide, one arm stretched forward, jagged mouth
Pose CrouchingReachForward() {
  Pose p = Crouching();
  p.hinge = {64, 136};
  p.head = 4;
  p.eyes = Eyes::Open;
  p.brows = Brows::Raised;
  p.mouth = Mouth::Jagged;
  p.nearArm = {{20, 152}, 1, Hand::Open};
  return p;
}

// 7: crouching, jaws open to the ground, eyes shut, arm up behind
Pose CrouchingOverTheMark() {
  // The open mouth hangs over the spot where the mark is left, its
  // tips on either side of it.
  Pose p = Crouching();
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
  return p;
}

// 8: crouching, eyes squeezed shut, coughing a puff
Pose CrouchingCough() {
  Pose p = Crouching();
  p.hinge = {78, 134};
  p.head = 6;
  p.jaw = 24;
  p.eyes = Eyes::Squeezed;
  p.mouth = Mouth::Open;
  p.puff = true;
  p.nearArm = {{58, 152}, -1, Hand::Fist};
  return p;
}

// 9: half crouching mid-step, grin, one arm raised high
Pose HalfCrouchingArmRaised() {
  Pose p = Crouching();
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
  return p;
}

// 10: crouching, looking down, tongue hanging out
Pose CrouchingTongueOut() {
  Pose p = Crouching();
  p.hinge = {66, 136};
  p.head = -10;
  p.jaw = 16;
  p.tongue = true;
  p.eyes = Eyes::Open;
  p.gaze = {-0.5, 1};
  p.mouth = Mouth::Open;
  return p;
}

// 11: sitting, heavy-lidded, hands on the belly
Pose SittingContent() {
  Pose p = Sitting();
  p.mouth = Mouth::Smile;
  return p;
}

// 12: sitting, heavy-lidded, jaws wide open, tongue out
Pose SittingJawsOpen() {
  Pose p = Sitting();
  p.head = 10;
  p.jaw = 36;
  p.tongue = true;
  p.mouth = Mouth::Open;
  return p;
}

// 13: walking, big eyes, puckered lips
Pose WalkingPursedLips() {
  Pose p = Striding();
  p.eyes = Eyes::Open;
  p.mouth = Mouth::Pucker;
  return p;
}

// 14: walking, big eyes, teeth showing, arms forward
Pose WalkingArmsForward() {
  Pose p = Striding();
  p.jaw = 7;
  p.eyes = Eyes::Open;
  p.brows = Brows::Raised;
  p.mouth = Mouth::Teeth;
  p.nearArm = {{46, 122}, 1, Hand::Open};
  p.farArm = {{52, 116}, 1, Hand::Open};
  return p;
}

// 19: as 5, mouth hanging open, tongue showing
Pose CrouchingMouthHanging() {
  Pose p = CrouchingPursedLips();
  p.hinge.y -= 2;
  p.jaw = 16;
  p.mouth = Mouth::Open;
  return p;
}

// 20: standing, legs together, big eyes, red lips
Pose StandingLips() {
  Pose p = Standing();
  p.eyes = Eyes::Open;
  p.mouth = Mouth::Lips;
  return p;
}

// 21: head thrown back, jaws open upwards, heavy lids
Pose HeadThrownBack() {
  Pose p = Standing();
  p.head = 46;
  p.hinge = {96, 98};
  p.jaw = 38;
  p.eyes = Eyes::Heavy;
  p.brows = Brows::None;
  p.mouth = Mouth::Open;
  return p;
}

// 22: glaring, teeth showing, one fist raised
Pose FistRaised() {
  Pose p = Standing();
  p.jaw = 7;
  p.eyes = Eyes::Angry;
  p.brows = Brows::Frown;
  p.mouth = Mouth::Teeth;
  p.nearArm = {{90, 66}, -1, Hand::Fist};
  p.farArm = {{108, 138}, -1, Hand::Fist};
  return p;
}

}  // namespace

// Each frame is a pose of its own, built on one of the bases above.
Pose FramePose(int f) {
  using PoseFn = Pose (*)();
  static constexpr PoseFn kFramePoses[kFrames] = {
      WalkingContentStride,      // 1
      WalkingContentPassing,     // 2
      JawsWideOpen,              // 3
      TeethBared,                // 4
      CrouchingPursedLips,       // 5
      CrouchingReachForward,     // 6
      CrouchingOverTheMark,      // 7
      CrouchingCough,            // 8
      HalfCrouchingArmRaised,    // 9
      CrouchingTongueOut,        // 10
      SittingContent,            // 11
      SittingJawsOpen,           // 12
      WalkingPursedLips,         // 13
      WalkingArmsForward,        // 14
      [] { return Riding(1); },  // 15 on the bicycle, cranks in position 1
      [] { return Riding(2); },  // 16 on the bicycle, cranks in position 2
      [] { return Riding(3); },  // 17 on the bicycle, cranks in position 3
      [] { return Riding(4); },  // 18 on the bicycle, cranks in position 4
      CrouchingMouthHanging,     // 19
      StandingLips,              // 20
      HeadThrownBack,            // 21
      FistRaised,                // 22
  };
  if (f < 1 || f > kFrames) return Pose{};
  return kFramePoses[f - 1]();
}

Pose IconPose() {
  Pose p = FramePose(20);
  p.mouth = Mouth::Smile;
  return p;
}

}  // namespace artgen
