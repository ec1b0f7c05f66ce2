/*
 * Measures where a glyph cell holds ink and parses the hand-drawn strips into named cells. Parsing
 * takes a line of names, then `height` lines of pixels, filling one cell per name side by side,
 * and files the cells in the map once the strip is complete. A broken rule ends the process with
 * status 3, so a table that is returned has passed every check made here.
 */
#include "tools/fontgen/bitmap.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace fontgen {

bool Bitmap::Empty() const {
    for (uint8_t b : on)
        if (b) return false;
    return true;
}

int Bitmap::InkLeft() const {
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (At(x, y)) return x;
    return 0;
}

// One past the last inked column, so right minus left is the ink's width: ink in columns 2 to 4
// gives 5 - 2 = 3.
int Bitmap::InkRight() const {
    for (int x = w - 1; x >= 0; --x)
        for (int y = 0; y < h; ++y)
            if (At(x, y)) return x + 1;
    return 0;
}

int Bitmap::InkTop() const {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (At(x, y)) return y;
    return 0;
}

int Bitmap::InkBottom() const {
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x)
            if (At(x, y)) return y + 1;
    return 0;
}

std::string NameOfCode(int code) {
    // The space is left out because blanks separate names in a table: 0x41 gives "A", but 0x20
    // gives "0x20".
    if (code > 0x20 && code < 0x7F) return std::string(1, static_cast<char>(code));
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", code & 0xFF);
    return hex;
}

namespace {

[[noreturn]] void Refuse(const char* what, int line, const std::string& why) {
    std::fprintf(stderr, "nubo_fontgen: %s, line %d: %s\n", what, line, why.c_str());
    std::exit(3);
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    std::string s;
    while (in >> s) w.push_back(s);
    return w;
}

}  // namespace

std::map<std::string, Bitmap> ReadGlyphTable(const char* what, const char* text, int height) {
    std::map<std::string, Bitmap> glyphs;
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        std::vector<std::string> names = Words(line);
        // A ';' marks a comment only where a names line is expected, so a strip whose first name
        // is ";" needs a blank before it.
        if (names.empty() || line[0] == ';') continue;
        int first = n;
        std::vector<Bitmap> cells(names.size());
        for (int row = 0; row < height; ++row) {
            if (!std::getline(in, line)) Refuse(what, n, "the strip ends after " + std::to_string(row) + " rows");
            ++n;
            std::vector<std::string> blocks = Words(line);
            if (blocks.size() != names.size())
                Refuse(what, n,
                       std::to_string(blocks.size()) + " blocks for " + std::to_string(names.size()) + " names");
            for (std::size_t i = 0; i < names.size(); ++i) {
                const std::string& b = blocks[i];
                // The first row fixes each cell's width; the rows after it must match.
                if (row == 0) cells[i] = Bitmap(static_cast<int>(b.size()), height);
                if (static_cast<int>(b.size()) != cells[i].w)
                    Refuse(what, n, "the cell of \"" + names[i] + "\" changes its width");
                for (int x = 0; x < cells[i].w; ++x) {
                    if (b[x] != '#' && b[x] != '.') Refuse(what, n, "a pixel is neither '#' nor '.'");
                    cells[i].Set(x, row, b[x] == '#');
                }
            }
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::string name = names[i];
            // Hex names are brought to NameOfCode's spelling, so "0x41" and "A" collide as
            // duplicates and "0xa9" is found as "0xA9".
            if (name.size() > 2 && name.compare(0, 2, "0x") == 0)
                name = NameOfCode(static_cast<int>(std::strtol(name.c_str() + 2, nullptr, 16)));
            if (!glyphs.emplace(name, cells[i]).second) Refuse(what, first, "\"" + name + "\" is drawn twice");
        }
    }
    return glyphs;
}

}  // namespace fontgen
