// The Windows font resource (.FNT), version 2.0: the raster format of
// Windows 3.x's screen fonts.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/fontgen/faces.h"

namespace fontgen {

// The file of one face: its 118-byte header, the character table (width
// and offset of each glyph, and one entry more for the absolute space), the
// glyphs column by column (each byte eight pixels across, the leftmost in
// the top bit, a column's rows top to bottom), and the face name.
std::vector<uint8_t> FntFile(const Face& f);

}  // namespace fontgen
