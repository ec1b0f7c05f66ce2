// Ternary raster operations: one general rule, and fast paths for the
// operations that pictures, masks and copies use.
#include "platform/gdi/rop.h"

#include <cstdlib>
#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/gdi/pixmap.h"

namespace nubo::gdi {
namespace {

bool& fastPaths() {
    static bool on = FastPathsFromEnvironment();
    return on;
}

}  // namespace

bool FastPathsFromEnvironment() {
    const char* v = std::getenv("NUBO_GDI_NOFAST");
    return !(v && std::strcmp(v, "1") == 0);
}

uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
    // The result is the OR of the minterms whose truth-table bit is set.
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!((code >> i) & 1)) continue;
        uint32_t term = (i & 4) ? p : ~p;
        term &= (i & 2) ? s : ~s;
        term &= (i & 1) ? d : ~d;
        r |= term;
    }
    return r & kXrgbMask;
}

void RopRowGeneric(uint8_t code, uint32_t* d, const uint32_t* s, uint32_t p, int n) {
    for (int i = 0; i < n; ++i) d[i] = Rop3(code, p, s ? s[i] : 0, d[i]);
}

void RopRow(uint8_t code, uint32_t* d, const uint32_t* s, uint32_t p, int n) {
    if (!fastPaths()) {
        RopRowGeneric(code, d, s, p, n);
        return;
    }
    // Each fast path gives exactly what Rop3 gives, X byte cleared included.
    switch (code) {
    case 0xCC:  // SRCCOPY: S
        for (int i = 0; i < n; ++i) d[i] = s[i] & kXrgbMask;
        return;
    case 0x88:  // SRCAND: S & D
        for (int i = 0; i < n; ++i) d[i] = d[i] & s[i] & kXrgbMask;
        return;
    case 0xEE:  // SRCPAINT: S | D
        for (int i = 0; i < n; ++i) d[i] = (d[i] | s[i]) & kXrgbMask;
        return;
    case 0x22:  // ~S & D: black marks over a picture
        for (int i = 0; i < n; ++i) d[i] = d[i] & ~s[i] & kXrgbMask;
        return;
    case 0x66:  // SRCINVERT: S ^ D
        for (int i = 0; i < n; ++i) d[i] = (d[i] ^ s[i]) & kXrgbMask;
        return;
    case 0xF0:  // PATCOPY: P
        for (int i = 0; i < n; ++i) d[i] = p & kXrgbMask;
        return;
    case 0x00:  // BLACKNESS
        for (int i = 0; i < n; ++i) d[i] = 0;
        return;
    case 0xFF:  // WHITENESS
        for (int i = 0; i < n; ++i) d[i] = kXrgbMask;
        return;
    case 0x55:  // DSTINVERT: ~D
        for (int i = 0; i < n; ++i) d[i] = ~d[i] & kXrgbMask;
        return;
    default:
        RopRowGeneric(code, d, s, p, n);
        return;
    }
}

bool FastPathsOn() { return fastPaths(); }

}  // namespace nubo::gdi

namespace nubo {

void GdiSetFastPaths(bool on) { gdi::fastPaths() = on; }
bool GdiFastPaths() { return gdi::fastPaths(); }

}  // namespace nubo
