// Text as the rest of the platform sees it (start-up, the dialog manager,
// tests).
//
// Glyphs come from bitmap font files read through FreeType, by default
// Debian's X11 75-dpi fonts in /usr/share/fonts/X11/75dpi (package
// xfonts-75dpi); NUBO_FONT_DIR in the environment names another folder.  It
// is read when a font is first needed and again after GdiFontReset.
//
// Without its font files the GDI still makes logical fonts, but every call
// that measures or draws text with them fails: GetTextMetrics and
// GetTextExtentPoint give FALSE, GetTextExtent and DrawText 0, TextOut and
// ExtTextOut FALSE (ExtTextOut with no characters still fills its
// rectangle).  Nothing is ever drawn as blank text in silence: start-up asks
// GdiFontsAvailable and says what is missing.
#pragma once

#include <string>

#include <windows.h>

namespace nubo {

// Whether the faces that windows and dialogs need can be loaded; if not,
// *why (when given) gets one line naming the missing file, without a
// program-name prefix.
bool GdiFontsAvailable(std::string* why);

// The folder the font files are read from.
std::string GdiFontDir();

// Drops every loaded face and rendered glyph (the next use loads them again,
// from the folder NUBO_FONT_DIR names then).  Logical fonts stay valid.
void GdiFontReset();

// The dialog base units of a font: the average width of "A".."Z" and
// "a".."z" (their total over 52, rounded) and the cell height.  One
// horizontal dialog unit is a quarter of *cx, one vertical unit an eighth
// of *cy.  False for a bad handle or when the font cannot be realised.
bool GdiFontDialogUnits(HFONT hfont, int* cx, int* cy);

}  // namespace nubo
