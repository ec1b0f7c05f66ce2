// rand and srand of the 16-bit Microsoft C runtime, in place of the C
// library's: the saver's behaviour follows this exact sequence.  Defined here,
// in the program itself, they take precedence over the shared C library's.
#include <cstdint>

#include <windows.h>

namespace {

uint32_t g_randState = 1;  // the runtime starts as if srand(1) had been called

}  // namespace

extern "C" int rand(void) noexcept {
    g_randState = g_randState * 214013u + 2531011u;
    return static_cast<int>((g_randState >> 16) & 0x7FFF);
}

extern "C" void srand(unsigned int seed) noexcept { g_randState = seed; }
