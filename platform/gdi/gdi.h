// GDI as the rest of the platform sees it (window system, backends, tests).
//
// A program sees only the Windows calls of windows.h.  The window system
// draws windows into pixmaps it owns (backing stores, the screen) through
// surface DCs: ordinary DCs, usable with every drawing call, whose pixels
// belong to someone else and whose every write is reported as damage.
//
// Rules of this GDI a program can notice:
// - Every DC and compatible bitmap is 32-bit XRGB, whatever DC it is made
//   compatible with; only the 1x1 stock bitmap of a new memory DC reports
//   1 bit per pixel.  CreateCompatibleBitmap needs a live DC (NULL fails) and
//   answers an empty size with that stock bitmap.
// - DeleteObject refuses stock objects and any object still selected into a
//   DC (Windows 3.1 deleted it and left the DC dangling).
// - RealizePalette maps no entries on the true-colour screen: 0.
// - A raster operation that uses the pattern draws nothing with NULL_BRUSH.
#pragma once

#include <functional>

#include "platform/gdi/pixmap.h"

#include <windows.h>

namespace nubo {

// A DC drawing into `target`, which the caller owns and keeps alive (it may
// resize it; the DC re-reads its size on every call).  Logical (0,0) is the
// pixmap point `origin`; drawing is clipped to `clip` (pixmap coordinates,
// further limited to the pixmap).  After every call that wrote pixels,
// `onDamage` (if set) receives the rectangle written, in pixmap coordinates,
// never empty.  The DC starts like every DC: white brush, black pen, system
// font, default palette, black text on white.  A bitmap cannot be selected
// into it, and DeleteDC refuses it.  Returns 0 when target is null.
HDC GdiCreateSurfaceDC(Pixmap* target, POINT origin, RECT clip, std::function<void(const RECT&)> onDamage = {});

// Moves a surface DC's origin and clip (for a window that moved or resized).
bool GdiSetSurfaceDC(HDC hdc, POINT origin, RECT clip);

// Frees a surface DC; false for anything else.
bool GdiDeleteSurfaceDC(HDC hdc);

// The pixels of a bitmap, or nullptr for a bad handle.
const Pixmap* GdiBitmapPixmap(HBITMAP hbm);

// The pixels a DC draws into (a memory DC: its selected bitmap's), or nullptr.
// They may be written: from then on the GDI takes nothing for granted about
// that bitmap's X bytes (which its own drawing always leaves 0).
Pixmap* GdiDCPixmap(HDC hdc);

// Frees the pixel buffers that deleted bitmaps left for the next ones.
void GdiFreeCaches();

// Takes the GDI's process state back to its start (state.h): every deferred
// copy and the pending mask are made into their bitmaps first, then the
// tracked pixmaps, the pool of buffers and the scratch rows are forgotten.
// Live objects stay alive; stock objects and the fast-path switch are kept.
void GdiReset();

// A pixmap whose owner reports every change it makes to it other than
// through a DC, and its end (a window's backing store).  A copy out of it
// into a new bitmap may then wait until the bitmap is first read, and need
// not be made where the bitmap is overwritten first.  Changing: before the
// owner writes it (or moves, resizes or frees it without untracking it);
// untrack: before it goes.  A surface DC's pixmap handed out by GdiDCPixmap
// is untracked.
void GdiTrackPixmap(const Pixmap* pm);
void GdiPixmapChanging(const Pixmap* pm);
void GdiUntrackPixmap(const Pixmap* pm);

// The raster engine's fast paths: the raster operations done four pixels at
// a time, pictures converted and combined in one loop, runs of a picture
// that cannot change the destination skipped.  On by default;
// NUBO_GDI_NOFAST=1 in the environment turns them off at start, leaving the
// plain rule pixel by pixel.  Results are the same either way.
void GdiSetFastPaths(bool on);
bool GdiFastPaths();

}  // namespace nubo
