/*
 * Lists the designs in the order callers build and write them.
 */
#include "tools/fontgen/faces.h"

namespace fontgen {

std::vector<const FaceDesign*> AllDesigns() { return {&SansDesign(), &SansBoldDesign(), &SystemDesign()}; }

}  // namespace fontgen
