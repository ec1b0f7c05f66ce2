// The four marks the creature leaves on the ground, facing left.
#pragma once

#include "tools/artgen/raster.h"

namespace artgen {

constexpr int kMarks = 4;
constexpr int kMarkWidth = 200, kMarkHeight = 150;

struct Box {
  int left, top, right, bottom;  // inclusive
};

// Where mark k must lie in its picture, exactly.
Box MarkBox(int k);
// Mark k (0..3): set pixels are the mark.
Mask MakeMark(int k);

}  // namespace artgen
