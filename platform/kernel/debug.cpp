// OutputDebugString.
#include "platform/kernel/debug.h"

#include <windows.h>

namespace nubo {
namespace {

std::function<void(const char*)>& sink() {
    static std::function<void(const char*)> s;
    return s;
}

}  // namespace

void SetDebugSink(std::function<void(const char*)> s) { sink() = std::move(s); }

bool DebugSinkSet() { return static_cast<bool>(sink()); }

}  // namespace nubo

void WINAPI OutputDebugString(LPCSTR lpszOutputString) {
    const auto& s = nubo::sink();
    if (s && lpszOutputString) s(lpszOutputString);
}
