// All 256 ternary raster operations, through BitBlt, against the truth-table
// rule written out bit by bit, with the fast paths on and off.
#include "tests/gdi/gdi_fixture.h"

#include <random>

#include "platform/gdi/rop.h"

using namespace gditest;

// Every case ends with nothing left alive and the GDI reset (gdi_fixture.h).
class RasterOps : public GdiCleanTest {};

namespace {

struct Triple {
    uint32_t p, s, d;
};

// Row 0 is the canonical triple whose bytes hold every (P, S, D) combination
// (P = 0xF0, S = 0xCC, D = 0xAA per byte): the result is the code itself in
// each byte.  The rest are arbitrary colours, the source with junk in its X
// byte, which must never reach the result.
std::vector<Triple> Triples() {
    std::vector<Triple> t = {{0xF0F0F0, 0xCCCCCC, 0xAAAAAA},
                             {0x000000, 0xFFFFFF, 0x000000},
                             {0xFFFFFF, 0x000000, 0xFFFFFF},
                             {0x123456, 0xFF00FF00, 0x0F0F0F}};
    std::mt19937 rng(7);
    auto next = [&rng] { return static_cast<uint32_t>(rng()); };
    for (int i = 0; i < 12; ++i) t.push_back({next() & 0xFFFFFF, next(), next() & 0xFFFFFF});
    return t;
}

// Runs one code over the triples (one pixel per triple) and returns the results.
std::vector<uint32_t> RunCode(uint8_t code, const std::vector<Triple>& t) {
    int n = static_cast<int>(t.size());
    MemDC src(n, 1), dst(n, 1);
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i) {
        src.Pm().At(i, 0) = t[i].s;
        dst.Pm().At(i, 0) = t[i].d;
    }
    // One pixel at a time: the pattern (the brush) is one colour per call.
    for (int i = 0; i < n; ++i) {
        HBRUSH hbr = CreateSolidBrush(nubo::ColorrefFromXrgb(t[i].p));
        HGDIOBJ old = SelectObject(dst.hdc, hbr);
        EXPECT_TRUE(BitBlt(dst.hdc, i, 0, 1, 1, src.hdc, i, 0, static_cast<DWORD>(code) << 16));
        SelectObject(dst.hdc, old);
        DeleteObject(hbr);
        out.push_back(dst.At(i, 0));
    }
    return out;
}

}  // namespace

TEST_F(RasterOps, EveryRasterOperationFollowsItsTruthTable) {
    std::vector<Triple> t = Triples();
    for (bool fast : {true, false}) {
        nubo::GdiSetFastPaths(fast);
        for (int code = 0; code < 256; ++code) {
            std::vector<uint32_t> got = RunCode(static_cast<uint8_t>(code), t);
            uint32_t canonical = static_cast<uint32_t>(code) * 0x010101u;
            EXPECT_EQ(got[0], canonical) << "code " << code << " fast " << fast;
            for (std::size_t i = 1; i < t.size(); ++i)
                EXPECT_EQ(got[i], ExpectedRop(static_cast<uint8_t>(code), t[i].p, t[i].s & 0xFFFFFF, t[i].d))
                    << "code " << code << " triple " << i << " fast " << fast;
        }
    }
}

TEST_F(RasterOps, FastPathsGiveTheGeneralResultOverWholeRows) {
    // Rows long enough for the vectorised loops, every destination with junk
    // in the X byte too (a pixmap that someone else filled).
    std::mt19937 rng(11);
    const int n = 67;
    std::vector<uint32_t> s(n), d0(n);
    for (auto& v : s) v = static_cast<uint32_t>(rng());
    for (auto& v : d0) v = static_cast<uint32_t>(rng());
    for (int code = 0; code < 256; ++code) {
        uint32_t p = static_cast<uint32_t>(rng());
        std::vector<uint32_t> fast = d0, general = d0;
        nubo::GdiSetFastPaths(true);
        nubo::gdi::RopRow(static_cast<uint8_t>(code), fast.data(), s.data(), p, n);
        nubo::gdi::RopRowGeneric(static_cast<uint8_t>(code), general.data(), s.data(), p, n);
        ASSERT_EQ(fast, general) << "code " << code;
    }
}

TEST_F(RasterOps, RopDependenceOnSourcePatternDestination) {
    struct Row {
        DWORD rop;
        bool src, pat, dst;
    } rows[] = {
        {SRCCOPY, true, false, false},   {SRCAND, true, false, true},      {SRCPAINT, true, false, true},
        {DSNA, true, false, true},       {PATCOPY, false, true, false},    {PATINVERT, false, true, true},
        {DSTINVERT, false, false, true}, {BLACKNESS, false, false, false}, {WHITENESS, false, false, false},
        {MERGECOPY, true, true, false},  {0x00AA0029, false, false, true},
    };
    for (const Row& r : rows) {
        uint8_t c = nubo::gdi::RopCode(r.rop);
        EXPECT_EQ(nubo::gdi::RopUsesSrc(c), r.src) << std::hex << r.rop;
        EXPECT_EQ(nubo::gdi::RopUsesPat(c), r.pat) << std::hex << r.rop;
        EXPECT_EQ(nubo::gdi::RopUsesDst(c), r.dst) << std::hex << r.rop;
    }
}

TEST_F(RasterOps, OperationsWithoutSourceIgnoreTheSourceDC) {
    MemDC dst(4, 4, 0x00FF00);
    // BitBlt with a source-free operation needs no source DC (it is a PatBlt).
    EXPECT_TRUE(BitBlt(dst.hdc, 0, 0, 2, 2, NULL, 0, 0, BLACKNESS));
    EXPECT_TRUE(BitBlt(dst.hdc, 2, 0, 2, 2, 0x7777, 0, 0, DSTINVERT));
    EXPECT_EQ(dst.At(0, 0), 0u);
    EXPECT_EQ(dst.At(3, 1), 0xFF00FFu);
    EXPECT_EQ(dst.At(3, 3), 0x00FF00u);
    // One that needs a source fails without one, and PatBlt refuses it.
    EXPECT_FALSE(BitBlt(dst.hdc, 0, 0, 4, 4, NULL, 0, 0, SRCCOPY));
    EXPECT_FALSE(PatBlt(dst.hdc, 0, 0, 4, 4, SRCCOPY));
    EXPECT_EQ(dst.At(3, 3), 0x00FF00u);
}

TEST_F(RasterOps, EnvironmentSwitchTurnsFastPathsOff) {
    // The engine reads this once at its first use; here the reading itself.
    struct Row {
        const char* value;  // nullptr: unset
        bool fast;
    } rows[] = {{nullptr, true}, {"1", false}, {"0", true}, {"", true}};
    for (const Row& r : rows) {
        if (r.value)
            setenv("NUBO_GDI_NOFAST", r.value, 1);
        else
            unsetenv("NUBO_GDI_NOFAST");
        EXPECT_EQ(nubo::gdi::FastPathsFromEnvironment(), r.fast) << (r.value ? r.value : "(unset)");
    }
    unsetenv("NUBO_GDI_NOFAST");
}
