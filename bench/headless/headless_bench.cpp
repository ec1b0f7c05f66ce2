// How fast the real program runs headless: it is started as a user would
// start it, and measured from outside.
//
//   Steps:      a 1920x1080 saver run of 20,000 animation steps on the
//               virtual clock; steps per second of wall time, and the peak
//               resident memory of the process (from wait4).
//   FirstFrame: from starting the program to the first animation step's
//               trace line on a pipe (the step's frame is presented right
//               after it), on the default 640x480 screen and on 1920x1080.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Child {
    pid_t pid = -1;
    int outFd = -1;  // the read end of its standard output, when piped
};

// Starts nubo with the Windows directory in a fresh temporary directory.
Child Start(std::vector<std::string> args, bool pipeOut, const std::string& windir) {
    setenv("NUBO_WINDIR", windir.c_str(), 1);
    args.insert(args.begin(), NUBO_EXE);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2] = {-1, -1};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (pipeOut) {
        if (pipe(fds) != 0) std::abort();
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        posix_spawn_file_actions_addclose(&fa, fds[1]);
    } else {
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    }
    Child c;
    if (posix_spawn(&c.pid, NUBO_EXE, &fa, nullptr, argv.data(), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&fa);
    if (pipeOut) {
        close(fds[1]);
        c.outFd = fds[0];
    }
    return c;
}

int Finish(const Child& c, rusage* ru) {
    int status = 0;
    wait4(c.pid, &status, 0, ru);
    if (c.outFd >= 0) close(c.outFd);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct WinDir {
    std::string path;
    WinDir() {
        char t[] = "/tmp/nubo-bench-XXXXXX";
        path = mkdtemp(t);
    }
    ~WinDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

void Steps(benchmark::State& state) {
    const long steps = 20000;
    WinDir dir;
    double peakMb = 0, seconds = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        // A trace, so that nothing is recorded (and the steps are counted).
        Child c = Start({"--screen", "1920x1080", "--steps", std::to_string(steps), "--trace", "/dev/null", "/s"},
                        false, dir.path);
        rusage ru{};
        int code = Finish(c, &ru);
        double s = std::chrono::duration<double>(Clock::now() - t0).count();
        if (code != 0) {
            state.SkipWithError("nubo failed");
            return;
        }
        state.SetIterationTime(s);
        seconds += s;
        peakMb = std::max(peakMb, double(ru.ru_maxrss) / 1024.0);
    }
    state.counters["steps_per_s"] = double(steps) * double(state.iterations()) / seconds;
    state.counters["peak_MB"] = peakMb;
}
BENCHMARK(Steps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void FirstFrame(benchmark::State& state) {
    WinDir dir;
    const std::string screen = std::to_string(state.range(0)) + "x" + std::to_string(state.range(1));
    for (auto _ : state) {
        auto t0 = Clock::now();
        Child c = Start({"--screen", screen, "--steps", "1", "--trace", "/dev/stdout", "/s"}, true, dir.path);
        char ch = 0;
        while (read(c.outFd, &ch, 1) == 1 && ch != '\n') {
        }
        double s = std::chrono::duration<double>(Clock::now() - t0).count();
        rusage ru{};
        if (ch != '\n' || Finish(c, &ru) != 0) {
            state.SkipWithError("no step seen");
            return;
        }
        state.SetIterationTime(s);
    }
}
BENCHMARK(FirstFrame)
    ->Args({640, 480})
    ->Args({1920, 1080})
    ->ArgNames({"cx", "cy"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
