// The whole of Windows-1252 from a face's hand-drawn glyphs: accented
// letters from a letter and an accent, the quotes, dashes and dots from
// the punctuation, and every code without a character to the default glyph.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/fontgen/faces.h"

namespace fontgen {

bool IsPrintable(int code) {
    if (code < 0x20 || code > 0xFF || code == 0x7F) return false;
    return code != 0x81 && code != 0x8D && code != 0x8F && code != 0x90 && code != 0x9D;
}

namespace {

[[noreturn]] void Refuse(const FaceDesign& d, int code, const std::string& why) {
    std::fprintf(stderr, "nubo_fontgen: %s, %s: %s\n", d.file, NameOfCode(code).c_str(), why.c_str());
    std::exit(3);
}

class Builder {
public:
    Builder(const FaceDesign& d) : d_(d), table_(ReadGlyphTable(d.file, d.table, d.height)) {
        for (const auto& [name, b] : table_)
            if (b.w <= 0) Refuse(d_, 0, "\"" + name + "\" has no width");
    }

    Bitmap Make(int code) {
        code_ = code;
        if (!IsPrintable(code)) return Part("default");
        std::string own = NameOfCode(code);
        if (table_.count(own)) return table_.at(own);
        switch (code) {
        // Letters with accents, capitals first.
        case 0xC0: return Accented("A", "grave");
        case 0xC1: return Accented("A", "acute");
        case 0xC2: return Accented("A", "circumflex");
        case 0xC3: return Accented("A", "tilde");
        case 0xC4: return Accented("A", "dieresis");
        case 0xC5: return Accented("A", "ring");
        case 0xC7: return Below("C", "cedilla");
        case 0xC8: return Accented("E", "grave");
        case 0xC9: return Accented("E", "acute");
        case 0xCA: return Accented("E", "circumflex");
        case 0xCB: return Accented("E", "dieresis");
        case 0xCC: return Accented("I", "grave");
        case 0xCD: return Accented("I", "acute");
        case 0xCE: return Accented("I", "circumflex");
        case 0xCF: return Accented("I", "dieresis");
        case 0xD1: return Accented("N", "tilde");
        case 0xD2: return Accented("O", "grave");
        case 0xD3: return Accented("O", "acute");
        case 0xD4: return Accented("O", "circumflex");
        case 0xD5: return Accented("O", "tilde");
        case 0xD6: return Accented("O", "dieresis");
        case 0xD9: return Accented("U", "grave");
        case 0xDA: return Accented("U", "acute");
        case 0xDB: return Accented("U", "circumflex");
        case 0xDC: return Accented("U", "dieresis");
        case 0xDD: return Accented("Y", "acute");
        case 0x8A: return Accented("S", "caron");
        case 0x8E: return Accented("Z", "caron");
        case 0x9F: return Accented("Y", "dieresis");
        case 0xE0: return Accented("a", "grave");
        case 0xE1: return Accented("a", "acute");
        case 0xE2: return Accented("a", "circumflex");
        case 0xE3: return Accented("a", "tilde");
        case 0xE4: return Accented("a", "dieresis");
        case 0xE5: return Accented("a", "ring");
        case 0xE7: return Below("c", "cedilla");
        case 0xE8: return Accented("e", "grave");
        case 0xE9: return Accented("e", "acute");
        case 0xEA: return Accented("e", "circumflex");
        case 0xEB: return Accented("e", "dieresis");
        case 0xEC: return Accented("dotlessi", "grave");
        case 0xED: return Accented("dotlessi", "acute");
        case 0xEE: return Accented("dotlessi", "circumflex");
        case 0xEF: return Accented("dotlessi", "dieresis");
        case 0xF1: return Accented("n", "tilde");
        case 0xF2: return Accented("o", "grave");
        case 0xF3: return Accented("o", "acute");
        case 0xF4: return Accented("o", "circumflex");
        case 0xF5: return Accented("o", "tilde");
        case 0xF6: return Accented("o", "dieresis");
        case 0xF9: return Accented("u", "grave");
        case 0xFA: return Accented("u", "acute");
        case 0xFB: return Accented("u", "circumflex");
        case 0xFC: return Accented("u", "dieresis");
        case 0xFD: return Accented("y", "acute");
        case 0xFF: return Accented("y", "dieresis");
        case 0x9A: return Accented("s", "caron");
        case 0x9E: return Accented("z", "caron");
        // Accents on their own, where they stand over a small letter.
        case 0x88: return Spacing(Part("circumflex"));
        case 0x98: return Spacing(Part("tilde"));
        case 0xA8: return Spacing(Part("dieresis"));
        case 0xB4: return Spacing(Part("acute"));
        case 0xB8: return Spacing(Part("cedilla"));
        // Punctuation made of other punctuation.
        case 0x82: return Part(",");
        case 0x84: return Twice(Part(","));
        case 0x85: return Ellipsis();
        case 0x93: return Twice(Part("0x91"));
        case 0x94: return Twice(Part("0x92"));
        case 0x96: return Dash(1);
        case 0x97: return Dash(2);
        case 0x9B: return Mirrored(Part("0x8B"));
        case 0xBB: return Mirrored(Part("0xAB"));
        case 0xA0: return Part("0x20");
        case 0xA1: return Turned(Part("!"));
        case 0xAD: return Part("-");
        case 0xB7: return Raised(Part("."));
        case 0xBF: return Turned(Part("?"));
        default: break;
        }
        Refuse(d_, code, "neither drawn nor made of other glyphs");
    }

private:
    const Bitmap& Part(const std::string& name) {
        auto it = table_.find(name);
        if (it == table_.end()) Refuse(d_, code_, "the table has no \"" + name + "\"");
        return it->second;
    }

    static bool IsCapital(const std::string& base) { return base.size() == 1 && base[0] >= 'A' && base[0] <= 'Z'; }

    // The accent as drawn stands over the small letters; over a capital it
    // goes up by the difference of their heights, unless the table draws a
    // capital's own (its name capitalised: "Ring").
    Bitmap Accented(const std::string& base, const std::string& accent) {
        int dy = 0;
        std::string name = accent;
        if (IsCapital(base)) {
            std::string own = accent;
            own[0] = static_cast<char>(own[0] - 'a' + 'A');
            if (table_.count(own))
                name = own;
            else
                dy = d_.xHeight - d_.capHeight;
        }
        // The acute leans right, the grave left; the others sit in the middle,
        // the odd pixel to the right.
        return Over(Part(base), Part(name), dy, accent == "grave" ? 0 : 1);
    }

    Bitmap Below(const std::string& base, const std::string& mark) { return Over(Part(base), Part(mark), 0, 0); }

    // `mark` centred on `base`'s ink, moved down by dy rows; the cell grows
    // where the mark is wider than the letter.  Ink may touch, never overlap.
    Bitmap Over(const Bitmap& base, const Bitmap& mark, int dy, int roundUp) {
        int bl = base.InkLeft(), br = base.InkRight();
        int ml = mark.InkLeft(), mr = mark.InkRight();
        int room = (br - bl) - (mr - ml) + roundUp;
        int ax = bl + (room >= 0 ? room / 2 : -((1 - room) / 2)) - ml;  // halves rounded down
        int shift = std::max(0, -(ax + ml));
        int gap = base.w - br;
        int right = std::max(br, ax + mr);
        Bitmap out(shift + right + gap, base.h);
        for (int y = 0; y < base.h; ++y)
            for (int x = 0; x < base.w; ++x)
                if (base.At(x, y)) out.Set(x + shift, y);
        for (int y = 0; y < mark.h; ++y)
            for (int x = 0; x < mark.w; ++x) {
                if (!mark.At(x, y)) continue;
                int ny = y + dy;
                if (ny < 0 || ny >= base.h) Refuse(d_, code_, "the accent leaves the cell");
                if (out.At(x + ax + shift, ny)) Refuse(d_, code_, "the accent overlaps the letter");
                out.Set(x + ax + shift, ny);
            }
        return out;
    }

    // The ink of b from its first column, and gap columns after it.
    static Bitmap Trimmed(const Bitmap& b, int gap) {
        int l = b.InkLeft(), r = b.InkRight();
        Bitmap out(r - l + gap, b.h);
        for (int y = 0; y < b.h; ++y)
            for (int x = l; x < r; ++x) out.Set(x - l, y, b.At(x, y));
        return out;
    }

    static Bitmap Spacing(const Bitmap& accent) { return Trimmed(accent, 1); }

    // Two of a quote's ink, one column apart.
    static Bitmap Twice(const Bitmap& q) {
        Bitmap one = Trimmed(q, 0);
        Bitmap out(2 * one.w + 2, q.h);
        for (int y = 0; y < q.h; ++y)
            for (int x = 0; x < one.w; ++x)
                if (one.At(x, y)) {
                    out.Set(x, y);
                    out.Set(x + one.w + 1, y);
                }
        return out;
    }

    Bitmap Ellipsis() {
        Bitmap dot = Trimmed(Part("."), 0);
        int step = dot.w + d_.dotGap;
        Bitmap out(2 * step + dot.w + 1, dot.h);
        for (int k = 0; k < 3; ++k)
            for (int y = 0; y < dot.h; ++y)
                for (int x = 0; x < dot.w; ++x)
                    if (dot.At(x, y)) out.Set(k * step + x, y);
        return out;
    }

    // The hyphen's stroke drawn as long as one small n (en dash) or two
    // (em dash).
    Bitmap Dash(int ns) {
        const Bitmap& hyphen = Part("-");
        int len = ns * Part("n").w;
        Bitmap out(len + 1, hyphen.h);
        for (int y = hyphen.InkTop(); y < hyphen.InkBottom(); ++y)
            for (int x = 0; x < len; ++x) out.Set(x, y);
        return out;
    }

    static Bitmap Mirrored(const Bitmap& b) {
        int l = b.InkLeft(), r = b.InkRight();
        Bitmap out(b.w, b.h);
        for (int y = 0; y < b.h; ++y)
            for (int x = l; x < r; ++x) out.Set(l + r - 1 - x, y, b.At(x, y));
        return out;
    }

    // Upside down and back to front, hanging from the top of the small
    // letters as the Spanish marks do.
    Bitmap Turned(const Bitmap& b) {
        int l = b.InkLeft(), r = b.InkRight(), t = b.InkTop(), bot = b.InkBottom();
        int top = d_.ascent - d_.xHeight;
        if (top + (bot - t) > b.h) Refuse(d_, code_, "the turned mark leaves the cell");
        Bitmap out(b.w, b.h);
        for (int y = t; y < bot; ++y)
            for (int x = l; x < r; ++x)
                if (b.At(x, y)) out.Set(l + r - 1 - x, top + (bot - 1 - y));
        return out;
    }

    // The full stop halfway up the small letters.
    Bitmap Raised(const Bitmap& b) {
        int t = b.InkTop(), bot = b.InkBottom();
        int top = d_.ascent - d_.xHeight + (d_.xHeight - (bot - t)) / 2;
        Bitmap out(b.w, b.h);
        for (int y = t; y < bot; ++y)
            for (int x = 0; x < b.w; ++x) out.Set(x, y - t + top, b.At(x, y));
        return out;
    }

    const FaceDesign& d_;
    std::map<std::string, Bitmap> table_;
    int code_ = 0;
};

}  // namespace

Face BuildFace(const FaceDesign& d) {
    Face f;
    f.design = &d;
    Builder b(d);
    for (int code = kFirstChar; code <= kLastChar; ++code) {
        Bitmap g = b.Make(code);
        if (g.h != d.height) Refuse(d, code, "its cell is not the face's height");
        f.glyphs[static_cast<std::size_t>(code)] = g;
        f.maxWidth = std::max(f.maxWidth, g.w);
    }
    int total = 0;
    for (int c = 'A'; c <= 'Z'; ++c)
        total += f.glyphs[static_cast<std::size_t>(c)].w + f.glyphs[static_cast<std::size_t>(c + 32)].w;
    f.letterWidth = (total + 26) / 52;
    f.avgWidth = f.glyphs['x'].w;
    return f;
}

}  // namespace fontgen
