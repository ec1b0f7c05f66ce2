// PNG files to and from pixmaps: screenshots and the headless desktop picture.
#pragma once

#include "platform/gdi/pixmap.h"

namespace nubo {

// Writes an 8-bit RGB PNG.  False (and no file left behind) when the pixmap is
// empty or inconsistent, or the file cannot be written.
bool WritePng(const char* path, const Pixmap& pm);

// Reads a PNG of any colour type and depth into XRGB (transparency is laid
// over black).  False when the file is missing, not a PNG, damaged or larger
// than kPngMaxSide on a side; *out is left unchanged then.
bool ReadPng(const char* path, Pixmap* out);

constexpr int kPngMaxSide = 16384;

}  // namespace nubo
