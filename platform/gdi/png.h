// PNG files to and from pixmaps: screenshots and the headless desktop picture.
#pragma once

#include <cstddef>
#include <cstdio>

#include "platform/gdi/pixmap.h"

namespace nubo {

// Writes an 8-bit RGB PNG to an open stream (which stays open, unflushed).
// False when the pixmap is empty or inconsistent, memory runs out or the
// stream fails.
bool WritePngTo(std::FILE* file, const Pixmap& pm);

// The same into a file by name.  False when it cannot be written; a file
// that this call made is removed then, a file that was there is not.
bool WritePng(const char* path, const Pixmap& pm);

constexpr int kPngMaxSide = 16384;

enum class PngError {
    None,
    Unreadable,  // missing, not a PNG, damaged, empty or wider or higher than kPngMaxSide
    TooLarge,    // more pixels than the caller takes
    OutOfMemory,
};

// Reads a PNG of any colour type and depth into XRGB (transparency is laid
// over black).  The size is read from the header first: a picture of more
// than maxPixels pixels is refused before anything of its size is allocated.
// False with the reason in *why (when given); *out is left unchanged then.
bool ReadPng(const char* path, Pixmap* out, std::size_t maxPixels = std::size_t(kPngMaxSide) * kPngMaxSide,
             PngError* why = nullptr);

}  // namespace nubo
