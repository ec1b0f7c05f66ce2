/*
 * Turns canvases and masks into little-endian bitmap and icon bytes in memory, and writes those
 * bytes or an RGB picture to disk. The Put helpers append to one growing buffer, so the order of
 * calls is the file layout: headers first, then the colour table, then the pixel rows. Sizes and
 * offsets are computed before anything is appended, because the headers come ahead of the data
 * they describe. Both writers report failure by returning false.
 */
#include "tools/artgen/files.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace artgen {

namespace {

// Low byte first whatever the host's byte order: 0x1234 is stored as 34 12. Bits above the low 16
// are dropped.
void Put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// BITMAPINFOHEADER; height is given as stored (an icon doubles it).
void InfoHeader(Bytes& b, int w, int h, int bits, uint32_t sizeImage) {
  Put32(b, 40);
  Put32(b, uint32_t(w));
  Put32(b, uint32_t(h));
  Put16(b, 1);
  Put16(b, uint16_t(bits));
  Put32(b, 0);  // BI_RGB
  Put32(b, sizeImage);
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, 0);  // all entries of the table are used
  Put32(b, 0);
}

// Rows are padded to whole 32-bit units. 150 pixels at 4 bits are 600 bits, rounded up to 19 units
// or 76 bytes; at 1 bit they take 5 units or 20 bytes.
uint32_t RowBytes(int w, int bits) { return uint32_t((w * bits + 31) / 32 * 4); }

void FileHeader(Bytes& b, uint32_t size, uint32_t offBits) {
  b.push_back('B');
  b.push_back('M');
  Put32(b, size);
  Put16(b, 0);
  Put16(b, 0);
  Put32(b, offBits);
}

// Table entries are stored blue, green, red and a zero byte, the reverse of the order PaletteRgb
// gives.
void Table16(Bytes& b) {
  for (int i = 0; i < 16; ++i) {
    uint8_t rgb[3];
    PaletteRgb(uint8_t(i), rgb);
    b.push_back(rgb[2]);
    b.push_back(rgb[1]);
    b.push_back(rgb[0]);
    b.push_back(0);
  }
}

// 4-bit rows, bottom-up, left pixel in the high nibble.
void Bits4(Bytes& b, const Canvas& c) {
  uint32_t row = RowBytes(c.w, 4);
  for (int y = c.h - 1; y >= 0; --y) {
    // Starting from zeros lets the pixels be ORed in and leaves the padding zero. Each pixel must
    // be an index of 0..15, since a larger one at an odd x would spill into its left neighbour's
    // nibble.
    Bytes r(row, 0);
    for (int x = 0; x < c.w; ++x) r[x / 2] |= uint8_t(c.px[size_t(y) * c.w + x] << ((x & 1) ? 0 : 4));
    b.insert(b.end(), r.begin(), r.end());
  }
}

// 1-bit rows, bottom-up, left pixel in the top bit.
void Bits1(Bytes& b, const Mask& m) {
  uint32_t row = RowBytes(m.w, 1);
  for (int y = m.h - 1; y >= 0; --y) {
    Bytes r(row, 0);
    for (int x = 0; x < m.w; ++x)
      if (m.At(x, y)) r[x / 8] |= uint8_t(0x80 >> (x & 7));
    b.insert(b.end(), r.begin(), r.end());
  }
}

// 3 x 5 glyphs, one row of three bits per entry, top row first.
const uint8_t kGlyphs[11][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {0, 2, 7, 2, 0},
};

}  // namespace

void PaletteRgb(uint8_t i, uint8_t rgb[3]) {
  static const uint8_t t[16][3] = {
      {0x00, 0x00, 0x00}, {0xBF, 0x00, 0x00}, {0x00, 0xBF, 0x00}, {0xBF, 0xBF, 0x00},
      {0x00, 0x00, 0xBF}, {0xBF, 0x00, 0xBF}, {0x00, 0xBF, 0xBF}, {0xC0, 0xC0, 0xC0},
      {0x80, 0x80, 0x80}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00},
      {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF},
  };
  rgb[0] = t[i & 15][0];
  rgb[1] = t[i & 15][1];
  rgb[2] = t[i & 15][2];
}

// The offset 118 is 14 bytes of file header, 40 of info header and 16 table entries of 4 bytes. A
// 150 x 200 picture has 76 * 200 = 15200 bytes of bits, so the file is 15318 bytes long.
Bytes Bmp4(const Canvas& c) {
  uint32_t bits = RowBytes(c.w, 4) * uint32_t(c.h);
  Bytes b;
  FileHeader(b, 118 + bits, 118);
  InfoHeader(b, c.w, c.h, 4, bits);
  Table16(b);
  Bits4(b, c);
  return b;
}

// With only two table entries the bits start at 14 + 40 + 8 = 62.
Bytes Bmp1(const Mask& white) {
  uint32_t bits = RowBytes(white.w, 1) * uint32_t(white.h);
  Bytes b;
  FileHeader(b, 62 + bits, 62);
  InfoHeader(b, white.w, white.h, 1, bits);
  Put32(b, 0x00000000);
  Put32(b, 0x00FFFFFF);
  Bits1(b, white);
  return b;
}

Bytes Icon(const Canvas& c) {
  const uint32_t xorBytes = RowBytes(c.w, 4) * uint32_t(c.h);
  const uint32_t andBytes = RowBytes(c.w, 1) * uint32_t(c.h);
  // Header, table and both bitmaps, without the directory. For 32 x 32 that is 40 + 64 + 512 + 128
  // = 744.
  const uint32_t image = 40 + 64 + xorBytes + andBytes;
  Bytes b;
  Put16(b, 0);  // reserved
  Put16(b, 1);  // icon
  Put16(b, 1);  // one image
  b.push_back(uint8_t(c.w));
  b.push_back(uint8_t(c.h));
  b.push_back(16);  // colours
  b.push_back(0);
  Put16(b, 1);  // planes
  Put16(b, 4);  // bits per pixel
  Put32(b, image);
  // Offset of the image: it follows the 6-byte directory header and its single 16-byte entry.
  Put32(b, 6 + 16);
  // The image: header with the height of both bitmaps, table, XOR, AND.
  InfoHeader(b, c.w, 2 * c.h, 4, xorBytes + andBytes);
  Table16(b);
  Bits4(b, c);
  Mask transparent(c.w, c.h);
  // A 1 in the AND bitmap keeps the screen pixel, so the silhouette is inverted here.
  for (size_t i = 0; i < c.solid.size(); ++i) transparent.on[i] = c.solid[i] ? 0 : 1;
  Bits1(b, transparent);
  return b;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered data may fail to reach the disk only at the close, so its result counts too. fclose
  // stands first in the expression so that the file is closed even after a short write.
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

void Rgb::Label(int x, int y, const std::string& text, int k, const uint8_t c[3]) {
  for (char ch : text) {
    // Glyph 10 is the plus sign. Other characters draw nothing but still advance x like a blank.
    int g = ch == '+' ? 10 : (ch >= '0' && ch <= '9' ? ch - '0' : -1);
    if (g >= 0)
      for (int r = 0; r < 5; ++r)
        for (int col = 0; col < 3; ++col)
          if (kGlyphs[g][r] & (4 >> col))
            for (int dy = 0; dy < k; ++dy)
              for (int dx = 0; dx < k; ++dx) Put(x + col * k + dx, y + r * k + dy, c);
    // Three columns of glyph and one of space.
    x += 4 * k;
  }
}

bool WritePng(const std::string& path, const Rgb& img) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by jumping back to this setjmp, so a failure in any later png call ends
  // in this cleanup branch. The null checks come first because png_jmpbuf needs a valid png.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(img.w), png_uint_32(img.h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  for (int y = 0; y < img.h; ++y) png_write_row(png, const_cast<png_bytep>(&img.px[size_t(y) * img.w * 3]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

}  // namespace artgen
