// Quoting outside text for messages.

#include "platform/kernel/quote.h"

#include <cstdint>

namespace nubo {
namespace {

void AppendHex(std::string* out, uint8_t b) {
    static constexpr char kHex[] = "0123456789abcdef";
    *out += "\\x";
    *out += kHex[b >> 4];
    *out += kHex[b & 15];
}

// The length of the UTF-8 sequence at s[i] and its code point, or 0 when the
// bytes there are not one (overlong, a surrogate, cut short, out of range).
std::size_t Utf8At(std::string_view s, std::size_t i, uint32_t* cp) {
    uint8_t b = uint8_t(s[i]);
    std::size_t n;
    uint32_t v;
    if (b < 0x80) {
        *cp = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        n = 2, v = b & 0x1Fu;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, v = b & 0x0Fu;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, v = b & 0x07u;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        uint8_t c = uint8_t(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        v = v << 6 | (c & 0x3Fu);
    }
    static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < kMin[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    *cp = v;
    return n;
}

// Code points that change how a terminal shows what follows them.
bool IsInvisibleControl(uint32_t cp) {
    return (cp >= 0x80 && cp <= 0x9F) ||      // C1 controls (0x9B is CSI)
           cp == 0x200E || cp == 0x200F ||    // left-to-right and right-to-left marks
           cp == 0x2028 || cp == 0x2029 ||    // line and paragraph separators
           (cp >= 0x202A && cp <= 0x202E) ||  // embeddings and overrides
           (cp >= 0x2066 && cp <= 0x2069);    // isolates
}

}  // namespace

std::string Quoted(std::string_view text) {
    std::string out = "'";
    std::size_t chars = 0, i = 0;
    while (i < text.size() && chars < kQuotedMaxChars) {
        uint32_t cp = 0;
        std::size_t n = Utf8At(text, i, &cp);
        ++chars;
        if (n == 0) {
            AppendHex(&out, uint8_t(text[i]));
            ++i;
            continue;
        }
        if (cp == '\t')
            out += "\\t";
        else if (cp == '\n')
            out += "\\n";
        else if (cp == '\r')
            out += "\\r";
        else if (cp == '\\')
            out += "\\\\";
        else if (cp < 0x20 || cp == 0x7F || IsInvisibleControl(cp))
            for (std::size_t k = 0; k < n; ++k) AppendHex(&out, uint8_t(text[i + k]));
        else
            out.append(text.substr(i, n));
        i += n;
    }
    out += '\'';
    if (i < text.size()) out += "...";
    return out;
}

}  // namespace nubo
