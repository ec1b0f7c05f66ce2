// What the runs share: the instance lock, the trace file, the leak count.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/module.h"
#include "platform/kernel/quote.h"
#include "platform/run.h"
#include "platform/user/user.h"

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
        std::fprintf(stderr, "nubo: cannot lock %s: %s; another Nubo would not be seen\n", Quoted(path).c_str(),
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
    std::fprintf(stderr, "nubo: live when WinMain returned: %s\n", leftByProgram.empty() ? "none" : leftByProgram.c_str());
    std::fprintf(stderr, "nubo: live at exit: %s\n", leftOver.empty() ? "none" : leftOver.c_str());
    return (!leftByProgram.empty() || !leftOver.empty()) ? kLeaked : exitCode;
}

}  // namespace nubo
