// The font mapper and the font cache: which of the system's faces a logical
// font gets, loading the built-in Windows font resources through FreeType,
// and their glyphs.
#include "platform/gdi/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_WINFONTS_H

#include <algorithm>
#include <cstring>
#include <memory>
#include <strings.h>

#include "platform/gdi/objects.h"
#include "platform/gdi/state.h"
#include "platform/kernel/fail.h"
#include "platform/kernel/warn.h"

#include <windows.h>

namespace nubo::gdi {

// The faces' bytes, compiled in from platform/gdi/fonts/ (cmake/EmbedBytes.cmake).
extern const unsigned char kSansFace[];
extern const unsigned kSansFaceSize;
extern const unsigned char kSansBoldFace[];
extern const unsigned kSansBoldFaceSize;
extern const unsigned char kSystemFace[];
extern const unsigned kSystemFaceSize;

namespace {

constexpr std::size_t kFaces = static_cast<std::size_t>(GdiFace::Count);

struct FaceFile {
    const unsigned char* bytes;
    const unsigned* size;
    const char* what;  // how a message names it
};

const FaceFile& FileOf(GdiFace which) {
    static const FaceFile files[kFaces] = {
        {kSansFace, &kSansFaceSize, "the dialog face (sans8.fnt)"},
        {kSansBoldFace, &kSansBoldFaceSize, "the bold dialog face (sans8b.fnt)"},
        {kSystemFace, &kSystemFaceSize, "the System face (system.fnt)"},
    };  // constant, not state
    return files[static_cast<std::size_t>(which)];
}

}  // namespace

// The font cache: the one record of this file's state.
struct FontCache {
    FT_Library lib = nullptr;
    std::array<std::unique_ptr<Face>, kFaces> faces;
    std::array<std::string, kFaces> failed;  // why a face could not be loaded; empty while none failed

    FontCache() = default;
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

// Why FreeType refused, or "" when it took the face: the file's header is
// then in *header and the face's one size selected.
std::string OpenFace(FontCache& c, const FaceFile& file, FT_Face* ft, FT_WinFNT_HeaderRec* header) {
    // Built-in bytes cannot go missing; a test makes the load fail anyway.
    if (FailHereWhenArmed("FT_New_Memory_Face")) return "FreeType refused it";
    if (!c.lib && FT_Init_FreeType(&c.lib) != 0) {
        c.lib = nullptr;
        return "FreeType cannot start";
    }
    FT_Error err = FT_New_Memory_Face(c.lib, file.bytes, static_cast<FT_Long>(*file.size), 0, ft);
    if (err == 0 && ((*ft)->num_fixed_sizes < 1 || FT_Select_Size(*ft, 0) != 0)) err = -1;
    // The driver's one character map goes by the file's own codes (ANSI
    // here); FreeType selects only a Unicode map by itself.
    if (err == 0 && ((*ft)->num_charmaps < 1 || FT_Set_Charmap(*ft, (*ft)->charmaps[0]) != 0)) err = -1;
    if (err == 0 && FT_Get_WinFNT_Header(*ft, header) != 0) err = -1;
    if (err == 0) return "";
    if (*ft) FT_Done_Face(*ft);
    *ft = nullptr;
    return "FreeType refused it (error " + std::to_string(err) + ")";
}

void RenderGlyph(Face& face, unsigned char ch, Glyph& g) {
    g.fReady = true;
    auto ft = static_cast<FT_Face>(face.ft);
    // The Windows font driver numbers glyphs by code; a code outside the
    // face's range is glyph 0, which the driver draws as the default
    // character, as Windows does.
    FT_UInt index = FT_Get_Char_Index(ft, ch);
    if (FT_Load_Glyph(ft, index, FT_LOAD_DEFAULT) != 0) return;
    FT_GlyphSlot slot = ft->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP || slot->bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return;
    g.advance = static_cast<int>(slot->advance.x >> 6);
    // The file's glyph is its whole cell; the mask keeps only the box of its
    // ink, so that transparent text writes and reports no more than that.
    const FT_Bitmap& bm = slot->bitmap;
    auto ink = [&](int x, int y) {
        return (bm.buffer[static_cast<std::ptrdiff_t>(y) * bm.pitch + (x >> 3)] >> (7 - (x & 7))) & 1;
    };
    int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    int x0 = w, y0 = h, x1 = 0, y1 = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (ink(x, y)) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x + 1);
                y1 = std::max(y1, y + 1);
            }
    if (x1 <= x0) return;  // a space
    g.left = slot->bitmap_left + x0;
    g.top = slot->bitmap_top - y0;
    g.cx = x1 - x0;
    g.cy = y1 - y0;
    g.mask.assign(static_cast<std::size_t>(g.cx) * static_cast<std::size_t>(g.cy), 0);
    for (int y = 0; y < g.cy; ++y)
        for (int x = 0; x < g.cx; ++x) g.mask[static_cast<std::size_t>(y * g.cx + x)] = ink(x0 + x, y0 + y);
}

// The TEXTMETRIC of a Windows font resource: its header, as Windows reads it.
TEXTMETRIC MetricsOf(const FT_WinFNT_HeaderRec& h) {
    TEXTMETRIC tm{};
    tm.tmHeight = h.pixel_height;
    tm.tmAscent = h.ascent;
    tm.tmDescent = h.pixel_height - h.ascent;
    tm.tmInternalLeading = h.internal_leading;
    tm.tmExternalLeading = h.external_leading;
    tm.tmAveCharWidth = h.avg_width;
    tm.tmMaxCharWidth = h.max_width;
    tm.tmWeight = h.weight;
    tm.tmItalic = h.italic;
    tm.tmFirstChar = h.first_char;
    tm.tmLastChar = h.last_char;
    tm.tmDefaultChar = static_cast<BYTE>(h.first_char + h.default_char);
    tm.tmBreakChar = static_cast<BYTE>(h.first_char + h.break_char);
    // Both say a variable pitch with the low bit set.
    tm.tmPitchAndFamily = h.pitch_and_family;
    tm.tmCharSet = h.charset;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = h.horizontal_resolution;
    tm.tmDigitizedAspectY = h.vertical_resolution;
    return tm;
}

bool NameIs(const char* name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (strcasecmp(name, n) == 0) return true;
    return false;
}

}  // namespace

Face* FaceOf(GdiFace which) {
    FontCache& c = Cache();
    std::size_t i = static_cast<std::size_t>(which);
    if (i >= kFaces) return nullptr;
    if (c.faces[i]) return c.faces[i].get();
    if (!c.failed[i].empty()) return nullptr;
    const FaceFile& file = FileOf(which);
    FT_Face ft = nullptr;
    FT_WinFNT_HeaderRec header{};
    std::string why = OpenFace(c, file, &ft, &header);
    if (!why.empty()) {
        c.failed[i] = std::string("cannot load ") + file.what + ": " + why;
        WarnOnce(Warning::Font, c.failed[i] + "; text in it cannot be drawn");
        return nullptr;
    }
    auto face = std::make_unique<Face>();
    face->ft = ft;
    face->faceName = ft->family_name ? ft->family_name : "";
    face->tm = MetricsOf(header);
    c.faces[i] = std::move(face);
    return c.faces[i].get();
}

const TEXTMETRIC& FaceMetrics(Face& face) { return face.tm; }

const Glyph& GlyphOf(Face& face, unsigned char ch) {
    Glyph& g = face.glyphs[ch];
    if (!g.fReady) RenderGlyph(face, ch, g);
    return g;
}

GdiFace FaceFor(const LOGFONT& lf) {
    char name[LF_FACESIZE + 1] = {};
    std::memcpy(name, lf.lfFaceName, LF_FACESIZE);
    // The names Windows 3.1 programs give their dialogs' sans serif; any
    // other name, "System" among them, is the System face, whatever size is
    // asked for: the system has one size of each.
    if (NameIs(name, {"Helv", "MS Sans Serif", "MS Shell Dlg"}))
        return lf.lfWeight >= FW_SEMIBOLD ? GdiFace::SansBold : GdiFace::Sans;
    return GdiFace::System;
}

Face* RealizeFont(const LOGFONT& lf) { return FaceOf(FaceFor(lf)); }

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
    for (std::size_t i = 0; i < kFaces; ++i) {
        if (FaceOf(static_cast<GdiFace>(i))) continue;
        if (why) *why = Cache().failed[i];
        return false;
    }
    if (why) why->clear();
    return true;
}

void GdiFontReset() { FontCacheReset(); }

std::string GdiFontFailureOf(HFONT hfont) {
    FontObj* font = GetFont(hfont);
    if (!font) return "not a font";
    GdiFace which = FaceFor(font->lf);
    if (FaceOf(which)) return "";
    return Cache().failed[static_cast<std::size_t>(which)];
}

}  // namespace nubo
