// One glyph's picture, and the glyph tables the faces are written in.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fontgen {

// A glyph cell: w columns (its advance) by h rows (the face's height), one
// byte per pixel, 1 for ink.
struct Bitmap {
    int w = 0, h = 0;
    std::vector<uint8_t> on;

    Bitmap() = default;
    Bitmap(int w_, int h_) : w(w_), h(h_), on(static_cast<std::size_t>(w_) * h_, 0) {}
    bool At(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && on[Index(x, y)]; }
    void Set(int x, int y, bool ink = true) {
        if (x >= 0 && y >= 0 && x < w && y < h) on[Index(x, y)] = ink ? 1 : 0;
    }
    bool Empty() const;
    // The columns and rows that hold ink: [left, right) x [top, bottom);
    // all 0 for an empty cell.
    int InkLeft() const;
    int InkRight() const;
    int InkTop() const;
    int InkBottom() const;
    bool operator==(const Bitmap& o) const { return w == o.w && h == o.h && on == o.on; }

private:
    std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y) * w + x; }
};

// Glyph tables are strips of cells side by side.  A strip starts with a
// line naming its cells, separated by blanks; then come `height` lines of
// pixels, '#' for ink and '.' for none, one block of characters per cell,
// separated by blanks.  A cell's block is as wide as the glyph's advance:
// the gap to the next glyph is drawn in it.  Blank lines separate strips,
// and a line starting with ';' is a comment.
//
// A name is one printable ASCII character ("A", "#", "."), a code in hex
// ("0xA9"), or a word for a part that other glyphs are built of ("acute",
// "dotlessi").  A table that breaks these rules is a programming error:
// ReadGlyphTable says where on standard error and ends the program.
std::map<std::string, Bitmap> ReadGlyphTable(const char* what, const char* text, int height);

// The name of a character code as a table names it.
std::string NameOfCode(int code);

}  // namespace fontgen
