// The contact sheet: every face, every character, at 1x and at 4x.
#pragma once

#include <string>
#include <vector>

#include "tools/fontgen/faces.h"

namespace fontgen {

// Writes the sheet as a PNG file; false when it cannot be written.
bool WriteSheet(const std::string& path, const std::vector<Face>& faces);

}  // namespace fontgen
