// DrawText: text laid out in a rectangle.
//
// The text is read once into cells (one character each, with its advance
// and whether it carries the mnemonic underline) and line breaks; lines are
// then cut at spaces where DT_WORDBREAK asks, and each line is drawn as one
// run, as TextOut would draw it.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"

#include <windows.h>

using namespace nubo;
using namespace nubo::gdi;

namespace {

struct Cell {
    unsigned char ch;
    uint8_t underline;
    int advance;
};

struct Line {
    int first, last;  // cells [first, last)
    int64_t width;
};

// Cells of the text, and the index of the first cell of each paragraph (a
// paragraph ends at CR, LF or CR LF; with DT_SINGLELINE these are plain
// characters).  "&x" gives an x underlined, "&&" a plain "&", a lone "&" at
// the end nothing; DT_NOPREFIX keeps every "&".
void ReadCells(Face& face, const unsigned char* s, int n, UINT fmt, std::vector<Cell>* cells,
               std::vector<int>* paraEnds) {
    int tabWidth = 8 * face.tm.tmAveCharWidth;
    if (fmt & DT_TABSTOP) tabWidth = ((fmt >> 8) & 0xFF) * face.tm.tmAveCharWidth;
    int64_t x = 0;  // from the paragraph's start, for tab stops
    for (int i = 0; i < n; ++i) {
        unsigned char ch = s[i];
        if (!(fmt & DT_SINGLELINE) && (ch == '\r' || ch == '\n')) {
            if (ch == '\r' && i + 1 < n && s[i + 1] == '\n') ++i;
            paraEnds->push_back(static_cast<int>(cells->size()));
            x = 0;
            continue;
        }
        uint8_t underline = 0;
        if (ch == '&' && !(fmt & DT_NOPREFIX)) {
            if (i + 1 >= n) break;
            ch = s[++i];
            underline = ch != '&';
        }
        int advance = GlyphOf(face, ch).advance;
        if (ch == '\t' && (fmt & DT_EXPANDTABS) && tabWidth > 0) {
            // An expanded tab is blank space up to the next stop.
            advance = static_cast<int>(tabWidth - x % tabWidth);
            ch = ' ';
        }
        cells->push_back(Cell{ch, underline, advance});
        x += advance;
    }
    paraEnds->push_back(static_cast<int>(cells->size()));
}

int64_t Width(const std::vector<Cell>& cells, int first, int last) {
    int64_t w = 0;
    for (int i = first; i < last; ++i) w += cells[static_cast<std::size_t>(i)].advance;
    return w;
}

// Cuts one paragraph into lines no wider than maxWidth, breaking after the
// last space that fits; the spaces at a break belong to neither line.  A
// word wider than the whole line stays whole and sticks out.
void BreakParagraph(const std::vector<Cell>& cells, int first, int last, int64_t maxWidth, bool fWrap,
                    std::vector<Line>* lines) {
    if (!fWrap) {
        lines->push_back(Line{first, last, Width(cells, first, last)});
        return;
    }
    auto space = [&](int i) { return cells[static_cast<std::size_t>(i)].ch == ' '; };
    int start = first;
    while (true) {
        int64_t w = 0;
        int i = start;
        int breakEnd = -1;   // end of the text before the last space run that fits
        int breakNext = -1;  // first cell after that space run
        while (i < last) {
            if (space(i)) {
                int j = i;
                while (j < last && space(j)) ++j;
                breakEnd = i;
                breakNext = j;
                w += Width(cells, i, j);
                i = j;
                continue;
            }
            int j = i;
            while (j < last && !space(j)) ++j;
            int64_t word = Width(cells, i, j);
            if (w + word > maxWidth && breakEnd > start) break;
            w += word;
            i = j;
        }
        if (i >= last) {
            // The rest fits; trailing spaces are not part of its width.
            int end = last;
            while (end > start && space(end - 1)) --end;
            lines->push_back(Line{start, last, Width(cells, start, end)});
            return;
        }
        lines->push_back(Line{start, breakEnd, Width(cells, start, breakEnd)});
        start = breakNext;
    }
}

}  // namespace

int WINAPI DrawText(HDC hdc, LPCSTR lpsz, int cb, RECT FAR* lprc, UINT fuFormat) {
    DcObj* dc = GetDc(hdc);
    if (!dc || !lprc || (!lpsz && cb != 0)) return 0;
    if (cb < 0) cb = static_cast<int>(std::strlen(lpsz));
    const LOGFONT* lf = nullptr;
    Face* face = FaceOfDc(*dc, &lf);
    if (!face) return 0;
    const auto* s = reinterpret_cast<const unsigned char*>(lpsz);

    std::vector<Cell> cells;
    std::vector<int> paraEnds;
    if (cb > 0) ReadCells(*face, s, cb, fuFormat, &cells, &paraEnds);
    // A break at the very end starts no further line.
    if (paraEnds.size() > 1 && paraEnds.back() == paraEnds[paraEnds.size() - 2]) paraEnds.pop_back();

    bool fWrap = (fuFormat & DT_WORDBREAK) && !(fuFormat & DT_SINGLELINE);
    int64_t maxWidth = int64_t{lprc->right} - lprc->left;
    std::vector<Line> lines;
    int first = 0;
    for (int end : paraEnds) {
        BreakParagraph(cells, first, end, maxWidth, fWrap, &lines);
        first = end;
    }

    int lineHeight = face->tm.tmHeight + ((fuFormat & DT_EXTERNALLEADING) ? face->tm.tmExternalLeading : 0);
    int height = static_cast<int>(lines.size()) * lineHeight;

    if (fuFormat & DT_CALCRECT) {
        int64_t widest = 0;
        for (const Line& l : lines) widest = std::max(widest, l.width);
        lprc->right = static_cast<int>(std::min<int64_t>(lprc->left + widest, 0x7FFFFFFF));
        lprc->bottom = lprc->top + height;
        return height;
    }

    int64_t y = lprc->top;
    if (fuFormat & DT_SINGLELINE) {
        if (fuFormat & DT_VCENTER) {
            y = lprc->top + (int64_t{lprc->bottom} - lprc->top - lineHeight) / 2;
        } else if (fuFormat & DT_BOTTOM) {
            y = int64_t{lprc->bottom} - lineHeight;
        }
    }
    const RECT* clip = (fuFormat & DT_NOCLIP) ? nullptr : lprc;
    std::vector<unsigned char> chars;
    std::vector<int> dx;
    std::vector<uint8_t> underline;
    for (const Line& l : lines) {
        int64_t x = lprc->left;
        if (fuFormat & DT_CENTER) {
            x = lprc->left + (maxWidth - l.width) / 2;
        } else if (fuFormat & DT_RIGHT) {
            x = lprc->right - l.width;
        }
        chars.clear();
        dx.clear();
        underline.clear();
        for (int i = l.first; i < l.last; ++i) {
            const Cell& c = cells[static_cast<std::size_t>(i)];
            chars.push_back(c.ch);
            dx.push_back(c.advance);
            underline.push_back(c.underline);
        }
        // Spaces left at the end of the last line are drawn (their
        // background shows in OPAQUE mode) but do not move the alignment.
        TextRun run{chars.data(), static_cast<int>(chars.size()), dx.data(), underline.data()};
        if (run.n > 0) DrawRun(*dc, *face, *lf, x, y, run, clip, dc->bkMode == OPAQUE);
        y += lineHeight;
    }
    return height;
}
