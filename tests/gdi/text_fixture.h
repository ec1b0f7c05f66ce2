// Helpers of the text suites: the dialog font, a DC that holds it, pixel
// census and hashes.
#pragma once

#include "tests/gdi/gdi_fixture.h"

#include <cstdint>
#include <set>
#include <string>

#include "platform/gdi/text.h"

#include <windows.h>

namespace gditest {

// Windows 3.1's dialog font: "Helv" 8 point at 96 dpi.
inline HFONT MakeDialogFont(int weight = FW_NORMAL, const char* face = "Helv") {
    return CreateFont(-11, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, face);
}

// A memory DC of cx x cy filled with `fill`, with a font selected (the
// dialog font unless told), black text on white, put back and freed at the
// end.
struct TextDC : MemDC {
    HFONT hfont;
    HGDIOBJ hfontOld;
    TextDC(int cx, int cy, uint32_t fill = 0xFFFFFF, HFONT hf = 0) : MemDC(cx, cy, fill) {
        hfont = hf ? hf : MakeDialogFont();
        hfontOld = SelectObject(hdc, hfont);
    }
    ~TextDC() {
        SelectObject(hdc, hfontOld);
        DeleteObject(hfont);
    }
    int Extent(const char* s) const { return LOWORD(GetTextExtent(hdc, s, static_cast<int>(std::strlen(s)))); }
    // How many pixels of each colour inside rc.
    std::set<uint32_t> Colours(const RECT& rc) const {
        std::set<uint32_t> c;
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x) c.insert(At(x, y));
        return c;
    }
    // The smallest rectangle holding every pixel that is not `bg`.
    RECT Ink(uint32_t bg) const {
        RECT r{Pm().cx, Pm().cy, 0, 0};
        for (int y = 0; y < Pm().cy; ++y)
            for (int x = 0; x < Pm().cx; ++x)
                if (At(x, y) != bg) {
                    r.left = std::min(r.left, x);
                    r.top = std::min(r.top, y);
                    r.right = std::max(r.right, x + 1);
                    r.bottom = std::max(r.bottom, y + 1);
                }
        if (r.right <= r.left) r = RECT{0, 0, 0, 0};
        return r;
    }
    uint64_t Hash() const {
        uint64_t h = 1469598103934665603ull;  // FNV-1a over the pixels
        for (uint32_t p : Pm().px)
            for (int k = 0; k < 4; ++k) {
                h ^= (p >> (8 * k)) & 0xFF;
                h *= 1099511628211ull;
            }
        return h;
    }
};

}  // namespace gditest
