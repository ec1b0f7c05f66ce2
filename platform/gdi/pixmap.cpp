// Pixmap memory.
#include "platform/gdi/pixmap.h"

#include <sys/mman.h>

#include <cstdint>

namespace nubo {
namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;
constexpr std::size_t kWorthLargePages = 2 * kLargePage;

// Hints only: without transparent large pages, or where the kernel declines
// (or is older than MADV_POPULATE_WRITE), the memory stays as it is.  The
// pages are then faulted in by one call rather than one fault each: a
// screen of 4 KB faults costs more than the pixels it holds.
void AdviseLargePages(void* p, std::size_t bytes) {
    if (bytes < kWorthLargePages) return;
    auto begin = (reinterpret_cast<uintptr_t>(p) + kLargePage - 1) & ~(kLargePage - 1);
    auto end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kLargePage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    auto first = reinterpret_cast<uintptr_t>(p) & ~uintptr_t{4095};
    madvise(reinterpret_cast<void*>(first), reinterpret_cast<uintptr_t>(p) + bytes - first, MADV_POPULATE_WRITE);
}

}  // namespace

void Pixmap::Allocate(uint32_t fill) {
    std::size_t n = static_cast<std::size_t>(cx) * static_cast<std::size_t>(cy);
    px.reserve(n);
    AdviseLargePages(px.data(), n * sizeof(uint32_t));
    px.assign(n, fill);
}

}  // namespace nubo
