// StretchDIBits: device-independent pictures onto a DC.
//
// A DIB row is converted to XRGB through a lookup table (1, 4 and 8 bits per
// pixel) or by unpacking (16, 24, 32), then combined with the destination row
// by the raster operation.  The 1:1 fast paths fuse the two, skip runs that
// cannot change the destination, and draw a sprite's mask and picture in one
// pass (see the pending mask below).  Stretching picks the nearest source pixel: the
// i-th of n destination pixels takes source pixel (2i + 1) * m / (2n) of m,
// so that a 1:1 copy takes every pixel once and a mirrored one runs backwards.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/gdi/clip.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/quad.h"
#include "platform/gdi/rop.h"
#include "platform/gdi/state.h"
#include "platform/kernel/debug_channel.h"
#include "platform/kernel/fail.h"

#include <windows.h>

using namespace nubo;
using namespace nubo::gdi;

namespace {

struct Dib {
    int width = 0;
    int height = 0;  // rows, always positive
    bool topDown = false;
    int bpp = 0;
    std::size_t stride = 0;  // bytes per row, whole 32-bit words
    const uint8_t* bits = nullptr;
    uint32_t lut[256] = {};  // colour of each index (bpp <= 8); unused indices are black
    uint64_t pairs[256];     // 4 bpp: the two pixels of each byte, first in the low half

    const uint8_t* Row(int topDownIndex) const {
        int r = topDown ? topDownIndex : height - 1 - topDownIndex;
        return bits + static_cast<std::size_t>(r) * stride;
    }
};

// Whether this GDI draws pictures with this header and colour use; the
// reason it does not is said on the gdi channel.
bool DibTaken(const BITMAPINFOHEADER& h, UINT usage) {
    // Core (OS/2) headers are not taken; longer headers keep the same first 40 bytes.
    if (h.biSize < sizeof(BITMAPINFOHEADER)) {
        NUBO_FIXME(gdi, "a picture header of %u bytes (OS/2) is not implemented", static_cast<unsigned>(h.biSize));
        return false;
    }
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) {
        NUBO_WARN(gdi, "a picture of %d x %d pixels is refused", static_cast<int>(h.biWidth),
                  static_cast<int>(h.biHeight));
        return false;
    }
    if (h.biCompression != BI_RGB) {
        NUBO_FIXME(gdi, "compression %u is not implemented", static_cast<unsigned>(h.biCompression));
        return false;
    }
    const int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        NUBO_WARN(gdi, "%d bits per pixel is no picture depth", bpp);
        return false;
    }
    if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) {
        NUBO_WARN(gdi, "colour use %u is neither DIB_RGB_COLORS nor DIB_PAL_COLORS", usage);
        return false;
    }
    return true;
}

bool ReadDib(const BITMAPINFO* bmi, const void* bits, UINT usage, const DcObj& dc, Dib* dib) {
    if (!bmi || !bits) return false;
    const BITMAPINFOHEADER& h = bmi->bmiHeader;
    if (!DibTaken(h, usage)) return false;
    const int bpp = h.biBitCount;

    dib->width = h.biWidth;
    dib->height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    dib->topDown = h.biHeight < 0;
    dib->bpp = bpp;
    dib->stride = (static_cast<std::size_t>(bpp) * static_cast<std::size_t>(h.biWidth) + 31) / 32 * 4;
    dib->bits = static_cast<const uint8_t*>(bits);
    if (bpp > 8) return true;
    std::size_t maxColors = std::size_t{1} << bpp;
    std::size_t n = h.biClrUsed ? std::min<std::size_t>(h.biClrUsed, maxColors) : maxColors;
    const uint8_t* table = reinterpret_cast<const uint8_t*>(bmi) + h.biSize;
    if (usage == DIB_RGB_COLORS) {
        const auto* q = reinterpret_cast<const RGBQUAD*>(table);
        for (std::size_t i = 0; i < n; ++i)
            dib->lut[i] = uint32_t{q[i].rgbRed} << 16 | uint32_t{q[i].rgbGreen} << 8 | q[i].rgbBlue;
    } else {
        // Indices into the DC's palette; one past its end is black.
        const auto* idx = reinterpret_cast<const WORD*>(table);
        PaletteObj* pal = GetPalette(dc.hpal);
        for (std::size_t i = 0; i < n; ++i) {
            if (!pal || idx[i] >= pal->entries.size()) continue;
            const PALETTEENTRY& e = pal->entries[idx[i]];
            dib->lut[i] = uint32_t{e.peRed} << 16 | uint32_t{e.peGreen} << 8 | e.peBlue;
        }
    }
    if (bpp == 4)
        for (unsigned b = 0; b < 256; ++b) {
            dib->pairs[b] = uint64_t{dib->lut[b & 15]} << 32 | dib->lut[b >> 4];
        }
    return true;
}

inline uint32_t Unpack16(const uint8_t* p) {
    // 5-5-5, each channel widened to 8 bits by repeating its top bits.
    unsigned v = p[0] | unsigned{p[1]} << 8;
    unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
    return (r << 3 | r >> 2) << 16 | (g << 3 | g >> 2) << 8 | (b << 3 | b >> 2);
}

inline uint32_t Unpack24(const uint8_t* p) { return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]; }

// Pixel x of a row, through the table where there is one.
inline uint32_t PixelAt(const Dib& dib, const uint8_t* row, int x) {
    switch (dib.bpp) {
    case 1: return dib.lut[(row[x >> 3] >> (7 - (x & 7))) & 1];
    case 4: return dib.lut[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
    case 8: return dib.lut[row[x]];
    case 16: return Unpack16(row + 2 * static_cast<std::size_t>(x));
    case 24: return Unpack24(row + 3 * static_cast<std::size_t>(x));
    default: return Unpack24(row + 4 * static_cast<std::size_t>(x));
    }
}

// Runs of one colour.  Under SRCAND, SRCPAINT and their kin a run of one
// colour often cannot change the destination (a white run of a mask under
// SRCAND, a black run of a picture under SRCPAINT), or sets it to a colour of
// its own whatever it was (a black run of a mask under SRCAND).  A sprite's
// rows begin and end with such runs, the background around the figure: the
// 1:1 spans leave those pixels alone or fill them instead of reading and
// writing them, and take the ordinary way, without a test per pixel, only
// from the figure's first byte to its last.  What a colour does comes from
// the general rule itself, so it holds for every colour table, whichever
// index is black or white.
enum class RunKind : uint8_t {
    General,  // the pixels go the ordinary way
    Keep,     // the result is D: nothing to write
    Fill,     // the result is one colour, whatever D is
};

struct Runs {
    RunKind kind[16] = {};  // by colour index
    uint32_t fill[16] = {};
};

// Rop3(code, any pattern, s, D all 0s or all 1s), for an operation without
// pattern: each result bit is the truth table's entry for its S bit and
// that D bit.
inline uint32_t RopOfSource(uint8_t code, uint32_t s, bool d) {
    auto bit = [code](int sBit, int dBit) { return (code >> (sBit << 1 | dBit)) & 1 ? kXrgbMask : 0u; };
    return ((s & bit(1, d)) | (~s & bit(0, d))) & kXrgbMask;
}

// The run classes of a picture's colours under an operation without
// pattern.  keepOk: the destination's X bytes are all 0; otherwise the rule
// would clear them where D is kept, and a kept run must be written after all.
// False when every colour goes the ordinary way.
bool MakeRuns(uint8_t code, const Dib& dib, bool keepOk, Runs* runs) {
    if ((dib.bpp != 1 && dib.bpp != 4) || RopUsesPat(code)) return false;
    bool any = false;
    for (int i = 0; i < (1 << dib.bpp); ++i) {
        // Each result bit depends on its own D bit alone: the results for D
        // all 0 and D all 1 tell the whole function of D.
        uint32_t c = dib.lut[i];
        uint32_t r0 = RopOfSource(code, c, false), r1 = RopOfSource(code, c, true);
        if (r0 == r1) {
            runs->kind[i] = RunKind::Fill;
            runs->fill[i] = r0;
            any = true;
        } else if (keepOk && r0 == 0 && r1 == kXrgbMask) {
            runs->kind[i] = RunKind::Keep;
            any = true;
        }
    }
    return any;
}

inline uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Pixels [from, to) of out as a run of colour index idx: left alone or
// filled.
inline void ApplyRun(const Runs& runs, unsigned idx, uint32_t* out, int from, int to) {
    if (runs.kind[idx] != RunKind::Fill) return;
    const uint32_t c = runs.fill[idx];
    int i = from;
    for (const Quad q = Quad{} + c; i + 4 <= to; i += 4) StoreQuad(out + i, q);
    for (; i < to; ++i) out[i] = c;
}

// The units of a row (bytes of 1-bit pixels, byte pairs of 4-bit ones:
// kUnit bytes, px pixels each) [*lo, *hi) that lie between a leading and a
// trailing run of one colour index that need not go the ordinary way; those
// runs are done here.  index(v): the colour index of a unit v all of one
// index, or -1.
template <int kUnit, class Index>
void TrimRuns(const Runs& runs, const uint8_t* p, Index index, int px, uint32_t* out, int* lo, int* hi) {
    static_assert(kUnit == 1 || kUnit == 2);
    using U = std::conditional_t<kUnit == 1, uint8_t, uint16_t>;
    auto unit = [p](int k) {
        U v;
        std::memcpy(&v, p + k * kUnit, sizeof v);
        return v;
    };
    constexpr int kPerWord = 8 / kUnit;  // units in eight bytes
    auto word = [](U v) { return uint64_t{v} * (kUnit == 1 ? 0x0101010101010101ull : 0x0001000100010001ull); };
    if (*lo >= *hi) return;
    U first = unit(*lo);
    int idx = index(first);
    if (idx >= 0 && runs.kind[idx] != RunKind::General) {
        int k = *lo;
        for (uint64_t w = word(first); k + kPerWord <= *hi && Load64(p + k * kUnit) == w;) k += kPerWord;
        while (k < *hi && unit(k) == first) ++k;
        ApplyRun(runs, static_cast<unsigned>(idx), out, *lo * px, k * px);
        *lo = k;
    }
    if (*lo >= *hi) return;
    U last = unit(*hi - 1);
    idx = index(last);
    if (idx >= 0 && runs.kind[idx] != RunKind::General) {
        int k = *hi;
        for (uint64_t w = word(last); k - kPerWord >= *lo && Load64(p + (k - kPerWord) * kUnit) == w;) k -= kPerWord;
        while (k > *lo && unit(k - 1) == last) --k;
        ApplyRun(runs, static_cast<unsigned>(idx), out, k * px, *hi * px);
        *hi = k;
    }
}

// n pixels of a row from pixel x on, in order (the 1:1 path), each combined
// with its destination pixel by op(d, s).  A template, so that the
// conversion and the raster operation are one loop with no call per pixel.
// With runs, the runs at the two ends of the row's whole bytes go by their
// class (see above).  Longer than a screen: one case per depth, each its own
// loop, kept together so that op is inlined into every one of them.  Its
// start is aligned to a cache line: where the code around it lands must not
// move its loops across the line boundaries (8-bit pictures drew at half
// speed when it began 16 bytes into a line).
template <class Op>
__attribute__((aligned(64))) void SpanOp(const Dib& dib, const uint8_t* row, int x, int n, uint32_t* out, Op op,
                                         const Runs* runs = nullptr) {
    const uint32_t* lut = dib.lut;
    int i = 0;
    switch (dib.bpp) {
    case 1: {
        const uint8_t* p = row + (x >> 3);
        int bit = x & 7;
        for (; i < n && bit != 0; ++i) {
            out[i] = op(out[i], lut[(*p >> (7 - bit)) & 1]);
            if (++bit == 8) {
                bit = 0;
                ++p;
            }
        }
        // Whole bytes: each bit selects one of the two colours, four lanes at once.
        int lo = 0, hi = (n - i) >> 3;
        const int bytes = hi;
        if (runs)
            TrimRuns<1>(
                *runs, p, [](uint8_t b) { return b == 0      ? 0
                                                 : b == 0xFF ? 1
                                                             : -1; }, 8, out + i, &lo, &hi);
        const Quad hiBits = {0x80, 0x40, 0x20, 0x10}, loBits = {0x08, 0x04, 0x02, 0x01};
        const uint32_t c0 = lut[0], flip = lut[0] ^ lut[1];
        for (int k = lo; k < hi; ++k) {
            uint32_t b = p[k];
            uint32_t* o = out + i + 8 * k;
            // Inside the figure too a byte of one colour may need no reading.
            if (runs && static_cast<uint8_t>(b + 1) <= 1) {
                RunKind kind = runs->kind[b & 1];
                if (kind == RunKind::Keep) continue;
                if (kind == RunKind::Fill) {
                    Quad f = Quad{} + runs->fill[b & 1];
                    StoreQuad(o, f);
                    StoreQuad(o + 4, f);
                    continue;
                }
            }
            Quad q0 = c0 ^ (flip & reinterpret_cast<Quad>((b & hiBits) != 0));
            Quad q1 = c0 ^ (flip & reinterpret_cast<Quad>((b & loBits) != 0));
            StoreQuad(o, op(LoadQuad(o), q0));
            StoreQuad(o + 4, op(LoadQuad(o + 4), q1));
        }
        i += 8 * bytes;
        p += bytes;
        for (int k = 0; i < n; ++i, ++k) out[i] = op(out[i], lut[(*p >> (7 - k)) & 1]);
        return;
    }
    case 4: {
        const uint8_t* p = row + (x >> 1);
        if ((x & 1) && i < n) {
            out[i] = op(out[i], lut[*p++ & 15]);
            ++i;
        }
        // Two bytes, four pixels, at a time through the table of pairs.
        int lo = 0, hi = (n - i) >> 2;
        const int pairs = hi;
        if (runs)
            TrimRuns<2>(
                *runs, p,
                [](uint16_t v) {
                    unsigned a = v & 15;
                    return v == 0x1111 * a ? static_cast<int>(a) : -1;
                },
                4, out + i, &lo, &hi);
        using Halves = uint64_t __attribute__((vector_size(16)));
        for (int k = lo; k < hi; ++k) {
            uint32_t* o = out + i + 4 * k;
            Halves h = {dib.pairs[p[2 * k]], dib.pairs[p[2 * k + 1]]};
            StoreQuad(o, op(LoadQuad(o), reinterpret_cast<Quad>(h)));
        }
        i += 4 * pairs;
        p += 2 * pairs;
        for (; i + 2 <= n; i += 2, ++p) {
            out[i] = op(out[i], lut[*p >> 4]);
            out[i + 1] = op(out[i + 1], lut[*p & 15]);
        }
        if (i < n) out[i] = op(out[i], lut[*p >> 4]);
        return;
    }
    case 8:
        for (const uint8_t* p = row + x; i < n; ++i) out[i] = op(out[i], lut[p[i]]);
        return;
    case 16:
        for (const uint8_t* p = row + 2 * static_cast<std::size_t>(x); i < n; ++i, p += 2)
            out[i] = op(out[i], Unpack16(p));
        return;
    case 24:
        for (const uint8_t* p = row + 3 * static_cast<std::size_t>(x); i < n; ++i, p += 3)
            out[i] = op(out[i], Unpack24(p));
        return;
    default:
        for (const uint8_t* p = row + 4 * static_cast<std::size_t>(x); i < n; ++i, p += 4)
            out[i] = op(out[i], Unpack24(p));
        return;
    }
}

inline void ConvertSpan(const Dib& dib, const uint8_t* row, int x, int n, uint32_t* out) {
    SpanOp(dib, row, x, n, out, [](auto, auto s) { return s; });
}

// The fused fast paths (named as rop.h says): conversion and raster
// operation in one loop, for the operations pictures and masks use.  Each
// gives exactly what the general rule gives (converted pixels have no X
// byte, the destination's is cleared).
inline void SrcCopy_dib_none_xrgb(const Dib& dib, const uint8_t* row, int x, int n, uint32_t* out) {
    ConvertSpan(dib, row, x, n, out);
}
inline void SrcAnd_dib_none_xrgb(const Dib& dib, const uint8_t* row, int x, int n, uint32_t* out, const Runs* runs) {
    SpanOp(
        dib, row, x, n, out, [](auto d, auto s) { return d & s; }, runs);
}
inline void SrcPaint_dib_none_xrgb(const Dib& dib, const uint8_t* row, int x, int n, uint32_t* out, const Runs* runs) {
    SpanOp(
        dib, row, x, n, out, [](auto d, auto s) { return (d | s) & kXrgbMask; }, runs);
}
inline void DSna_dib_none_xrgb(const Dib& dib, const uint8_t* row, int x, int n, uint32_t* out, const Runs* runs) {
    SpanOp(
        dib, row, x, n, out, [](auto d, auto s) { return d & ~s & kXrgbMask; }, runs);
}

// The table of them by code, over ConvertSpan and RopRow (a switch, so
// that each inlines); false for any other operation.
bool FusedSpan(uint8_t code, const Dib& dib, const uint8_t* row, int x, int n, uint32_t* out, const Runs* runs) {
    switch (code) {
    case kSrcCopy: SrcCopy_dib_none_xrgb(dib, row, x, n, out); return true;
    case kSrcAnd: SrcAnd_dib_none_xrgb(dib, row, x, n, out, runs); return true;
    case kSrcPaint: SrcPaint_dib_none_xrgb(dib, row, x, n, out, runs); return true;
    case kDSna: DSna_dib_none_xrgb(dib, row, x, n, out, runs); return true;
    default: return false;
    }
}

// The source index for each of n destination pixels (see the top of the file),
// or -1 where it falls outside [0, limit).
int64_t MapIndex(int64_t i, int64_t n, int64_t m, bool mirror) {
    int64_t j = (2 * i + 1) * m / (2 * n);
    return mirror ? m - 1 - j : j;
}

std::vector<uint32_t>& scratch() { return Process().scratch; }

// A sprite's mask (SRCAND) and picture (SRCPAINT) come one after the other
// over the same place.  Drawn one by one they read and write every pixel
// there twice; so a black-and-white mask drawn whole into a bitmap only
// keeps its bits here, and the picture that follows at the same place is
// drawn through it in one pass: D = (D AND mask) OR picture.  Anything else
// that touches the bitmap first draws the mask alone (FlushPendingMask).  One mask
// waits at a time, in the GDI's state record (state.h).
PendingMask& pendingMask() { return Process().mask; }

// A 1-bit picture view of the pending mask.
void MaskDib(const PendingMask& m, Dib* dib) {
    dib->width = m.rc.right - m.rc.left;
    dib->height = m.rc.bottom - m.rc.top;
    dib->topDown = m.topDown;
    dib->bpp = 1;
    dib->stride = m.stride;
    dib->bits = m.rows;
    dib->lut[0] = 0;
    dib->lut[1] = kXrgbMask;
}

// Whether a picture drawn whole, 1:1, unclipped with SRCAND may wait here.
bool MaskMayWait(const Dib& dib, const BitmapObj* bm) {
    return bm && dib.bpp == 1 && dib.lut[0] == 0 && dib.lut[1] == kXrgbMask &&
           dib.stride * static_cast<std::size_t>(dib.height) <= kMaxMaskBytes;
}

void KeepMask(BitmapObj& bm, const Dib& dib, const RECT& rc) {
    PendingMask& m = pendingMask();
    if (m.bm && m.bm != &bm) FlushPendingMask(*m.bm);
    m.bm = &bm;
    m.rc = rc;
    m.stride = dib.stride;
    m.topDown = dib.topDown;
    std::memcpy(m.rows, dib.bits, dib.stride * static_cast<std::size_t>(dib.height));
    bm.fMask = true;
}

// The picture drawn through the pending mask, n pixels of a row: out is the
// destination row, mask the mask's row; eight(i, &s0, &s1) gives the
// picture's pixels i to i + 7, one(i) pixel i.  Each pixel is the general
// rule's ((D AND M) OR S) of the two operations one after the other;
// keepOk as for runs.
template <class Eight, class One>
void MaskedPaintRow(uint32_t* out, const uint8_t* mask, int n, bool keepOk, Eight eight, One one) {
    const Quad hiBits = {0x80, 0x40, 0x20, 0x10}, loBits = {0x08, 0x04, 0x02, 0x01};
    int i = 0;
    for (const uint8_t* p = mask; i + 8 <= n; i += 8, ++p) {
        uint32_t b = *p;
        Quad s0, s1;
        eight(i, &s0, &s1);
        if (b == 0) {  // the figure: the picture alone
            StoreQuad(out + i, s0);
            StoreQuad(out + i + 4, s1);
            continue;
        }
        Quad m0 = kXrgbMask & reinterpret_cast<Quad>((b & hiBits) != 0);
        Quad m1 = kXrgbMask & reinterpret_cast<Quad>((b & loBits) != 0);
        if (b == 0xFF && keepOk) {
            Quad any = s0 | s1;
            if ((any[0] | any[1] | any[2] | any[3]) == 0) continue;  // around it: nothing changes
        }
        StoreQuad(out + i, (LoadQuad(out + i) & m0) | s0);
        StoreQuad(out + i + 4, (LoadQuad(out + i + 4) & m1) | s1);
    }
    for (; i < n; ++i) {
        uint32_t m = (mask[i >> 3] >> (7 - (i & 7))) & 1 ? kXrgbMask : 0u;
        out[i] = (out[i] & m) | one(i);
    }
}

// The picture ORed on through the pending mask (a fast path, named as rop.h
// says): MaskedPaintRow for pixels [x, x + n) of a picture's row (x a
// multiple of 8), a 4-bit picture straight from its bytes, any other
// through tmp.
void SrcPaint_dib_mask1_xrgb(const Dib& dib, const uint8_t* row, int x, int n, uint32_t* out, const uint8_t* mask,
                             bool keepOk, uint32_t* tmp) {
    if (dib.bpp == 4) {
        const uint8_t* p = row + x / 2;
        using Halves = uint64_t __attribute__((vector_size(16)));
        MaskedPaintRow(
            out, mask, n, keepOk,
            [p, &dib](int i, Quad* s0, Quad* s1) {
                const uint8_t* q = p + i / 2;
                Halves a = {dib.pairs[q[0]], dib.pairs[q[1]]}, b = {dib.pairs[q[2]], dib.pairs[q[3]]};
                *s0 = reinterpret_cast<Quad>(a);
                *s1 = reinterpret_cast<Quad>(b);
            },
            [p, &dib](int i) { return dib.lut[(p[i >> 1] >> ((i & 1) ? 0 : 4)) & 15]; });
        return;
    }
    ConvertSpan(dib, row, x, n, tmp);
    MaskedPaintRow(
        out, mask, n, keepOk,
        [tmp](int i, Quad* s0, Quad* s1) {
            *s0 = LoadQuad(tmp + i);
            *s1 = LoadQuad(tmp + i + 4);
        },
        [tmp](int i) { return tmp[i]; });
}

// For a 4-bit picture, an index that shows black, or -1.
int BlackIndex(const Dib& dib) {
    if (dib.bpp != 4) return -1;
    for (int i = 0; i < 16; ++i)
        if (dib.lut[i] == 0) return i;
    return -1;
}

// The pixels [*from, *to) of a row between its ends where the mask is white
// and the 4-bit picture black (index black); *from stays a multiple of 8,
// so that the mask's bytes stay whole.
void NeutralEnds(const uint8_t* mask, const uint8_t* pic, int black, int n, int* from, int* to) {
    const int nb = n / 8;  // whole mask bytes, four picture bytes each
    const uint32_t pb = 0x11111111u * static_cast<uint32_t>(black);
    auto neutral8 = [mask, pic, pb](int k) {
        uint32_t v;
        std::memcpy(&v, pic + 4 * k, sizeof v);
        return mask[k] == 0xFF && v == pb;
    };
    auto neutral1 = [mask, pic, black](int x) {
        return ((mask[x >> 3] >> (7 - (x & 7))) & 1) && ((pic[x >> 1] >> ((x & 1) ? 0 : 4)) & 15) == black;
    };
    int k = 0;
    while (k < nb && neutral8(k)) ++k;
    int left = 8 * k, right = n;
    while (right > 8 * nb && right > left && neutral1(right - 1)) --right;
    if (right == 8 * nb) {
        k = nb;
        while (k > left / 8 && neutral8(k - 1)) --k;
        right = std::max(left, 8 * k);
    }
    *from = left;
    *to = right;
}

}  // namespace

namespace nubo::gdi {

void FlushPendingMask(BitmapObj& bm) {
    PendingMask& m = pendingMask();
    bm.fMask = false;
    if (m.bm != &bm) return;
    m.bm = nullptr;
    Dib dib;
    MaskDib(m, &dib);
    Runs runs;
    const Runs* pRuns = MakeRuns(kSrcAnd, dib, !bm.fExposed, &runs) ? &runs : nullptr;
    for (int y = 0; y < dib.height; ++y)
        FusedSpan(kSrcAnd, dib, dib.Row(y), 0, dib.width, bm.pm.Row(m.rc.top + y) + m.rc.left, pRuns);
}

void ForgetPendingMask(BitmapObj& bm) {
    if (!bm.fMask) return;
    bm.fMask = false;
    if (pendingMask().bm == &bm) pendingMask().bm = nullptr;
}

}  // namespace nubo::gdi

namespace {

// StretchDIBits's rectangles in the terms of its steps: destination (device
// coordinates) and source (the picture's) as corner and positive extent; a
// difference in sign between the two extents given mirrors that axis.
struct Stretch {
    int64_t dx, dy, dw, dh;
    int64_t sx, sy, sw, sh;
    int64_t sTop;  // the source's first row, counted top-down
    bool mirrorX, mirrorY;

    bool OneToOneX() const { return !mirrorX && sw == dw; }
    bool OneToOneY() const { return !mirrorY && sh == dh; }
};

// Step 1, normalise: the call's signed extents (none 0) as a Stretch.
Stretch NormaliseStretch(const DcObj& dc, const Dib& dib, int XDest, int YDest, int cxDest, int cyDest, int XSrc,
                         int YSrc, int cxSrc, int cySrc) {
    Stretch st;
    st.mirrorX = (cxDest < 0) != (cxSrc < 0);
    st.mirrorY = (cyDest < 0) != (cySrc < 0);
    st.dx = int64_t{XDest} + dc.origin.x, st.dw = cxDest;
    st.dy = int64_t{YDest} + dc.origin.y, st.dh = cyDest;
    st.sx = XSrc, st.sw = cxSrc, st.sy = YSrc, st.sh = cySrc;
    if (st.dw < 0) st.dx += st.dw, st.dw = -st.dw;
    if (st.dh < 0) st.dy += st.dh, st.dh = -st.dh;
    if (st.sw < 0) st.sx += st.sw, st.sw = -st.sw;
    if (st.sh < 0) st.sy += st.sh, st.sh = -st.sh;
    // The origin of a bottom-up DIB is its lower-left corner: turn the source
    // rectangle into top-down rows.
    st.sTop = dib.topDown ? st.sy : dib.height - (st.sy + st.sh);
    return st;
}

// The destination columns drawn, and where each takes its pixel.
struct Columns {
    int64_t first, last;  // device columns, inclusive
    int n;                // last - first + 1
    // A 1:1 row converts as one span from source column srcFirst; without
    // the fast paths, or stretched, every pixel goes the plain way, one
    // lookup of xmap each, so that the two can be compared.
    bool spans;
    int srcFirst;
    std::vector<int> xmap;
};

// Step 2, map columns: the columns of the clipped destination d whose
// source pixel exists (a contiguous run, since the mapping is monotonic);
// false when there are none.
bool MapColumns(const Stretch& st, const Dib& dib, const Span& d, Columns* c) {
    int64_t first = d.right, last = d.left - 1;
    if (st.OneToOneX()) {
        // Column X shows source column sx + (X - dx).
        first = std::max(d.left, st.dx - st.sx);
        last = std::min(d.right, st.dx - st.sx + dib.width) - 1;
    } else {
        for (int64_t X = d.left; X < d.right; ++X) {
            int64_t col = st.sx + MapIndex(X - st.dx, st.dw, st.sw, st.mirrorX);
            if (col < 0 || col >= dib.width) continue;
            first = std::min(first, X);
            last = std::max(last, X);
        }
    }
    if (first > last) return false;
    c->first = first;
    c->last = last;
    c->n = static_cast<int>(last - first + 1);
    c->spans = st.OneToOneX() && FastPathsOn();
    c->srcFirst = static_cast<int>(st.sx + MapIndex(first - st.dx, st.dw, st.sw, st.mirrorX));
    if (!c->spans) {
        c->xmap.resize(static_cast<std::size_t>(c->n));
        for (int k = 0; k < c->n; ++k)
            c->xmap[k] = static_cast<int>(st.sx + MapIndex(first + k - st.dx, st.dw, st.sw, st.mirrorX));
    }
    return true;
}

// Step 3, the masked fast path: a picture drawn with SRCPAINT whole over
// the pending mask (`whole`, n pixels wide) of bitmap bm is drawn through
// it in one pass.  False when the mask waits elsewhere.
bool DrawThroughPendingMask(DcObj& dc, BitmapObj& bm, const Dib& dib, const RECT& whole, int n) {
    const PendingMask& m = pendingMask();
    if (m.bm != &bm || m.rc.left != whole.left || m.rc.top != whole.top || m.rc.right != whole.right ||
        m.rc.bottom != whole.bottom)
        return false;
    MaterializeCopiesFrom(dc.target);
    std::vector<uint32_t>& tmp = scratch();
    tmp.resize(static_cast<std::size_t>(n));
    const bool keepOk = !bm.fExposed;
    const int black = keepOk ? BlackIndex(dib) : -1;
    for (int y = 0; y < dib.height; ++y) {
        const uint8_t* mrow = m.Row(y);
        const uint8_t* prow = dib.Row(y);
        // Around the figure (white mask, black picture) nothing changes.
        int from = 0, to = n;
        if (black >= 0) NeutralEnds(mrow, prow, black, n, &from, &to);
        if (from >= to) continue;
        SrcPaint_dib_mask1_xrgb(dib, prow, from, to - from, bm.pm.Row(whole.top + y) + whole.left + from,
                                mrow + from / 8, keepOk, tmp.data());
    }
    bm.fMask = false;
    pendingMask().bm = nullptr;
    ReportDamage(dc, whole);
    return true;
}

// Step 4, draw rows: each row of the clipped destination d whose source row
// exists, through a fused fast path or converted and then combined by
// RopRow; runs (may be null) as MakeRuns made them.
void DrawRows(DcObj& dc, const Stretch& st, const Dib& dib, const Span& d, const Columns& c, uint8_t code, uint32_t pat,
              const Runs* runs) {
    std::vector<uint32_t>& tmp = scratch();
    tmp.resize(static_cast<std::size_t>(c.n));
    int64_t lastRow = -1;
    int64_t rowFirst = d.bottom, rowLast = d.top - 1;
    for (int64_t Y = d.top; Y < d.bottom; ++Y) {
        int64_t r = st.sTop + (st.OneToOneY() ? Y - st.dy : MapIndex(Y - st.dy, st.dh, st.sh, st.mirrorY));
        if (r < 0 || r >= dib.height) continue;
        rowFirst = std::min(rowFirst, Y);
        rowLast = Y;
        const uint8_t* row = dib.Row(static_cast<int>(r));
        uint32_t* out = dc.target->Row(static_cast<int>(Y)) + c.first;
        if (c.spans && FusedSpan(code, dib, row, c.srcFirst, c.n, out, runs)) continue;
        if (r != lastRow) {
            if (c.spans) {
                ConvertSpan(dib, row, c.srcFirst, c.n, tmp.data());
            } else {
                for (int k = 0; k < c.n; ++k) tmp[k] = PixelAt(dib, row, c.xmap[k]);
            }
            lastRow = r;
        }
        RopRow(code, out, tmp.data(), pat, c.n);
    }
    if (rowFirst <= rowLast)
        ReportDamage(dc, RECT{static_cast<int>(c.first), static_cast<int>(rowFirst), static_cast<int>(c.last + 1),
                              static_cast<int>(rowLast + 1)});
}

}  // namespace

int WINAPI StretchDIBits(HDC hdc, int XDest, int YDest, int cxDest, int cyDest, int XSrc, int YSrc, int cxSrc,
                         int cySrc, const void FAR* lpvBits, const BITMAPINFO FAR* lpbmi, UINT fuColorUse,
                         DWORD fdwRop) {
    DcObj* dc = GetDc(hdc);
    if (!dc) return 0;
    if (FailHere("StretchDIBits")) return 0;
    Dib dib;
    if (!ReadDib(lpbmi, lpvBits, fuColorUse, *dc, &dib)) return 0;
    if (cxDest == 0 || cyDest == 0 || cxSrc == 0 || cySrc == 0) return 0;
    int lines = static_cast<int>(std::min<int64_t>(std::llabs(int64_t{cySrc}), INT32_MAX));

    uint8_t code = RopCode(fdwRop);
    uint32_t pat = 0;
    if (RopUsesPat(code)) {
        BrushObj* br = GetBrush(dc->hbr);
        if (!br || br->fNull) return lines;
        pat = XrgbFromColorref(br->color);
    }

    const Stretch st = NormaliseStretch(*dc, dib, XDest, YDest, cxDest, cyDest, XSrc, YSrc, cxSrc, cySrc);
    Span d = Intersect(Span{st.dx, st.dy, st.dx + st.dw, st.dy + st.dh}, DeviceClip(*dc));
    if (d.Empty()) return lines;
    Columns cols;
    if (!MapColumns(st, dib, d, &cols)) return lines;

    // The picture drawn whole, one to one and unclipped: a sprite's mask
    // may wait for its picture, and the picture be drawn through it.
    BitmapObj* bm = BitmapOf(*dc);
    const RECT whole{static_cast<int>(st.dx), static_cast<int>(st.dy), static_cast<int>(st.dx + st.dw),
                     static_cast<int>(st.dy + st.dh)};
    bool isWhole = cols.spans && st.OneToOneY() && st.sx == 0 && st.sy == 0 && st.sw == dib.width &&
                   st.sh == dib.height && d.left == st.dx && d.top == st.dy && d.right == st.dx + st.dw &&
                   d.bottom == st.dy + st.dh;
    if (isWhole && code == kSrcPaint && bm && bm->fMask && DrawThroughPendingMask(*dc, *bm, dib, whole, cols.n))
        return lines;
    MaterializeCopiesFrom(dc->target);
    MaterializePixels(*dc);
    if (isWhole && code == kSrcAnd && MaskMayWait(dib, bm)) {
        KeepMask(*bm, dib, whole);
        ReportDamage(*dc, whole);
        return lines;
    }
    // Runs by colour for the fused spans of the operations that have them.
    Runs runs;
    const Runs* pRuns = cols.spans && code != kSrcCopy && MakeRuns(code, dib, XClean(*dc), &runs) ? &runs : nullptr;
    DrawRows(*dc, st, dib, d, cols, code, pat, pRuns);
    return lines;
}
