// The faces fontgen draws: their metrics, the rows their letters stand on,
// and their glyph tables.
#pragma once

#include <array>
#include <vector>

#include "tools/fontgen/bitmap.h"

namespace fontgen {

struct FaceDesign {
    const char* file;      // written into the output folder
    const char* faceName;  // the face name inside the file
    const char* title;     // what the contact sheet calls it
    int points;            // its size on a 96-dpi screen
    int height;            // the cell: rows above the baseline and below
    int ascent;
    int internalLeading;  // rows at the top for the capitals' accents
    int weight;           // FW_NORMAL 400 or FW_BOLD 700
    // Rows of ink above the baseline for capitals and figures, for the small
    // letters, and for the small letters that rise above them; rows below it
    // for those that go down.
    int capHeight, xHeight, ascender, descender;
    int dotGap;         // columns between the dots of the ellipsis
    const char* table;  // the hand-drawn glyphs and parts (bitmap.h)
};

// The dialog face, regular and bold, and the System face.
const FaceDesign& SansDesign();
const FaceDesign& SansBoldDesign();
const FaceDesign& SystemDesign();

// Every face, in the order of the output and the contact sheet.
std::vector<const FaceDesign*> AllDesigns();

// A face made whole: a glyph for every code 0x20 to 0xFF.  The codes that
// Windows-1252 leaves without a character, and 0x7F, hold the default glyph.
constexpr int kFirstChar = 0x20, kLastChar = 0xFF, kDefaultChar = 0x7F;

struct Face {
    const FaceDesign* design = nullptr;
    std::array<Bitmap, 256> glyphs;  // by code; below kFirstChar empty
    int avgWidth = 0;                // the advance of "x", as Windows' raster fonts give it
    int maxWidth = 0;
    int letterWidth = 0;  // the 52 letters' advances over 52, rounded: the dialog base unit
};

// Whether Windows-1252 has a printable character at code.
bool IsPrintable(int code);

// Builds the face from its design: the hand-drawn glyphs, and the others
// put together from them (accented letters, quotes, dashes, ...).  A design
// that lacks a part or lets a glyph leave its cell ends the program with a
// message.
Face BuildFace(const FaceDesign& d);

}  // namespace fontgen
