// Fonts inside the GDI: the faces that logical fonts are realised to, and
// their rendered glyphs.
//
// A logical font (FontObj) is only a LOGFONT, as in Windows.  Drawing or
// measuring with it realises it: the font mapper picks one of the system's
// three faces, drawn by tools/fontgen as Windows font resources (.FNT),
// built into the program and read by FreeType's Windows font driver, and
// loads it on first use.  Loaded faces and their glyphs live in the font
// cache, one record dropped whole by FontCacheReset; no logical font points
// into it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/text.h"

#include <windows.h>

namespace nubo::gdi {

// One character of a face: its advance, and its ink as a mask (each byte 0
// or 1) whose top-left pixel lies `left` pixels right of the pen and `top`
// rows above the baseline; an empty mask for a space.
struct Glyph {
    bool fReady = false;
    int advance = 0;
    int left = 0, top = 0;
    int cx = 0, cy = 0;
    std::vector<uint8_t> mask;  // cx * cy, row after row
};

struct Face {
    std::string faceName;           // what GetTextFace tells: the file's own
    TEXTMETRIC tm{};                // as the file gives it
    void* ft = nullptr;             // FT_Face
    std::array<Glyph, 256> glyphs;  // by ANSI code, rendered when first drawn
};

// One of the built-in faces, loaded now if need be; nullptr when it cannot
// be loaded (said once on standard error).  The pointer lasts until the next
// FontCacheReset.
Face* FaceOf(GdiFace which);

// The face a LOGFONT is drawn with: the dialog face for "Helv", "MS Sans
// Serif" and "MS Shell Dlg", bold from FW_SEMIBOLD up; the System face for
// every other name.
GdiFace FaceFor(const LOGFONT& lf);

// That face, loaded; nullptr when it cannot be.
Face* RealizeFont(const LOGFONT& lf);

// The face's metrics, as its file gives them.
const TEXTMETRIC& FaceMetrics(Face& face);

// The glyph of one ANSI character (rendered on first use; a code the face
// has no character for gets the face's default glyph).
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

// Drops every loaded face and glyph, and forgets which faces failed.
void FontCacheReset();

}  // namespace nubo::gdi
