// Where OutputDebugString goes: nowhere, unless the platform sets a sink (a
// debugging run); the window system reports SM_DEBUG exactly then.
#pragma once

#include <functional>

namespace nubo {

// An empty function removes the sink.
void SetDebugSink(std::function<void(const char*)> sink);
bool DebugSinkSet();

}  // namespace nubo
