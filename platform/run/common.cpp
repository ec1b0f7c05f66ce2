// What the runs share: the instance lock, the trace file, the leak count,
// and the run sequence that follows a backend's start.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/backend.h"
#include "platform/run/trace.h"
#include "platform/kernel/debug.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/module.h"
#include "platform/kernel/profile_file.h"
#include "platform/kernel/quote.h"
#include "platform/run/run.h"
#include "platform/user/user.h"

#include <windows.h>

namespace nubo {
namespace {

// Adds "Kind n" to `out` for n > 0; true when it did.
bool Count(std::string* out, const char* what, std::size_t n) {
    if (n == 0) return false;
    if (!out->empty()) *out += ", ";
    *out += what;
    *out += ' ';
    *out += std::to_string(n);
    return true;
}

}  // namespace

int UsageError(const std::string& what) {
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
int LockInstance(const std::string& screenName, bool* otherRunning) {
    *otherRunning = false;
    std::string dir = WindowsDirectory();
    if (dir.empty()) return -1;  // the kernel has said why, once
    std::string path = dir + "/nubo-" + screenName + ".lock";
    auto unlocked = [&path](const char* why) {
        std::fprintf(stderr, "nubo: cannot lock %s: %s; another Nubo would not be seen\n", Quoted(path).c_str(), why);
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

bool OpenTrace(const std::string& path, OutputFile* file, std::FILE** stream, std::string* err) {
    if (!file->Open(path, OutputFile::Kind::Stream, err)) return false;
    *stream = file->Stream();
    // Whoever reads a pipe or a terminal sees each step as it is made;
    // files and /dev/null take whole buffers.
    struct stat st;
    if (file->Direct() && (isatty(fileno(*stream)) || (fstat(fileno(*stream), &st) == 0 && S_ISFIFO(st.st_mode))))
        std::setvbuf(*stream, nullptr, _IOLBF, 0);
    return true;
}

// What the program left behind it when WinMain returned.
std::string LiveAfterWinMain() {
    std::string s;
    Count(&s, "Window", HandleLiveCount(Kind::Window));
    Count(&s, "timer", UserLiveTimers());
    Count(&s, "hook", UserLiveHooks());
    Count(&s, "procedure instance", ProcInstanceLiveCount());
    return s;
}

// Every handle still alive once the platform is down.
std::string LiveAfterStop() {
    std::string s;
    for (int k = 1; k < int(Kind::Count); ++k) Count(&s, KindName(Kind(k)), HandleLiveCount(Kind(k)));
    return s;
}

bool WantLeakCheck() {
    const char* v = std::getenv("NUBO_CHECK_LEAKS");
    return v && *v && std::strcmp(v, "0") != 0;
}

int ReportLeaks(const std::string& leftByProgram, int exitCode) {
    std::string leftOver = LiveAfterStop();
    std::fprintf(stderr, "nubo: live when WinMain returned: %s\n",
                 leftByProgram.empty() ? "none" : leftByProgram.c_str());
    std::fprintf(stderr, "nubo: live at exit: %s\n", leftOver.empty() ? "none" : leftOver.c_str());
    return (!leftByProgram.empty() || !leftOver.empty()) ? kLeaked : exitCode;
}

const char* HeadlessOnlyOption(const PlatformOptions& o) {
    const OptionRow* row = FirstGivenOf(o, OptionScope::Headless);
    return row ? row->name : nullptr;
}

std::string DisplayLockName(const std::string& prefix, const std::string& display) {
    std::string s = prefix;
    for (char c : display) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                     c == ':' || c == '-' || c == '_';
        s += plain ? c : '_';
    }
    return s;
}

int StartAndRunWinMain(Backend& backend, const PlatformOptions& opts, HINSTANCE hInstance, HINSTANCE hPrevInstance) {
    PlatformStart(backend);
    if (opts.timerMs > 0) UserSetSystemTick(UINT(opts.timerMs));
    // Until PlatformStop, which resets the kernel: for this run only.
    for (const ProfileValue& v : opts.profile) SetProfileOverlay(v.section, v.key, v.value);
    std::vector<char> cmdLine(opts.cmdLine.begin(), opts.cmdLine.end());
    cmdLine.push_back('\0');
    return WinMain(hInstance, hPrevInstance, cmdLine.data(), SW_SHOWNORMAL);
}

int RunOnBackend(Backend& backend, const std::string& lockName, PlatformOptions& opts, RunStages& stages) {
    std::string err;
    // The lock comes before any output: a second copy must not touch the
    // first one's files.
    bool otherRunning = false;
    int lockFd = LockInstance(lockName, &otherRunning);
    if (otherRunning) {
        std::fprintf(stderr, "nubo: another Nubo is running; no output is written\n");
        opts.trace.clear();
    }
    if (int code = stages.DecideOutputs(otherRunning)) return code;
    OutputFile traceFile;
    std::FILE* trace = nullptr;
    if (!opts.trace.empty() && !OpenTrace(opts.trace, &traceFile, &trace, &err)) return UsageError(err);
    if (int code = stages.OpenOutputs()) return code;
    StepTrace steps(
        trace, [&stages] { stages.StepTraced(); },
        [](std::string_view line) { std::fprintf(stderr, "%.*s\n", int(line.size()), line.data()); });
    if (trace || opts.steps > 0) SetDebugSink([&steps](const char* s) { steps.Feed(s); });

    HINSTANCE hInstance = ModuleRegister(&g_moduleNubo);
    if (!hInstance) return UsageError("cannot make the module instance");
    HINSTANCE hPrevInstance = otherRunning ? hInstance : HINSTANCE(0);

    int exitCode = StartAndRunWinMain(backend, opts, hInstance, hPrevInstance);
    stages.WinMainReturned();
    const bool checkLeaks = WantLeakCheck();
    std::string leftByProgram = checkLeaks ? LiveAfterWinMain() : std::string();
    PlatformStop();
    SetDebugSink({});
    ModuleUnregister(hInstance);
    exitCode = stages.PlatformStopped(exitCode);

    if (trace && !traceFile.Commit(&err)) exitCode = UsageError(err);
    exitCode = stages.FinishOutputs(exitCode);
    // Held until the outputs are in place.
    if (lockFd >= 0) close(lockFd);
    if (checkLeaks) return ReportLeaks(leftByProgram, exitCode);
    return exitCode;
}

int RunOnDisplay(Backend& backend, const std::string& lockName, PlatformOptions& opts,
                 const std::function<void()>& giveBack) {
    class DisplayStages : public RunStages {
    public:
        explicit DisplayStages(const std::function<void()>& giveBack) : giveBack_(giveBack) {}
        int PlatformStopped(int exitCode) override {
            giveBack_();
            return exitCode;
        }

    private:
        const std::function<void()>& giveBack_;
    } stages(giveBack);
    return RunOnBackend(backend, lockName, opts, stages);
}

}  // namespace nubo
