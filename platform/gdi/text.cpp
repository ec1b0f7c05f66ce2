// Logical fonts and plain text output: CreateFont, GetTextMetrics,
// GetTextExtent, TextOut, ExtTextOut, and the dialog base units.
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/gdi/clip.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text.h"

#include <windows.h>

namespace nubo::gdi {

// Turns the DC's selected font into a face, the step the text calls below take before they measure
// or draw. The result is null when the DC's font handle gives no font object or RealizeFont gives
// no face. *lf points into the font object itself, so it must not be used after that object is
// gone.
Face* FaceOfDc(const DcObj& dc, const LOGFONT** lf) {
    FontObj* font = GetFont(dc.hfont);
    if (!font) return nullptr;
    if (lf) *lf = &font->lf;
    return RealizeFont(font->lf);
}

// Widths from run.dx replace the glyphs' own advances here exactly as in DrawRun's loop, so the
// background and the full-length lines end where the pen does. The 64-bit sum keeps long runs or
// large dx values from overflowing.
int64_t RunWidth(Face& face, const TextRun& run) {
    int64_t w = 0;
    for (int i = 0; i < run.n; ++i) w += run.dx ? run.dx[i] : GlyphOf(face, run.s[i]).advance;
    return w;
}

namespace {

// Widens *box to hold s as well. An empty box is replaced, not merged: {0, 0, 0, 0} joined with
// {10, 5, 20, 8} would otherwise give {0, 0, 20, 8} and report damage back to the origin.
void Grow(Span* box, const Span& s) {
    if (s.Empty()) return;
    if (box->Empty()) {
        *box = s;
        return;
    }
    box->left = std::min(box->left, s.left);
    box->top = std::min(box->top, s.top);
    box->right = std::max(box->right, s.right);
    box->bottom = std::max(box->bottom, s.bottom);
}

// Does no clipping: s must already lie inside the pixmap, with left not beyond right. Callers
// intersect with the clip and skip empty spans first.
void Fill(Pixmap& pm, const Span& s, uint32_t px) {
    for (int64_t y = s.top; y < s.bottom; ++y) {
        uint32_t* row = pm.Row(static_cast<int>(y));
        std::fill(row + s.left, row + s.right, px);
    }
}

// A device rectangle of a logical one.
Span DeviceSpan(const DcObj& dc, const RECT& rc) {
    // Each coordinate is widened before the origin is added, so the sum cannot overflow an int.
    return Span{int64_t{rc.left} + dc.origin.x, int64_t{rc.top} + dc.origin.y, int64_t{rc.right} + dc.origin.x,
                int64_t{rc.bottom} + dc.origin.y};
}

}  // namespace

// Draws one run with its cell's top left at logical (x, y): background first, then glyphs and
// lines, so that ink reaching outside its own advance is not painted over. Each part is cut to
// bound before it touches pixels and is gathered in drawn, which is reported once at the end.
void DrawRun(DcObj& dc, Face& face, const LOGFONT& lf, int64_t x, int64_t y, const TextRun& run, const RECT* clip,
             bool fOpaque) {
    RECT bound = DeviceClip(dc);
    if (clip) bound = ToRect(Intersect(DeviceSpan(dc, *clip), bound));
    if (bound.right <= bound.left || bound.bottom <= bound.top) return;
    const TEXTMETRIC& tm = face.tm;
    int64_t left = x + dc.origin.x;
    int64_t top = y + dc.origin.y;
    int64_t width = RunWidth(face, run);
    // Both steps must come before the first write. Bitmaps still owed a copy out of this pixmap
    // have to get the old pixels, and the target's own owed pixels have to be there, since text
    // leaves most of what lies around it standing.
    MaterializeCopiesFrom(dc.target);
    MaterializePixels(dc);
    Pixmap& pm = *dc.target;
    Span drawn{0, 0, 0, 0};
    if (fOpaque) {
        // The background covers the summed advances by the font's height, not the ink. A run whose
        // dx values sum to zero or less has an empty cell and gets no background.
        Span cell = Intersect(Span{left, top, left + width, top + tm.tmHeight}, bound);
        if (!cell.Empty()) Fill(pm, cell, XrgbFromColorref(dc.crBk));
        Grow(&drawn, cell);
    }
    const uint32_t fg = XrgbFromColorref(dc.crText);
    // The baseline row: glyph tops are measured upwards from it, the underline lies one row below
    // it.
    const int64_t base = top + tm.tmAscent;
    // Underline and strike-out are lines of the text colour, one pixel high,
    // under or through the characters' cells: the underline on the row below
    // the baseline, the strike-out halfway up the small letters (three
    // eighths of the capitals' height).
    auto line = [&](int64_t x0, int64_t x1, int64_t row) {
        Span s = Intersect(Span{x0, row, x1, row + 1}, bound);
        if (s.Empty()) return;
        Fill(pm, s, fg);
        Grow(&drawn, s);
    };
    int64_t pen = left;
    for (int i = 0; i < run.n; ++i) {
        const Glyph& g = GlyphOf(face, run.s[i]);
        // dx moves only the next character; the glyph keeps its own shape and its offset from the
        // pen.
        int64_t advance = run.dx ? run.dx[i] : g.advance;
        int64_t gx = pen + g.left;
        int64_t gy = base - g.top;
        Span box = Intersect(Span{gx, gy, gx + g.cx, gy + g.cy}, bound);
        if (!box.Empty()) {
            for (int64_t py = box.top; py < box.bottom; ++py) {
                // The mask holds one byte a pixel, g.cx bytes a row, and is indexed from the
                // unclipped corner. With gy = -3 and a clip starting at row 0, the first row drawn
                // is mask row 3.
                const uint8_t* m = g.mask.data() + (py - gy) * g.cx;
                uint32_t* row = pm.Row(static_cast<int>(py));
                for (int64_t px = box.left; px < box.right; ++px)
                    if (m[px - gx]) row[px] = fg;
            }
            Grow(&drawn, box);
        }
        // Underlines single characters, on the same row that the font's own underline uses for the
        // whole run.
        if (run.underline && run.underline[i]) line(pen, pen + advance, base + 1);
        pen += advance;
    }
    if (lf.lfUnderline) line(left, left + width, base + 1);
    // Ascent less internal leading stands for the capitals' height. With an ascent of 16 and a
    // leading of 4 that is 12 * 3 / 8 = 4 rows above the baseline; the multiplication has to come
    // first, as 3 / 8 alone is 0 in integers.
    if (lf.lfStrikeOut) line(left, left + width, base - (tm.tmAscent - tm.tmInternalLeading) * 3 / 8);
    if (!drawn.Empty()) ReportDamage(dc, ToRect(drawn));
}

}  // namespace nubo::gdi

using namespace nubo;
using namespace nubo::gdi;

// Only records the request; a face is looked up when the font is used. The forced terminator
// covers a caller's name that fills the whole array.
HFONT WINAPI CreateFontIndirect(const LOGFONT FAR* lplf) {
    if (!lplf) return 0;
    auto f = std::make_unique<FontObj>();
    f->lf = *lplf;
    f->lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    return HandleAlloc(Kind::Font, std::move(f));
}

HFONT WINAPI CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int fnWeight, BYTE fbItalic,
                        BYTE fbUnderline, BYTE fbStrikeOut, BYTE fbCharSet, BYTE fbOutputPrecision,
                        BYTE fbClipPrecision, BYTE fbQuality, BYTE fbPitchAndFamily, LPCSTR lpszFace) {
    LOGFONT lf{};
    lf.lfHeight = nHeight;
    lf.lfWidth = nWidth;
    lf.lfEscapement = nEscapement;
    lf.lfOrientation = nOrientation;
    lf.lfWeight = fnWeight;
    lf.lfItalic = fbItalic;
    lf.lfUnderline = fbUnderline;
    lf.lfStrikeOut = fbStrikeOut;
    lf.lfCharSet = fbCharSet;
    lf.lfOutPrecision = fbOutputPrecision;
    lf.lfClipPrecision = fbClipPrecision;
    lf.lfQuality = fbQuality;
    lf.lfPitchAndFamily = fbPitchAndFamily;
    // Copies one byte less than the array holds, so the zero from lf{} still ends a longer name.
    if (lpszFace) std::strncpy(lf.lfFaceName, lpszFace, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

BOOL WINAPI GetTextMetrics(HDC hdc, TEXTMETRIC FAR* lptm) {
    DcObj* dc = GetDc(hdc);
    if (!dc || !lptm) return FALSE;
    const LOGFONT* lf = nullptr;
    Face* face = FaceOfDc(*dc, &lf);
    if (!face) {
        *lptm = TEXTMETRIC{};
        return FALSE;
    }
    *lptm = FaceMetrics(*face);
    // Taken from the logical font, because DrawRun draws these lines itself rather than the face's
    // glyphs holding them.
    lptm->tmUnderlined = lf->lfUnderline ? 1 : 0;
    lptm->tmStruckOut = lf->lfStrikeOut ? 1 : 0;
    return TRUE;
}

int WINAPI GetTextFace(HDC hdc, int cbBuffer, LPSTR lpszFace) {
    DcObj* dc = GetDc(hdc);
    if (!dc || !lpszFace || cbBuffer <= 0) return 0;
    Face* face = FaceOfDc(*dc, nullptr);
    if (!face) return 0;
    // One byte is kept for the terminator, which the returned count leaves out: a 6-byte buffer
    // takes 5 characters of a longer name and returns 5.
    int n = std::min(cbBuffer - 1, static_cast<int>(face->faceName.size()));
    std::memcpy(lpszFace, face->faceName.data(), static_cast<std::size_t>(n));
    lpszFace[n] = '\0';
    return n;
}

BOOL WINAPI GetTextExtentPoint(HDC hdc, LPCSTR lpszString, int cbString, SIZE FAR* lpSize) {
    DcObj* dc = GetDc(hdc);
    if (!dc || !lpSize || cbString < 0 || (cbString > 0 && !lpszString)) return FALSE;
    Face* face = FaceOfDc(*dc, nullptr);
    if (!face) return FALSE;
    TextRun run{reinterpret_cast<const unsigned char*>(lpszString), cbString};
    // Capped to the largest signed 16-bit value, so that the width fits the low word GetTextExtent
    // packs it into.
    lpSize->cx = static_cast<int>(std::min<int64_t>(RunWidth(*face, run), 0x7FFF));
    lpSize->cy = face->tm.tmHeight;
    return TRUE;
}

DWORD WINAPI GetTextExtent(HDC hdc, LPCSTR lpszString, int cbString) {
    SIZE sz;
    if (!GetTextExtentPoint(hdc, lpszString, cbString, &sz)) return 0;
    return static_cast<DWORD>(MAKELONG(sz.cx, sz.cy));
}

COLORREF WINAPI GetTextColor(HDC hdc) {
    DcObj* dc = GetDc(hdc);
    return dc ? dc->crText : CLR_INVALID;
}

COLORREF WINAPI GetBkColor(HDC hdc) {
    DcObj* dc = GetDc(hdc);
    return dc ? dc->crBk : CLR_INVALID;
}

int WINAPI GetBkMode(HDC hdc) {
    DcObj* dc = GetDc(hdc);
    return dc ? dc->bkMode : 0;
}

// Paints the rectangle, if asked to, and then the text over it. ETO_OPAQUE fills with the
// background colour whatever the background mode; the mode decides separately whether DrawRun also
// fills the characters' cell.
BOOL WINAPI ExtTextOut(HDC hdc, int nXStart, int nYStart, UINT fuOptions, const RECT FAR* lprc, LPCSTR lpszString,
                       UINT cbString, int FAR* lpDx) {
    DcObj* dc = GetDc(hdc);
    if (!dc || (cbString > 0 && !lpszString)) return FALSE;
    // The rectangle counts only with an option that names it.
    if (lprc && (fuOptions & ETO_OPAQUE) && lprc->right > lprc->left && lprc->bottom > lprc->top) {
        Span s = Intersect(Span{int64_t{lprc->left} + dc->origin.x, int64_t{lprc->top} + dc->origin.y,
                                int64_t{lprc->right} + dc->origin.x, int64_t{lprc->bottom} + dc->origin.y},
                           DeviceClip(*dc));
        if (!s.Empty()) {
            MaterializeCopiesFrom(dc->target);
            RECT rc = ToRect(s);
            MaterializePixelsForRop(*dc, rc, 0xF0);  // written whole without being read, as PATCOPY does
            uint32_t bk = XrgbFromColorref(dc->crBk);
            for (int y = rc.top; y < rc.bottom; ++y)
                std::fill(dc->target->Row(y) + rc.left, dc->target->Row(y) + rc.right, bk);
            ReportDamage(*dc, rc);
        }
    }
    // A call without characters may serve just to fill a rectangle, and succeeds without needing a
    // font.
    if (cbString == 0) return TRUE;
    const LOGFONT* lf = nullptr;
    Face* face = FaceOfDc(*dc, &lf);
    if (!face) return FALSE;
    // Without ETO_CLIPPED the text may run past the rectangle, and only the DC's own clip holds
    // it.
    const RECT* clip = lprc && (fuOptions & ETO_CLIPPED) ? lprc : nullptr;
    TextRun run{reinterpret_cast<const unsigned char*>(lpszString), cbString, lpDx};
    DrawRun(*dc, *face, *lf, nXStart, nYStart, run, clip, dc->bkMode == OPAQUE);
    return TRUE;
}

BOOL WINAPI TextOut(HDC hdc, int nXStart, int nYStart, LPCSTR lpszString, int cbString) {
    // Checked before the cast, which would turn -1 into a huge count.
    if (cbString < 0) return FALSE;
    return ExtTextOut(hdc, nXStart, nYStart, 0, nullptr, lpszString, static_cast<UINT>(cbString), nullptr);
}

namespace nubo {

bool GdiFontDialogUnits(HFONT hfont, int* cx, int* cy) {
    FontObj* font = GetFont(hfont);
    if (!font) return false;
    Face* face = RealizeFont(font->lf);
    if (!face) return false;
    int total = 0;
    // In ASCII a small letter lies 32 above its capital, so this adds up the advances of 52
    // letters.
    for (unsigned char ch = 'A'; ch <= 'Z'; ++ch) total += GlyphOf(*face, ch).advance + GlyphOf(*face, ch + 32).advance;
    // Adding half the divisor rounds to the nearest: a total of 390 (7.5 each) gives 8, 389 gives
    // 7.
    if (cx) *cx = (total + 26) / 52;
    if (cy) *cy = face->tm.tmHeight;
    return true;
}

// Measures zero-terminated text without a DC. Null text has width 0, while -1 means there is no
// face.
int GdiFaceTextExtent(GdiFace which, const char* text, int* cy) {
    Face* face = FaceOf(which);
    if (!face) return -1;
    if (cy) *cy = face->tm.tmHeight;
    int w = 0;
    for (const char* p = text; p && *p; ++p) w += GlyphOf(*face, static_cast<unsigned char>(*p)).advance;
    return w;
}

// Draws into a bare buffer of cx * cy pixels, with y the top of the cell. The colour is stored as
// given, already XRGB, and no damage is reported. The result is the full advance, clipped parts
// included.
int GdiFaceDrawText(GdiFace which, uint32_t* px, int cx, int cy, int x, int y, const char* text, uint32_t xrgb) {
    Face* face = FaceOf(which);
    if (!face) return -1;
    int pen = x;
    for (const char* p = text; p && *p; ++p) {
        const Glyph& g = GlyphOf(*face, static_cast<unsigned char>(*p));
        int gx = pen + g.left, gy = y + face->tm.tmAscent - g.top;
        for (int row = 0; row < g.cy; ++row)
            for (int col = 0; col < g.cx; ++col) {
                int dx = gx + col, dy = gy + row;
                // The column test matters as much as the row test: in a buffer 100 wide, column
                // 100 of row 2 would be index 300, the first pixel of row 3.
                if (g.mask[static_cast<std::size_t>(row * g.cx + col)] && dx >= 0 && dy >= 0 && dx < cx && dy < cy)
                    px[static_cast<std::size_t>(dy) * static_cast<std::size_t>(cx) + static_cast<std::size_t>(dx)] =
                        xrgb;
            }
        pen += g.advance;
    }
    return pen - x;
}

}  // namespace nubo

// Average letter width of the system font in the low word, its height in the high word; 0 when the
// font gives no face.
LONG WINAPI GetDialogBaseUnits(void) {
    int cx = 0, cy = 0;
    if (!GdiFontDialogUnits(GetStockObject(SYSTEM_FONT), &cx, &cy)) return 0;
    return MAKELONG(cx, cy);
}
