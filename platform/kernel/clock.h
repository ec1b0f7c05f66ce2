// The system tick: what GetTickCount counts.
#pragma once

#include <functional>

#include <windows.h>

namespace nubo {

// Installs the source of GetTickCount (milliseconds).  An empty function puts
// back the default: a monotonic clock, in milliseconds since the process
// started.
void SetTickSource(std::function<DWORD()> source);

}  // namespace nubo
