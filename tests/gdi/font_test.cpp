// Fonts: which face a logical font gets, its metrics and dialog units, the
// stock fonts, selection and deletion, GetObject, and what happens when the
// font files are missing.
#include "tests/gdi/text_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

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

INSTANTIATE_TEST_SUITE_P(
    Faces, FontMapTest,
    ::testing::Values(
        // 1. the dialog font: 8 points at 96 dpi is a character height of 11
        MapCase{"Helv8", "Helv", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif", 13, 400, true},
        // 2. the name Windows 3.1 gave it
        MapCase{"MSSansSerif8", "MS Sans Serif", -11, FW_NORMAL, 0, "MS Sans Serif", 13, 400, true},
        // 3. asked by cell height
        MapCase{"Helv13Cell", "Helv", 13, FW_NORMAL, 0, "MS Sans Serif", 13, 400, true},
        // 4. bold
        MapCase{"Helv8Bold", "Helv", -11, FW_BOLD, 0, "MS Sans Serif", 13, 700, true},
        // 5. 10 points: character height 13, the 16-pixel cell
        MapCase{"Helv10", "Helv", -13, FW_NORMAL, 0, "MS Sans Serif", 16, 400, true},
        // 6. no size: the 8-point face
        MapCase{"HelvDefault", "Helv", 0, FW_NORMAL, 0, "MS Sans Serif", 13, 400, true},
        // 7. larger than any face: the largest
        MapCase{"HelvHuge", "Helv", -200, FW_NORMAL, 0, "MS Sans Serif", 27, 400, true},
        // 8. smaller than any face: the smallest
        MapCase{"HelvTiny", "Helv", -3, FW_NORMAL, 0, "MS Sans Serif", 10, 400, true},
        // 9. the System font is bold and 16 high whatever is asked
        MapCase{"System", "System", 0, FW_NORMAL, 0, "System", 16, 700, true},
        // 10. fixed pitch by name
        MapCase{"Courier", "Courier", 13, FW_NORMAL, 0, "Courier", 13, 400, false},
        // 11. fixed pitch by family, no name
        MapCase{"Modern", "", 13, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Courier", 13, 400, false},
        // 12. a serif face
        MapCase{"TmsRmn", "Tms Rmn", -11, FW_NORMAL, 0, "MS Serif", 12, 400, true},
        // 13. an unknown name goes by its family
        MapCase{"UnknownSwiss", "Wingdings", -11, FW_NORMAL, FF_SWISS, "MS Sans Serif", 13, 400, true},
        // 14. semibold counts as bold
        MapCase{"Semibold", "Arial", -11, FW_SEMIBOLD, 0, "MS Sans Serif", 13, 700, true}),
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
    SelectObject(hdc, GetStockObject(ANSI_FIXED_FONT));
    ASSERT_TRUE(GetTextMetrics(hdc, &tm));
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
    EXPECT_EQ(tm.tmAveCharWidth, tm.tmMaxCharWidth);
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

// ---- the font files ----

// An empty folder, or one holding links to some of the real font files.
struct FontFolder {
    std::string dir;
    explicit FontFolder(std::initializer_list<const char*> files) {
        char tmpl[] = "/tmp/nubo-fonts-XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "";
        for (const char* f : files) {
            std::string from = nubo::GdiFontDir() + "/" + f;
            EXPECT_EQ(symlink(from.c_str(), (dir + "/" + f).c_str()), 0) << from;
        }
        names.assign(files.begin(), files.end());
    }
    ~FontFolder() {
        for (const char* f : names) unlink((dir + "/" + f).c_str());
        rmdir(dir.c_str());
    }
    std::vector<const char*> names;
};

TEST_F(FontDirTest, MissingFontFilesAreReportedAndTextCallsFail) {
    FontFolder empty({});
    ASSERT_FALSE(empty.dir.empty());
    UseFontDir(empty.dir);
    std::string why;
    EXPECT_FALSE(nubo::GdiFontsAvailable(&why));
    EXPECT_EQ(why,
              "cannot find the font " + empty.dir + "/helvR10.pcf.gz (install xfonts-75dpi, or set NUBO_FONT_DIR)");
    EXPECT_EQ(why.find('\n'), std::string::npos);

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
    // A fill with ExtTextOut needs no font.
    SetBkColor(t.hdc, RGB(255, 0, 0));
    EXPECT_TRUE(ExtTextOut(t.hdc, 0, 0, ETO_OPAQUE, &rc, "", 0, NULL));
    EXPECT_EQ(t.Colours(rc), std::set<uint32_t>{0xFF0000});

    // Put back, the same font draws again.
    unsetenv("NUBO_FONT_DIR");
    nubo::GdiFontReset();
    EXPECT_TRUE(nubo::GdiFontsAvailable(&why)) << why;
    EXPECT_TRUE(why.empty());
    EXPECT_TRUE(GetTextMetrics(t.hdc, &tm));
    EXPECT_EQ(tm.tmHeight, 13);
}

TEST_F(FontDirTest, WithOnlyTheTwoMainFacesEveryFontFallsBack) {
    FontFolder two({"helvR10.pcf.gz", "helvB12.pcf.gz"});
    UseFontDir(two.dir);
    std::string why;
    EXPECT_TRUE(nubo::GdiFontsAvailable(&why)) << why;
    struct Row {
        HFONT hf;
        const char* face;
        int height, weight;
    } rows[] = {
        // 1. bold falls back to the plain face
        {MakeDialogFont(FW_BOLD), "MS Sans Serif", 13, 400},
        // 2. another size: the one there is
        {CreateFont(-20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Helv"), "MS Sans Serif", 13, 400},
        // 3. another family: the sans serif
        {CreateFont(13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Courier"), "MS Sans Serif", 13, 400},
        // 4. the System font is there
        {CreateFont(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "System"), "System", 16, 700},
    };
    for (const Row& r : rows) {
        TextDC t(4, 4, 0xFFFFFF, r.hf);
        TEXTMETRIC tm;
        char face[LF_FACESIZE];
        ASSERT_TRUE(GetTextMetrics(t.hdc, &tm)) << r.face;
        SCOPED_TRACE(&r - rows + 1);
        GetTextFace(t.hdc, sizeof face, face);
        EXPECT_STREQ(face, r.face);
        EXPECT_EQ(tm.tmHeight, r.height) << r.face;
        EXPECT_EQ(tm.tmWeight, r.weight) << r.face;
    }
}

TEST_F(FontDirTest, ANotFontFileIsAMissingFont) {
    FontFolder empty({});
    for (const char* f : {"helvR10.pcf.gz", "helvB12.pcf.gz"}) {
        FILE* fp = std::fopen((empty.dir + "/" + f).c_str(), "w");
        ASSERT_NE(fp, nullptr);
        std::fputs("not a font\n", fp);
        std::fclose(fp);
    }
    UseFontDir(empty.dir);
    std::string why;
    EXPECT_FALSE(nubo::GdiFontsAvailable(&why));
    EXPECT_NE(why.find("helvR10.pcf.gz"), std::string::npos);
    for (const char* f : {"helvR10.pcf.gz", "helvB12.pcf.gz"}) unlink((empty.dir + "/" + f).c_str());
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
