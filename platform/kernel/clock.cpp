// GetTickCount and GetCurrentTime from a replaceable tick source.
#include "platform/kernel/clock.h"

#include <chrono>

namespace nubo {
namespace {

using Clock = std::chrono::steady_clock;

// Taken while the program starts, so the first tick count is near zero.
const Clock::time_point kProcessStart = Clock::now();

DWORD DefaultTicks() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - kProcessStart).count();
    return static_cast<DWORD>(ms);  // wraps after 49.7 days, as Windows' count does
}

std::function<DWORD()>& source() {
    static std::function<DWORD()> s;
    return s;
}

}  // namespace

void SetTickSource(std::function<DWORD()> src) { source() = std::move(src); }

}  // namespace nubo

DWORD WINAPI GetTickCount(void) {
    const auto& s = nubo::source();
    return s ? s() : nubo::DefaultTicks();
}

DWORD WINAPI GetCurrentTime(void) { return GetTickCount(); }
