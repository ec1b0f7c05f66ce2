// GetTickCount and GetCurrentTime from a replaceable tick source.
#include "platform/kernel/clock.h"

#include <chrono>

#include "platform/kernel/state.h"

namespace nubo {
namespace {

using Clock = std::chrono::steady_clock;

// Taken while the program starts, so the first tick count is near zero.  The
// process's own start: no reset moves it.
const Clock::time_point kProcessStart = Clock::now();

DWORD ProcessClockTicks() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - kProcessStart).count();
    return static_cast<DWORD>(ms);  // wraps after 49.7 days, as Windows' count does
}

}  // namespace

void SetTickSource(std::function<DWORD()> source) { kernel::ProcessState().run.tickSource = std::move(source); }

}  // namespace nubo

DWORD WINAPI GetTickCount(void) {
    const auto& source = nubo::kernel::ProcessState().run.tickSource;
    return source ? source() : nubo::ProcessClockTicks();
}

DWORD WINAPI GetCurrentTime(void) { return GetTickCount(); }
