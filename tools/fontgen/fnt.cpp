/*
 * Lays out a finished face as one byte vector. Room for the header and character table is reserved
 * first, the glyph bits and face name are appended behind it, and the reserved part is filled in
 * last. The order matters: table entries need offsets known only once the bits are placed, and the
 * header needs the final size.
 */
#include "tools/fontgen/fnt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace fontgen {
namespace {

constexpr int kHeaderSize = 118;
constexpr uint8_t kFamilySwiss = 0x20;  // FF_SWISS
constexpr uint8_t kVariablePitch = 0x01;

// Stores numbers low byte first at absolute offsets. It does not grow b, so the bytes must exist
// before a call; 0x0200 is stored as 00 02.
struct Writer {
    std::vector<uint8_t> b;
    void U8(std::size_t at, unsigned v) { b[at] = static_cast<uint8_t>(v); }
    void U16(std::size_t at, unsigned v) {
        b[at] = static_cast<uint8_t>(v);
        b[at + 1] = static_cast<uint8_t>(v >> 8);
    }
    void U32(std::size_t at, unsigned long v) {
        for (int k = 0; k < 4; ++k) b[at + static_cast<std::size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
    }
};

// A glyph 10 wide and 13 high takes two byte columns, 26 bytes. At() answers false beyond the
// cell, which leaves the six spare bits of the second column zero.
std::vector<uint8_t> Columns(const Bitmap& g) {
    std::vector<uint8_t> out;
    for (int col = 0; col < (g.w + 7) / 8; ++col)
        for (int y = 0; y < g.h; ++y) {
            uint8_t byte = 0;
            for (int k = 0; k < 8; ++k)
                if (g.At(col * 8 + k, y)) byte = static_cast<uint8_t>(byte | (0x80 >> k));
            out.push_back(byte);
        }
    return out;
}

}  // namespace

std::vector<uint8_t> FntFile(const Face& f) {
    const FaceDesign& d = *f.design;
    const int count = kLastChar - kFirstChar + 1;
    // 224 codes and the extra entry make 225 entries of 4 bytes, 900 in all, so the glyph bits
    // begin at 118 + 900 = 1018.
    const std::size_t table = kHeaderSize, tableSize = 4 * static_cast<std::size_t>(count + 1);
    Writer w;
    w.b.assign(table + tableSize, 0);

    // The bits of each glyph, once: glyphs that look alike (the codes without
    // a character and the default glyph, the space and the no-break space)
    // share them.
    std::map<std::vector<uint8_t>, std::size_t> placed;
    std::vector<std::size_t> offsets(static_cast<std::size_t>(count));
    unsigned widthBytes = 0;
    for (int c = kFirstChar; c <= kLastChar; ++c) {
        const Bitmap& g = f.glyphs[static_cast<std::size_t>(c)];
        std::vector<uint8_t> bits = Columns(g);
        // The key is the bits alone. Blank glyphs 3 and 5 wide can share one run, since each table
        // entry carries its own width.
        auto it = placed.find(bits);
        if (it == placed.end()) {
            it = placed.emplace(bits, w.b.size()).first;
            w.b.insert(w.b.end(), bits.begin(), bits.end());
        }
        offsets[static_cast<std::size_t>(c - kFirstChar)] = it->second;
        // Counts every code's byte columns, including those of glyphs whose bits are shared.
        widthBytes += static_cast<unsigned>((g.w + 7) / 8);
    }
    const std::size_t faceName = w.b.size();
    w.b.insert(w.b.end(), d.faceName, d.faceName + std::strlen(d.faceName) + 1);
    // Glyph offsets are stored in 16 bits, so a larger file would have them cut off.
    if (w.b.size() > 0xFFFF) {
        std::fprintf(stderr, "nubo_fontgen: %s: more than 64 KB, too large for a version 2.0 file\n", d.file);
        std::exit(3);
    }

    for (int i = 0; i <= count; ++i) {
        // The last entry, the absolute space, is the space again.
        int c = i < count ? kFirstChar + i : ' ';
        std::size_t at = table + 4 * static_cast<std::size_t>(i);
        w.U16(at, static_cast<unsigned>(f.glyphs[static_cast<std::size_t>(c)].w));
        w.U16(at + 2, static_cast<unsigned>(offsets[static_cast<std::size_t>(c - kFirstChar)]));
    }

    w.U16(0, 0x0200);  // dfVersion
    w.U32(2, w.b.size());
    // The spare 61st byte takes snprintf's terminator, leaving the full 60-byte field for text; a
    // longer text is cut, a shorter one padded with zeros.
    char copyright[61] = {};
    std::snprintf(copyright, sizeof copyright, "Nubo's own %s, drawn by nubo_fontgen", d.title);
    std::memcpy(&w.b[6], copyright, 60);
    w.U16(66, 0);  // dfType: raster, bits in the file
    w.U16(68, static_cast<unsigned>(d.points));
    w.U16(70, 96);  // dfVertRes
    w.U16(72, 96);  // dfHorizRes
    w.U16(74, static_cast<unsigned>(d.ascent));
    w.U16(76, static_cast<unsigned>(d.internalLeading));
    w.U16(78, 0);  // dfExternalLeading
    w.U8(80, 0);   // dfItalic
    w.U8(81, 0);   // dfUnderline
    w.U8(82, 0);   // dfStrikeOut
    w.U16(83, static_cast<unsigned>(d.weight));
    w.U8(85, 0);   // dfCharSet: ANSI
    w.U16(86, 0);  // dfPixWidth: variable
    w.U16(88, static_cast<unsigned>(d.height));
    w.U8(90, kFamilySwiss | kVariablePitch);
    w.U16(91, static_cast<unsigned>(f.avgWidth));
    w.U16(93, static_cast<unsigned>(f.maxWidth));
    w.U8(95, kFirstChar);
    w.U8(96, kLastChar);
    // Stored relative to the first character: 0x7F - 0x20 = 0x5F. The break character below is
    // relative too, and comes to 0.
    w.U8(97, kDefaultChar - kFirstChar);
    w.U8(98, ' ' - kFirstChar);  // dfBreakChar
    // Rounded up to an even number of bytes: 301 becomes 302.
    w.U16(99, (widthBytes + 1) & ~1u);
    w.U32(101, 0);  // dfDevice: none
    w.U32(105, faceName);
    w.U32(109, 0);  // dfBitsPointer: set by Windows on loading
    w.U32(113, table + tableSize);
    w.U8(117, 0);
    return w.b;
}

}  // namespace fontgen
