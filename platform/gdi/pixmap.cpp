// Pixmap memory.
#include "platform/gdi/pixmap.h"

#include <sys/mman.h>

#include <cstdint>

namespace nubo {
namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;
constexpr std::size_t kWorthLargePages = 2 * kLargePage;

// A hint only: without transparent large pages, or where the kernel
// declines, the memory stays as it is.
void AdviseLargePages(void* p, std::size_t bytes) {
    if (bytes < kWorthLargePages) return;
    auto begin = (reinterpret_cast<uintptr_t>(p) + kLargePage - 1) & ~(kLargePage - 1);
    auto end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kLargePage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace

void Pixmap::Allocate(uint32_t fill) {
    std::size_t n = static_cast<std::size_t>(cx) * static_cast<std::size_t>(cy);
    px.reserve(n);
    AdviseLargePages(px.data(), n * sizeof(uint32_t));
    px.assign(n, fill);
}

}  // namespace nubo
