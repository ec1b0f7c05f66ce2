// OutputDebugString.
#include "platform/kernel/debug.h"

#include <utility>

#include <windows.h>

#include "platform/kernel/state.h"

namespace nubo {
namespace {

// Part of the run state (state.h): KernelReset removes it.
std::function<void(const char*)>& Sink() { return kernel::ProcessState().run.outputDebugSink; }

}  // namespace

void SetDebugSink(std::function<void(const char*)> s) { Sink() = std::move(s); }

bool DebugSinkSet() { return static_cast<bool>(Sink()); }

}  // namespace nubo

void WINAPI OutputDebugString(LPCSTR lpszOutputString) {
    const auto& s = nubo::Sink();
    if (s && lpszOutputString) s(lpszOutputString);
}
