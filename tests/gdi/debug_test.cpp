// Calls the GDI refuses for a reason the caller cannot see, and what it does
// not implement, say so on the gdi debug channel, once per call site.
#include "tests/gdi/gdi_fixture.h"

#include <cstdio>
#include <functional>
#include <string>

using namespace gditest;

namespace {

// Pads to four upper-case digits, the form the expected messages use for handles: 0x2A gives
// "002A".
std::string Hex(unsigned h) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", h);
    return buf;
}

}  // namespace

class GdiDebugChannel : public GdiCleanTest {
protected:
    void SetUp() override {
        nubo::DebugChannelsReset();
        nubo::DebugChannelsSet("gdi");
        // The sink copies each line into a string of its own, so a test can compare the text after
        // the call that caused it has returned.
        nubo::DebugChannelsSink([this](const char* line) { lines.emplace_back(line); });
    }
    std::vector<std::string> lines;
};

// The handles are made before the table because each row builds its expected line from their
// values. The brush stays selected throughout, which is what makes row 4's DeleteObject fail.
TEST_F(GdiDebugChannel, RefusalsNameTheCallAndTheReason) {
    MemDC dc(4, 4);
    HDC hdcGone = CreateCompatibleDC(NULL);
    ASSERT_TRUE(DeleteDC(hdcGone));
    HBRUSH hbr = CreateSolidBrush(RGB(1, 2, 3));
    HGDIOBJ old = SelectObject(dc.hdc, hbr);
    HPALETTE hpal = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    const RECT rc{0, 0, 1, 1};
    struct Row {
        const char* what;
        std::function<void()> call;
        std::string line;
    } rows[] = {
        {"1: a freed DC", [&] { EXPECT_FALSE(PatBlt(hdcGone, 0, 0, 1, 1, BLACKNESS)); },
         "nubo:gdi:warn: PatBlt: 0x" + Hex(hdcGone) + " is not a live dc (freed, or never made)"},
        {"2: a brush that is a DC", [&] { EXPECT_EQ(FillRect(dc.hdc, &rc, static_cast<HBRUSH>(dc.hdc)), 0); },
         "nubo:gdi:warn: FillRect: 0x" + Hex(dc.hdc) + " is a dc, not a brush"},
        {"3: a palette through SelectObject", [&] { EXPECT_EQ(SelectObject(dc.hdc, hpal), 0); },
         "nubo:gdi:warn: SelectObject: palette 0x" + Hex(hpal) + " goes through SelectPalette"},
        {"4: a selected brush deleted", [&] { EXPECT_FALSE(DeleteObject(hbr)); },
         "nubo:gdi:warn: DeleteObject: brush 0x" + Hex(hbr) + " is still selected into a DC"},
        {"5: GetObject of a pen", [&] { EXPECT_EQ(GetObject(GetStockObject(BLACK_PEN), 0, nullptr), 0); },
         "nubo:gdi:fixme: GetObject: GetObject of a pen is not implemented"},
    };
    for (const Row& r : rows) {
        lines.clear();
        r.call();
        // Both calls run the same lambda, so they share one call site: the call is refused twice,
        // but only the first refusal adds a line.
        r.call();  // the same call site: said already
        // Stops the test if nothing was said, since lines[0] would then not exist.
        ASSERT_EQ(lines.size(), 1u) << r.what;
        EXPECT_EQ(lines[0], r.line) << r.what;
    }
    // The brush must leave the DC first: as row 4 shows, DeleteObject refuses one that is still
    // selected.
    SelectObject(dc.hdc, old);
    DeleteObject(hbr);
}

TEST_F(GdiDebugChannel, UnimplementedPictureFormatsSayWhat) {
    MemDC dc(4, 4);
    TestDib rle(4, 4, 8);
    rle.Header().biCompression = BI_RLE8;
    EXPECT_EQ(rle.Draw(dc.hdc, 0, 0, SRCCOPY), 0);
    ASSERT_EQ(lines.size(), 1u);
    // BI_RLE8 has the value 1, hence "compression 1".
    EXPECT_EQ(lines[0], "nubo:gdi:fixme: DibTaken: compression 1 is not implemented");
}

TEST_F(GdiDebugChannel, QuietWhenTheChannelIsOff) {
    // This list takes the place of the "gdi" set in SetUp. PatBlt still fails on the bad handle,
    // but no line reaches the sink.
    nubo::DebugChannelsSet("user,kernel");
    EXPECT_FALSE(PatBlt(0x7777, 0, 0, 1, 1, BLACKNESS));
    EXPECT_TRUE(lines.empty());
}
