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

}  // namespace nubo
