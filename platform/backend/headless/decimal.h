// Decimal numbers as the command line and the input scripts write them.
#pragma once

#include <cstdint>
#include <string_view>

namespace nubo {

// Digits only, at most 19 of them, no sign, and a value of at most `max`.
inline bool ParseDecimal(std::string_view s, uint64_t max, uint64_t* out) {
    if (s.empty() || s.size() > 19) return false;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + uint64_t(c - '0');
    }
    if (v > max) return false;
    *out = v;
    return true;
}

}  // namespace nubo
