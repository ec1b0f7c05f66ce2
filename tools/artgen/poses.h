// The 22 poses of the sprite set, facing left.
#pragma once

#include "tools/artgen/creature.h"

namespace artgen {

constexpr int kFrames = 22;

// Frame f (1..22).
Pose FramePose(int f);
// The pose whose head becomes the icon.
Pose IconPose();

}  // namespace artgen
