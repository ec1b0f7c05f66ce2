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
