#include "platform/kernel/warn.h"

#include <array>
#include <cstdio>

namespace nubo {
namespace {

std::array<bool, static_cast<std::size_t>(Warning::Count)>& said() {
    static std::array<bool, static_cast<std::size_t>(Warning::Count)> s{};
    return s;
}

}  // namespace

void WarnOnce(Warning cause, const std::string& text) {
    bool& done = said()[static_cast<std::size_t>(cause)];
    if (done) return;
    done = true;
    std::fprintf(stderr, "nubo: %s\n", text.c_str());
}

void WarnReset() { said() = {}; }

std::string QuoteForTerminal(std::string_view s) {
    constexpr std::size_t kMaxShown = 80;
    std::string out = "'";
    for (std::size_t i = 0; i < s.size() && i < kMaxShown; ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c == '\'' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char esc[5];
            std::snprintf(esc, sizeof esc, "\\x%02X", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '\'';
    if (s.size() > kMaxShown) out += "...";
    return out;
}

}  // namespace nubo
