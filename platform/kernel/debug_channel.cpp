// Debug channels: which are on, which sites have spoken, where lines go.
#include "platform/kernel/debug_channel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace nubo {
namespace {

constexpr const char* kChannelNames[] = {"kernel", "gdi", "user"};
static_assert(std::size(kChannelNames) == static_cast<std::size_t>(DebugChannel::count));

unsigned MaskOf(const char* names) {
    unsigned mask = 0;
    std::string_view rest = names ? names : "";
    while (!rest.empty()) {
        std::size_t comma = rest.find(',');
        std::string_view name = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        if (name == "all") mask = ~0u;
        for (std::size_t i = 0; i < std::size(kChannelNames); ++i)
            if (name == kChannelNames[i]) mask |= 1u << i;
    }
    return mask;
}

// The channels' one state record.  NUBO_DEBUG is read once, when it is
// first needed; a reset goes back to what it said.
struct ChannelState {
    unsigned fromEnvironment = MaskOf(std::getenv("NUBO_DEBUG"));
    unsigned on = fromEnvironment;
    std::set<std::pair<std::string, unsigned>> spoken;  // file and line of each site that spoke
    std::function<void(const char*)> sink;
};

ChannelState& state() {
    // Never destroyed: a call during the process's exit may still speak.
    static ChannelState* s = new ChannelState;
    return *s;
}

// "BOOL SelectObject(HDC, HGDIOBJ)" or "void nubo::gdi::Foo(int)": the plain name.
std::string_view PlainName(std::string_view f) {
    f = f.substr(0, f.find('('));
    std::size_t space = f.rfind(' ');
    if (space != std::string_view::npos) f = f.substr(space + 1);
    std::size_t scope = f.rfind("::");
    if (scope != std::string_view::npos) f = f.substr(scope + 2);
    return f;
}

}  // namespace

bool DebugChannelOn(DebugChannel ch) { return (state().on >> static_cast<unsigned>(ch)) & 1; }

void DebugSay(DebugChannel ch, const char* level, std::source_location where, const char* fmt, ...) {
    ChannelState& s = state();
    if (!DebugChannelOn(ch) || !s.spoken.emplace(where.file_name(), where.line()).second) return;
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    std::string line = std::string("nubo:") + kChannelNames[static_cast<unsigned>(ch)] + ":" + level + ": ";
    line += PlainName(where.function_name());
    line += ": ";
    line += text;
    if (s.sink) {
        s.sink(line.c_str());
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

void DebugChannelsSet(const char* names) { state().on = MaskOf(names); }

void DebugChannelsSink(std::function<void(const char*)> sink) { state().sink = std::move(sink); }

void DebugChannelsReset() {
    ChannelState& s = state();
    s = ChannelState{s.fromEnvironment, s.fromEnvironment, {}, {}};
}

}  // namespace nubo
