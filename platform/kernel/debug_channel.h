// Debug channels: the platform says where a call is not implemented (FIXME)
// or refuses for a reason its caller cannot see (WARN: a stale handle, an
// object of the wrong kind), so that a bug report shows why a call failed.
//
// Off by default.  NUBO_DEBUG in the environment, read once at first use,
// names the channels to turn on, separated by commas: NUBO_DEBUG=gdi,user
// (or "all").  Each call site speaks once per run (KernelReset, and so
// PlatformStop, or DebugChannelsReset lets it speak again); messages go to
// standard error, one line each:
//
//     nubo:gdi:warn: SelectObject: 0x0042 is not a live DC
//
// Usage, in any platform .cpp:
//
//     #include "platform/kernel/debug_channel.h"
//     NUBO_FIXME(gdi, "compression %u not implemented", h.biCompression);
//     NUBO_WARN(user, "window 0x%04X is gone", hwnd);
//
// A message never carries text a user typed (edit controls, passwords):
// name the handle or the number instead.
#pragma once

#include <cstdarg>
#include <functional>

namespace nubo {

// Where a call was made: what CallSite gives, from the builtins
// that GCC and Clang 14 both have (Clang 14 cannot build libstdc++'s
// CallSite).  As a defaulted argument it names the caller.
struct CallSite {
    const char* fileName = "";
    unsigned lineNumber = 0;
    const char* functionName = "";

    static constexpr CallSite current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                      const char* function = __builtin_FUNCTION()) {
        return CallSite{file, line, function};
    }
    constexpr const char* file_name() const { return fileName; }
    constexpr unsigned line() const { return lineNumber; }
    constexpr const char* function_name() const { return functionName; }
};

enum class DebugChannel { kernel, gdi, user, count };

// Whether a channel is on: from NUBO_DEBUG, or as DebugChannelsSet left it.
bool DebugChannelOn(DebugChannel ch);

// Says a message once for its call site `where` (when the channel is on).
// level: "fixme" or "warn".  Call through the macros below.
void DebugSay(DebugChannel ch, const char* level, CallSite where, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));

// The same for a site named by its caller, not by its place in the source:
// `site` stands where the function's name stands in the line, and the site
// speaks once.  For a layer's own helper that names its sites itself (the
// window system's UserSays).
void DebugSaySite(DebugChannel ch, const char* level, const char* site, const char* fmt, va_list ap)
    __attribute__((format(printf, 4, 0)));

// For tests: the channels on, as NUBO_DEBUG would name them ("" for none);
// where the lines go instead of standard error (an empty function: back to
// it); and forgetting which sites have spoken, the channels back as
// NUBO_DEBUG set them and the lines back to standard error.
void DebugChannelsSet(const char* names);
void DebugChannelsSink(std::function<void(const char* line)> sink);
void DebugChannelsReset();

}  // namespace nubo

#define NUBO_DEBUG_SAY_(ch, level, ...)                                                                  \
    do {                                                                                                 \
        if (::nubo::DebugChannelOn(::nubo::DebugChannel::ch))                                            \
            ::nubo::DebugSay(::nubo::DebugChannel::ch, level, ::nubo::CallSite::current(), __VA_ARGS__); \
    } while (0)

// Something a program asked for that the platform does not do.
#define NUBO_FIXME(ch, ...) NUBO_DEBUG_SAY_(ch, "fixme", __VA_ARGS__)
// A call refused for a reason the caller cannot see.
#define NUBO_WARN(ch, ...) NUBO_DEBUG_SAY_(ch, "warn", __VA_ARGS__)
