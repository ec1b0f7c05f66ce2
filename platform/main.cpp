// The nubo program: our Windows over a backend, and the module's WinMain on it.
//
//   nubo [platform options] [command line]
//
// The platform options choose and set up the backend (see options.h and
// --help); the rest is WinMain's lpszCmdLine.  The exit code is WinMain's,
// or 124 when the backend had to stop a run that did not end, or 2 for a bad
// command line or an output that could not be written.
//
// NUBO_CHECK_LEAKS=1 makes the program count what is still alive when
// WinMain has returned (windows, timers, hooks, procedure instances) and after
// the platform is taken down (every kind of handle), print the counts on
// standard error and exit with 3 when anything is left.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/backend/headless/headless.h"
#include "platform/backend/headless/options.h"
#include "platform/backend/headless/script.h"
#include "platform/backend/headless/trace.h"
#include "platform/gdi/png.h"
#include "platform/kernel/debug.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/module.h"
#include "platform/user/user.h"

#include <windows.h>

namespace {

constexpr const char* kVersion = "nubo 0.1";
constexpr int kBadUsage = 2;
constexpr int kLeaked = 3;
constexpr uint32_t kDefaultSaverMs = 30000;  // a headless saver run without an end of its own
constexpr const char* kDefaultRecording = "nubo.gif";

int Error(const std::string& what) {
    std::fprintf(stderr, "nubo: %s\n", what.c_str());
    return kBadUsage;
}

// hPrevInstance: another nubo of this user on this screen holds the lock file
// in the Windows directory.  The lock goes with the process, however it ends.
// Returns the descriptor to keep open for the run (-1 when there is no
// Windows directory to lock in: then no other instance can be seen).
int LockInstance(const char* screenName, bool* otherRunning) {
    *otherRunning = false;
    std::string dir = nubo::WindowsDirectory();
    if (dir.empty()) return -1;
    std::string path = dir + "/nubo-" + screenName + ".lock";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) *otherRunning = true;
        close(fd);
        return -1;
    }
    return fd;
}

// Adds "Kind n" to `out` for n > 0; true when it did.
bool Count(std::string* out, const char* what, std::size_t n) {
    if (n == 0) return false;
    if (!out->empty()) *out += ", ";
    *out += what;
    *out += ' ';
    *out += std::to_string(n);
    return true;
}

// What the program left behind it when WinMain returned.
std::string LiveAfterWinMain() {
    std::string s;
    Count(&s, "Window", nubo::HandleLiveCount(nubo::Kind::Window));
    Count(&s, "timer", nubo::UserLiveTimers());
    Count(&s, "hook", nubo::UserLiveHooks());
    Count(&s, "procedure instance", nubo::ProcInstanceLiveCount());
    return s;
}

// Every handle still alive once the platform is down.
std::string LiveAfterStop() {
    std::string s;
    for (int k = 1; k < int(nubo::Kind::Count); ++k)
        Count(&s, nubo::KindName(nubo::Kind(k)), nubo::HandleLiveCount(nubo::Kind(k)));
    return s;
}

std::string Plural(long n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// 2500 -> "2.5"
std::string SecondsText(uint32_t ms) {
    std::string s = std::to_string(ms / 1000);
    if (ms % 1000) {
        char frac[8];
        std::snprintf(frac, sizeof frac, ".%03u", unsigned(ms % 1000));
        s += frac;
        while (s.back() == '0') s.pop_back();
    }
    return s;
}

bool WantLeakCheck() {
    const char* v = std::getenv("NUBO_CHECK_LEAKS");
    return v && *v && std::strcmp(v, "0") != 0;
}

}  // namespace

int main(int argc, char** argv) {
    nubo::PlatformOptions opts;
    std::string err;
    if (!nubo::ParsePlatformOptions(argc, argv, &opts, &err)) return Error(err);
    if (opts.help) {
        std::fputs(nubo::PlatformUsage(nubo::g_moduleNubo.description).c_str(), stdout);
        return 0;
    }
    if (opts.version) {
        std::printf("%s\n%s\n", kVersion, nubo::g_moduleNubo.description);
        return 0;
    }
    // There is only the headless backend so far: it runs with or without a
    // display.  xscreensaver's window options need a real one.
    if (opts.root) return Error("-root is not supported on the headless backend yet");
    if (!opts.windowId.empty()) return Error("-window-id is not supported on the headless backend yet");
    const bool haveDisplay = std::getenv("DISPLAY") && *std::getenv("DISPLAY");
    const bool saverMode = nubo::IsSaverCommandLine(opts.cmdLine);

    nubo::HeadlessBackend backend(opts.cxScreen, opts.cyScreen, opts.ticks);

    // Everything that can be wrong with the command line is found before
    // anything runs.
    if (!opts.input.empty()) {
        std::vector<nubo::ScriptEvent> events;
        nubo::ScriptError se;
        if (!nubo::LoadInputScript(opts.input.c_str(), opts.cxScreen, opts.cyScreen, &events, &se))
            return Error(opts.input + (se.line > 0 ? ":" + std::to_string(se.line) : std::string()) + ": " +
                         se.what);
        backend.Schedule(events);
    }
    if (!opts.desktop.empty()) {
        nubo::Pixmap pic;
        if (!nubo::ReadPng(opts.desktop.c_str(), &pic) || pic.cx <= 0 || pic.cy <= 0)
            return Error("cannot read the desktop picture '" + opts.desktop + "'");
        backend.SetDesktop(pic.px.data(), pic.cx, pic.cy);
    }
    if (opts.steps > 0) backend.EndAfterSteps(opts.steps);
    if (opts.secondsMs > 0) backend.EndAt(opts.secondsMs);
    if (saverMode && opts.steps == 0 && opts.secondsMs == 0) backend.EndAt(kDefaultSaverMs);
    if (saverMode && opts.record.empty() && opts.screenshot.empty() && opts.trace.empty()) {
        // Nothing would be seen of the run: keep it as a picture.
        opts.record = kDefaultRecording;
        std::string length = opts.steps > 0      ? Plural(opts.steps, "step")
                             : opts.secondsMs > 0 ? SecondsText(opts.secondsMs) + " seconds"
                                                  : SecondsText(kDefaultSaverMs) + " seconds";
        std::fprintf(stderr, "nubo: %srecording %s to %s\n", haveDisplay ? "" : "no display; ", length.c_str(),
                     kDefaultRecording);
    }
    std::FILE* trace = nullptr;
    if (!opts.trace.empty()) {
        trace = std::fopen(opts.trace.c_str(), "w");
        if (!trace) return Error("cannot write '" + opts.trace + "': " + std::strerror(errno));
        // Whoever reads a pipe or a terminal sees each step as it is made;
        // files and /dev/null take whole buffers.
        struct stat st;
        if (isatty(fileno(trace)) || (fstat(fileno(trace), &st) == 0 && S_ISFIFO(st.st_mode)))
            std::setvbuf(trace, nullptr, _IOLBF, 0);
    }
    if (!opts.record.empty() && !backend.Record(opts.record.c_str(), &err)) return Error(err);
    backend.KeepFrames(!opts.record.empty() || !opts.screenshot.empty());
    nubo::StepTrace steps(trace, [&backend] { backend.NoteStep(); },
                          [](std::string_view line) {
                              std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
                          });
    if (trace || opts.steps > 0) nubo::SetDebugSink([&steps](const char* s) { steps.Feed(s); });

    HINSTANCE hInstance = nubo::ModuleRegister(&nubo::g_moduleNubo);
    if (!hInstance) return Error("cannot make the module instance");
    bool otherRunning = false;
    int lockFd = LockInstance("headless", &otherRunning);
    HINSTANCE hPrevInstance = otherRunning ? hInstance : HINSTANCE(0);

    nubo::PlatformStart(backend);
    if (opts.timerMs > 0) nubo::UserSetSystemTick(UINT(opts.timerMs));
    std::vector<char> cmdLine(opts.cmdLine.begin(), opts.cmdLine.end());
    cmdLine.push_back('\0');
    int result = WinMain(hInstance, hPrevInstance, cmdLine.data(), SW_SHOWNORMAL);
    // The last frame is the program's, not the desktop uncovered while
    // everything is taken down.
    backend.Freeze();
    const bool checkLeaks = WantLeakCheck();
    std::string leftByProgram = checkLeaks ? LiveAfterWinMain() : std::string();
    nubo::PlatformStop();
    nubo::SetDebugSink({});
    nubo::ModuleUnregister(hInstance);
    if (lockFd >= 0) close(lockFd);

    int exitCode = result;
    if (backend.Stopped()) {
        // Say why: a run that waits for input no one will give looks like a failure otherwise.
        std::fprintf(stderr, "nubo: the run did not end; stopped at %s virtual seconds\n",
                     SecondsText(uint32_t(backend.Elapsed())).c_str());
        exitCode = backend.StopCode();
    }
    if (trace && std::fclose(trace) != 0) exitCode = Error("cannot write '" + opts.trace + "'");
    if (!backend.FinishRecording(&err)) exitCode = Error(err);
    if (!opts.screenshot.empty()) {
        nubo::Pixmap shot(backend.ScreenWidth(), backend.ScreenHeight());
        shot.px = backend.Frame();
        if (!nubo::WritePng(opts.screenshot.c_str(), shot))
            exitCode = Error("cannot write '" + opts.screenshot + "'");
    }
    if (checkLeaks) {
        std::string leftOver = LiveAfterStop();
        std::fprintf(stderr, "nubo: live when WinMain returned: %s\n",
                     leftByProgram.empty() ? "none" : leftByProgram.c_str());
        std::fprintf(stderr, "nubo: live at exit: %s\n", leftOver.empty() ? "none" : leftOver.c_str());
        if (!leftByProgram.empty() || !leftOver.empty()) return kLeaked;
    }
    return exitCode;
}
