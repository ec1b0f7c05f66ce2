// OutputDebugString.
#include "platform/kernel/debug.h"

#include <windows.h>

#include "platform/kernel/state.h"

namespace nubo {

void SetDebugSink(std::function<void(const char*)> sink) { kernel::ProcessState().run.debugSink = std::move(sink); }

bool DebugSinkSet() { return static_cast<bool>(kernel::ProcessState().run.debugSink); }

}  // namespace nubo

void WINAPI OutputDebugString(LPCSTR lpszOutputString) {
    const auto& sink = nubo::kernel::ProcessState().run.debugSink;
    if (sink && lpszOutputString) sink(lpszOutputString);
}
