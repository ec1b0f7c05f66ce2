// Windows 3.x bitmap and icon files, and the contact sheet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/artgen/raster.h"

namespace artgen {

using Bytes = std::vector<uint8_t>;

// 4 bits per pixel with the standard 16-colour table, bits at offset 118.
Bytes Bmp4(const Canvas& c);
// 1 bit per pixel, table black then white, bits at offset 62; a pixel is
// white (1) where `white` says so.
Bytes Bmp1(const Mask& white);
// One 32 x 32 image in 16 colours; transparent outside the silhouette.
Bytes Icon(const Canvas& c);

// The standard table, as red, green, blue.
void PaletteRgb(uint8_t index, uint8_t rgb[3]);

bool WriteFile(const std::string& path, const Bytes& bytes);

// An RGB picture for the contact sheet.
struct Rgb {
  int w, h;
  std::vector<uint8_t> px;  // 3 bytes per pixel
  Rgb(int w_, int h_, uint8_t grey) : w(w_), h(h_), px(size_t(w_) * h_ * 3, grey) {}
  void Put(int x, int y, const uint8_t c[3]) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &px[(size_t(y) * w + x) * 3];
    p[0] = c[0];
    p[1] = c[1];
    p[2] = c[2];
  }
  // Text of digits and '+' in a 3 x 5 font, each font pixel k x k.
  void Label(int x, int y, const std::string& text, int k, const uint8_t c[3]);
};

bool WritePng(const std::string& path, const Rgb& img);

}  // namespace artgen
