// A model of the 16-bit C runtime's random numbers, independent of the
// platform's, and a finder for a point in its sequence where the next draws
// have the residues a test wants.  A test seeds the real rand() there, runs
// the code, and then checks both the result and how many draws it took.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include <windows.h>

namespace saver_test {

inline int ModelRand(uint32_t& state) {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
}

// One wanted draw: rand() % mod lies in lo..hi.
struct Want {
    int mod;
    int lo;
    int hi;
};

inline Want Is(int mod, int value) { return Want{mod, value, value}; }
inline Want In(int mod, int lo, int hi) { return Want{mod, lo, hi}; }

struct Stream {
    unsigned seed = 0;
    int skip = 0;  // draws thrown away after seeding
    bool found = false;

    // Seeds the real rand() and skips to the wanted point.
    void Start() const {
        srand(seed);
        for (int i = 0; i < skip; ++i) rand();
    }

    // The model's value of the n-th draw (0-based) after Start().
    int Draw(int n) const {
        uint32_t s = seed;
        for (int i = 0; i < skip + n; ++i) ModelRand(s);
        return ModelRand(s);
    }
};

// Seeds stay below 65536, as the saver seeds with the low word of the tick
// count; the window of draws may start after up to kMaxSkip throw-aways.
inline Stream FindStream(const std::vector<Want>& w) {
    constexpr int kMaxSkip = 2048;
    std::vector<int> seq(kMaxSkip + w.size());
    for (uint32_t seed = 1; seed < 65536; ++seed) {
        uint32_t s = seed;
        for (auto& v : seq) v = ModelRand(s);
        for (int skip = 0; skip < kMaxSkip; ++skip) {
            bool ok = true;
            for (std::size_t i = 0; i < w.size() && ok; ++i) {
                int r = seq[skip + i] % w[i].mod;
                ok = r >= w[i].lo && r <= w[i].hi;
            }
            if (ok) return Stream{seed, skip, true};
        }
    }
    return Stream{};
}

}  // namespace saver_test
