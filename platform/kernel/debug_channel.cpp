// Debug channels: which are on, which sites have spoken, where lines go.
#include "platform/kernel/debug_channel.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/kernel/state.h"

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

// NUBO_DEBUG, read once, at the first use; it outlives every reset (state.h).
unsigned FromEnvironment() {
    std::optional<unsigned>& env = kernel::ProcessState().lasting.debugFromEnvironment;
    if (!env) env = MaskOf(std::getenv("NUBO_DEBUG"));
    return *env;
}

// What one run said and where its lines go: part of the run state, so
// KernelReset makes it afresh too.
kernel::DebugChannelRun& Run() { return kernel::ProcessState().run.debug; }

// "BOOL SelectObject(HDC, HGDIOBJ)" or "void nubo::gdi::Foo(int)": the plain name.
std::string_view PlainName(std::string_view f) {
    f = f.substr(0, f.find('('));
    std::size_t space = f.rfind(' ');
    if (space != std::string_view::npos) f = f.substr(space + 1);
    std::size_t scope = f.rfind("::");
    if (scope != std::string_view::npos) f = f.substr(scope + 2);
    return f;
}

// Formats and writes one line, "nubo:CHANNEL:LEVEL: SITE: TEXT", unless the
// site (`file` and `line`) has spoken in this run.
void Say(DebugChannel ch, const char* level, std::string_view site, std::string file, unsigned line, const char* fmt,
         va_list ap) {
    kernel::DebugChannelRun& run = Run();
    if (!DebugChannelOn(ch) || !run.spoken.emplace(std::move(file), line).second) return;
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    std::string out = std::string("nubo:") + kChannelNames[static_cast<unsigned>(ch)] + ":" + level + ": ";
    out += site;
    out += ": ";
    out += text;
    if (run.sink) {
        run.sink(out.c_str());
    } else {
        std::fprintf(stderr, "%s\n", out.c_str());
    }
}

}  // namespace

bool DebugChannelOn(DebugChannel ch) {
    unsigned on = Run().on ? *Run().on : FromEnvironment();
    return (on >> static_cast<unsigned>(ch)) & 1;
}

void DebugSay(DebugChannel ch, const char* level, CallSite where, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    Say(ch, level, PlainName(where.function_name()), where.file_name(), where.line(), fmt, ap);
    va_end(ap);
}

void DebugSaySite(DebugChannel ch, const char* level, const char* site, const char* fmt, va_list ap) {
    // Line 0 is no source line: a named site never shares a key with a call
    // site of DebugSay.
    Say(ch, level, site, site, 0, fmt, ap);
}

void DebugChannelsSet(const char* names) { Run().on = MaskOf(names); }

void DebugChannelsSink(std::function<void(const char*)> sink) { Run().sink = std::move(sink); }

void DebugChannelsReset() { Run() = kernel::DebugChannelRun{}; }

}  // namespace nubo
