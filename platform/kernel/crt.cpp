// rand and srand of the 16-bit Microsoft C runtime, in place of the C
// library's: the saver's behaviour follows this exact sequence.  Defined here,
// in the program itself, they take precedence over the shared C library's.
// The state is the kernel's (RunState::randState): KernelReset seeds it with 1.
#include <cstdint>

#include <windows.h>

#include "platform/kernel/state.h"

extern "C" int rand(void) noexcept {
    uint32_t& state = nubo::kernel::ProcessState().run.randState;
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
}

extern "C" void srand(unsigned int seed) noexcept { nubo::kernel::ProcessState().run.randState = seed; }
