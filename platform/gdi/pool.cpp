// The pool of pixel buffers: a few, small, most recently freed first.
#include "platform/gdi/pool.h"

#include <utility>

#include "platform/gdi/state.h"

namespace nubo::gdi {
namespace {

// A sprite's surfaces are a few hundred KB; a screen-sized bitmap is not
// kept, so that the pool never holds much memory for long.
constexpr std::size_t kMaxBuffers = 6;
constexpr std::size_t kMaxPixels = 256 * 1024;  // 1 MB a buffer

std::vector<std::vector<uint32_t>>& pool() { return Process().pool; }

}  // namespace

std::vector<uint32_t> TakePixels(std::size_t n, bool* recycled) {
    auto& p = pool();
    // The newest buffer that fits without wasting more than a quarter of
    // itself: the newest is the one most likely still in the cache.
    for (std::size_t i = p.size(); i-- > 0;) {
        std::size_t cap = p[i].capacity();
        if (cap < n || cap - n > cap / 4) continue;
        std::vector<uint32_t> v = std::move(p[i]);
        p.erase(p.begin() + static_cast<std::ptrdiff_t>(i));
        // Within the capacity: no new memory; a grown tail is written once.
        v.resize(n);
        *recycled = true;
        return v;
    }
    *recycled = false;
    return std::vector<uint32_t>(n);
}

void GivePixels(std::vector<uint32_t>&& px) {
    std::vector<uint32_t> v = std::move(px);
    if (v.capacity() == 0 || v.capacity() > kMaxPixels) return;
    auto& p = pool();
    if (p.size() == kMaxBuffers) p.erase(p.begin());  // the oldest goes
    p.push_back(std::move(v));
}

void DrainPixels() { std::vector<std::vector<uint32_t>>().swap(pool()); }

std::size_t PooledBuffers() { return pool().size(); }

std::size_t PooledPixels() {
    std::size_t n = 0;
    for (const auto& v : pool()) n += v.capacity();
    return n;
}

}  // namespace nubo::gdi
