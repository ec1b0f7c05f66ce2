// The cost of the tick alone: a process that does nothing but sleep in
// poll() until the next 55 ms tick, as the saver's wait does between two
// timer messages, for SECONDS seconds.  Its CPU share, read by the measuring
// scripts as they read nubo's, is the floor under nubo's own figure: the
// saver's timer is due at every tick (18.2 a second), and each wake-up costs
// the kernel's and the machine's part of a sleep and a wake however little
// the program then does.
//
//   tick_floor [SECONDS]     (default 10)

#include <poll.h>
#include <time.h>

#include <cstdint>
#include <cstdlib>

namespace {

int64_t NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

int main(int argc, char** argv) {
    const int64_t seconds = argc > 1 ? std::atoll(argv[1]) : 10;
    const int64_t start = NowMs();
    const int64_t end = start + seconds * 1000;
    for (int64_t due = start + 55; due < end; due += 55) {
        int64_t left = due - NowMs();
        if (left > 0) poll(nullptr, 0, int(left));
    }
    return 0;
}
