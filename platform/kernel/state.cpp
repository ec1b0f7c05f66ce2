// The kernel's one state record and its reset.
#include "platform/kernel/state.h"

#include "platform/kernel/debug.h"
#include "platform/kernel/kernel.h"

namespace nubo {

kernel::State& kernel::ProcessState() {
    static State s;
    return s;
}

void KernelReset() {
    kernel::ProcessState().run = kernel::RunState{};
    SetDebugSink({});
}

}  // namespace nubo
