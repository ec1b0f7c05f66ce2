// Fonts: which face a logical font gets, its metrics and dialog units, the
// stock fonts, selection and deletion, GetObject, and what happens when a
// face cannot be loaded.
#include "tests/gdi/text_fixture.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/kernel/fail.h"
#include "platform/kernel/warn.h"

#include <windows.h>

using namespace gditest;

namespace {

class Fonts : public GdiCleanTest {};

struct MapCase {
    const char* name;
    const char* face;
    int height;
    int weight;
    BYTE pitchAndFamily;
    // what the DC then tells
    const char* gotFace;
    int tmHeight;
    int tmWeight;
    bool fVariable;
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class FontMapTest : public GdiCleanTest, public ::testing::WithParamInterface<MapCase> {};

TEST_P(FontMapTest, RealisesToTheFaceAndSize) {
    const MapCase& c = GetParam();
    HFONT hf = CreateFont(c.height, 0, 0, 0, c.weight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, c.pitchAndFamily, c.face);
    ASSERT_NE(hf, 0);
    TextDC t(8, 8, 0xFFFFFF, hf);
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(t.hdc, &tm));
    char face[LF_FACESIZE];
    ASSERT_GT(GetTextFace(t.hdc, sizeof face, face), 0);
    EXPECT_STREQ(face, c.gotFace);
    EXPECT_EQ(tm.tmHeight, c.tmHeight);
    EXPECT_EQ(tm.tmWeight, c.tmWeight);
    EXPECT_EQ((tm.tmPitchAndFamily & TMPF_FIXED_PITCH) != 0, c.fVariable);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
}

INSTANTIATE_TEST_SUITE_P(Faces, FontMapTest,
                         ::testing::Values(
                             // 1. the dialog font: 8 points at 96 dpi is a character height of 11
                             MapCase{"Helv8", "Helv", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "Nubo Sans", 13, 400,
                                     true},
                             // 2. the names Windows 3.1 and its programs give it
                             MapCase{"MSSansSerif8", "MS Sans Serif", -11, FW_NORMAL, 0, "Nubo Sans", 13, 400, true},
                             MapCase{"MSShellDlg8", "MS Shell Dlg", -11, FW_NORMAL, 0, "Nubo Sans", 13, 400, true},
                             // 3. asked by cell height
                             MapCase{"Helv13Cell", "Helv", 13, FW_NORMAL, 0, "Nubo Sans", 13, 400, true},
                             // 4. bold
                             MapCase{"Helv8Bold", "Helv", -11, FW_BOLD, 0, "Nubo Sans", 13, 700, true},
                             // 5. 10 points, 6. no size, 7. larger and 8. smaller than any:
                             //    the face has one size
                             MapCase{"Helv10", "Helv", -13, FW_NORMAL, 0, "Nubo Sans", 13, 400, true},
                             MapCase{"HelvDefault", "Helv", 0, FW_NORMAL, 0, "Nubo Sans", 13, 400, true},
                             MapCase{"HelvHuge", "Helv", -200, FW_NORMAL, 0, "Nubo Sans", 13, 400, true},
                             MapCase{"HelvTiny", "Helv", -3, FW_NORMAL, 0, "Nubo Sans", 13, 400, true},
                             // 9. the System font is bold and 16 high whatever is asked
                             MapCase{"System", "System", 0, FW_NORMAL, 0, "System", 16, 700, true},
                             // 10. any other name, a fixed pitch asked by name or by family, a
                             //     serif face or none at all: the System face
                             MapCase{"Courier", "Courier", 13, FW_NORMAL, 0, "System", 16, 700, true},
                             MapCase{"Modern", "", 13, FW_NORMAL, FIXED_PITCH | FF_MODERN, "System", 16, 700, true},
                             MapCase{"TmsRmn", "Tms Rmn", -11, FW_NORMAL, 0, "System", 16, 700, true},
                             MapCase{"UnknownSwiss", "Wingdings", -11, FW_NORMAL, FF_SWISS, "System", 16, 700, true},
                             // 11. semibold counts as bold, medium as regular
                             MapCase{"Semibold", "Helv", -11, FW_SEMIBOLD, 0, "Nubo Sans", 13, 700, true},
                             MapCase{"Medium", "MS Sans Serif", -11, FW_MEDIUM, 0, "Nubo Sans", 13, 400, true}),
                         [](const ::testing::TestParamInfo<MapCase>& i) { return std::string(i.param.name); });

TEST_F(Fonts, DialogFontMeasuresLikeWindowsMsSansSerif8) {
    TextDC t(8, 8);
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(t.hdc, &tm));
    // MS Sans Serif 8 on a VGA: a 13-pixel cell, 11 above the baseline.
    EXPECT_EQ(tm.tmHeight, 13);
    EXPECT_EQ(tm.tmAscent, 11);
    EXPECT_EQ(tm.tmDescent, 2);
    EXPECT_EQ(tm.tmExternalLeading, 0);
    EXPECT_EQ(tm.tmAveCharWidth, 6);
    EXPECT_EQ(tm.tmFirstChar, 0x20);
    EXPECT_EQ(tm.tmLastChar, 0xFF);
    EXPECT_EQ(tm.tmCharSet, ANSI_CHARSET);
    EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, FF_SWISS);
    EXPECT_EQ(tm.tmItalic, 0);
    EXPECT_EQ(tm.tmUnderlined, 0);
    EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
    // Dialog units: average of the 52 letters, and the cell height; so one
    // unit is 1.5 pixels across and 1.625 down.
    int cx = 0, cy = 0;
    ASSERT_TRUE(nubo::GdiFontDialogUnits(t.hfont, &cx, &cy));
    EXPECT_EQ(cx, 6);
    EXPECT_EQ(cy, 13);
    // The rule itself, from the widths the DC measures.
    int total = 0;
    for (char c = 'A'; c <= 'Z'; ++c) {
        char both[2] = {c, static_cast<char>(c + 32)};
        total += LOWORD(GetTextExtent(t.hdc, both, 2));
    }
    EXPECT_EQ(cx, (total + 26) / 52);
}

// What GetTextMetrics tells of each face is what the face's own file says:
// the header fontgen wrote, read here from the committed file.
TEST_F(Fonts, GetTextMetricsGivesWhatTheFacesFileSays) {
    struct Row {
        const char* file;
        HFONT hf;  // 0: the stock System font (which the fixture cannot delete)
        const char* face;
    } rows[] = {
        {"sans8.fnt", MakeDialogFont(FW_NORMAL), "Nubo Sans"},
        {"sans8b.fnt", MakeDialogFont(FW_BOLD), "Nubo Sans"},
        {"system.fnt", 0, "System"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        std::ifstream in(std::string(NUBO_SOURCE_DIR) + "/platform/gdi/fonts/" + r.file, std::ios::binary);
        std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(b.size(), 118u);
        auto u16 = [&](std::size_t o) { return static_cast<LONG>(b[o] | b[o + 1] << 8); };
        TextDC t(4, 4, 0xFFFFFF, r.hf ? r.hf : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
        TEXTMETRIC tm;
        ASSERT_TRUE(GetTextMetrics(t.hdc, &tm));
        EXPECT_EQ(tm.tmHeight, u16(88));
        EXPECT_EQ(tm.tmAscent, u16(74));
        EXPECT_EQ(tm.tmDescent, u16(88) - u16(74));
        EXPECT_EQ(tm.tmInternalLeading, u16(76));
        EXPECT_EQ(tm.tmExternalLeading, u16(78));
        EXPECT_EQ(tm.tmAveCharWidth, u16(91));
        EXPECT_EQ(tm.tmMaxCharWidth, u16(93));
        EXPECT_EQ(tm.tmWeight, u16(83));
        EXPECT_EQ(tm.tmItalic, b[80]);
        EXPECT_EQ(tm.tmCharSet, b[85]);
        EXPECT_EQ(tm.tmPitchAndFamily, b[90]);
        EXPECT_EQ(tm.tmFirstChar, b[95]);
        EXPECT_EQ(tm.tmLastChar, b[96]);
        EXPECT_EQ(tm.tmDefaultChar, b[95] + b[97]);
        EXPECT_EQ(tm.tmBreakChar, b[95] + b[98]);
        EXPECT_EQ(tm.tmDigitizedAspectX, u16(72));
        EXPECT_EQ(tm.tmDigitizedAspectY, u16(70));
        EXPECT_EQ(tm.tmOverhang, 0);
        char face[LF_FACESIZE];
        ASSERT_GT(GetTextFace(t.hdc, sizeof face, face), 0);
        EXPECT_STREQ(face, r.face);
    }
}

TEST_F(Fonts, CodesWithoutACharacterDrawTheDefaultCharacter) {
    for (int weight : {FW_NORMAL, FW_BOLD}) {
        TextDC t(16, 13, 0xFFFFFF, MakeDialogFont(weight));
        TEXTMETRIC tm;
        ASSERT_TRUE(GetTextMetrics(t.hdc, &tm));
        auto drawn = [&](unsigned char c) {
            t.Fill(0xFFFFFF);
            char s[1] = {static_cast<char>(c)};
            TextOut(t.hdc, 0, 0, s, 1);
            return std::make_pair(LOWORD(GetTextExtent(t.hdc, s, 1)), t.Hash());
        };
        const auto box = drawn(tm.tmDefaultChar);
        EXPECT_GT(box.first, 0);
        // The holes of Windows-1252, the delete and the control codes.
        for (unsigned char c : {0x81, 0x8D, 0x8F, 0x90, 0x9D, 0x7F, 0x01, 0x09, 0x1F})
            EXPECT_EQ(drawn(c), box) << int(c);
        // Every character of the code page has a glyph of its own.
        for (unsigned char c : {'A', 'e', '\xE9', '\x80', '\x99', '\xFF'}) EXPECT_NE(drawn(c), box) << int(c);
        EXPECT_NE(drawn('\xE9'), drawn('e'));
    }
}

TEST_F(Fonts, StockFontsAndTheDialogBaseUnits) {
    HDC hdc = CreateCompatibleDC(NULL);
    TEXTMETRIC tm;
    // A new DC holds the System font.
    ASSERT_TRUE(GetTextMetrics(hdc, &tm));
    EXPECT_EQ(tm.tmHeight, 16);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    EXPECT_EQ(tm.tmAveCharWidth, 7);
    // The System font's dialog base units: 8 across, 16 down, as on a VGA.
    EXPECT_EQ(GetDialogBaseUnits(), MAKELONG(8, 16));

    HGDIOBJ hSys = SelectObject(hdc, GetStockObject(ANSI_VAR_FONT));
    EXPECT_EQ(hSys, GetStockObject(SYSTEM_FONT));
    ASSERT_TRUE(GetTextMetrics(hdc, &tm));
    EXPECT_EQ(tm.tmHeight, 13);
    EXPECT_EQ(tm.tmWeight, FW_NORMAL);
    // The system has no fixed-pitch face: the fixed stock fonts are drawn
    // with the System face.
    SelectObject(hdc, GetStockObject(ANSI_FIXED_FONT));
    ASSERT_TRUE(GetTextMetrics(hdc, &tm));
    EXPECT_EQ(tm.tmHeight, 16);
    char face[LF_FACESIZE];
    GetTextFace(hdc, sizeof face, face);
    EXPECT_STREQ(face, "System");
    for (int i : {OEM_FIXED_FONT, SYSTEM_FIXED_FONT, DEVICE_DEFAULT_FONT}) {
        SelectObject(hdc, GetStockObject(i));
        EXPECT_TRUE(GetTextMetrics(hdc, &tm)) << i;
        // Stock fonts belong to the system.
        EXPECT_FALSE(DeleteObject(GetStockObject(i))) << i;
    }
    DeleteDC(hdc);
}

TEST_F(Fonts, SelectObjectReturnsThePreviousFont) {
    HDC hdc = CreateCompatibleDC(NULL);
    HFONT a = MakeDialogFont();
    HFONT b = MakeDialogFont(FW_BOLD);
    HGDIOBJ hSys = GetStockObject(SYSTEM_FONT);
    EXPECT_EQ(SelectObject(hdc, a), hSys);
    EXPECT_EQ(SelectObject(hdc, b), a);
    // Selecting the font already there gives it back.
    EXPECT_EQ(SelectObject(hdc, b), b);
    // A font in use cannot be deleted; once out it can.
    EXPECT_FALSE(DeleteObject(b));
    EXPECT_EQ(SelectObject(hdc, hSys), b);
    EXPECT_TRUE(DeleteObject(b));
    // A deleted font's handle is refused and the DC keeps its font.
    EXPECT_EQ(SelectObject(hdc, b), 0);
    EXPECT_EQ(SelectObject(hdc, a), hSys);
    EXPECT_EQ(SelectObject(hdc, hSys), a);
    EXPECT_TRUE(DeleteObject(a));
    EXPECT_FALSE(DeleteObject(a));
    DeleteDC(hdc);
    EXPECT_EQ(CreateFontIndirect(NULL), 0);
}

TEST_F(Fonts, BadHandlesFailTheDocumentedWay) {
    HFONT hf = MakeDialogFont();
    ASSERT_TRUE(DeleteObject(hf));
    LOGFONT lf;
    EXPECT_EQ(GetObject(hf, sizeof lf, &lf), 0);
    TEXTMETRIC tm;
    const HDC kStale = 0x7777;
    EXPECT_FALSE(GetTextMetrics(kStale, &tm));
    EXPECT_EQ(GetTextExtent(kStale, "a", 1), 0u);
    EXPECT_FALSE(TextOut(kStale, 0, 0, "a", 1));
    RECT rc{0, 0, 10, 10};
    EXPECT_EQ(DrawText(kStale, "a", 1, &rc, 0), 0);
    EXPECT_EQ(SetTextColor(kStale, 0), CLR_INVALID);
    EXPECT_EQ(SetBkColor(kStale, 0), CLR_INVALID);
    EXPECT_EQ(SetBkMode(kStale, OPAQUE), 0);
    // A font handle is no DC.
    HFONT live = MakeDialogFont();
    EXPECT_FALSE(TextOut(live, 0, 0, "a", 1));
    DeleteObject(live);
}

TEST_F(Fonts, GetObjectGivesTheLogicalFontAsMade) {
    LOGFONT in{};
    in.lfHeight = -11;
    in.lfWeight = FW_BOLD;
    in.lfItalic = 1;
    in.lfUnderline = 1;
    in.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::strcpy(in.lfFaceName, "Helv");
    HFONT hf = CreateFontIndirect(&in);
    ASSERT_NE(hf, 0);
    EXPECT_EQ(GetObject(hf, 0, NULL), static_cast<int>(sizeof(LOGFONT)));
    LOGFONT out;
    std::memset(&out, 0xAA, sizeof out);
    ASSERT_EQ(GetObject(hf, sizeof out, &out), static_cast<int>(sizeof out));
    EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
    // A short buffer gets what fits.
    int head[2] = {0, 0x55};
    EXPECT_EQ(GetObject(hf, sizeof(int), head), static_cast<int>(sizeof(int)));
    EXPECT_EQ(head[0], -11);
    EXPECT_EQ(head[1], 0x55);
    DeleteObject(hf);
    // A face name of 32 characters or more is cut to 31.
    std::memset(in.lfFaceName, 'x', sizeof in.lfFaceName);
    hf = CreateFontIndirect(&in);
    GetObject(hf, sizeof out, &out);
    EXPECT_EQ(std::strlen(out.lfFaceName), static_cast<std::size_t>(LF_FACESIZE - 1));
    DeleteObject(hf);
    // The stock System font describes itself.
    ASSERT_EQ(GetObject(GetStockObject(SYSTEM_FONT), sizeof out, &out), static_cast<int>(sizeof out));
    EXPECT_STREQ(out.lfFaceName, "System");
    EXPECT_EQ(out.lfHeight, 16);
    EXPECT_EQ(out.lfWeight, FW_BOLD);
}

TEST_F(Fonts, GetObjectGivesTheLogicalBrush) {
    HBRUSH br = CreateSolidBrush(RGB(1, 2, 3));
    LOGBRUSH lb;
    ASSERT_EQ(GetObject(br, sizeof lb, &lb), static_cast<int>(sizeof lb));
    EXPECT_EQ(lb.lbStyle, BS_SOLID);
    EXPECT_EQ(lb.lbColor, RGB(1, 2, 3));
    EXPECT_EQ(lb.lbHatch, 0);
    ASSERT_EQ(GetObject(GetStockObject(NULL_BRUSH), sizeof lb, &lb), static_cast<int>(sizeof lb));
    EXPECT_EQ(lb.lbStyle, BS_NULL);
    ASSERT_EQ(GetObject(GetStockObject(LTGRAY_BRUSH), sizeof lb, &lb), static_cast<int>(sizeof lb));
    EXPECT_EQ(lb.lbColor, RGB(192, 192, 192));
    DeleteObject(br);
    EXPECT_EQ(GetObject(br, sizeof lb, &lb), 0);
}

// ---- a face that cannot be loaded ----

// Every face fails to load while armed; WarnOnce forgets what it said.
class FaceLoadFails : public GdiCleanTest {
protected:
    void SetUp() override {
        GdiCleanTest::SetUp();
        nubo::WarnReset();
        nubo::GdiFontReset();
    }
    void TearDown() override {
        nubo::FailReset();
        nubo::GdiFontReset();
        nubo::WarnReset();
        GdiCleanTest::TearDown();
    }
};

TEST_F(FaceLoadFails, TheTextCallsFailPlainlyAndItIsSaidOnce) {
    nubo::FailNth("FT_New_Memory_Face", 1, -1);
    ::testing::internal::CaptureStderr();
    std::string why;
    EXPECT_FALSE(nubo::GdiFontsAvailable(&why));
    EXPECT_EQ(why, "cannot load the dialog face (sans8.fnt): FreeType refused it");

    // Logical fonts are still made, but nothing measures or draws text.
    TextDC t(20, 20, 0x123456);
    TEXTMETRIC tm;
    EXPECT_FALSE(GetTextMetrics(t.hdc, &tm));
    EXPECT_EQ(tm.tmHeight, 0);
    EXPECT_EQ(GetTextExtent(t.hdc, "a", 1), 0u);
    SIZE sz;
    EXPECT_FALSE(GetTextExtentPoint(t.hdc, "a", 1, &sz));
    EXPECT_FALSE(TextOut(t.hdc, 0, 0, "abc", 3));
    RECT rc{0, 0, 20, 20};
    EXPECT_EQ(DrawText(t.hdc, "abc", 3, &rc, 0), 0);
    EXPECT_EQ(t.Colours(rc), std::set<uint32_t>{0x123456});
    EXPECT_FALSE(nubo::GdiFontDialogUnits(t.hfont, nullptr, nullptr));
    EXPECT_EQ(GetDialogBaseUnits(), 0);
    char face[LF_FACESIZE] = "x";
    EXPECT_EQ(GetTextFace(t.hdc, sizeof face, face), 0);
    EXPECT_EQ(nubo::GdiFaceTextExtent(nubo::GdiFace::System, "a"), -1);
    uint32_t px = 0x123456;
    EXPECT_EQ(nubo::GdiFaceDrawText(nubo::GdiFace::Sans, &px, 1, 1, 0, 0, "a", 0), -1);
    // A fill with ExtTextOut needs no font.
    SetBkColor(t.hdc, RGB(255, 0, 0));
    EXPECT_TRUE(ExtTextOut(t.hdc, 0, 0, ETO_OPAQUE, &rc, "", 0, NULL));
    EXPECT_EQ(t.Colours(rc), std::set<uint32_t>{0xFF0000});

    // However often text is asked for, one line says why, naming the face.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "nubo: cannot load the dialog face (sans8.fnt): FreeType refused it; text in it cannot be drawn\n");

    // Once the faces load again, the same font draws again.
    nubo::FailReset();
    nubo::GdiFontReset();
    EXPECT_TRUE(nubo::GdiFontsAvailable(&why)) << why;
    EXPECT_TRUE(why.empty());
    EXPECT_TRUE(GetTextMetrics(t.hdc, &tm));
    EXPECT_EQ(tm.tmHeight, 13);
}

TEST_F(FaceLoadFails, OnlyTheFaceThatFailedIsMissingAndNothingFallsBackToAnother) {
    // The first face asked for, the bold dialog face, is the one that fails.
    nubo::FailNth("FT_New_Memory_Face", 1);
    ::testing::internal::CaptureStderr();
    HFONT bold = MakeDialogFont(FW_BOLD);
    TextDC b(4, 4, 0xFFFFFF, bold);
    TEXTMETRIC tm;
    EXPECT_FALSE(GetTextMetrics(b.hdc, &tm));
    struct Row {
        HFONT hf;
        const char* face;
        int height, weight;
    } rows[] = {
        {MakeDialogFont(FW_NORMAL), "Nubo Sans", 13, 400},
        {CreateFont(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "System"), "System", 16, 700},
    };
    for (const Row& r : rows) {
        TextDC t(4, 4, 0xFFFFFF, r.hf);
        char face[LF_FACESIZE];
        ASSERT_TRUE(GetTextMetrics(t.hdc, &tm)) << r.face;
        GetTextFace(t.hdc, sizeof face, face);
        EXPECT_STREQ(face, r.face);
        EXPECT_EQ(tm.tmHeight, r.height) << r.face;
        EXPECT_EQ(tm.tmWeight, r.weight) << r.face;
    }
    // The bold face stays missing, and is not said again, until the cache
    // is dropped.
    EXPECT_FALSE(GetTextMetrics(b.hdc, &tm));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "nubo: cannot load the bold dialog face (sans8b.fnt): FreeType refused it; text in it cannot be drawn\n");
    nubo::GdiFontReset();
    EXPECT_TRUE(GetTextMetrics(b.hdc, &tm));
    EXPECT_EQ(tm.tmWeight, 700);
}

TEST_F(Fonts, ResettingTheFontCacheChangesNothingDrawn) {
    // Faces and glyphs are loaded again after a reset; fonts made before it
    // draw the same pixels.
    TextDC t(120, 20);
    TextOut(t.hdc, 2, 2, "Password Protected", 18);
    uint64_t before = t.Hash();
    t.Fill(0xFFFFFF);
    nubo::GdiFontReset();
    TextOut(t.hdc, 2, 2, "Password Protected", 18);
    EXPECT_EQ(t.Hash(), before);
}

}  // namespace
