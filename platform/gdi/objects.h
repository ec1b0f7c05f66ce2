// GDI's own records behind the handles, shared by the files of platform/gdi.
#pragma once

#include <functional>
#include <vector>

#include "platform/gdi/pixmap.h"
#include "platform/kernel/handles.h"

#include <windows.h>

namespace nubo::gdi {

// Every drawing object counts the DCs it is selected into: such an object
// cannot be deleted (DeleteObject fails) until it is deselected.
struct GdiObject : Object {
    int nSelected = 0;
};

struct BitmapObj : GdiObject {
    Pixmap pm;
    int bitsPixel = 32;  // 1 only for the stock 1x1 bitmap of a new memory DC
    // The pixels are owed as black: pm holds whatever a recycled buffer held,
    // and the first use clears it (or a copy over all of it makes that moot).
    bool fBlank = false;
    // Someone outside the GDI was handed the pixels to write (GdiDCPixmap),
    // so they may hold anything in the X byte.  Until then every pixel has
    // been written by this GDI, which always clears it.
    bool fExposed = false;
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
};

struct PaletteObj : GdiObject {
    std::vector<PALETTEENTRY> entries;
};

struct DcObj : Object {
    bool fSurface = false;  // draws into someone else's pixmap
    Pixmap* target = nullptr;
    POINT origin{0, 0};  // the device point of logical (0,0)
    RECT clip{0, 0, 0, 0};  // surface DCs only: the device clip (a memory DC clips to its bitmap)
    HBITMAP hbm = 0;  // memory DCs only
    HBRUSH hbr = 0;
    HPEN hpen = 0;
    HFONT hfont = 0;
    HPALETTE hpal = 0;
    COLORREF crText = 0;
    COLORREF crBk = 0x00FFFFFF;
    int bkMode = OPAQUE;
    std::function<void(const RECT&)> onDamage;
};

DcObj* GetDc(HDC hdc);
BitmapObj* GetBitmap(HBITMAP hbm);
BrushObj* GetBrush(HBRUSH hbr);
PaletteObj* GetPalette(HPALETTE hpal);

// The rectangle of the DC's pixmap that drawing may touch (device
// coordinates); empty when there is nothing to draw on.
RECT DeviceClip(const DcObj& dc);

// The bitmap a memory DC draws into, or nullptr (a surface DC).
BitmapObj* BitmapOf(const DcObj& dc);

// Makes the DC's pixels real before they are read or partly written: a blank
// bitmap is cleared to black.
void Ready(DcObj& dc);
void Ready(BitmapObj& bm);
// The same before the raster operation `code` writes rc (device
// coordinates, clipped): when it writes every pixel without reading any, a
// blank bitmap needs no clearing.
void ReadyFor(DcObj& dc, const RECT& rc, uint8_t code);

// Whether every pixel of the DC's pixmap has its X byte 0, as this GDI writes
// it: true for a bitmap whose pixels were never handed out.  A fast path may
// then leave a pixel alone where the general rule would only clear its X byte.
bool XClean(const DcObj& dc);

// Reports a written rectangle (device coordinates, not empty).
void Damage(DcObj& dc, const RECT& rc);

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
