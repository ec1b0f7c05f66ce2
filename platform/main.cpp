// The nubo program: our Windows over a backend, and the module's WinMain on it.
//
//   nubo [platform options] [command line]
//
// The platform options choose and set up the backend (see options.h and
// --help); the rest is WinMain's lpszCmdLine.  The exit code is WinMain's,
// or 124 when the backend had to stop a run that did not end, or 2 for a bad
// command line or an output that could not be written.
//
// Only one nubo runs on a screen at a time: the instance lock is taken before
// any output is opened, and a second copy writes none of them.  Outputs are
// put in place whole at the end of the run (outfile.h); SIGTERM, SIGINT and
// SIGHUP end the run as its end key would, so they are finished then too.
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
#include <new>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/backend/headless/endsignal.h"
#include "platform/backend/headless/headless.h"
#include "platform/backend/headless/options.h"
#include "platform/backend/headless/outfile.h"
#include "platform/backend/headless/script.h"
#include "platform/backend/headless/trace.h"
#include "platform/gdi/png.h"
#include "platform/kernel/debug.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/module.h"
#include "platform/kernel/quote.h"
#include "platform/user/user.h"

#include <windows.h>

namespace {

constexpr const char* kVersion = "nubo 0.1";
constexpr int kBadUsage = 2;
constexpr int kLeaked = 3;
constexpr uint32_t kDefaultSaverMs = 30000;  // a headless run (saver or dialogs) without an end of its own
constexpr const char* kDefaultRecording = "nubo.gif";

int Error(const std::string& what) {
    std::fprintf(stderr, "nubo: %s\n", what.c_str());
    return kBadUsage;
}

// hPrevInstance: another nubo of this user on this screen holds the lock file
// in the Windows directory.  The lock goes with the process, however it ends.
// Returns the descriptor to keep open for the run, or -1 without a lock.
// When no lock can be had (no Windows directory, a read-only one, a link or
// something else than a file where the lock goes), the program says so once
// and runs without: another instance cannot be seen then.  The lock file is
// never reached through a link, so it cannot be made or locked elsewhere.
int LockInstance(const char* screenName, bool* otherRunning) {
    *otherRunning = false;
    std::string dir = nubo::WindowsDirectory();
    if (dir.empty()) return -1;  // the kernel has said why, once
    std::string path = dir + "/nubo-" + screenName + ".lock";
    auto unlocked = [&path](const char* why) {
        std::fprintf(stderr, "nubo: cannot lock %s: %s; another Nubo would not be seen\n", nubo::Quoted(path).c_str(),
                     why);
        return -1;
    };
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return unlocked("it is a symbolic link");
    if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return unlocked("not a regular file");
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return unlocked(errno == ELOOP ? "it is a symbolic link" : std::strerror(errno));
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return unlocked("not a regular file");
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int e = errno;
        close(fd);
        if (e == EWOULDBLOCK) {
            *otherRunning = true;
            return -1;
        }
        return unlocked(std::strerror(e));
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

    nubo::CatchEndSignals();
    nubo::HeadlessBackend backend(opts.cxScreen, opts.cyScreen, opts.ticks);
    backend.EndWhen(nubo::EndSignalNote());

    // Everything that can be wrong with the command line is found before
    // anything runs.
    using Kind = nubo::OutputFile::Kind;
    if (!opts.record.empty() && !nubo::OutputFile::Check(opts.record, Kind::File, &err)) return Error(err);
    if (!opts.screenshot.empty() && !nubo::OutputFile::Check(opts.screenshot, Kind::File, &err)) return Error(err);
    if (!opts.trace.empty() && !nubo::OutputFile::Check(opts.trace, Kind::Stream, &err)) return Error(err);
    if (!opts.input.empty()) {
        std::vector<nubo::ScriptEvent> events;
        nubo::ScriptError se;
        if (!nubo::LoadInputScript(opts.input.c_str(), opts.cxScreen, opts.cyScreen, &events, &se))
            return Error(nubo::Quoted(opts.input) + (se.line > 0 ? ":" + std::to_string(se.line) : std::string()) +
                         ": " + se.what);
        try {
            backend.Schedule(events);
        } catch (const std::bad_alloc&) {
            return Error(nubo::Quoted(opts.input) + ": out of memory");
        }
    }
    if (!opts.desktop.empty()) {
        nubo::Pixmap pic;
        nubo::PngError why;
        if (!nubo::ReadPng(opts.desktop.c_str(), &pic, nubo::kMaxDesktopPixels, &why) || pic.cx <= 0 || pic.cy <= 0) {
            std::string name = nubo::Quoted(opts.desktop);
            switch (why) {
            case nubo::PngError::TooLarge:
                return Error("the desktop picture " + name + " has more pixels than the largest screen (" +
                             std::to_string(nubo::kMaxScreenSide) + "x" + std::to_string(nubo::kMaxScreenSide) + ")");
            case nubo::PngError::OutOfMemory: return Error("not enough memory for the desktop picture " + name);
            default: return Error("cannot read the desktop picture " + name);
            }
        }
        backend.SetDesktop(pic.px.data(), pic.cx, pic.cy);
    }
    if (opts.steps > 0) backend.EndAfterSteps(opts.steps);
    if (opts.secondsMs > 0) backend.EndAt(opts.secondsMs);
    // A dialog makes no animation steps: only --seconds ends it before the default.
    if (opts.secondsMs == 0 && (opts.steps == 0 || !saverMode)) backend.EndAt(kDefaultSaverMs);
    if (!saverMode) backend.EndDialogsWithEscape();

    // The lock comes before any output: a second copy must not touch the
    // first one's files.
    bool otherRunning = false;
    int lockFd = LockInstance("headless", &otherRunning);
    if (otherRunning) {
        std::fprintf(stderr, "nubo: another Nubo is running; no output is written\n");
        opts.record.clear();
        opts.screenshot.clear();
        opts.trace.clear();
    } else if (saverMode && opts.record.empty() && opts.screenshot.empty() && opts.trace.empty()) {
        // Nothing would be seen of the run: keep it as a picture.
        if (!nubo::OutputFile::Check(kDefaultRecording, Kind::File, &err)) return Error(err);
        opts.record = kDefaultRecording;
        std::string length = opts.steps > 0      ? Plural(opts.steps, "step")
                             : opts.secondsMs > 0 ? SecondsText(opts.secondsMs) + " seconds"
                                                  : SecondsText(kDefaultSaverMs) + " seconds";
        std::fprintf(stderr, "nubo: %srecording %s to %s\n", haveDisplay ? "" : "no display; ", length.c_str(),
                     kDefaultRecording);
    }
    nubo::OutputFile traceFile, shotFile;
    std::FILE* trace = nullptr;
    if (!opts.trace.empty()) {
        if (!traceFile.Open(opts.trace, Kind::Stream, &err)) return Error(err);
        trace = traceFile.Stream();
        // Whoever reads a pipe or a terminal sees each step as it is made;
        // files and /dev/null take whole buffers.
        struct stat st;
        if (traceFile.Direct() &&
            (isatty(fileno(trace)) || (fstat(fileno(trace), &st) == 0 && S_ISFIFO(st.st_mode))))
            std::setvbuf(trace, nullptr, _IOLBF, 0);
    }
    // The screenshot's file is made now, so that a folder that cannot take
    // it is found before the run rather than after it.
    if (!opts.screenshot.empty() && !shotFile.Open(opts.screenshot, Kind::File, &err)) return Error(err);
    if (!opts.record.empty() && !backend.Record(opts.record.c_str(), &err)) return Error(err);
    backend.KeepFrames(!opts.record.empty() || !opts.screenshot.empty());
    nubo::StepTrace steps(trace, [&backend] { backend.NoteStep(); },
                          [](std::string_view line) {
                              std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
                          });
    if (trace || opts.steps > 0) nubo::SetDebugSink([&steps](const char* s) { steps.Feed(s); });

    HINSTANCE hInstance = nubo::ModuleRegister(&nubo::g_moduleNubo);
    if (!hInstance) return Error("cannot make the module instance");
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

    int exitCode = result;
    if (backend.Stopped()) {
        // Say why: a run that waits for input no one will give looks like a failure otherwise.
        std::fprintf(stderr, "nubo: the run did not end; stopped at %s virtual seconds\n",
                     SecondsText(uint32_t(backend.Elapsed())).c_str());
        exitCode = backend.StopCode();
    }
    if (trace && !traceFile.Commit(&err)) exitCode = Error(err);
    if (!backend.FinishRecording(&err)) exitCode = Error(err);
    if (shotFile.IsOpen()) {
        nubo::Pixmap shot(backend.ScreenWidth(), backend.ScreenHeight());
        shot.px = backend.ShotFrame();
        if (!nubo::WritePngTo(shotFile.Stream(), shot)) {
            shotFile.Abandon();
            exitCode = Error("cannot write " + nubo::Quoted(opts.screenshot));
        } else if (!shotFile.Commit(&err)) {
            exitCode = Error(err);
        }
    }
    // Held until the outputs are in place.
    if (lockFd >= 0) close(lockFd);
    if (checkLeaks) {
        std::string leftOver = LiveAfterStop();
        std::fprintf(stderr, "nubo: live when WinMain returned: %s\n",
                     leftByProgram.empty() ? "none" : leftByProgram.c_str());
        std::fprintf(stderr, "nubo: live at exit: %s\n", leftOver.empty() ? "none" : leftOver.c_str());
        if (!leftByProgram.empty() || !leftOver.empty()) return kLeaked;
    }
    return exitCode;
}
