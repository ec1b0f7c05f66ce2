// Device contexts: memory DCs over bitmaps, surface DCs over pixmaps that
// belong to the window system, and compatible bitmaps.
#include <memory>
#include <utility>

#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/pool.h"
#include "platform/kernel/debug_channel.h"
#include "platform/kernel/fail.h"

#include <windows.h>

using namespace nubo;
using namespace nubo::gdi;

namespace {

// Beyond this a bitmap is refused rather than risking the process's memory.
constexpr int kMaxBitmapSide = 32767;
constexpr long long kMaxBitmapPixels = 64LL * 1024 * 1024;

}  // namespace

HDC WINAPI CreateCompatibleDC(HDC hdc) {
    // NULL means the screen; any other DC must be alive.
    if (hdc != 0 && !GetDc(hdc)) return 0;
    if (FailHere("CreateCompatibleDC")) return 0;
    HDC h = HandleAlloc(Kind::Dc, std::make_unique<DcObj>());
    // Defaults are selected only once the DC surely exists, so that a full
    // object table leaves no selection counted.
    if (h) SelectDefaults(*GetDc(h));
    return h;
}

BOOL WINAPI DeleteDC(HDC hdc) {
    DcObj* dc = GetDc(hdc);
    if (!dc) return FALSE;
    if (dc->fSurface) {
        NUBO_WARN(gdi, "0x%04X is a window's DC: ReleaseDC or EndPaint frees it", hdc);
        return FALSE;
    }
    DeselectAll(*dc);
    return HandleFree(hdc, Kind::Dc) ? TRUE : FALSE;
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int nWidth, int nHeight) {
    if (!GetDc(hdc)) return 0;
    if (nWidth < 0 || nHeight < 0) return 0;
    // Windows answers an empty size with its 1x1 monochrome stock bitmap.
    if (nWidth == 0 || nHeight == 0) return StockBitmap();
    if (nWidth > kMaxBitmapSide || nHeight > kMaxBitmapSide ||
        static_cast<long long>(nWidth) * nHeight > kMaxBitmapPixels) {
        NUBO_WARN(gdi, "%d x %d pixels is more than this GDI makes", nWidth, nHeight);
        return 0;
    }
    if (FailHere("CreateCompatibleBitmap")) return 0;
    // Every DC of this platform has the screen's format: 32-bit XRGB.  The
    // contents are undefined in Windows; here they start black.  A recycled
    // buffer is cleared only when something first looks at it: most bitmaps
    // are copied into whole before anything else.
    auto bm = std::make_unique<BitmapObj>();
    bm->pm.cx = nWidth;
    bm->pm.cy = nHeight;
    bm->pm.px = TakePixels(static_cast<std::size_t>(nWidth) * static_cast<std::size_t>(nHeight), &bm->fBlank);
    bm->bitsPixel = 32;
    return HandleAlloc(Kind::Bitmap, std::move(bm));
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF clrref) {
    DcObj* dc = GetDc(hdc);
    if (!dc) return CLR_INVALID;
    return std::exchange(dc->crText, clrref & 0x00FFFFFFu);
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF clrref) {
    DcObj* dc = GetDc(hdc);
    if (!dc) return CLR_INVALID;
    return std::exchange(dc->crBk, clrref & 0x00FFFFFFu);
}

int WINAPI SetBkMode(HDC hdc, int fnBkMode) {
    DcObj* dc = GetDc(hdc);
    if (!dc || (fnBkMode != TRANSPARENT && fnBkMode != OPAQUE)) return 0;
    return std::exchange(dc->bkMode, fnBkMode);
}

namespace nubo {

HDC GdiCreateSurfaceDC(Pixmap* target, POINT origin, RECT clip, std::function<void(const RECT&)> onDamage) {
    if (!target) return 0;
    auto dc = std::make_unique<DcObj>();
    dc->fSurface = true;
    dc->target = target;
    dc->origin = origin;
    dc->clip = clip;
    dc->onDamage = std::move(onDamage);
    HDC h = HandleAlloc(Kind::Dc, std::move(dc));
    if (h) SelectDefaults(*GetDc(h));
    return h;
}

bool GdiSetSurfaceDC(HDC hdc, POINT origin, RECT clip) {
    DcObj* dc = GetDc(hdc);
    if (!dc || !dc->fSurface) return false;
    dc->origin = origin;
    dc->clip = clip;
    return true;
}

bool GdiDeleteSurfaceDC(HDC hdc) {
    DcObj* dc = GetDc(hdc);
    if (!dc || !dc->fSurface) return false;
    DeselectAll(*dc);
    return HandleFree(hdc, Kind::Dc);
}

const Pixmap* GdiBitmapPixmap(HBITMAP hbm) {
    BitmapObj* bm = GetBitmap(hbm);
    if (!bm) return nullptr;
    MaterializePixels(*bm);
    return &bm->pm;
}

Pixmap* GdiDCPixmap(HDC hdc) {
    DcObj* dc = GetDc(hdc);
    if (!dc) return nullptr;
    if (BitmapObj* bm = BitmapOf(*dc)) {
        MaterializePixels(*bm);
        bm->fExposed = true;
    } else {
        // Written behind the GDI's back from now on: no copy out of it waits.
        GdiUntrackPixmap(dc->target);
    }
    return dc->target;
}

void GdiFreeCaches() {
    DrainPixels();
    gdi::FontCacheReset();
}

}  // namespace nubo
