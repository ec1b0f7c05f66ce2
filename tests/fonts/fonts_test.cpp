// The faces as committed in platform/gdi/fonts/: the layout of a Windows
// font resource, checked with a reader of this test's own; the glyph rules,
// checked on what FreeType's Windows font driver reads from the files, as
// the platform reads them; and the font generator, which must make exactly
// these files every time.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const fs::path kFonts = fs::path(NUBO_SOURCE_DIR) / "platform" / "gdi" / "fonts";

Bytes ReadAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

unsigned U8(const Bytes& b, std::size_t o) { return o < b.size() ? b[o] : 0; }
unsigned U16(const Bytes& b, std::size_t o) { return U8(b, o) | U8(b, o + 1) << 8; }
unsigned long U32(const Bytes& b, std::size_t o) { return U16(b, o) | static_cast<unsigned long>(U16(b, o + 2)) << 16; }

// What each file must be.
struct FaceSpec {
    const char* file;
    const char* faceName;
    int height, ascent, weight;
    int letterWidth;  // the 52 letters' average, rounded: the dialog base unit
};

void PrintTo(const FaceSpec& f, std::ostream* os) { *os << f.file; }

const FaceSpec kSpecs[] = {
    {"sans8.fnt", "Nubo Sans", 13, 11, 400, 6},
    {"sans8b.fnt", "Nubo Sans", 13, 11, 700, 6},
    {"system.fnt", "System", 16, 13, 700, 8},
};

bool IsPrintable(int c) {
    return c >= 0x20 && c <= 0xFF && c != 0x7F && c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D;
}

// ---- the layout of the files ----------------------------------------------

// Everything wrong with a file that should be a version 2.0 Windows font
// resource of the spec's face; empty when it is right.
std::vector<std::string> CheckFnt(const Bytes& b, const FaceSpec& s) {
    std::vector<std::string> err;
    auto want = [&](bool ok, const std::string& what) {
        if (!ok) err.push_back(what);
    };
    if (b.size() < 118) return {"shorter than any font resource"};
    want(U16(b, 0) == 0x0200, "dfVersion is not 2.0");
    want(U32(b, 2) == b.size(), "dfSize is not the file size");
    want(U16(b, 66) == 0, "dfType is not a raster font");
    want(U16(b, 70) == 96 && U16(b, 72) == 96, "not drawn for a 96-dpi screen");
    want(static_cast<int>(U16(b, 88)) == s.height, "dfPixHeight is not " + std::to_string(s.height));
    want(static_cast<int>(U16(b, 74)) == s.ascent, "dfAscent is not " + std::to_string(s.ascent));
    want(U16(b, 76) < U16(b, 74), "the internal leading is not inside the ascent");
    want(static_cast<int>(U16(b, 83)) == s.weight, "dfWeight is not " + std::to_string(s.weight));
    want(U8(b, 80) == 0 && U8(b, 81) == 0 && U8(b, 82) == 0, "italic, underlined or struck out");
    want(U8(b, 85) == 0, "dfCharSet is not ANSI");
    want(U16(b, 86) == 0 && (U8(b, 90) & 1) == 1, "not a variable pitch");
    want((U8(b, 90) & 0xF0) == 0x20, "the family is not FF_SWISS");
    const unsigned first = U8(b, 95), last = U8(b, 96);
    want(first == 0x20 && last == 0xFF, "the characters are not 0x20 to 0xFF");
    want(U8(b, 97) <= last - first, "dfDefaultChar is outside the face");
    want(U8(b, 98) == ' ' - first, "dfBreakChar is not the space");
    if (!err.empty()) return err;
    const std::size_t count = last - first + 1, table = 118, bits = table + 4 * (count + 1);
    want(U32(b, 113) == bits, "dfBitsOffset is not the end of the character table");
    const unsigned long face = U32(b, 105);
    want(face >= bits && face < b.size(), "dfFace is outside the file");
    if (!err.empty()) return err;
    std::string name;
    for (std::size_t i = face; i < b.size() && b[i]; ++i) name += static_cast<char>(b[i]);
    want(face + name.size() < b.size(), "the face name has no end");
    want(name == s.faceName, "the face is \"" + name + "\", not \"" + s.faceName + "\"");
    unsigned widest = 0;
    for (std::size_t i = 0; i <= count; ++i) {
        unsigned w = U16(b, table + 4 * i), at = U16(b, table + 4 * i + 2);
        std::string what = "character " + std::to_string(first + i);
        want(w > 0, what + " has no width");
        const std::size_t columns = (w + 7) / 8, size = columns * static_cast<std::size_t>(s.height);
        want(at >= bits && at + size <= face, what + "'s bits are outside the glyph area");
        if (at + size > b.size()) continue;
        // The bits past the width belong to no pixel: nothing drawn there.
        if (w % 8)
            for (int y = 0; y < s.height; ++y)
                want((b[at + (columns - 1) * s.height + y] & (0xFF >> (w % 8))) == 0, what + " draws outside its cell");
        if (i < count) widest = std::max(widest, w);
    }
    want(U16(b, 91) == U16(b, table + 4 * ('x' - first)), "dfAvgWidth is not the width of \"x\"");
    want(U16(b, 93) == widest, "dfMaxWidth is not the widest character");
    return err;
}

class FontFiles : public ::testing::TestWithParam<FaceSpec> {};

TEST_P(FontFiles, HaveTheLayoutOfAWindowsFontResource) {
    Bytes b = ReadAll(kFonts / GetParam().file);
    ASSERT_FALSE(b.empty()) << "missing platform/gdi/fonts/" << GetParam().file;
    std::vector<std::string> err = CheckFnt(b, GetParam());
    EXPECT_TRUE(err.empty()) << GetParam().file << ": " << (err.empty() ? "" : err[0]);
}

INSTANTIATE_TEST_SUITE_P(Faces, FontFiles, ::testing::ValuesIn(kSpecs), [](const auto& i) {
    std::string n = i.param.file;
    return n.substr(0, n.find('.'));
});

TEST(FontFilesChecker, CatchesDamage) {
    const FaceSpec& s = kSpecs[0];
    const Bytes good = ReadAll(kFonts / s.file);
    ASSERT_TRUE(CheckFnt(good, s).empty());
    const std::size_t spaceBits = U16(good, 118 + 2), xEntry = 118 + 4 * ('x' - 0x20);
    struct Damage {
        const char* what;
        std::size_t offset;
        uint8_t value;
    } cases[] = {
        {"dfVersion", 1, 0x03},               // 1: version 3.0 layout claimed
        {"dfSize", 2, 0x00},                  // 2: size field off
        {"dfPixHeight", 88, 12},              // 3: another height
        {"dfFirstChar", 95, 0x21},            // 4: no space
        {"dfBitsOffset", 113, 0x00},          // 5: bits where the table is
        {"dfFace", 106, 0xFF},                // 6: face name beyond the end
        {"a glyph's offset", 119 + 4, 0x7F},  // 7: "!" points outside
        {"a padding bit", spaceBits, 0x01},   // 8: the space draws past its width
        {"dfAvgWidth", 91, 0x0F},             // 9: not the width of "x"
        {"a width", xEntry, 0x00},            // 10: "x" has no width
    };
    for (const Damage& d : cases) {
        Bytes bad = good;
        bad[d.offset] = d.value;
        EXPECT_FALSE(CheckFnt(bad, s).empty()) << d.what;
    }
    EXPECT_FALSE(CheckFnt(Bytes(good.begin(), good.begin() + 100), s).empty()) << "truncated";
}

TEST(FontFilesChecker, NoStrayFilesBesideTheFaces) {
    std::set<std::string> expected, found;
    for (const FaceSpec& s : kSpecs) expected.insert(s.file);
    for (const auto& e : fs::directory_iterator(kFonts)) found.insert(e.path().filename().string());
    EXPECT_EQ(found, expected);
}

// ---- the glyphs, as FreeType reads them -----------------------------------

// A glyph's cell: its advance wide and the face's height.
struct Cell {
    int w = 0, h = 0;
    std::vector<uint8_t> ink;
    bool At(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && ink[std::size_t(y) * w + x]; }
    bool Blank() const { return std::find(ink.begin(), ink.end(), 1) == ink.end(); }
    int Top() const {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (At(x, y)) return y;
        return -1;
    }
    int Bottom() const {  // the row below the lowest ink
        for (int y = h - 1; y >= 0; --y)
            for (int x = 0; x < w; ++x)
                if (At(x, y)) return y + 1;
        return -1;
    }
    bool operator==(const Cell& o) const { return w == o.w && h == o.h && ink == o.ink; }
};

struct Face {
    int ascent = 0, height = 0;
    std::array<Cell, 256> code;  // what each code draws
    Cell defaultGlyph;           // glyph 0: what the driver draws for a code it lacks
    std::string problem;         // why FreeType could not read it
    const Cell& operator[](char c) const { return code[static_cast<unsigned char>(c)]; }
};

Face ReadFace(const fs::path& p) {
    Face f;
    static const Bytes* keep = nullptr;  // the bytes must outlive the face
    Bytes bytes = ReadAll(p);
    FT_Library lib = nullptr;
    FT_Face ft = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        f.problem = "FreeType does not start";
        return f;
    }
    (void)keep;
    if (FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &ft) != 0 ||
        ft->num_charmaps < 1 || FT_Set_Charmap(ft, ft->charmaps[0]) != 0 || FT_Select_Size(ft, 0) != 0) {
        f.problem = "FreeType does not read it";
        FT_Done_FreeType(lib);
        return f;
    }
    f.ascent = static_cast<int>(ft->size->metrics.ascender >> 6);
    f.height = f.ascent - static_cast<int>(ft->size->metrics.descender >> 6);
    auto load = [&](FT_UInt index, Cell* c) {
        if (FT_Load_Glyph(ft, index, FT_LOAD_DEFAULT) != 0) {
            f.problem = "glyph " + std::to_string(index) + " does not load";
            return;
        }
        const FT_GlyphSlot g = ft->glyph;
        const FT_Bitmap& bm = g->bitmap;
        // The driver puts each glyph's cell at the pen, top at the ascent.
        if (g->bitmap_left != 0 || g->bitmap_top != f.ascent || static_cast<int>(bm.rows) != f.height ||
            static_cast<long>(bm.width) != (g->advance.x >> 6))
            f.problem = "glyph " + std::to_string(index) + " is not its cell";
        c->w = static_cast<int>(bm.width);
        c->h = static_cast<int>(bm.rows);
        c->ink.assign(std::size_t(c->w) * c->h, 0);
        for (int y = 0; y < c->h; ++y)
            for (int x = 0; x < c->w; ++x)
                c->ink[std::size_t(y) * c->w + x] = (bm.buffer[y * bm.pitch + (x >> 3)] >> (7 - (x & 7))) & 1;
    };
    for (int c = 0; c < 256; ++c) load(FT_Get_Char_Index(ft, static_cast<FT_ULong>(c)), &f.code[std::size_t(c)]);
    load(0, &f.defaultGlyph);
    FT_Done_Face(ft);
    FT_Done_FreeType(lib);
    return f;
}

class FontGlyphs : public ::testing::TestWithParam<FaceSpec> {
protected:
    void SetUp() override {
        face_ = ReadFace(kFonts / GetParam().file);
        ASSERT_TRUE(face_.problem.empty()) << face_.problem;
        ASSERT_EQ(face_.height, GetParam().height);
    }
    // The one value `rows` gives every character of `chars`, or -1 (and a
    // failure naming them) when they differ.
    int Common(const std::string& chars, int (Cell::*rows)() const, const char* what) {
        std::set<int> seen;
        std::string list;
        for (char c : chars) {
            int v = (face_[c].*rows)();
            seen.insert(v);
            list += std::string(" ") + c + "=" + std::to_string(v);
        }
        EXPECT_EQ(seen.size(), 1u) << what << " of" << list;
        return seen.size() == 1 ? *seen.begin() : -1;
    }
    Face face_;
};

TEST_P(FontGlyphs, OneBaselineCapHeightAndXHeight) {
    const int base = face_.ascent;  // the row below the letters' feet
    EXPECT_EQ(Common("ABCDEFGHIJKLMNOPRSTUVWXYZ0123456789", &Cell::Bottom, "the capitals' and figures' feet"), base);
    EXPECT_EQ(Common("acemnorsuvwxz", &Cell::Bottom, "the small letters' feet"), base);
    EXPECT_EQ(Common("bdhklf", &Cell::Bottom, "the tall small letters' feet"), base);
    const int cap = Common("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", &Cell::Top, "the capitals' height");
    const int x = Common("acemnorsuvwxzgpqy", &Cell::Top, "the small letters' height");
    const int ascender = Common("bdhklf", &Cell::Top, "the ascenders' height");
    const int descender = Common("gjpqy", &Cell::Bottom, "the descenders' depth");
    // The small letters below the capitals, the ascenders not below them,
    // the descenders inside the cell; the capitals leave the internal
    // leading above them to their accents.
    EXPECT_GT(x, cap);
    EXPECT_LE(ascender, cap);
    EXPECT_GT(descender, base);
    EXPECT_LE(descender, face_.height);
    EXPECT_GE(cap, 2) << "no room for the capitals' accents";
    // Q's tail may go below the line; its bowl stands on it.
    EXPECT_GE(face_['Q'].Bottom(), base);
}

TEST_P(FontGlyphs, NothingLeavesItsCellOrTouchesTheNext) {
    for (int c = 0x20; c <= 0xFF; ++c) {
        const Cell& g = face_.code[std::size_t(c)];
        ASSERT_EQ(g.h, face_.height) << c;
        ASSERT_GT(g.w, 0) << c;
        // The last column is the gap before the next character.
        for (int y = 0; y < g.h; ++y) EXPECT_FALSE(g.At(g.w - 1, y)) << "character " << c << " fills its last column";
    }
}

TEST_P(FontGlyphs, LookAlikesDiffer) {
    const char* const alike[] = {"Il1|", "O0"};
    for (const char* group : alike)
        for (const char* a = group; *a; ++a)
            for (const char* b = a + 1; *b; ++b) EXPECT_FALSE(face_[*a] == face_[*b]) << *a << " and " << *b;
}

TEST_P(FontGlyphs, TheAsteriskIsRaised) {
    // As Windows draws it, and as a password box shows it: from the top of
    // the capitals, all of it above the middle of the small letters.
    const Cell& star = face_['*'];
    const int cap = face_['H'].Top(), x = face_['x'].Top(), base = face_.ascent;
    EXPECT_EQ(star.Top(), cap);
    EXPECT_LE(star.Bottom(), x + (base - x) / 2);
}

TEST_P(FontGlyphs, EveryCharacterOfTheCodePageIsDrawnAndNoOtherCode) {
    ASSERT_FALSE(face_.defaultGlyph.Blank());
    for (int c = 0; c < 256; ++c) {
        const Cell& g = face_.code[std::size_t(c)];
        if (!IsPrintable(c)) {
            EXPECT_TRUE(g == face_.defaultGlyph) << "code " << c << " is not the default character";
        } else if (c == 0x20 || c == 0xA0) {
            EXPECT_TRUE(g.Blank()) << "code " << c;
        } else {
            EXPECT_FALSE(g.Blank()) << "code " << c << " draws nothing";
            EXPECT_FALSE(g == face_.defaultGlyph) << "code " << c << " is the default character";
        }
    }
}

TEST_P(FontGlyphs, TheLettersAverageTheDialogBaseUnit) {
    int total = 0;
    for (char c = 'A'; c <= 'Z'; ++c) total += face_[c].w + face_[static_cast<char>(c + 32)].w;
    EXPECT_EQ((total + 26) / 52, GetParam().letterWidth) << "the 52 letters are " << total << " wide";
}

INSTANTIATE_TEST_SUITE_P(Faces, FontGlyphs, ::testing::ValuesIn(kSpecs), [](const auto& i) {
    std::string n = i.param.file;
    return n.substr(0, n.find('.'));
});

// ---- the generator --------------------------------------------------------

// A fresh directory that is removed again.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "nubo-fontgen-XXXXXX").string();
        if (mkdtemp(tmpl.data())) path = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

int RunFontgen(const fs::path& out, const std::string& more = "") {
    std::string cmd = std::string("'") + NUBO_FONTGEN + "' --out '" + out.string() + "'" + more + " > /dev/null";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Fontgen, SameOutputEveryRunAndEqualToTheCommittedFiles) {
    TempDir a, b;
    ASSERT_FALSE(a.path.empty());
    ASSERT_FALSE(b.path.empty());
    ASSERT_EQ(RunFontgen(a.path), 0);
    ASSERT_EQ(RunFontgen(b.path), 0);
    for (const FaceSpec& s : kSpecs) {
        Bytes first = ReadAll(a.path / s.file);
        ASSERT_FALSE(first.empty()) << s.file << " not written";
        EXPECT_EQ(first, ReadAll(b.path / s.file)) << s.file << " differs between two runs";
        EXPECT_TRUE(first == ReadAll(kFonts / s.file))
            << "platform/gdi/fonts/" << s.file << " differs from the generator's output; regenerate with "
            << "nubo_fontgen --out platform/gdi/fonts --sheet docs/fonts.png";
    }
}

// Pixels of a PNG file as RGB, or nothing.
std::optional<std::vector<uint8_t>> ReadPng(const fs::path& p, int* w, int* h) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, p.string().c_str())) return std::nullopt;
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> px(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr)) {
        png_image_free(&img);
        return std::nullopt;
    }
    *w = static_cast<int>(img.width);
    *h = static_cast<int>(img.height);
    return px;
}

// The contact sheet in docs/ shows the faces as they are now.  Compared by
// pixels, since compressed bytes depend on the zlib at hand.
TEST(Fontgen, ContactSheetIsCurrent) {
    TempDir d;
    ASSERT_FALSE(d.path.empty());
    ASSERT_EQ(RunFontgen(d.path, " --sheet '" + (d.path / "sheet.png").string() + "'"), 0);
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    auto made = ReadPng(d.path / "sheet.png", &w1, &h1);
    auto committed = ReadPng(fs::path(NUBO_SOURCE_DIR) / "docs" / "fonts.png", &w2, &h2);
    ASSERT_TRUE(made.has_value());
    ASSERT_TRUE(committed.has_value()) << "docs/fonts.png is missing or unreadable";
    EXPECT_EQ(w1, w2);
    EXPECT_EQ(h1, h2);
    EXPECT_TRUE(*made == *committed)
        << "docs/fonts.png is stale; regenerate with nubo_fontgen --out platform/gdi/fonts --sheet docs/fonts.png";
}

TEST(Fontgen, RefusesBadArguments) {
    TempDir d;
    EXPECT_NE(std::system((std::string("'") + NUBO_FONTGEN + "' > /dev/null 2>&1").c_str()), 0);
    EXPECT_NE(std::system((std::string("'") + NUBO_FONTGEN + "' --bogus > /dev/null 2>&1").c_str()), 0);
    // An output place that cannot be made.
    fs::path file = d.path / "plain";
    std::ofstream(file) << "x";
    EXPECT_NE(RunFontgen(file / "sub"), 0);
}

}  // namespace
