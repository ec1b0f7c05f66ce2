// Drawing packed DIBs: one to one through a palette of their own that is put
// away again, scaled without one, and drawn all the same when the palette
// cannot be made.
#include <gtest/gtest.h>

#include <vector>

#include "tests/saver/dib_fixture.h"

#include <windows.h>

#include "dib/dib.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/objects.h"
#include "platform/kernel/fail.h"
#include "platform/kernel/memory.h"

namespace {

using saver_test::LiveGlobals;
using saver_test::MakeDIB;
using saver_test::Quad;

// The red byte here is 0x11, not a multiple of 16, so this differs from each Colour(i) and an
// undrawn pixel can't pass for a drawn one.
constexpr uint32_t kBack = 0x00112233;

// Packs the same red, green and blue as entry i of SixteenColours, so the two formulas must change
// together. Colour(5) has red 80, green 175 and blue 5, giving 0x0050AF05. It holds for i from 0
// to 15; at 16 the red would no longer fit its byte.
uint32_t Colour(int i) { return static_cast<uint32_t>(((i * 16) << 16) | ((255 - i * 16) << 8) | i); }

std::vector<RGBQUAD> SixteenColours() {
    std::vector<RGBQUAD> t;
    for (int i = 0; i < 16; ++i)
        t.push_back(Quad(static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i * 16), static_cast<uint8_t>(i)));
    return t;
}

// 4 x 2 at 4 bits: bottom row 1 2 3 4, top row 5 6 7 8.
HDIB FourByTwo() { return MakeDIB(4, 2, 4, SixteenColours(), {0x12, 0x34, 0, 0, 0x56, 0x78, 0, 0}); }

std::size_t LivePalettes() { return nubo::HandleLiveCount(nubo::Kind::Palette); }

// A 6 x 4 screen of its own with a DC over it.  During each write the DC's
// selected palette is recorded, with its entries.
class DibDraw : public ::testing::Test {
protected:
    void SetUp() override {
        hdc_ = nubo::GdiCreateSurfaceDC(&screen_, POINT{0, 0}, RECT{0, 0, 6, 4}, [this](const RECT&) {
            ++writes_;
            // Reads hdc_ through the captured fixture, so it depends on hdc_ having been assigned
            // before the first write happens.
            palDuring_ = nubo::gdi::GetDc(hdc_)->hpal;
            // The entries are copied here because a palette made for one draw is gone by the time
            // the call returns.
            if (auto* p = nubo::gdi::GetPalette(palDuring_)) entriesDuring_ = p->entries;
        });
        LOGPALETTE lp{0x300, 1, {{1, 2, 3, 0}}};
        hMine_ = CreatePalette(&lp);
        SelectPalette(hdc_, hMine_, FALSE);
        // Counted after CreatePalette, so the baseline includes hMine_.
        palettesBefore_ = LivePalettes();
    }
    void TearDown() override {
        // Clears any failure still armed by the test, so that it can't hit the calls below or the
        // next test.
        nubo::FailReset();
        // Takes hMine_ out of the DC before it is deleted.
        SelectPalette(hdc_, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
        DeleteObject(hMine_);
        nubo::GdiDeleteSurfaceDC(hdc_);
        // Zero rather than palettesBefore_, because hMine_ has been deleted by now as well.
        EXPECT_EQ(LivePalettes(), 0u) << "a palette leaked";
    }

    // The DC still holds the palette it had, and nothing was left behind.
    void ExpectPaletteAsBefore() {
        EXPECT_EQ(nubo::gdi::GetDc(hdc_)->hpal, hMine_);
        EXPECT_EQ(LivePalettes(), palettesBefore_);
    }

    void ExpectFourByTwoAt(int x, int y) {
        for (int yy = 0; yy < 4; ++yy)
            for (int xx = 0; xx < 6; ++xx) {
                uint32_t want = kBack;
                // The top row holds indexes 5 to 8: with x = 1, column 1 expects Colour(5) and
                // column 4 expects Colour(8).
                if (xx >= x && xx < x + 4 && yy == y) want = Colour(5 + xx - x);
                if (xx >= x && xx < x + 4 && yy == y + 1) want = Colour(1 + xx - x);
                EXPECT_EQ(screen_.At(xx, yy), want) << xx << "," << yy;
            }
    }

    nubo::Pixmap screen_{6, 4, kBack};
    HDC hdc_ = 0;
    HPALETTE hMine_ = 0;
    std::size_t palettesBefore_ = 0;
    int writes_ = 0;
    HPALETTE palDuring_ = 0;
    std::vector<PALETTEENTRY> entriesDuring_;
};

TEST_F(DibDraw, DrawsOneToOneThroughItsOwnPalette) {
    HDIB h = FourByTwo();
    DrawDIB(hdc_, h, 1, 1, SRCCOPY);
    ExpectFourByTwoAt(1, 1);
    ASSERT_EQ(writes_, 1);
    EXPECT_NE(palDuring_, hMine_) << "drawn through a palette of its own";
    // Must stop the test on a mismatch, since the loop below indexes 16 entries.
    ASSERT_EQ(entriesDuring_.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        const PALETTEENTRY& e = entriesDuring_[static_cast<std::size_t>(i)];
        EXPECT_EQ(e.peRed, i * 16) << i;
        EXPECT_EQ(e.peGreen, 255 - i * 16) << i;
        EXPECT_EQ(e.peBlue, i) << i;
        EXPECT_EQ(e.peFlags, 0) << i;
    }
    ExpectPaletteAsBefore();
    // The one block left is the picture h itself.
    EXPECT_EQ(LiveGlobals(), 1u) << "the palette's block is freed";
    EXPECT_EQ(nubo::GlobalLockCount(h), 0u);
    DeleteDIB(h);
}

TEST_F(DibDraw, MakesAFreshPaletteOnEveryCall) {
    HDIB h = FourByTwo();
    nubo::FailNth("CreatePalette", 1000);  // counts the calls, fails none
    // Armed after FourByTwo, which allocates a block of its own, so only the allocations made by
    // DrawDIB are counted.
    nubo::FailNth("GlobalAlloc", 1000);
    for (short x : {0, 1, 2}) DrawDIB(hdc_, h, x, 0, SRCCOPY);
    EXPECT_EQ(nubo::FailCalls("CreatePalette"), 3);
    EXPECT_EQ(nubo::FailCalls("GlobalAlloc"), 3);
    ExpectPaletteAsBefore();
    DeleteDIB(h);
}

TEST_F(DibDraw, DrawsWithoutAPaletteWhenNoneCanBeMade) {
    struct {
        const char* service;
        int nth;
    } rows[] = {
        {"CreatePalette", 1},  // the palette itself
        {"GlobalAlloc", 1},    // the LOGPALETTE block
        {"GlobalLock", 2},     // the LOGPALETTE block's lock (the picture's is the first)
    };
    HDIB h = FourByTwo();
    for (const auto& r : rows) {
        // Starts each row on a blank screen; otherwise the pixels of the previous row would
        // satisfy the check. Assigning to screen_ keeps the object whose address the DC was given.
        screen_ = nubo::Pixmap(6, 4, kBack);
        writes_ = 0;
        // Armed once h exists, because MakeDIB also calls GlobalAlloc and GlobalLock and would use
        // up the failure.
        nubo::FailNth(r.service, r.nth);
        DrawDIB(hdc_, h, 2, 2, SRCCOPY);
        // Shows that the failing call was really reached, and has to be read before FailReset.
        EXPECT_GE(nubo::FailCalls(r.service), r.nth) << r.service;
        nubo::FailReset();
        ExpectFourByTwoAt(2, 2);
        EXPECT_EQ(writes_, 1) << r.service;
        EXPECT_EQ(palDuring_, hMine_) << "the DC's own palette in use: " << r.service;
        ExpectPaletteAsBefore();
        EXPECT_EQ(LiveGlobals(), 1u) << r.service;
        EXPECT_EQ(nubo::GlobalLockCount(h), 0u);
    }
    DeleteDIB(h);
}

TEST_F(DibDraw, NoPictureTouchesNothing) {
    HDIB h = FourByTwo();
    nubo::FailNth("CreatePalette", 1000);
    nubo::FailNth("GlobalAlloc", 1000);
    DrawDIB(hdc_, 0, 0, 0, SRCCOPY);
    // The first lock DrawDIB takes is the picture's, so failing it leaves no header to draw from.
    // The two counters armed above keep running across all three draws.
    nubo::FailNth("GlobalLock", 1);
    DrawDIB(hdc_, h, 0, 0, SRCCOPY);  // the picture cannot be locked
    DeleteDIB(h);
    DrawDIB(hdc_, h, 0, 0, SRCCOPY);  // a freed handle
    EXPECT_EQ(nubo::FailCalls("CreatePalette"), 0);
    EXPECT_EQ(nubo::FailCalls("GlobalAlloc"), 0);
    EXPECT_EQ(writes_, 0);
    EXPECT_EQ(screen_, nubo::Pixmap(6, 4, kBack));
    ExpectPaletteAsBefore();
}

TEST_F(DibDraw, MaskAndImageCombine) {
    // Mask: 1 keeps the background, 0 blackens it.  Image: ORed on top.
    screen_ = nubo::Pixmap(6, 4, 0x00C08040);
    HDIB mask = MakeDIB(6, 1, 1, {Quad(0, 0, 0), Quad(255, 255, 255)}, {0xCC, 0, 0, 0});  // 1 1 0 0 1 1
    HDIB image = MakeDIB(6, 1, 8, {Quad(0, 0, 0), Quad(0x10, 0x20, 0x30)}, {0, 0, 1, 1, 0, 1, 0, 0});
    // The mask goes first: ANDing after the OR would blacken pixels 2 and 3 again, where the image
    // has its colour.
    DrawDIB(hdc_, mask, 0, 3, SRCAND);
    const uint32_t masked[6] = {0x00C08040, 0x00C08040, 0, 0, 0x00C08040, 0x00C08040};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(screen_.At(x, 3), masked[x]) << x;
    DrawDIB(hdc_, image, 0, 3, SRCPAINT);
    // Pixel 5 has background kept by the mask and a coloured image pixel, so both are ORed: C0|10
    // = D0, 80|20 = A0, 40|30 = 70. The other kept pixels meet image index 0, which is black and
    // changes nothing.
    const uint32_t painted[6] = {0x00C08040, 0x00C08040, 0x00102030, 0x00102030, 0x00C08040, 0x00D0A070};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(screen_.At(x, 3), painted[x]) << x;
    for (int x = 0; x < 6; ++x) EXPECT_EQ(screen_.At(x, 0), 0x00C08040u) << "other rows untouched";
    ExpectPaletteAsBefore();
    DeleteDIB(mask);
    DeleteDIB(image);
}

TEST_F(DibDraw, TrueColourPictureWithoutTable) {
    // 2 x 1 at 24 bits: blue-green-red bytes, the row padded to 8.
    HDIB h = MakeDIB(2, 1, 24, {}, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0, 0});
    DrawDIB(hdc_, h, 4, 0, SRCCOPY);
    // The first byte in memory is blue and lands in the lowest byte of the pixel value.
    EXPECT_EQ(screen_.At(4, 0), 0x00030201u);
    EXPECT_EQ(screen_.At(5, 0), 0x00060504u);
    ExpectPaletteAsBefore();
    DeleteDIB(h);
}

TEST_F(DibDraw, ABadDCLeavesNoPalette) {
    HDIB h = FourByTwo();
    DrawDIB(0, h, 0, 0, SRCCOPY);
    DrawDIB(0x7777, h, 0, 0, SRCCOPY);
    // The count still includes hMine_, so equality means that neither call left a palette behind.
    EXPECT_EQ(LivePalettes(), palettesBefore_);
    EXPECT_EQ(LiveGlobals(), 1u);
    DeleteDIB(h);
}

TEST_F(DibDraw, StretchScalesWithoutAPalette) {
    // 2 x 1 at 4 bits (colours 3 and 9) into a 4 x 2 rectangle at (1, 1).
    HDIB h = MakeDIB(2, 1, 4, SixteenColours(), {0x39, 0, 0, 0});
    nubo::FailNth("CreatePalette", 1000);
    StretchDIB(hdc_, h, 1, 1, 4, 2, SRCCOPY);
    EXPECT_EQ(nubo::FailCalls("CreatePalette"), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            uint32_t want = kBack;
            // Each source pixel becomes a 2 x 2 square: columns 1 and 2 take colour 3, the high
            // half of 0x39, and columns 3 and 4 take colour 9.
            if (y >= 1 && y <= 2 && x >= 1 && x <= 4) want = Colour(x <= 2 ? 3 : 9);
            EXPECT_EQ(screen_.At(x, y), want) << x << "," << y;
        }
    // With no palette made, the write happens under the one the DC already had.
    EXPECT_EQ(palDuring_, hMine_);

    // The successful stretch above has already counted a write.
    writes_ = 0;
    StretchDIB(hdc_, 0, 0, 0, 6, 4, SRCCOPY);
    // Armed after the call with a null handle, so the failure is kept for the lock on h.
    nubo::FailNth("GlobalLock", 1);
    StretchDIB(hdc_, h, 0, 0, 6, 4, SRCCOPY);
    EXPECT_EQ(writes_, 0) << "no picture, nothing drawn";
    EXPECT_EQ(nubo::GlobalLockCount(h), 0u);
    DeleteDIB(h);
}

}  // namespace
