/*
 * Prints a cause's first warning only, using flags in the run state that KernelReset also clears.
 */
#include "platform/kernel/warn.h"

#include <cstdio>

#include "platform/kernel/state.h"

namespace nubo {

void WarnOnce(Warning cause, const std::string& text) {
    // Warning::Count would index past the end.
    bool& said = kernel::ProcessState().run.warned[static_cast<std::size_t>(cause)];
    if (said) return;
    said = true;
    std::fprintf(stderr, "nubo: %s\n", text.c_str());
}

void WarnReset() { kernel::ProcessState().run.warned = {}; }

}  // namespace nubo
