// Drawing objects: stock objects, brushes, selection and deletion.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/pool.h"
#include "platform/gdi/rect.h"
#include "platform/gdi/rop.h"
#include "platform/kernel/debug_channel.h"

#include <windows.h>

namespace nubo::gdi {
namespace {

// Keeps the drawing objects that programs hold by handle: it makes the stock ones on first use,
// turns handles into typed objects, and governs selection into DCs and deletion. Selections are
// counted in nSelected, which SelectDefaults and SelectObject raise and DeselectAll or a
// replacement lowers; DeleteObject refuses while the count is above zero. A bitmap's pixels may be
// owed, as a deferred copy, a pending mask or a blank fill, and the MaterializePixels functions
// settle that debt before the pixels are read or drawn on.
constexpr int kStockCount = SYSTEM_FIXED_FONT + 1;

// The twenty static colours of the default palette, as Windows reserves them.
constexpr PALETTEENTRY kDefaultPalette[20] = {
    {0x00, 0x00, 0x00, 0}, {0x80, 0x00, 0x00, 0}, {0x00, 0x80, 0x00, 0}, {0x80, 0x80, 0x00, 0}, {0x00, 0x00, 0x80, 0},
    {0x80, 0x00, 0x80, 0}, {0x00, 0x80, 0x80, 0}, {0xC0, 0xC0, 0xC0, 0}, {0xC0, 0xDC, 0xC0, 0}, {0xA6, 0xCA, 0xF0, 0},
    {0xFF, 0xFB, 0xF0, 0}, {0xA0, 0xA0, 0xA4, 0}, {0x80, 0x80, 0x80, 0}, {0xFF, 0x00, 0x00, 0}, {0x00, 0xFF, 0x00, 0},
    {0xFF, 0xFF, 0x00, 0}, {0x00, 0x00, 0xFF, 0}, {0xFF, 0x00, 0xFF, 0}, {0x00, 0xFF, 0xFF, 0}, {0xFF, 0xFF, 0xFF, 0},
};

// The obj array is indexed by the stock constants, and an index that MakeStock does not fill stays
// 0. The 1x1 bitmap has no such constant, hence its own field.
struct StockTable {
    std::array<HGDIOBJ, kStockCount> obj{};
    HBITMAP hbmDefault = 0;
};

// Ownership moves into the handle table. The permanent mark is what makes DeleteObject refuse the
// handle later.
template <class T>
HGDIOBJ MakePermanent(Kind kind, std::unique_ptr<T> obj) {
    HGDIOBJ h = HandleAlloc(kind, std::move(obj));
    HandleMarkPermanent(h);
    return h;
}

HGDIOBJ StockBrush(bool fNull, COLORREF color) {
    auto b = std::make_unique<BrushObj>();
    b->fNull = fNull;
    b->color = color;
    return MakePermanent(Kind::Brush, std::move(b));
}

HGDIOBJ StockPen(bool fNull, COLORREF color) {
    auto p = std::make_unique<PenObj>();
    p->fNull = fNull;
    p->color = color;
    return MakePermanent(Kind::Pen, std::move(p));
}

StockTable MakeStock() {
    StockTable t;
    t.obj[WHITE_BRUSH] = StockBrush(false, RGB(255, 255, 255));
    t.obj[LTGRAY_BRUSH] = StockBrush(false, RGB(192, 192, 192));
    t.obj[GRAY_BRUSH] = StockBrush(false, RGB(128, 128, 128));
    t.obj[DKGRAY_BRUSH] = StockBrush(false, RGB(64, 64, 64));
    t.obj[BLACK_BRUSH] = StockBrush(false, RGB(0, 0, 0));
    t.obj[NULL_BRUSH] = StockBrush(true, 0);
    t.obj[WHITE_PEN] = StockPen(false, RGB(255, 255, 255));
    t.obj[BLACK_PEN] = StockPen(false, RGB(0, 0, 0));
    t.obj[NULL_PEN] = StockPen(true, 0);
    // Each font stores only its LOGFONT. No face is loaded here, so the stock table can be made
    // without any font file.
    for (int i :
         {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT, SYSTEM_FIXED_FONT}) {
        auto f = std::make_unique<FontObj>();
        f->stockIndex = i;
        f->lf = StockLogFont(i);
        t.obj[i] = MakePermanent(Kind::Font, std::move(f));
    }
    auto pal = std::make_unique<PaletteObj>();
    pal->entries.assign(std::begin(kDefaultPalette), std::end(kDefaultPalette));
    t.obj[DEFAULT_PALETTE] = MakePermanent(Kind::Palette, std::move(pal));
    auto bm = std::make_unique<BitmapObj>();
    // One real pixel backs the bitmap although it reports 1 bit per pixel; GetObject then gives a
    // row of (1 * 1 + 15) / 16 * 2 = 2 bytes.
    bm->pm = Pixmap(1, 1, 0);
    bm->bitsPixel = 1;
    t.hbmDefault = MakePermanent(Kind::Bitmap, std::move(bm));
    return t;
}

// Outlives GdiReset: stock objects are permanent handles of the object
// table, made once per process on first use.
StockTable& stock() {
    // Built on the first call, so MakeStock must not reach Stock or StockBitmap: entering this
    // initialisation again while it runs is undefined.
    static StockTable t = MakeStock();
    return t;
}

// A DC or a dead handle gives nullptr, which keeps DCs out of the selection counts and out of
// DeleteObject.
GdiObject* AsGdiObject(HGDIOBJ h) {
    switch (HandleKind(h)) {
    case Kind::Bitmap: return HandleAs<BitmapObj>(h, Kind::Bitmap);
    case Kind::Brush: return HandleAs<BrushObj>(h, Kind::Brush);
    case Kind::Pen: return HandleAs<PenObj>(h, Kind::Pen);
    case Kind::Font: return HandleAs<FontObj>(h, Kind::Font);
    case Kind::Palette: return HandleAs<PaletteObj>(h, Kind::Palette);
    default: return nullptr;
    }
}

}  // namespace

void WarnNotLive(uint16_t h, Kind want, CallSite where) {
    // Tested first, so that a silent channel costs no handle lookup or formatting.
    if (!DebugChannelOn(DebugChannel::gdi)) return;
    // Kind::None wanted: any drawing object.
    const char* wanted = want == Kind::None ? "drawing object" : KindName(want);
    Kind is = HandleKind(h);
    if (is == Kind::None) {
        DebugSay(DebugChannel::gdi, "warn", where, "0x%04X is not a live %s (freed, or never made)", h, wanted);
    } else {
        DebugSay(DebugChannel::gdi, "warn", where, "0x%04X is a %s, not a %s", h, KindName(is), wanted);
    }
}

// Warns on a bad handle, unlike the getters below: GetObject uses those to try one kind after
// another, where a miss is normal.
DcObj* GetDc(HDC hdc, CallSite where) {
    DcObj* dc = HandleAs<DcObj>(hdc, Kind::Dc);
    if (!dc) WarnNotLive(hdc, Kind::Dc, where);
    return dc;
}
BitmapObj* GetBitmap(HBITMAP hbm) { return HandleAs<BitmapObj>(hbm, Kind::Bitmap); }
BrushObj* GetBrush(HBRUSH hbr) { return HandleAs<BrushObj>(hbr, Kind::Brush); }
PaletteObj* GetPalette(HPALETTE hpal) { return HandleAs<PaletteObj>(hpal, Kind::Palette); }
FontObj* GetFont(HFONT hfont) { return HandleAs<FontObj>(hfont, Kind::Font); }

// The target's size is read anew on each call, so a resized pixmap is followed. With a 100 x 80
// target and a surface clip of (-10, 20, 50, 200) the result is (0, 20, 50, 80). No valid target
// gives an empty rectangle.
RECT DeviceClip(const DcObj& dc) {
    if (!dc.target || !dc.target->Valid()) return RECT{0, 0, 0, 0};
    RECT all{0, 0, dc.target->cx, dc.target->cy};
    return RectIntersect(all, dc.fSurface ? dc.clip : all);
}

// A surface DC draws into a pixmap that belongs to someone else, so it has no bitmap and nothing
// owed; callers take nullptr to mean that.
BitmapObj* BitmapOf(const DcObj& dc) { return dc.fSurface ? nullptr : GetBitmap(dc.hbm); }

void MaterializePixels(BitmapObj& bm) {
    if (bm.deferred.src) MaterializeDeferredCopy(bm);
    if (bm.fMask) FlushPendingMask(bm);
    // While fBlank is set the bitmap counts as all zeros but the buffer has not been cleared, so
    // its contents mean nothing until the fill below.
    if (!bm.fBlank) return;
    std::fill(bm.pm.px.begin(), bm.pm.px.end(), 0u);
    bm.fBlank = false;
}

void MaterializePixels(DcObj& dc) {
    if (BitmapObj* bm = BitmapOf(dc)) MaterializePixels(*bm);
}

// Call this before drawing, with rc in pixmap coordinates: a fill made afterwards would wipe out
// the new pixels. It skips work whose result the operation would overwrite unread.
void MaterializePixelsForRop(DcObj& dc, const RECT& rc, uint8_t code) {
    BitmapObj* bm = BitmapOf(dc);
    if (!bm) return;
    if (bm->fMask) FlushPendingMask(*bm);
    if (bm->deferred.src) {
        // An operation that reads the destination, such as PATINVERT, needs the copy made. One
        // that does not, such as SRCCOPY, only has rc taken into account in what is still to be
        // copied.
        if (RopUsesDst(code)) {
            MaterializeDeferredCopy(*bm);
        } else {
            TrimDeferredCopy(*bm, rc);
        }
    }
    if (!bm->fBlank) return;
    // On a blank 10 x 10 bitmap, rc (0, 0, 10, 10) covers everything and the zero fill is dropped;
    // (0, 0, 10, 9) leaves the last row unwritten, so the fill must happen. The caller must then
    // really write every pixel of rc.
    if (!RopUsesDst(code) && rc.left <= 0 && rc.top <= 0 && rc.right >= bm->pm.cx && rc.bottom >= bm->pm.cy) {
        bm->fBlank = false;
        return;
    }
    MaterializePixels(*bm);
}

// Also false for a surface DC, since nothing is known here about pixels that others own.
bool XClean(const DcObj& dc) {
    const BitmapObj* bm = BitmapOf(dc);
    return bm && !bm->fExposed;
}

void ReportDamage(DcObj& dc, const RECT& rc) {
    // Empty rectangles stop here, which keeps the promise that onDamage never receives one.
    if (dc.onDamage && !RectEmpty(rc)) dc.onDamage(rc);
}

HGDIOBJ Stock(int index) {
    // The check must precede the cast below, which would turn a negative index into a huge one.
    if (index < 0 || index >= kStockCount) return 0;
    return stock().obj[static_cast<std::size_t>(index)];
}

HBITMAP StockBitmap() { return stock().hbmDefault; }

// Handles that name no drawing object are passed over, so DeselectAll can hand in fields that are
// 0.
void Selected(HGDIOBJ h) {
    if (GdiObject* o = AsGdiObject(h)) ++o->nSelected;
}

void Unselected(HGDIOBJ h) {
    // Held at zero, since a negative count would hide a later selection from DeleteObject.
    if (GdiObject* o = AsGdiObject(h)) o->nSelected = std::max(0, o->nSelected - 1);
}

// fSurface must be set before this call, as it decides whether the DC gets the stock bitmap. A
// surface DC's target is left as it is.
void SelectDefaults(DcObj& dc) {
    dc.hbr = Stock(WHITE_BRUSH);
    dc.hpen = Stock(BLACK_PEN);
    dc.hfont = Stock(SYSTEM_FONT);
    dc.hpal = Stock(DEFAULT_PALETTE);
    for (HGDIOBJ h : {dc.hbr, dc.hpen, dc.hfont, dc.hpal}) Selected(h);
    if (!dc.fSurface) {
        dc.hbm = StockBitmap();
        Selected(dc.hbm);
        // Points inside the bitmap object. It stays good because a selected bitmap cannot be
        // deleted.
        dc.target = &GetBitmap(dc.hbm)->pm;
    }
}

void DeselectAll(DcObj& dc) {
    for (HGDIOBJ h : {dc.hbm, dc.hbr, dc.hpen, dc.hfont, dc.hpal}) Unselected(h);
    // Clearing the handles after the counts are lowered means a second call lowers nothing twice.
    dc.hbm = dc.hbr = dc.hpen = dc.hfont = dc.hpal = 0;
    dc.target = nullptr;
}

}  // namespace nubo::gdi

using namespace nubo;
using namespace nubo::gdi;

HGDIOBJ WINAPI GetStockObject(int fnObject) { return Stock(fnObject); }

HBRUSH WINAPI CreateSolidBrush(COLORREF clrref) {
    auto b = std::make_unique<BrushObj>();
    // Drops the flag byte of a COLORREF: PALETTERGB's 0x02FF0000 becomes the plain blue
    // 0x00FF0000.
    b->color = clrref & 0x00FFFFFFu;
    return HandleAlloc(Kind::Brush, std::move(b));
}

// The handle's kind picks the DC field to replace, and the former handle is returned so that the
// program can put it back. Every refusal returns 0 and leaves the DC unchanged.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ hgdiobj) {
    DcObj* dc = GetDc(hdc);
    if (!dc) return 0;
    HGDIOBJ* slot = nullptr;
    switch (HandleKind(hgdiobj)) {
    case Kind::Bitmap: {
        BitmapObj* bm = GetBitmap(hgdiobj);  // live: HandleKind said so
        if (dc->fSurface) {
            NUBO_WARN(gdi, "a bitmap cannot be selected into a window's DC 0x%04X", hdc);
            return 0;
        }
        // Must come before the count test: a bitmap already in this DC has a count of 1 and would
        // be taken for another DC's.
        if (hgdiobj == dc->hbm) return hgdiobj;
        // A bitmap lives in one memory DC at a time; the stock one in any.
        if (bm->nSelected > 0 && hgdiobj != StockBitmap()) {
            NUBO_WARN(gdi, "bitmap 0x%04X is selected into another DC already", hgdiobj);
            return 0;
        }
        slot = &dc->hbm;
        // Nothing after this point can fail, so target and hbm always change together.
        dc->target = &bm->pm;
        break;
    }
    case Kind::Brush: slot = &dc->hbr; break;
    case Kind::Pen: slot = &dc->hpen; break;
    case Kind::Font: slot = &dc->hfont; break;
    case Kind::Palette: NUBO_WARN(gdi, "palette 0x%04X goes through SelectPalette", hgdiobj); return 0;
    default: WarnNotLive(hgdiobj, Kind::None); return 0;
    }
    HGDIOBJ old = *slot;
    if (old == hgdiobj) return old;
    // Replacing brush A, selected only here, with a new brush B takes A from 1 to 0, so it may be
    // deleted, and B from 0 to 1.
    Unselected(old);
    Selected(hgdiobj);
    *slot = hgdiobj;
    return old;
}

BOOL WINAPI DeleteObject(HGDIOBJ hgdiobj) {
    Kind kind = HandleKind(hgdiobj);
    GdiObject* o = AsGdiObject(hgdiobj);
    if (!o) {
        WarnNotLive(hgdiobj, Kind::None);
        return FALSE;
    }
    // Tested before the selection count, so a stock object that is in use is refused without a
    // warning.
    if (HandleIsPermanent(hgdiobj)) return FALSE;  // stock objects: as Windows, quietly
    // Windows 3.1 let a program delete an object still selected into a DC and
    // left the DC pointing at freed memory; refusing is the safe rule.
    if (o->nSelected > 0) {
        NUBO_WARN(gdi, "%s 0x%04X is still selected into a DC", KindName(kind), hgdiobj);
        return FALSE;
    }
    // The pixels serve the next bitmap of about that size; a copy into it
    // that was never made need not be.
    if (kind == Kind::Bitmap) {
        auto* bm = static_cast<BitmapObj*>(o);
        // Both pending jobs are dropped before the buffer is given away, since they concern pixels
        // that this bitmap is about to lose.
        ForgetDeferredCopy(*bm);
        ForgetPendingMask(*bm);
        GivePixels(std::move(bm->pm.px));
    }
    return HandleFree(hgdiobj, kind) ? TRUE : FALSE;
}

// A null buffer asks for the size of the description. Otherwise at most cbBuffer bytes are copied,
// possibly cutting the structure short, and the number copied is returned; 0 means failure.
int WINAPI GetObject(HGDIOBJ hgdiobj, int cbBuffer, void FAR* lpvObject) {
    if (cbBuffer < 0) return 0;
    if (BitmapObj* bm = GetBitmap(hgdiobj)) {
        BITMAP info{};
        info.bmType = 0;
        info.bmWidth = bm->pm.cx;
        info.bmHeight = bm->pm.cy;
        // Scan lines are whole 16-bit words, as in every Windows bitmap.
        info.bmWidthBytes = (bm->pm.cx * bm->bitsPixel + 15) / 16 * 2;
        info.bmPlanes = 1;
        info.bmBitsPixel = static_cast<BYTE>(bm->bitsPixel);
        info.bmBits = nullptr;
        if (!lpvObject) return static_cast<int>(sizeof info);
        int n = std::min(cbBuffer, static_cast<int>(sizeof info));
        std::memcpy(lpvObject, &info, static_cast<std::size_t>(n));
        return n;
    }
    if (BrushObj* br = GetBrush(hgdiobj)) {
        LOGBRUSH lb{};
        lb.lbStyle = br->fNull ? BS_NULL : BS_SOLID;
        lb.lbColor = br->fNull ? 0 : br->color;
        lb.lbHatch = 0;
        if (!lpvObject) return static_cast<int>(sizeof lb);
        int n = std::min(cbBuffer, static_cast<int>(sizeof lb));
        std::memcpy(lpvObject, &lb, static_cast<std::size_t>(n));
        return n;
    }
    if (FontObj* font = GetFont(hgdiobj)) {
        if (!lpvObject) return static_cast<int>(sizeof font->lf);
        int n = std::min(cbBuffer, static_cast<int>(sizeof font->lf));
        std::memcpy(lpvObject, &font->lf, static_cast<std::size_t>(n));
        return n;
    }
    if (PaletteObj* pal = GetPalette(hgdiobj)) {
        // A palette describes itself by its number of entries, one WORD.
        WORD n = static_cast<WORD>(pal->entries.size());
        // For the default palette the value copied is 20, while the return value is the 2 bytes of
        // the WORD.
        if (!lpvObject) return static_cast<int>(sizeof n);
        int cb = std::min(cbBuffer, static_cast<int>(sizeof n));
        std::memcpy(lpvObject, &n, static_cast<std::size_t>(cb));
        return cb;
    }
    Kind kind = HandleKind(hgdiobj);
    if (kind == Kind::Pen) {
        NUBO_FIXME(gdi, "GetObject of a %s is not implemented", KindName(kind));
    } else {
        WarnNotLive(hgdiobj, Kind::None);
    }
    return 0;
}

BOOL WINAPI UnrealizeObject(HGDIOBJ hgdiobj) {
    // Brushes have no origin to reset and palettes no hardware mapping on a
    // true-colour screen: the call only checks its handle.
    Kind kind = HandleKind(hgdiobj);
    // Any other handle, live or not, just gives FALSE without a warning.
    return kind == Kind::Brush || kind == Kind::Palette ? TRUE : FALSE;
}
