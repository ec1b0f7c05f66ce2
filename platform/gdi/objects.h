// GDI's own records behind the handles, shared by the files of platform/gdi.
#pragma once

#include <functional>
#include <vector>

#include "platform/gdi/pixmap.h"
#include "platform/kernel/debug_channel.h"
#include "platform/kernel/handles.h"

#include <windows.h>

namespace nubo::gdi {

// Every drawing object counts the DCs it is selected into: such an object
// cannot be deleted (DeleteObject fails) until it is deselected.
struct GdiObject : Object {
    int nSelected = 0;
};

// A copy into a bitmap not made yet (defer.cpp): pixel (x, y) of each
// rectangle still to do is pixel (x + dx, y + dy) of src, as src is now.
struct Deferred {
    static constexpr int kMaxRects = 8;
    const Pixmap* src = nullptr;  // null: nothing deferred
    int dx = 0, dy = 0;
    RECT todo[kMaxRects];
    int nTodo = 0;
};

struct BitmapObj : GdiObject {
    ~BitmapObj() override;
    Pixmap pm;
    int bitsPixel = 32;  // 1 only for the stock 1x1 bitmap of a new memory DC
    // The pixels are owed as black: pm holds whatever a recycled buffer held,
    // and the first use clears it (or a copy over all of it makes that moot).
    bool fBlank = false;
    // Someone outside the GDI was handed the pixels to write (GdiDCPixmap),
    // so they may hold anything in the X byte.  Until then every pixel has
    // been written by this GDI, which always clears it.
    bool fExposed = false;
    Deferred deferred;
    // A mask drawn with SRCAND waits for the picture that follows it
    // (dib.cpp): this bitmap holds the pending mask.
    bool fMask = false;
};

struct BrushObj : GdiObject {
    bool fNull = false;
    COLORREF color = 0;
};

struct PenObj : GdiObject {
    bool fNull = false;
    COLORREF color = 0;
};

struct FontObj : GdiObject {
    int stockIndex = 0;
    LOGFONT lf{};  // as made; font.cpp realises it when text is drawn
};

struct PaletteObj : GdiObject {
    std::vector<PALETTEENTRY> entries;
};

struct DcObj : Object {
    bool fSurface = false;  // draws into someone else's pixmap
    Pixmap* target = nullptr;
    POINT origin{0, 0};     // the device point of logical (0,0)
    RECT clip{0, 0, 0, 0};  // surface DCs only: the device clip (a memory DC clips to its bitmap)
    HBITMAP hbm = 0;        // memory DCs only
    HBRUSH hbr = 0;
    HPEN hpen = 0;
    HFONT hfont = 0;
    HPALETTE hpal = 0;
    COLORREF crText = 0;
    COLORREF crBk = 0x00FFFFFF;
    int bkMode = OPAQUE;
    std::function<void(const RECT&)> onDamage;
};

// The DC behind a handle a program passed, or nullptr; a handle that is no
// live DC is said on the gdi debug channel, once for each caller's line.
DcObj* GetDc(HDC hdc, CallSite where = CallSite::current());
// Says on the gdi channel that h is no live object of the kind wanted (it
// is gone, never was, or is of another kind), once for where.  Kind::None:
// no drawing object of any kind.
void WarnNotLive(uint16_t h, Kind want, CallSite where = CallSite::current());
// The objects behind handles, or nullptr, saying nothing (the GDI's own
// lookups, and calls that try one kind after another).
BitmapObj* GetBitmap(HBITMAP hbm);
BrushObj* GetBrush(HBRUSH hbr);
PaletteObj* GetPalette(HPALETTE hpal);
FontObj* GetFont(HFONT hfont);

// System colour brushes (syscolor.cpp): the brush FillRect and friends use
// for hbr, which may be (HBRUSH)(COLOR_x + 1).
HBRUSH BrushOrSysColor(HBRUSH hbr);

// The rectangle of the DC's pixmap that drawing may touch (device
// coordinates); empty when there is nothing to draw on.
RECT DeviceClip(const DcObj& dc);

// The bitmap a memory DC draws into, or nullptr (a surface DC).
BitmapObj* BitmapOf(const DcObj& dc);

// Pixels a bitmap is owed (the rest of platform/gdi calls these before it
// touches a bitmap's pixels): a deferred copy not made yet, a pending mask
// not drawn yet, the black of a new bitmap whose buffer was recycled.

// Makes every owed pixel of the DC's bitmap real, before its pixels are
// read or partly written.  Nothing for a surface DC.
void MaterializePixels(DcObj& dc);
void MaterializePixels(BitmapObj& bm);
// The same before the raster operation `code` writes rc (device
// coordinates, clipped): when it writes every pixel there without reading
// any, a deferred copy need not be made there, and a blank bitmap covered
// whole needs no clearing.
void MaterializePixelsForRop(DcObj& dc, const RECT& rc, uint8_t code);

// Deferred copies (defer.cpp).  A SRCCOPY over a whole bitmap out of a
// pixmap whose owner reports its changes (GdiTrackPixmap) is only noted;
// the pixels are copied when the bitmap is first read, or not at all where
// they are overwritten first (the sprite engine's work surface takes the
// screen under it and at once lays the saved background over most of it).
// DeferCopy notes such a copy, or says false (the caller copies now).
bool DeferCopy(DcObj& dst, const RECT& rc, const DcObj& src, int sx, int sy);
// Makes a bitmap's deferred copy now.
void MaterializeDeferredCopy(BitmapObj& bm);
// Makes every deferred copy out of pm, before pm changes.
void MaterializeCopiesFrom(const Pixmap* pm);
// Takes rc (about to be written whole, without reading) out of a bitmap's
// deferred copy; makes the rest at once when that is no longer a few
// rectangles.
void TrimDeferredCopy(BitmapObj& bm, const RECT& rc);
// Forgets a bitmap's deferred copy (the bitmap goes, or is overwritten whole).
void ForgetDeferredCopy(BitmapObj& bm);

// The pending mask (dib.cpp): drawn now, or forgotten (the bitmap goes, or
// is overwritten whole).
void FlushPendingMask(BitmapObj& bm);
void ForgetPendingMask(BitmapObj& bm);

// Whether every pixel of the DC's pixmap has its X byte 0, as this GDI writes
// it: true for a bitmap whose pixels were never handed out.  A fast path may
// then leave a pixel alone where the general rule would only clear its X byte.
bool XClean(const DcObj& dc);

// Hands a written rectangle (device coordinates) to the DC's damage
// callback (surface DCs); an empty one is not reported.
void ReportDamage(DcObj& dc, const RECT& rc);

// Stock objects, made on first use and permanent.
HGDIOBJ Stock(int index);
HBITMAP StockBitmap();  // the 1x1 monochrome bitmap of a new memory DC

// Gives a new DC the default objects (selected, counted).
void SelectDefaults(DcObj& dc);
// Deselects everything a DC holds, before it is freed.
void DeselectAll(DcObj& dc);

// Counted selection of one object; Unselect(0) does nothing.
void Selected(HGDIOBJ h);
void Unselected(HGDIOBJ h);

}  // namespace nubo::gdi
