// What the tests on a real display server ask of processes: the clock,
// waiting for a condition or a child, finding a program.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

// Milliseconds of the monotonic clock.
int64_t NowMs();

// Polls `done` every 10 ms until it is true or `ms` pass; its last value.
template <class F>
bool WaitFor(F done, int ms) {
    int64_t until = NowMs() + ms;
    for (;;) {
        if (done()) return true;
        if (NowMs() >= until) return false;
        struct timespec ts {
            0, 10 * 1000 * 1000
        };
        nanosleep(&ts, nullptr);
    }
}

// Waits up to `ms` for a child to end: its exit code, -1 for a signal, -2
// still running (then killed).
int WaitExit(pid_t pid, int ms);

// Whether `name` is an executable on $PATH.
bool HaveProgram(const std::string& name);

// Starts argv as user nobody (xscreensaver runs no hack as root) with only
// HOME, DISPLAY, PATH=/usr/bin:/bin and `env` set, in a process group of its
// own, its output in the file `log`.  The child's pid (its group's id).
pid_t StartAsNobody(const std::string& home, const std::string& display, const std::vector<std::string>& env,
                    const std::vector<std::string>& argv, const std::string& log);

// The processes whose executable is `exe` (by /proc/PID/exe).
std::vector<pid_t> ProcessesOf(const std::string& exe);

}  // namespace e2e
