// Text as the rest of the platform sees it (start-up, the dialog manager,
// the headless desktop, tests).
//
// The system has three faces of its own, drawn by tools/fontgen and built
// into the program (platform/gdi/fonts/): the dialog face, regular and
// bold, in the role of Windows 3.1's "Helv" / "MS Sans Serif" 8, and the
// System face.  No font file is opened at run time.
//
// A face that cannot be loaded (FreeType refuses it; tests make that happen
// with FailNth("FT_New_Memory_Face", ...)) is said once on standard error.
// The GDI still makes logical fonts then, but every call that measures or
// draws text with that face fails: GetTextMetrics and GetTextExtentPoint
// give FALSE, GetTextExtent and DrawText 0, TextOut and ExtTextOut FALSE
// (ExtTextOut with no characters still fills its rectangle).  Nothing is
// ever drawn as blank text in silence.
#pragma once

#include <cstdint>
#include <string>

#include <windows.h>

namespace nubo {

enum class GdiFace { Sans, SansBold, System, Count };

// Whether every face can be loaded; if not, *why (when given) gets one line
// naming the face that cannot, without a program-name prefix.
bool GdiFontsAvailable(std::string* why);

// Drops every loaded face and rendered glyph (the next use loads them
// again).  Logical fonts stay valid.
void GdiFontReset();

// Why text in a font cannot be drawn ("cannot load the bold dialog face
// (sans8b.fnt): ..."), or "" when it can.
std::string GdiFontFailureOf(HFONT hfont);

// The dialog base units of a font: the average width of "A".."Z" and
// "a".."z" (their total over 52, rounded) and the cell height.  One
// horizontal dialog unit is a quarter of *cx, one vertical unit an eighth
// of *cy.  False for a bad handle or when the font cannot be realised.
bool GdiFontDialogUnits(HFONT hfont, int* cx, int* cy);

// Text in one of the faces straight into 32-bit pixels (cx x cy, stride cx),
// for pictures made before there is any DC (the headless desktop): the
// glyphs' ink in `xrgb` with the cell's top-left corner at (x, y), clipped
// to the pixels.  The width drawn, or -1 when the face cannot be loaded.
int GdiFaceDrawText(GdiFace face, uint32_t* px, int cx, int cy, int x, int y, const char* text, uint32_t xrgb);

// The width of text in a face, or -1 when the face cannot be loaded; its
// height in *cy when given.
int GdiFaceTextExtent(GdiFace face, const char* text, int* cy = nullptr);

}  // namespace nubo
