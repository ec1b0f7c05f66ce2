// The kernel's one state record and its reset.
#include "platform/kernel/state.h"

#include <new>

#include "platform/kernel/kernel.h"

namespace nubo {

kernel::State& kernel::ProcessState() {
    // Made in place, without the heap (a test's heap may have run out), and
    // never destroyed: static objects' destructors and exit handlers that run
    // after this one's would otherwise find it gone, and a debug channel or a
    // handle may still be used then.
    alignas(State) static unsigned char storage[sizeof(State)];
    static State* s = new (storage) State;
    return *s;
}

void KernelReset() { kernel::ProcessState().run = kernel::RunState{}; }

}  // namespace nubo
