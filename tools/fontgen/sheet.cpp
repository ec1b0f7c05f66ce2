/*
 * Draws all faces into one RGB picture in memory and saves it as a PNG. WriteSheet first measures
 * the picture from the faces' sizes, then walks down it with y, drawing for each face a title bar,
 * the sample lines and a table of 16 codes to a row, each glyph at 1x and enlarged. The measuring
 * and the drawing must use the same steps, because pixels outside the picture are dropped
 * silently.
 */
#include "tools/fontgen/sheet.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>

namespace fontgen {
namespace {

// Three bytes a pixel, red first, rows packed without padding: the layout Write hands to libpng
// row by row.
struct Rgb {
    int w, h;
    std::vector<uint8_t> px;
    Rgb(int w_, int h_, uint32_t fill) : w(w_), h(h_), px(static_cast<std::size_t>(w_) * h_ * 3) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) Put(x, y, fill);
    }
    void Put(int x, int y, uint32_t c) {
        // Clipping happens here, so the drawing functions above this level need no bounds checks
        // of their own.
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 3];
        p[0] = static_cast<uint8_t>(c >> 16);
        p[1] = static_cast<uint8_t>(c >> 8);
        p[2] = static_cast<uint8_t>(c);
    }
    void Fill(int x, int y, int cx, int cy, uint32_t c) {
        for (int j = 0; j < cy; ++j)
            for (int i = 0; i < cx; ++i) Put(x + i, y + j, c);
    }
};

constexpr uint32_t kFace = 0xC0C0C0;     // the dialogs' grey
constexpr uint32_t kPaper = 0xFFFFFF;    // a glyph's cell
constexpr uint32_t kLeading = 0xE8E8E8;  // the rows above the capitals and below the baseline
constexpr uint32_t kInk = 0x000000;
constexpr uint32_t kCaption = 0x000080;
constexpr uint32_t kLabel = 0x606060;
constexpr int kZoom = 4, kPad = 6, kGap = 4;

// Draws a glyph with its cell's top-left corner at (x, y), each pixel k x k;
// with a paper, the whole cell, its leading rows apart.
void Glyph(Rgb& img, const Face& f, const Bitmap& g, int x, int y, int k, bool paper, uint32_t ink = kInk) {
    const FaceDesign& d = *f.design;
    for (int row = 0; row < g.h; ++row)
        for (int col = 0; col < g.w; ++col) {
            // With an ascent of 11 and capitals 9 high, rows 0 and 1 and those from 11 down get
            // the leading colour.
            bool lead = row < d.ascent - d.capHeight || row >= d.ascent;
            if (g.At(col, row))
                img.Fill(x + col * k, y + row * k, k, k, ink);
            else if (paper)
                img.Fill(x + col * k, y + row * k, k, k, lead ? kLeading : kPaper);
        }
}

// Returns the x just past the last glyph's advance. Codes below 0x20 have no glyph and are drawn
// as the default one.
int Text(Rgb& img, const Face& f, const std::string& s, int x, int y, uint32_t ink = kInk) {
    // The samples hold codes above 0x7F, which would become negative indexes where plain char is
    // signed.
    for (unsigned char c : s) {
        const Bitmap& g = f.glyphs[c < kFirstChar ? kDefaultChar : c];
        Glyph(img, f, g, x, y, 1, false, ink);
        x += g.w;
    }
    return x;
}

// Must choose glyphs exactly as Text does, since the picture's width is computed from it.
int TextWidth(const Face& f, const std::string& s) {
    int w = 0;
    for (unsigned char c : s) w += f.glyphs[c < kFirstChar ? kDefaultChar : c].w;
    return w;
}

std::string Hex(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%X", v);
    return b;
}

// What each face shows at 1x before its table: the dialogs' own words and
// the letters other languages need (in Windows-1252).
const char* const kSamples[] = {
    "The quick brown fox jumps over the lazy dog.  THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG!",
    "Password Protected   Clear Screen First   Set Password...   OK   Cancel   Help   0123456789",
    "Il1| O0 *** (x+y)*2 = 8%   \"quotes\" \x93smart\x94 \x91single\x92 \x84low\x93 \xABguillemets\xBB \x85 \x96 \x97",
    "Gr\xF6\xDF"
    "e, \xC4rger, \xDC"
    "ber  \xC7"
    "a va, d\xE9j\xE0 \xE9t\xE9  \xA1"
    "Ol\xE9! \xBFQu\xE9?  \xC5ngstr\xF6m  "
    "\xC6sop  \x8Ale\x9Ak  \x80 12,50  \xA3 5  \xA9 \xAE \x99",
};

bool Write(const std::string& path, const Rgb& img) {
    std::FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back to this setjmp, which then returns nonzero and takes
    // the cleanup branch. The null tests come first because png_jmpbuf needs a valid png.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(fp);
        return false;
    }
    png_init_io(png, fp);
    png_set_IHDR(png, info, static_cast<png_uint_32>(img.w), static_cast<png_uint_32>(img.h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < img.h; ++y)
        png_write_row(png, const_cast<png_bytep>(&img.px[static_cast<std::size_t>(y) * img.w * 3]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the last bytes, so a full disk may show up only here.
    return std::fclose(fp) == 0;
}

}  // namespace

bool WriteSheet(const std::string& path, const std::vector<Face>& faces) {
    const Face* labels = nullptr;  // the System face writes the sheet's own words
    for (const Face& f : faces)
        if (f.design == &SystemDesign()) labels = &f;
    if (!labels) return false;
    const int labelH = labels->design->height;
    const int rowLabelW = TextWidth(*labels, "FX") + kPad;

    // One column width and row height for every face, from the widest and
    // tallest.
    int maxW = 0, maxH = 0;
    for (const Face& f : faces) {
        maxW = std::max(maxW, f.maxWidth);
        maxH = std::max(maxH, f.design->height);
    }
    // A column holds the 1x cell, a gap, the enlarged cell and two gaps: for a widest glyph of 10,
    // that is 10 + 4 + 40 + 8 = 62.
    const int colW = maxW + kGap + kZoom * maxW + 2 * kGap, rowH = kZoom * maxH + kGap;
    const int tableW = rowLabelW + 16 * colW;
    int width = tableW + 2 * kPad;
    // A sample line may be longer than the table is wide, so the widest of them can set the width.
    for (const Face& f : faces)
        for (const char* s : kSamples) width = std::max(width, TextWidth(f, s) + 2 * kPad);
    // 224 codes make 14 rows, labelled "2x" to "Fx".
    const int rows = (kLastChar - kFirstChar + 1) / 16;
    // Each term matches a step of y in the drawing loop below; a change to one needs the same
    // change in the other.
    int height = kPad;
    for (const Face& f : faces)
        height += labelH + 2 + kGap + static_cast<int>(std::size(kSamples)) * (f.design->height + 2) + kGap + labelH +
                  rows * rowH + 2 * kPad;
    Rgb img(width, height, kFace);

    int y = kPad;
    for (const Face& f : faces) {
        const FaceDesign& d = *f.design;
        std::string title = std::string(d.faceName) + " " + std::to_string(d.points) + " (" + d.file + "), " + d.title +
                            ": " + std::to_string(d.height) + " pixels high, " + std::to_string(d.ascent) +
                            " above the baseline, average width " + std::to_string(f.avgWidth) + ", widest " +
                            std::to_string(f.maxWidth);
        img.Fill(0, y, width, labelH + 2, kCaption);
        Text(img, *labels, title, kPad, y + 1, 0xFFFFFF);
        y += labelH + 2 + kGap;
        for (const char* s : kSamples) {
            Text(img, f, s, kPad, y);
            y += d.height + 2;
        }
        y += kGap;
        // Column labels, then a row of 16 codes at a time.
        for (int c = 0; c < 16; ++c) Text(img, *labels, Hex(c), kPad + rowLabelW + c * colW, y, kLabel);
        y += labelH;
        for (int r = 0; r < rows; ++r) {
            int code0 = kFirstChar + 16 * r;
            // Centres the label on the enlarged cell: a face 13 high and labels 16 high give (52 -
            // 16) / 2 = 18 rows down.
            Text(img, *labels, Hex(code0 >> 4) + "x", kPad, y + (kZoom * d.height - labelH) / 2, kLabel);
            for (int c = 0; c < 16; ++c) {
                const Bitmap& g = f.glyphs[static_cast<std::size_t>(code0 + c)];
                int x = kPad + rowLabelW + c * colW;
                Glyph(img, f, g, x, y + (kZoom * d.height - d.height) / 2, 1, true);
                Glyph(img, f, g, x + maxW + kGap, y, kZoom, true);
            }
            // The step comes from the tallest face, so a shorter face leaves some grey under each
            // row.
            y += rowH;
        }
        y += 2 * kPad;
    }
    return Write(path, img);
}

}  // namespace fontgen
