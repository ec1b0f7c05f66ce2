// Fonts inside the GDI: the faces that logical fonts are realised to, and
// their rendered glyphs.
//
// A logical font (FontObj) is only a LOGFONT, as in Windows.  Drawing or
// measuring with it realises it: the font mapper picks one face out of a
// fixed table of bitmap fonts (Debian's X11 75-dpi Helvetica, Times and
// Courier, read through FreeType) and loads it on first use.  Loaded faces
// and their glyphs live in the font cache, one record dropped whole by
// FontCacheReset; no logical font points into it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

namespace nubo::gdi {

// One character of a face, rendered without anti-aliasing: each mask byte
// is 0 or 1.  The mask's top-left pixel lies `left` pixels right of the pen
// and `top` rows above the baseline.
struct Glyph {
    bool fReady = false;
    int advance = 0;
    int left = 0, top = 0;
    int cx = 0, cy = 0;
    std::vector<uint8_t> mask;  // cx * cy, row after row
};

struct Face {
    std::string path;
    std::string faceName;           // what GetTextFace tells
    TEXTMETRIC tm{};                // tmMaxCharWidth 0 until FaceMetrics
    int padTop = 0;                 // rows of leading added above the file's own ascent
    void* ft = nullptr;             // FT_Face
    std::array<Glyph, 256> glyphs;  // by ANSI code, rendered when first drawn
};

// The face a LOGFONT is drawn with, or nullptr when no font file can be
// read at all.  The pointer lasts until the next FontCacheReset.
Face* RealizeFont(const LOGFONT& lf);

// The face's metrics, all of them worked out (tmMaxCharWidth renders every
// glyph, so it waits for the first caller).
const TEXTMETRIC& FaceMetrics(Face& face);

// The glyph of one ANSI character (rendered on first use; a character the
// face lacks gets the face's default glyph).
const Glyph& GlyphOf(Face& face, unsigned char ch);

// The LOGFONT of a stock font (SYSTEM_FONT, ANSI_VAR_FONT, ...).
LOGFONT StockLogFont(int index);

struct DcObj;

// The face of the font selected into a DC, and that font's LOGFONT; nullptr
// when it cannot be realised.
Face* FaceOfDc(const DcObj& dc, const LOGFONT** lf);

// n characters to draw: their advances (dx, when given, replaces the
// glyphs' own) and which of them get a mnemonic underline.
struct TextRun {
    const unsigned char* s = nullptr;
    int n = 0;
    const int* dx = nullptr;
    const uint8_t* underline = nullptr;
};

// The run's width: the sum of its advances.
int64_t RunWidth(Face& face, const TextRun& run);

// Draws a run with its cell's top-left corner at logical (x, y): glyph
// pixels in the text colour, and in OPAQUE mode the cell behind them in the
// background colour; never any other colour.  Clipped to the DC, and to
// *clip (logical) when given.  Reports what it wrote as damage.
void DrawRun(DcObj& dc, Face& face, const LOGFONT& lf, int64_t x, int64_t y, const TextRun& run, const RECT* clip,
             bool fOpaque);

// Drops every loaded face and glyph, and reads the font folder from the
// environment again on next use.
void FontCacheReset();

}  // namespace nubo::gdi
