// The raster engine's kernels: ternary raster operations over rows of XRGB
// pixels.  Callers clip first; a kernel only ever sees pixels to write.
//
// A ternary raster operation is the truth table of a function of three bits:
// pattern P (the DC's brush), source S and destination D.  Its 8-bit code
// (bits 16-23 of the 32-bit raster operation) holds the result for P, S, D
// at bit (P << 2 | S << 1 | D); so P = 0xF0, S = 0xCC, D = 0xAA and SRCCOPY's
// code is 0xCC, SRCAND's 0x88 (S & D), SRCPAINT's 0xEE (S | D).
//
// Naming convention for the fast paths, here and in dib.cpp (pixman's):
// Op_src_mask_dest, the raster operation and then the pixels of source,
// mask and destination: xrgb (32-bit pixels), dib (a picture's row of any
// depth), mask1 (the pending 1-bit mask), none.  So SrcAnd_xrgb_none_xrgb
// is D = S & D over 32-bit rows, SrcPaint_dib_mask1_xrgb a picture ORed on
// through the pending mask.
#pragma once

#include <cstdint>
#include <span>

#include <windows.h>

namespace nubo::gdi {

constexpr uint8_t RopCode(uint32_t dwRop) { return static_cast<uint8_t>(dwRop >> 16); }

// The codes the engine has fast paths for, by their windows.h names.
constexpr uint8_t kSrcCopy = RopCode(SRCCOPY);      // 0xCC: S
constexpr uint8_t kSrcAnd = RopCode(SRCAND);        // 0x88: S & D (a mask)
constexpr uint8_t kSrcPaint = RopCode(SRCPAINT);    // 0xEE: S | D (a picture over its mask)
constexpr uint8_t kDSna = RopCode(DSNA);            // 0x22: ~S & D (black marks)
constexpr uint8_t kSrcInvert = RopCode(SRCINVERT);  // 0x66: S ^ D
constexpr uint8_t kPatCopy = RopCode(PATCOPY);      // 0xF0: P
constexpr uint8_t kBlackness = RopCode(BLACKNESS);  // 0x00
constexpr uint8_t kWhiteness = RopCode(WHITENESS);  // 0xFF
constexpr uint8_t kDstInvert = RopCode(DSTINVERT);  // 0x55: ~D

// Whether the result depends on source, pattern or destination at all.
constexpr bool RopUsesSrc(uint8_t code) { return ((code >> 2) ^ code) & 0x33; }
constexpr bool RopUsesPat(uint8_t code) { return ((code >> 4) ^ code) & 0x0F; }
constexpr bool RopUsesDst(uint8_t code) { return ((code >> 1) ^ code) & 0x55; }

// The general rule: every result bit from its truth table, the X byte cleared.
uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d);

// d[i] = Rop3(code, p, s[i], d[i]) for i < n.  s may be null when the
// operation does not use the source.  s and d must not overlap unless equal.
void RopRow(uint8_t code, uint32_t* d, const uint32_t* s, uint32_t p, int n);

// The same through the general rule only, for tests and the fast-path switch.
void RopRowGeneric(uint8_t code, uint32_t* d, const uint32_t* s, uint32_t p, int n);

// RopRow's fast paths, a table over the general rule: each row does what
// RopRowGeneric does for its code, X byte cleared included.
struct RopFastPath {
    uint8_t code;
    const char* name;
    void (*row)(uint32_t* d, const uint32_t* s, uint32_t p, int n);
};
std::span<const RopFastPath> RopFastPaths();

bool FastPathsOn();

// The start-up setting: off when NUBO_GDI_NOFAST=1 is in the environment.
bool FastPathsFromEnvironment();

}  // namespace nubo::gdi
