// Four XRGB pixels in the compiler's portable vector type, so that the
// kernels run as SIMD whatever the optimisation flags.  A Quad and a scalar
// mix freely in arithmetic (the scalar stands for four copies of itself).
#pragma once

#include <cstdint>
#include <cstring>

namespace nubo::gdi {

using Quad = uint32_t __attribute__((vector_size(16)));

inline Quad LoadQuad(const uint32_t* p) {
    Quad q;
    std::memcpy(&q, p, sizeof q);
    return q;
}

inline void StoreQuad(uint32_t* p, Quad q) { std::memcpy(p, &q, sizeof q); }

}  // namespace nubo::gdi
