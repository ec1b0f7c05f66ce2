// The font mapper and the font cache: which bitmap face a logical font gets,
// loading faces through FreeType and rendering their glyphs without
// anti-aliasing.
#include "platform/gdi/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <strings.h>

#include "platform/gdi/objects.h"
#include "platform/gdi/state.h"
#include "platform/gdi/text.h"
#include "platform/kernel/text.h"

#include <windows.h>

namespace nubo::gdi {
namespace {

constexpr const char* kDefaultFontDir = "/usr/share/fonts/X11/75dpi";

enum class Family { Sans, Serif, Mono, System };

// One face of the table: a file of the font folder (Debian's xfonts-75dpi
// names them family, style and point size at 75 dpi) and the rows of
// leading put above it.
//
// Windows 3.1's MS Sans Serif at 8 and 10 points on a 96-dpi display has
// cells of 13 and 16 pixels; Helvetica 10 and 12 at 75 dpi have the same
// letters in cells of 12 and 14, so they get one and two rows of internal
// leading on top: dialog units and line spacing then come out as in
// Windows.  The System font is 16 pixels high and bold; Helvetica Bold 12
// with two rows on top is its nearest here.
struct FaceFile {
    Family family;
    bool fBold;
    bool fItalic;
    int points;  // at 75 dpi: the file's size
    std::string file;
    int padTop;
};

const char* FamilyPrefix(Family f) {
    switch (f) {
    case Family::Sans: return "helv";
    case Family::Serif: return "tim";
    case Family::Mono: return "cour";
    case Family::System: return "helv";
    }
    return "helv";
}

const char* FamilyFaceName(Family f) {
    switch (f) {
    case Family::Sans: return "MS Sans Serif";
    case Family::Serif: return "MS Serif";
    case Family::Mono: return "Courier";
    case Family::System: return "System";
    }
    return "";
}

std::vector<FaceFile> MakeTable() {
    std::vector<FaceFile> t;
    for (Family f : {Family::Sans, Family::Serif, Family::Mono}) {
        const char* slant = f == Family::Serif ? "I" : "O";
        for (int bold = 0; bold < 2; ++bold)
            for (int italic = 0; italic < 2; ++italic)
                for (int pt : {8, 10, 12, 14, 18, 24}) {
                    std::string style = bold ? (italic ? std::string("B") + slant : "B") : (italic ? slant : "R");
                    char size[8];
                    std::snprintf(size, sizeof size, "%02d", pt);
                    int pad = 0;
                    if (f == Family::Sans && pt == 10) pad = 1;
                    if (f == Family::Sans && pt == 12) pad = 2;
                    t.push_back({f, bold != 0, italic != 0, pt, FamilyPrefix(f) + style + size + ".pcf.gz", pad});
                }
    }
    t.push_back({Family::System, true, false, 12, "helvB12.pcf.gz", 2});
    return t;
}

// The files of the ISO 10646 encoding hold every character of Windows-1252;
// those of ISO 8859-1 lack the 27 marks at 0x80..0x9F.
const std::vector<FaceFile>& Table() {
    static const std::vector<FaceFile> t = MakeTable();  // constant, not state
    return t;
}

// The font cache: the one record of this file's state.
}  // namespace

struct FontCache {
    FT_Library lib = nullptr;
    bool fLibFailed = false;
    std::string dir;
    std::vector<std::unique_ptr<Face>> faces = std::vector<std::unique_ptr<Face>>(Table().size());
    std::vector<bool> failed = std::vector<bool>(Table().size());

    FontCache() {
        const char* env = std::getenv("NUBO_FONT_DIR");
        dir = env && *env ? env : kDefaultFontDir;
    }
    ~FontCache() {
        for (auto& f : faces)
            if (f && f->ft) FT_Done_Face(static_cast<FT_Face>(f->ft));
        if (lib) FT_Done_FreeType(lib);
    }
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;
};

namespace {

FontCache& Cache() {
    auto& fonts = Process().fonts;
    if (!fonts) fonts.reset(new FontCache);
    return *fonts;
}

int Round26(FT_Pos v) { return static_cast<int>((v + 32) >> 6); }

void RenderGlyph(Face& face, unsigned char ch, Glyph& g) {
    g.fReady = true;
    auto ft = static_cast<FT_Face>(face.ft);
    // Characters below the first one and holes of the code page draw the
    // face's default glyph, as Windows draws its default character.
    char32_t cp = ch >= face.tm.tmFirstChar ? AnsiToUnicode(ch) : 0;
    FT_UInt index = cp ? FT_Get_Char_Index(ft, cp) : 0;
    if (FT_Load_Glyph(ft, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return;
    FT_GlyphSlot slot = ft->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP) FT_Render_Glyph(slot, FT_RENDER_MODE_MONO);
    g.advance = Round26(slot->advance.x);
    const FT_Bitmap& bm = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.cx = static_cast<int>(bm.width);
    g.cy = static_cast<int>(bm.rows);
    g.mask.assign(static_cast<std::size_t>(g.cx) * static_cast<std::size_t>(g.cy), 0);
    for (int y = 0; y < g.cy; ++y) {
        const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
        for (int x = 0; x < g.cx; ++x) {
            bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] >> (7 - (x & 7))) & 1 : row[x] >= 128;
            g.mask[static_cast<std::size_t>(y * g.cx + x)] = on ? 1 : 0;
        }
    }
}

bool IsFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The face of table row i, loaded now if need be; nullptr when its file
// cannot be read.
Face* LoadFace(std::size_t i) {
    FontCache& c = Cache();
    if (c.faces[i]) return c.faces[i].get();
    if (c.failed[i] || c.fLibFailed) return nullptr;
    if (!c.lib && FT_Init_FreeType(&c.lib) != 0) {
        c.lib = nullptr;
        c.fLibFailed = true;
        return nullptr;
    }
    const FaceFile& row = Table()[i];
    auto face = std::make_unique<Face>();
    face->path = c.dir + "/" + row.file;
    FT_Face ft = nullptr;
    if (!IsFile(face->path) || FT_New_Face(c.lib, face->path.c_str(), 0, &ft) != 0) {
        c.failed[i] = true;
        return nullptr;
    }
    if (ft->num_fixed_sizes > 0) {
        FT_Select_Size(ft, 0);
    } else {
        // A scalable file put in the folder in place of a bitmap one.
        FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(row.points * 75 / 72));
    }
    FT_Select_Charmap(ft, FT_ENCODING_UNICODE);
    face->ft = ft;
    face->padTop = row.padTop;
    face->faceName = FamilyFaceName(row.family);

    TEXTMETRIC& tm = face->tm;
    const FT_Size_Metrics& m = ft->size->metrics;
    int ascent = Round26(m.ascender);
    int descent = -Round26(m.descender);
    tm.tmAscent = ascent + row.padTop;
    tm.tmDescent = descent;
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = tm.tmHeight - m.y_ppem;
    if (tm.tmInternalLeading < 0) tm.tmInternalLeading = 0;
    tm.tmExternalLeading = 0;
    tm.tmWeight = row.fBold ? FW_BOLD : FW_NORMAL;
    tm.tmItalic = row.fItalic ? 1 : 0;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFF;
    // An unassigned code: it draws the face's own default glyph.
    tm.tmDefaultChar = 0x81;
    tm.tmBreakChar = 0x20;
    BYTE family = row.family == Family::Serif ? FF_ROMAN : row.family == Family::Mono ? FF_MODERN : FF_SWISS;
    // In a TEXTMETRIC the low bit set means a variable pitch.
    tm.tmPitchAndFamily = static_cast<BYTE>(family | (row.family == Family::Mono ? 0 : TMPF_FIXED_PITCH));
    tm.tmCharSet = ANSI_CHARSET;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    Face* f = face.get();
    c.faces[i] = std::move(face);
    // The average width is that of "x", as Windows' raster fonts give it.
    tm.tmAveCharWidth = GlyphOf(*f, 'x').advance;
    // The widest advance needs every glyph: FaceMetrics works it out when
    // someone asks.
    tm.tmMaxCharWidth = 0;
    return f;
}

bool NameIs(const char* name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (strcasecmp(name, n) == 0) return true;
    return false;
}

Family FamilyOf(const LOGFONT& lf) {
    char name[LF_FACESIZE + 1] = {};
    std::memcpy(name, lf.lfFaceName, LF_FACESIZE);
    if (NameIs(name, {"System"})) return Family::System;
    if (NameIs(name, {"Helv", "MS Sans Serif", "Helvetica", "Arial", "Small Fonts"})) return Family::Sans;
    if (NameIs(name, {"Tms Rmn", "MS Serif", "Times", "Times New Roman", "Roman"})) return Family::Serif;
    if (NameIs(name, {"Courier", "Courier New", "Terminal", "Fixedsys", "Modern"})) return Family::Mono;
    // An unknown or empty name goes by the family and pitch asked for.
    BYTE fam = lf.lfPitchAndFamily & 0xF0;
    if ((lf.lfPitchAndFamily & 0x03) == FIXED_PITCH || fam == FF_MODERN) return Family::Mono;
    if (fam == FF_ROMAN) return Family::Serif;
    return Family::Sans;
}

// Among the faces of one family and style, the largest not larger than the
// size asked for (the cell height for lfHeight > 0, the character height
// for lfHeight < 0), else the smallest; lfHeight 0 takes the default size.
Face* MatchSize(Family fam, bool fBold, bool fItalic, int lfHeight, bool* fits) {
    const auto& t = Table();
    Face* best = nullptr;
    int bestSize = 0;
    Face* smallest = nullptr;
    int smallestSize = 0;
    int want = lfHeight < 0 ? -lfHeight : lfHeight;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const FaceFile& s = t[i];
        if (s.family != fam || s.fBold != fBold || s.fItalic != fItalic) continue;
        if (lfHeight == 0) {
            int defaultPoints = fam == Family::Mono ? 12 : 10;
            if (s.points != defaultPoints && fam != Family::System) continue;
        }
        Face* f = LoadFace(i);
        if (!f) continue;
        int size = lfHeight < 0 ? f->tm.tmHeight - f->tm.tmInternalLeading : f->tm.tmHeight;
        if (lfHeight == 0 || (size <= want && (!best || size > bestSize))) {
            best = f;
            bestSize = size;
        }
        if (!smallest || size < smallestSize) {
            smallest = f;
            smallestSize = size;
        }
        // The table lists each style's sizes upwards: the rest are larger
        // still, and need not be loaded.
        if (lfHeight != 0 && size > want) break;
    }
    *fits = best != nullptr;
    return best ? best : smallest;
}

}  // namespace

const TEXTMETRIC& FaceMetrics(Face& face) {
    TEXTMETRIC& tm = face.tm;
    if (tm.tmMaxCharWidth == 0)
        for (int ch = tm.tmFirstChar; ch <= tm.tmLastChar; ++ch)
            tm.tmMaxCharWidth = std::max(tm.tmMaxCharWidth, GlyphOf(face, static_cast<unsigned char>(ch)).advance);
    return tm;
}

const Glyph& GlyphOf(Face& face, unsigned char ch) {
    Glyph& g = face.glyphs[ch];
    if (!g.fReady) RenderGlyph(face, ch, g);
    return g;
}

Face* RealizeFont(const LOGFONT& lf) {
    Family fam = FamilyOf(lf);
    bool fBold = lf.lfWeight >= FW_SEMIBOLD || fam == Family::System;
    bool fItalic = lf.lfItalic != 0 && fam != Family::System;
    // A face whose file is missing falls back to the plainer style, then to
    // the sans serif, then to the System font.  The size matters more than
    // the style: a plainer face that fits wins over a styled one too large.
    struct Try {
        Family fam;
        bool fBold, fItalic;
    } const tries[] = {
        {fam, fBold, fItalic},        {fam, fBold, false},          {fam, false, false},
        {Family::Sans, fBold, false}, {Family::Sans, false, false},
    };
    Face* first = nullptr;
    for (const Try& t : tries) {
        bool fits = false;
        Face* f = MatchSize(t.fam, t.fBold, t.fItalic, t.fam == Family::System ? 0 : lf.lfHeight, &fits);
        if (f && fits) return f;
        if (!first) first = f;
    }
    bool fits = false;
    return first ? first : MatchSize(Family::System, true, false, 0, &fits);
}

LOGFONT StockLogFont(int index) {
    LOGFONT lf{};
    const char* face = "System";
    lf.lfCharSet = ANSI_CHARSET;
    switch (index) {
    case ANSI_VAR_FONT:
        lf.lfHeight = 13;
        lf.lfWeight = FW_NORMAL;
        lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
        face = "MS Sans Serif";
        break;
    case ANSI_FIXED_FONT:
    case OEM_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
        lf.lfHeight = 13;
        lf.lfWeight = FW_NORMAL;
        lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
        lf.lfCharSet = index == OEM_FIXED_FONT ? OEM_CHARSET : ANSI_CHARSET;
        face = index == OEM_FIXED_FONT ? "Terminal" : index == SYSTEM_FIXED_FONT ? "Fixedsys" : "Courier";
        break;
    default:  // SYSTEM_FONT, DEVICE_DEFAULT_FONT
        lf.lfHeight = 16;
        lf.lfWidth = 7;
        lf.lfWeight = FW_BOLD;
        lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
        break;
    }
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

void FontCacheFree::operator()(FontCache* cache) const { delete cache; }

void FontCacheReset() { Process().fonts.reset(); }

}  // namespace nubo::gdi

namespace nubo {

using namespace gdi;

bool GdiFontsAvailable(std::string* why) {
    // The two faces everything stands on: the System font and the dialogs'
    // 8-point sans serif.
    const auto& t = Table();
    for (std::size_t i = 0; i < t.size(); ++i) {
        const FaceFile& s = t[i];
        bool key = s.family == Family::System || (s.family == Family::Sans && !s.fBold && !s.fItalic && s.points == 10);
        if (!key || LoadFace(i)) continue;
        if (why)
            *why =
                "cannot find the font " + Cache().dir + "/" + s.file + " (install xfonts-75dpi, or set NUBO_FONT_DIR)";
        return false;
    }
    if (why) why->clear();
    return true;
}

std::string GdiFontDir() { return Cache().dir; }

void GdiFontReset() { FontCacheReset(); }

}  // namespace nubo
