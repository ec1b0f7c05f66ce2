// Logical palettes.  The screen is true-colour, so a palette changes no
// pixel drawn with DIB_RGB_COLORS; it is still a real object that programs
// create, select, realize and delete, and DIB_PAL_COLORS pictures take their
// colours from the DC's selected palette.
#include <cstddef>
#include <memory>
#include <utility>

#include "platform/gdi/objects.h"
#include "platform/kernel/fail.h"

#include <windows.h>

using namespace nubo;
using namespace nubo::gdi;

HPALETTE WINAPI CreatePalette(const LOGPALETTE FAR* lplgpl) {
    if (!lplgpl) return 0;
    if (FailHere("CreatePalette")) return 0;
    auto pal = std::make_unique<PaletteObj>();
    // The entries run on past the one that the record declares.
    const auto* first = reinterpret_cast<const PALETTEENTRY*>(reinterpret_cast<const BYTE*>(lplgpl) +
                                                              offsetof(LOGPALETTE, palPalEntry));
    pal->entries.assign(first, first + lplgpl->palNumEntries);
    return HandleAlloc(Kind::Palette, std::move(pal));
}

HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hpal, BOOL fPalBack) {
    (void)fPalBack;  // foreground or background makes no difference without a system palette
    DcObj* dc = GetDc(hdc);
    if (!dc) return 0;
    if (!GetPalette(hpal)) {
        WarnNotLive(hpal, Kind::Palette);
        return 0;
    }
    HPALETTE old = dc->hpal;
    if (old != hpal) {
        Unselected(old);
        Selected(hpal);
        dc->hpal = hpal;
    }
    return old;
}

UINT WINAPI RealizePalette(HDC hdc) {
    // The number of logical entries mapped to new system-palette entries.  A
    // device without a system palette maps none: 0, which is also the answer
    // for a bad DC (Windows 3.1 defines no error value here).
    (void)GetDc(hdc);
    return 0;
}
