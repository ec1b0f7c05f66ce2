// Ternary raster operations: one general rule, and fast paths for the
// operations that pictures, masks and copies use.
#include "platform/gdi/rop.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/gdi/pixmap.h"
#include "platform/gdi/quad.h"

namespace nubo::gdi {
namespace {

// The fast-path switch: a setting of the process, not drawing state, so it
// outlives GdiReset (tests set it back themselves).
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

namespace {

// d[i] = op(d[i], s[i]), sixteen and then four at a time (the loop's own
// work is then a small part of a copy's).  Each group's source is read
// before its destination is written, so s == d is fine; other overlaps are
// excluded by the callers.
template <class Op>
void Rows(uint32_t* d, const uint32_t* s, int n, Op op) {
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        Quad s0 = LoadQuad(s + i), s1 = LoadQuad(s + i + 4), s2 = LoadQuad(s + i + 8), s3 = LoadQuad(s + i + 12);
        Quad d0 = LoadQuad(d + i), d1 = LoadQuad(d + i + 4), d2 = LoadQuad(d + i + 8), d3 = LoadQuad(d + i + 12);
        StoreQuad(d + i, op(d0, s0));
        StoreQuad(d + i + 4, op(d1, s1));
        StoreQuad(d + i + 8, op(d2, s2));
        StoreQuad(d + i + 12, op(d3, s3));
    }
    for (; i + 4 <= n; i += 4) StoreQuad(d + i, op(LoadQuad(d + i), LoadQuad(s + i)));
    for (; i < n; ++i) d[i] = op(d[i], s[i]);
}

// d[i] = op(d[i]), for the operations without source.
template <class Op>
void Rows(uint32_t* d, int n, Op op) {
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        Quad d0 = LoadQuad(d + i), d1 = LoadQuad(d + i + 4), d2 = LoadQuad(d + i + 8), d3 = LoadQuad(d + i + 12);
        StoreQuad(d + i, op(d0));
        StoreQuad(d + i + 4, op(d1));
        StoreQuad(d + i + 8, op(d2));
        StoreQuad(d + i + 12, op(d3));
    }
    for (; i + 4 <= n; i += 4) StoreQuad(d + i, op(LoadQuad(d + i)));
    for (; i < n; ++i) d[i] = op(d[i]);
}

}  // namespace

namespace {

void SrcCopy_xrgb_none_xrgb(uint32_t* d, const uint32_t* s, uint32_t, int n) {
    Rows(d, s, n, [](auto, auto sv) { return sv & kXrgbMask; });
}
void SrcAnd_xrgb_none_xrgb(uint32_t* d, const uint32_t* s, uint32_t, int n) {
    Rows(d, s, n, [](auto dv, auto sv) { return dv & sv & kXrgbMask; });
}
void SrcPaint_xrgb_none_xrgb(uint32_t* d, const uint32_t* s, uint32_t, int n) {
    Rows(d, s, n, [](auto dv, auto sv) { return (dv | sv) & kXrgbMask; });
}
void DSna_xrgb_none_xrgb(uint32_t* d, const uint32_t* s, uint32_t, int n) {
    Rows(d, s, n, [](auto dv, auto sv) { return dv & ~sv & kXrgbMask; });
}
void SrcInvert_xrgb_none_xrgb(uint32_t* d, const uint32_t* s, uint32_t, int n) {
    Rows(d, s, n, [](auto dv, auto sv) { return (dv ^ sv) & kXrgbMask; });
}
void PatCopy_none_none_xrgb(uint32_t* d, const uint32_t*, uint32_t p, int n) {
    Rows(d, n, [pm = p & kXrgbMask](auto dv) { return decltype(dv){} | pm; });
}
void Blackness_none_none_xrgb(uint32_t* d, const uint32_t*, uint32_t, int n) {
    Rows(d, n, [](auto dv) { return decltype(dv){}; });
}
void Whiteness_none_none_xrgb(uint32_t* d, const uint32_t*, uint32_t, int n) {
    Rows(d, n, [](auto dv) { return decltype(dv){} | kXrgbMask; });
}
void DstInvert_none_none_xrgb(uint32_t* d, const uint32_t*, uint32_t, int n) {
    Rows(d, n, [](auto dv) { return ~dv & kXrgbMask; });
}

#define NUBO_ROP_FAST_PATH(code, fn) \
    { code, #fn, fn }
constexpr RopFastPath kFastPaths[] = {
    NUBO_ROP_FAST_PATH(kSrcCopy, SrcCopy_xrgb_none_xrgb),     NUBO_ROP_FAST_PATH(kSrcAnd, SrcAnd_xrgb_none_xrgb),
    NUBO_ROP_FAST_PATH(kSrcPaint, SrcPaint_xrgb_none_xrgb),   NUBO_ROP_FAST_PATH(kDSna, DSna_xrgb_none_xrgb),
    NUBO_ROP_FAST_PATH(kSrcInvert, SrcInvert_xrgb_none_xrgb), NUBO_ROP_FAST_PATH(kPatCopy, PatCopy_none_none_xrgb),
    NUBO_ROP_FAST_PATH(kBlackness, Blackness_none_none_xrgb), NUBO_ROP_FAST_PATH(kWhiteness, Whiteness_none_none_xrgb),
    NUBO_ROP_FAST_PATH(kDstInvert, DstInvert_none_none_xrgb),
};
#undef NUBO_ROP_FAST_PATH

// The table by code, for one lookup per row; null: the general rule.
using RowFn = void (*)(uint32_t*, const uint32_t*, uint32_t, int);
constexpr auto kFastPathByCode = [] {
    std::array<RowFn, 256> a{};
    for (const RopFastPath& f : kFastPaths) a[f.code] = f.row;
    return a;
}();

}  // namespace

std::span<const RopFastPath> RopFastPaths() { return kFastPaths; }

void RopRow(uint8_t code, uint32_t* d, const uint32_t* s, uint32_t p, int n) {
    RowFn fast = fastPaths() ? kFastPathByCode[code] : nullptr;
    if (fast) {
        fast(d, s, p, n);
    } else {
        RopRowGeneric(code, d, s, p, n);
    }
}

bool FastPathsOn() { return fastPaths(); }

}  // namespace nubo::gdi

namespace nubo {

void GdiSetFastPaths(bool on) { gdi::fastPaths() = on; }
bool GdiFastPaths() { return gdi::fastPaths(); }

}  // namespace nubo
