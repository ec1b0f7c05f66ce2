// DrawText: alignment, word breaks, line feeds, DT_CALCRECT, clipping and
// the "&" prefix, each checked against the same lines drawn with TextOut.
#include "tests/gdi/text_fixture.h"

#include <string>
#include <vector>

#include <windows.h>

using namespace gditest;

namespace {

class DrawTextLayouts : public GdiCleanTest {};

constexpr uint32_t kSentinel = 0x123456;

struct LayoutCase {
    const char* name;
    const char* text;
    UINT format;
    RECT rc;
    std::vector<const char*> lines;  // what each line must show
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class DrawTextLayout : public GdiCleanTest, public ::testing::WithParamInterface<LayoutCase> {};

// The lines drawn one by one with ExtTextOut where the format puts them,
// clipped to the rectangle.
void DrawExpected(const TextDC& t, const LayoutCase& c) {
    const RECT& rc = c.rc;
    int y = rc.top;
    if (c.format & DT_SINGLELINE) {
        if (c.format & DT_VCENTER) y = rc.top + (rc.bottom - rc.top - 13) / 2;
        if (c.format & DT_BOTTOM) y = rc.bottom - 13;
    }
    for (const char* line : c.lines) {
        int cx = t.Extent(line);
        int x = rc.left;
        if (c.format & DT_CENTER) x = rc.left + (rc.right - rc.left - cx) / 2;
        if (c.format & DT_RIGHT) x = rc.right - cx;
        UINT opts = (c.format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
        ExtTextOut(t.hdc, x, y, opts, &rc, line, static_cast<UINT>(std::strlen(line)), NULL);
        y += 13;
    }
}

TEST_P(DrawTextLayout, DrawsLikeItsLinesWithTextOut) {
    const LayoutCase& c = GetParam();
    TextDC got(120, 80, kSentinel), want(120, 80, kSentinel);
    RECT rc = c.rc;
    int h = DrawText(got.hdc, c.text, -1, &rc, c.format);
    EXPECT_EQ(h, 13 * static_cast<int>(c.lines.size()));
    EXPECT_EQ(rc, c.rc) << "only DT_CALCRECT changes the rectangle";
    DrawExpected(want, c);
    EXPECT_EQ(got.Hash(), want.Hash());
    EXPECT_EQ(got.Ink(kSentinel), want.Ink(kSentinel));

    // DT_CALCRECT draws nothing and measures the same lines: the widest one
    // across, every line down.
    TextDC calc(120, 80, kSentinel);
    RECT m = c.rc;
    EXPECT_EQ(DrawText(calc.hdc, c.text, -1, &m, c.format | DT_CALCRECT), h);
    int widest = 0;
    for (const char* line : c.lines) widest = std::max(widest, calc.Extent(line));
    EXPECT_EQ(m, (RECT{c.rc.left, c.rc.top, c.rc.left + widest, c.rc.top + h}));
    EXPECT_EQ(calc.Ink(kSentinel), (RECT{0, 0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DrawTextLayout,
    ::testing::Values(
        // 1. one line at the left
        LayoutCase{"Left", "Password", DT_LEFT, {5, 5, 100, 40}, {"Password"}},
        // 2. centred, and 3. right-aligned, in the rectangle's width
        LayoutCase{"Center", "Password", DT_CENTER, {5, 5, 100, 40}, {"Password"}},
        LayoutCase{"Right", "Password", DT_RIGHT, {5, 5, 100, 40}, {"Password"}},
        // 4. line feeds, CR LF and a lone CR each end a line
        LayoutCase{"LineFeeds", "one\ntwo\r\nthree\rfour", DT_LEFT, {2, 2, 118, 78}, {"one", "two", "three", "four"}},
        // 5. a break at the very end starts no line; an empty line counts
        LayoutCase{"EmptyLines", "one\n\ntwo\n", DT_LEFT, {2, 2, 118, 78}, {"one", "", "two"}},
        // 6. word break: as many words as fit, the spaces at the break dropped
        LayoutCase{"WordBreak",
                   "The passwords do not match",
                   DT_WORDBREAK,
                   {0, 0, 70, 80},
                   {"The", "passwords do", "not match"}},
        // 7. a word wider than the line stays whole, and is clipped
        LayoutCase{"LongWord", "a Passwordpassword b", DT_WORDBREAK, {0, 0, 40, 80}, {"a", "Passwordpassword", "b"}},
        // 8. word break and centring together, line by line
        LayoutCase{"WordBreakCenter",
                   "The passwords do not match",
                   DT_WORDBREAK | DT_CENTER,
                   {0, 0, 70, 80},
                   {"The", "passwords do", "not match"}},
        // 9. without DT_WORDBREAK a long line is one line
        LayoutCase{
            "NoWordBreak", "The passwords do not match", DT_LEFT, {0, 0, 70, 80}, {"The passwords do not match"}},
        // 10. a single line is centred vertically, 11. put at the bottom
        LayoutCase{"VCenter", "OK", DT_SINGLELINE | DT_CENTER | DT_VCENTER, {10, 10, 60, 40}, {"OK"}},
        LayoutCase{"Bottom", "OK", DT_SINGLELINE | DT_BOTTOM, {10, 10, 60, 40}, {"OK"}},
        // 12. with DT_SINGLELINE a line feed does not end the line
        LayoutCase{"SingleLineKeepsFeeds", "a\nb", DT_SINGLELINE, {0, 0, 100, 20}, {"a\nb"}},
        // 13. DT_NOCLIP lets text out of the rectangle
        LayoutCase{"NoClip", "Password", DT_NOCLIP, {5, 5, 20, 10}, {"Password"}},
        // 14. "&&" is one "&", drawn plainly
        LayoutCase{"DoubleAmpersand", "Save && Quit", DT_LEFT, {0, 0, 100, 20}, {"Save & Quit"}},
        // 15. with DT_NOPREFIX every "&" is a character
        LayoutCase{"NoPrefix", "&Cancel", DT_NOPREFIX, {0, 0, 100, 20}, {"&Cancel"}}),
    [](const ::testing::TestParamInfo<LayoutCase>& i) { return std::string(i.param.name); });

TEST_F(DrawTextLayouts, DrawTextExpandsTabsToStops) {
    // "b" lands at the first stop, 8 average widths (48 pixels) in.
    TextDC t(100, 13, kSentinel);
    RECT rc{0, 0, 100, 13};
    SetBkMode(t.hdc, TRANSPARENT);
    DrawText(t.hdc, "\tl", -1, &rc, DT_EXPANDTABS);
    EXPECT_EQ(t.Ink(kSentinel), (RECT{48, 2, 49, 11}));
    RECT m = rc;
    DrawText(t.hdc, "a\tb", -1, &m, DT_EXPANDTABS | DT_CALCRECT);
    EXPECT_EQ(m.right, 48 + t.Extent("b"));
}

TEST_F(DrawTextLayouts, PrefixUnderlinesTheNextLetter) {
    struct Row {
        const char* text;
        const char* shown;
        int underlined;  // index in `shown`, or -1
    } rows[] = {
        {"&Cancel", "Cancel", 0},                    // 1. the first letter
        {"Set &Password...", "Set Password...", 4},  // 2. inside the text
        {"Save && &Quit", "Save & Quit", 7},         // 3. after a literal &
        {"OK&", "OK", -1},                           // 4. a lone & at the end is dropped
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        TextDC got(120, 13, kSentinel), want(120, 13, kSentinel);
        RECT rc{2, 0, 120, 13};
        EXPECT_EQ(DrawText(got.hdc, r.text, -1, &rc, DT_LEFT | DT_SINGLELINE), 13);
        TextOut(want.hdc, 2, 0, r.shown, static_cast<int>(std::strlen(r.shown)));
        if (r.underlined >= 0) {
            // One row of text colour under the letter: its whole advance,
            // on the row below the baseline.
            int x0 = 2 + LOWORD(GetTextExtent(want.hdc, r.shown, r.underlined));
            int x1 = 2 + LOWORD(GetTextExtent(want.hdc, r.shown, r.underlined + 1));
            for (int x = x0; x < x1; ++x) SetPixel(want.hdc, x, 12, RGB(0, 0, 0));
        }
        EXPECT_EQ(got.Hash(), want.Hash());
        // The underline does not widen the text.
        RECT m = rc;
        DrawText(got.hdc, r.text, -1, &m, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
        EXPECT_EQ(m.right - m.left, got.Extent(r.shown));
    }
}

TEST_F(DrawTextLayouts, DrawTextEdgeCases) {
    TextDC t(40, 20, kSentinel);
    RECT rc{0, 0, 40, 20};
    // Nothing to draw: height 0, and DT_CALCRECT gives an empty rectangle.
    EXPECT_EQ(DrawText(t.hdc, "", -1, &rc, 0), 0);
    RECT m = rc;
    EXPECT_EQ(DrawText(t.hdc, "", 0, &m, DT_CALCRECT), 0);
    EXPECT_EQ(m, (RECT{0, 0, 0, 0}));
    // A count stops the text early.
    m = rc;
    DrawText(t.hdc, "OK Cancel", 2, &m, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(m.right, t.Extent("OK"));
    // Bad arguments.
    EXPECT_EQ(DrawText(t.hdc, "a", 1, NULL, 0), 0);
    EXPECT_EQ(DrawText(t.hdc, NULL, 3, &rc, 0), 0);
    EXPECT_EQ(t.Ink(kSentinel), (RECT{0, 0, 0, 0}));
    // In OPAQUE mode only the text's cells get the background, not the
    // whole rectangle.
    DrawText(t.hdc, "l", 1, &rc, DT_LEFT);
    EXPECT_EQ(t.Ink(kSentinel), (RECT{0, 0, t.Extent("l"), 13}));
}

}  // namespace
