// TextOut and ExtTextOut: where glyph pixels land, that they are never
// grey, the background modes and colours, clipping, spacing, extents and
// the damage a surface DC reports.
#include "tests/gdi/text_fixture.h"

#include <string>

#include <windows.h>

using namespace gditest;

namespace {

class TextOutput : public GdiCleanTest {};

constexpr uint32_t kSentinel = 0x123456;

TEST_F(TextOutput, TextOutDrawsHandCheckedGlyphs) {
    // "l" and "-" of the dialog font, black on white, from (1, 0): the l is
    // its cell's first column, rows 2 to 10 (nine rows standing on the
    // baseline, row 11: the ascender a row above the capitals); the hyphen
    // the first three pixels of row 7 in its cell.  The two cells, 2 and 4
    // wide, are white; the rest untouched.
    TextDC t(12, 13, kSentinel);
    ASSERT_TRUE(TextOut(t.hdc, 1, 0, "l-", 2));
    EXPECT_EQ(t.Extent("l"), 2);
    EXPECT_EQ(t.Extent("-"), 4);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 12; ++x) {
            uint32_t want = x == 0 || x >= 7 ? kSentinel : 0xFFFFFF;
            if (x == 1 && y >= 2 && y <= 10) want = 0;
            if (x >= 3 && x <= 5 && y == 7) want = 0;
            EXPECT_EQ(t.At(x, y), want) << x << "," << y;
        }
}

TEST_F(TextOutput, TextIsOnlyTextColourAndBackground) {
    // No grey edge anywhere: every pixel of the cell is one of the two
    // colours, and in TRANSPARENT mode the background stays what it was.
    const char* kText = "Screen Saver \xC9t\xE9 \x80 Password...";
    for (int mode : {OPAQUE, TRANSPARENT}) {
        TextDC t(220, 20, kSentinel);
        SetTextColor(t.hdc, RGB(0, 0, 128));
        SetBkColor(t.hdc, RGB(192, 192, 192));
        SetBkMode(t.hdc, mode);
        ASSERT_TRUE(TextOut(t.hdc, 3, 4, kText, static_cast<int>(std::strlen(kText))));
        int cx = t.Extent(kText);
        RECT cell{3, 4, 3 + cx, 4 + 13};
        uint32_t bg = mode == OPAQUE ? 0xC0C0C0 : kSentinel;
        EXPECT_EQ(t.Colours(cell), (std::set<uint32_t>{0x000080, bg})) << mode;
        // Nothing outside the cell.
        RECT ink = t.Ink(kSentinel);
        if (mode == OPAQUE) {
            EXPECT_EQ(ink, cell);
        }
        EXPECT_GE(ink.left, cell.left);
        EXPECT_LE(ink.right, cell.right);
        EXPECT_GE(ink.top, cell.top);
        EXPECT_LE(ink.bottom, cell.bottom);
    }
}

TEST_F(TextOutput, TextColourAndBackgroundCallsReturnThePreviousValues) {
    TextDC t(4, 4);
    EXPECT_EQ(GetTextColor(t.hdc), RGB(0, 0, 0));
    EXPECT_EQ(GetBkColor(t.hdc), RGB(255, 255, 255));
    EXPECT_EQ(GetBkMode(t.hdc), OPAQUE);
    EXPECT_EQ(SetTextColor(t.hdc, RGB(1, 2, 3)), RGB(0, 0, 0));
    EXPECT_EQ(SetTextColor(t.hdc, RGB(4, 5, 6)), RGB(1, 2, 3));
    EXPECT_EQ(SetBkColor(t.hdc, RGB(7, 8, 9)), RGB(255, 255, 255));
    EXPECT_EQ(SetBkColor(t.hdc, RGB(0, 0, 0)), RGB(7, 8, 9));
    EXPECT_EQ(SetBkMode(t.hdc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetBkMode(t.hdc, 3), 0);  // no such mode: refused, mode kept
    EXPECT_EQ(SetBkMode(t.hdc, OPAQUE), TRANSPARENT);
    EXPECT_EQ(GetTextColor(t.hdc), RGB(4, 5, 6));
}

TEST_F(TextOutput, ExtentsAddUpAndMatchWhatIsDrawn) {
    TextDC t(200, 16, kSentinel);
    // Win16's GetTextExtent packs width and height into one DWORD.
    EXPECT_EQ(GetTextExtent(t.hdc, "", 0), static_cast<DWORD>(MAKELONG(0, 13)));
    EXPECT_EQ(GetTextExtent(t.hdc, "OK", 2), static_cast<DWORD>(MAKELONG(13, 13)));
    EXPECT_EQ(t.Extent("Cancel"), t.Extent("Can") + t.Extent("cel"));
    EXPECT_EQ(GetTextExtent(t.hdc, "abc", -1), 0u);
    SIZE sz{0, 0};
    ASSERT_TRUE(GetTextExtentPoint(t.hdc, "Cancel", 6, &sz));
    EXPECT_EQ(sz.cx, t.Extent("Cancel"));
    EXPECT_EQ(sz.cy, 13);
    // The opaque cell is exactly the extent.
    TextOut(t.hdc, 5, 1, "Cancel", 6);
    EXPECT_EQ(t.Ink(kSentinel), (RECT{5, 1, 5 + sz.cx, 14}));
    // A count of 0 draws nothing and succeeds; a negative one fails.
    t.Fill(kSentinel);
    EXPECT_TRUE(TextOut(t.hdc, 0, 0, "abc", 0));
    EXPECT_FALSE(TextOut(t.hdc, 0, 0, "abc", -1));
    EXPECT_EQ(t.Ink(kSentinel), (RECT{0, 0, 0, 0}));
}

TEST_F(TextOutput, ExtTextOutClipsAndFillsItsRectangle) {
    const char* kText = "Password";
    const int n = 8;
    TextDC ref(100, 20, kSentinel);
    SetBkMode(ref.hdc, TRANSPARENT);
    TextOut(ref.hdc, 10, 3, kText, n);
    RECT clip{14, 5, 30, 12};

    // 1. ETO_CLIPPED: what TextOut draws, inside the rectangle only.
    TextDC t(100, 20, kSentinel);
    SetBkMode(t.hdc, TRANSPARENT);
    ASSERT_TRUE(ExtTextOut(t.hdc, 10, 3, ETO_CLIPPED, &clip, kText, n, NULL));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x) {
            bool in = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
            ASSERT_EQ(t.At(x, y), in ? ref.At(x, y) : kSentinel) << x << "," << y;
        }

    // 2. ETO_OPAQUE fills the rectangle with the background colour, even in
    //    TRANSPARENT mode, and the text goes on beyond it.
    t.Fill(kSentinel);
    SetBkColor(t.hdc, RGB(255, 0, 0));
    ASSERT_TRUE(ExtTextOut(t.hdc, 10, 3, ETO_OPAQUE, &clip, kText, n, NULL));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x) {
            bool in = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
            uint32_t want = ref.At(x, y) != kSentinel ? ref.At(x, y) : in ? 0xFF0000 : kSentinel;
            ASSERT_EQ(t.At(x, y), want) << x << "," << y;
        }

    // 3. Without options the rectangle is not looked at.
    t.Fill(kSentinel);
    ASSERT_TRUE(ExtTextOut(t.hdc, 10, 3, 0, &clip, kText, n, NULL));
    EXPECT_EQ(t.Hash(), ref.Hash());

    // 4. No characters: only the fill.
    t.Fill(kSentinel);
    ASSERT_TRUE(ExtTextOut(t.hdc, 0, 0, ETO_OPAQUE, &clip, NULL, 0, NULL));
    EXPECT_EQ(t.Ink(kSentinel), clip);
}

TEST_F(TextOutput, ExtTextOutSpacesCharactersByDx) {
    // Each character at its own pen position: with dx the second "l" lands
    // 10 pixels after the first, wherever the font would put it.
    TextDC t(40, 13, 0xFFFFFF);
    int dx[2] = {10, 10};
    ASSERT_TRUE(ExtTextOut(t.hdc, 0, 0, 0, NULL, "ll", 2, dx));
    for (int x = 0; x < 40; ++x) EXPECT_EQ(t.At(x, 6), x == 0 || x == 10 ? 0u : 0xFFFFFFu) << x;
    // The opaque cell spans the given advances.
    EXPECT_EQ(t.At(19, 0), 0xFFFFFFu);
}

TEST_F(TextOutput, UnderlinedAndStruckOutFontsDrawTheirLines) {
    for (int which = 0; which < 2; ++which) {
        HFONT hf = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, which == 0, which == 1, 0, 0, 0, 0, 0, "Helv");
        TextDC t(60, 13, 0xFFFFFF, hf);
        TEXTMETRIC tm;
        GetTextMetrics(t.hdc, &tm);
        EXPECT_EQ(tm.tmUnderlined, which == 0);
        EXPECT_EQ(tm.tmStruckOut, which == 1);
        SetBkMode(t.hdc, TRANSPARENT);
        TextOut(t.hdc, 0, 0, "a b", 3);
        int cx = t.Extent("a b");
        // A full row of text colour across the extent: below the baseline
        // for the underline, through the letters for the strike-out.
        int row = which == 0 ? 12 : 11 - 3;
        for (int x = 0; x < 60; ++x) EXPECT_EQ(t.At(x, row), x < cx ? 0u : 0xFFFFFFu) << which << " " << x;
    }
}

TEST_F(TextOutput, SurfaceTextHonoursOriginClipAndReportsDamage) {
    nubo::Pixmap pm(60, 30, kSentinel);
    std::vector<RECT> damage;
    HDC hdc =
        nubo::GdiCreateSurfaceDC(&pm, POINT{10, 5}, RECT{12, 6, 40, 30}, [&](const RECT& r) { damage.push_back(r); });
    HFONT hf = MakeDialogFont();
    HGDIOBJ old = SelectObject(hdc, hf);
    ASSERT_TRUE(TextOut(hdc, 0, 0, "Cancel", 6));
    // The cell starts at the origin, (10, 5), and is cut at x 12, y 6, x 40.
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_EQ(damage[0], (RECT{12, 6, 40, 18}));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) {
            bool in = x >= 12 && x < 40 && y >= 6 && y < 18;
            if (!in)
                ASSERT_EQ(pm.At(x, y), kSentinel) << x << "," << y;
            else
                ASSERT_NE(pm.At(x, y), kSentinel) << x << "," << y;
        }
    // Transparent text reports only the glyphs' box.
    damage.clear();
    SetBkMode(hdc, TRANSPARENT);
    TextOut(hdc, 4, 10, "l", 1);
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_EQ(damage[0], (RECT{14, 17, 15, 26}));
    // Outside the clip nothing is drawn or reported.
    damage.clear();
    TextOut(hdc, 100, 100, "l", 1);
    EXPECT_TRUE(damage.empty());
    SelectObject(hdc, old);
    DeleteObject(hf);
    nubo::GdiDeleteSurfaceDC(hdc);
}

TEST_F(TextOutput, TextScenesHashTheSame) {
    // A scripted scene of every kind of text call; its pixels must not
    // change unless the faces or the drawing rules do.
    TextDC t(160, 90, 0xC0C0C0);
    HFONT bold = MakeDialogFont(FW_BOLD);
    SetBkMode(t.hdc, TRANSPARENT);
    TextOut(t.hdc, 4, 2, "Clear Screen First", 18);
    SetBkMode(t.hdc, OPAQUE);
    SetBkColor(t.hdc, RGB(0, 0, 128));
    SetTextColor(t.hdc, RGB(255, 255, 255));
    TextOut(t.hdc, 4, 16, "Selected \xE9\x80\x99", 12);
    HGDIOBJ old = SelectObject(t.hdc, bold);
    SetTextColor(t.hdc, RGB(0, 0, 0));
    SetBkColor(t.hdc, RGB(255, 255, 255));
    RECT clip{4, 32, 60, 40};
    ExtTextOut(t.hdc, 4, 30, ETO_CLIPPED | ETO_OPAQUE, &clip, "Password Protected", 18, NULL);
    SelectObject(t.hdc, GetStockObject(SYSTEM_FONT));
    TextOut(t.hdc, 4, 46, "System", 6);
    SelectObject(t.hdc, old);
    SetBkMode(t.hdc, TRANSPARENT);
    RECT rc{4, 62, 156, 90};
    DrawText(t.hdc, "&Set Password... and a long line that wraps", -1, &rc, DT_WORDBREAK | DT_CENTER);
    DeleteObject(bold);
    EXPECT_EQ(t.Colours(RECT{0, 0, 160, 90}), (std::set<uint32_t>{0xC0C0C0, 0x000000, 0xFFFFFF, 0x000080}));
    EXPECT_EQ(t.Hash(), 0x7046FFCB71D3EBE3ull) << std::hex << t.Hash();
}

}  // namespace
