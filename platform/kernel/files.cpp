// Files: OpenFile and the _l/_h family over POSIX descriptors.
//
// An HFILE is a small number, as DOS file handles were, naming a slot of this
// module's own table; only a slot that is open maps to a descriptor, so a
// closed or made-up HFILE fails and never reaches a descriptor the process
// uses for something else.  Numbers 0 to 4 are never handed out (they were
// DOS's standard devices), and a closed slot is reused only after every other
// free one, so a stale HFILE stays invalid for as long as possible.
#include "platform/kernel/files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <windows.h>

#include "platform/kernel/debug_channel.h"
#include "platform/kernel/fail.h"
#include "platform/kernel/quote.h"
#include "platform/kernel/state.h"
#include "platform/kernel/warn.h"

namespace nubo {
namespace {

constexpr int kFirstFileHandle = 5;
constexpr int kMaxFiles = 255;  // what SetHandleCount allowed at most

using kernel::FileTable;

// Outlives KernelReset (state.h): the program closes its own files.
FileTable& OpenFiles() { return kernel::ProcessState().lasting.files; }

HFILE AddFile(int fd) {
    FileTable& t = OpenFiles();
    int slot;
    if (static_cast<int>(t.fds.size()) < kMaxFiles) {
        slot = static_cast<int>(t.fds.size());
        try {
            // Room for every slot at once: no later growth can fail.
            t.fds.reserve(kMaxFiles);
        } catch (const std::bad_alloc&) {
            return HFILE_ERROR;
        }
        t.fds.push_back(-1);
    } else if (!t.freeSlots.empty()) {
        slot = t.freeSlots.front();
        t.freeSlots.pop_front();
    } else {
        return HFILE_ERROR;
    }
    t.fds[slot] = fd;
    ++t.open;
    return slot + kFirstFileHandle;
}

int FdOf(HFILE hf) {
    FileTable& t = OpenFiles();
    int slot = hf - kFirstFileHandle;
    if (slot < 0 || slot >= static_cast<int>(t.fds.size())) return -1;
    return t.fds[slot];
}

// The descriptor of an HFILE a program passed in, or -1; a closed or made-up
// HFILE makes the call at `where` say so.
int FdArgument(HFILE hf, CallSite where = CallSite::current()) {
    int fd = FdOf(hf);
    if (fd < 0 && DebugChannelOn(DebugChannel::kernel))
        DebugSay(DebugChannel::kernel, "warn", where, "HFILE %d is not open (closed, or never opened)", hf);
    return fd;
}

// Forgets the slot and gives back its descriptor (-1 if it was not open).
int RemoveFile(HFILE hf) {
    int fd = FdOf(hf);
    if (fd < 0) return -1;
    FileTable& t = OpenFiles();
    t.fds[hf - kFirstFileHandle] = -1;
    --t.open;
    try {
        t.freeSlots.push_back(hf - kFirstFileHandle);
    } catch (const std::bad_alloc&) {
        // Without memory for the free list the slot is not reused; it stays
        // closed, which is all a stale HFILE needs.
    }
    return fd;
}

// DOS error codes as OpenFile reports them in nErrCode.
UINT DosError(int err) {
    switch (err) {
    case 0: return 0;
    case ENOENT: return 2;  // file not found
    case ENOTDIR:
    case ENAMETOOLONG: return 3;  // path not found
    case EMFILE:
    case ENFILE: return 4;  // too many open files
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY: return 5;  // access denied
    case EEXIST: return 80;  // file exists
    default: return 31;      // general failure
    }
}

// Makes dir and its parents; 0, or the errno of what stopped it.
int MakeDirs(const std::string& dir) {
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT) return errno;
    std::string::size_type slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        if (int err = MakeDirs(dir.substr(0, slash))) return err;
    }
    if (::mkdir(dir.c_str(), 0700) == 0) return 0;
    int err = errno;
    if (err == EEXIST) return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    return err;
}

std::string HomeDirectory() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (struct passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return {};
}

// The path as OFSTRUCT shows it: absolute, cut to fit the record.
void FillPathName(OFSTRUCT& of, const std::string& path) {
    std::string full = path;
    if (!full.empty() && full[0] != '/') {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd)) full = std::string(cwd) + "/" + full;
    }
    std::size_t n = std::min(full.size(), sizeof of.szPathName - 1);
    std::memcpy(of.szPathName, full.data(), n);
    of.szPathName[n] = '\0';
}

// Opens path for a program: directories are refused, as DOS refused them, and
// a FIFO does not block the open.
int OpenDescriptor(const std::string& path, int flags, mode_t mode) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int AccessFlags(UINT mode) {
    switch (mode & 3) {
    case OF_WRITE: return O_WRONLY;
    case OF_READWRITE: return O_RDWR;
    default: return O_RDONLY;
    }
}

// Full transfers, as DOS gave them: short reads and writes are continued until
// the count is done, the file ends or an error stops them.  step(done) moves
// the bytes from done on and returns what read or write returned.
template <class Step>
long TransferAll(std::size_t count, Step step) {
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = step(done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return done ? static_cast<long>(done) : -1;
        }
        if (n == 0) break;  // the end of the file
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

long ReadAll(int fd, void* buf, std::size_t count) {
    auto* p = static_cast<char*>(buf);
    return TransferAll(count, [&](std::size_t done) { return ::read(fd, p + done, count - done); });
}

long WriteAll(int fd, const void* buf, std::size_t count) {
    // A write of nothing sets the file's end at the current position, which is
    // how DOS truncates or extends a file.
    if (count == 0) {
        off_t pos = ::lseek(fd, 0, SEEK_CUR);
        return pos >= 0 && ::ftruncate(fd, pos) == 0 ? 0 : -1;
    }
    const auto* p = static_cast<const char*>(buf);
    return TransferAll(count, [&](std::size_t done) { return ::write(fd, p + done, count - done); });
}

std::string WindowsDirectoryOrThrow() {
    std::string dir;
    if (const char* w = std::getenv("NUBO_WINDIR"); w && *w) {
        dir = w;
    } else if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/') {
        dir = std::string(x) + "/nubo";  // a relative XDG_CONFIG_HOME is to be ignored
    } else {
        std::string home = HomeDirectory();
        if (home.empty()) {
            WarnOnce(Warning::WindowsDirectory,
                     "no Windows directory: no home directory; settings take their defaults");
            return {};
        }
        dir = home + "/.config/nubo";
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (int err = MakeDirs(dir)) {
        WarnOnce(Warning::WindowsDirectory, "cannot use the Windows directory " + Quoted(dir) + " (" +
                                                std::strerror(err) + "); settings take their defaults");
        return {};
    }
    return dir;
}

}  // namespace

std::string WindowsDirectory() {
    try {
        return WindowsDirectoryOrThrow();
    } catch (const std::bad_alloc&) {
        return {};
    }
}

std::string ResolveWindowsPath(const char* name) try {
    if (!name || !*name) return {};
    if (std::strchr(name, '/')) return name;
    std::string dir = WindowsDirectory();
    if (dir.empty()) return {};
    return dir == "/" ? "/" + std::string(name) : dir + "/" + name;
} catch (const std::bad_alloc&) {
    return {};
}

int OpenFileCount() { return OpenFiles().open; }

}  // namespace nubo

using namespace nubo;

namespace {

HFILE OpenFileOrThrow(LPCSTR lpszFileName, OFSTRUCT& of, UINT fuMode) {
    // OF_REOPEN names the file by the path an earlier call left in the record.
    std::string path;
    if (fuMode & OF_REOPEN) {
        of.szPathName[sizeof of.szPathName - 1] = '\0';
        path = of.szPathName;
    } else {
        path = ResolveWindowsPath(lpszFileName);
    }
    of.cBytes = static_cast<BYTE>(sizeof(OFSTRUCT));
    of.fFixedDisk = 1;
    of.nErrCode = 0;
    auto fail = [&](int err) {
        // A missing directory is "path not found", not "file not found".
        if (err == ENOENT) {
            std::string::size_type slash = path.find_last_of('/');
            if (slash != std::string::npos && slash > 0 && ::access(path.substr(0, slash).c_str(), F_OK) != 0)
                err = ENOTDIR;
        }
        of.nErrCode = DosError(err);
        return HFILE_ERROR;
    };
    if (FailHere("OpenFile")) return fail(ENOENT);
    if (path.empty()) return fail(ENOENT);
    if (!(fuMode & OF_REOPEN)) FillPathName(of, path);

    if (fuMode & OF_PARSE) return 0;
    if (fuMode & OF_DELETE) return ::unlink(path.c_str()) == 0 ? 1 : fail(errno);

    int flags = AccessFlags(fuMode);
    if (fuMode & OF_CREATE) {
        flags = (flags == O_WRONLY ? O_WRONLY : O_RDWR) | O_CREAT | O_TRUNC;
    }
    int fd = OpenDescriptor(path, flags, 0666);
    if (fd < 0) return fail(errno);
    HFILE hf = AddFile(fd);
    if (hf == HFILE_ERROR) {
        ::close(fd);
        return fail(EMFILE);
    }
    if (fuMode & OF_EXIST) {
        // Only asked whether the file opens: close it again, as Windows does.
        ::close(RemoveFile(hf));
    }
    return hf;
}

}  // namespace

HFILE WINAPI OpenFile(LPCSTR lpszFileName, OFSTRUCT FAR* lpOpenBuff, UINT fuMode) {
    OFSTRUCT local;
    OFSTRUCT& of = lpOpenBuff ? *lpOpenBuff : local;
    // One process, and no one to prompt: these bits are accepted and ignored.
    constexpr UINT kShareBits = OF_SHARE_EXCLUSIVE | OF_SHARE_DENY_WRITE | OF_SHARE_DENY_READ | OF_SHARE_DENY_NONE;
    constexpr UINT kPromptBits = OF_PROMPT | OF_VERIFY | OF_CANCEL;
    if (fuMode & kShareBits) NUBO_FIXME(kernel, "sharing mode 0x%04X is not implemented: ignored", fuMode & kShareBits);
    if (fuMode & kPromptBits)
        NUBO_FIXME(kernel, "OF_PROMPT, OF_VERIFY and OF_CANCEL (0x%04X) are not implemented: ignored",
                   fuMode & kPromptBits);
    try {
        return OpenFileOrThrow(lpszFileName, of, fuMode);
    } catch (const std::bad_alloc&) {
        of.nErrCode = 8;  // insufficient memory
        return HFILE_ERROR;
    }
}

namespace {

// _lopen and _lcreat: the file a program names, opened and given an HFILE.
HFILE OpenAsHandle(LPCSTR lpszFileName, int flags, mode_t mode) try {
    std::string path = ResolveWindowsPath(lpszFileName);
    if (path.empty()) return HFILE_ERROR;
    int fd = OpenDescriptor(path, flags, mode);
    if (fd < 0) return HFILE_ERROR;
    HFILE hf = AddFile(fd);
    if (hf == HFILE_ERROR) ::close(fd);
    return hf;
} catch (const std::bad_alloc&) {
    return HFILE_ERROR;
}

}  // namespace

HFILE WINAPI _lopen(LPCSTR lpszFileName, int fnOpenMode) {
    return OpenAsHandle(lpszFileName, AccessFlags(static_cast<UINT>(fnOpenMode)), 0);
}

HFILE WINAPI _lcreat(LPCSTR lpszFileName, int fnAttribute) {
    // Attribute bit 0 makes the file read-only; the handle still writes.
    mode_t mode = (fnAttribute & 1) ? 0444 : 0666;
    return OpenAsHandle(lpszFileName, O_RDWR | O_CREAT | O_TRUNC, mode);
}

UINT WINAPI _lread(HFILE hf, void _huge* hpvBuffer, UINT cbBuffer) {
    int fd = FdArgument(hf);
    if (fd < 0 || (!hpvBuffer && cbBuffer)) return static_cast<UINT>(HFILE_ERROR);
    if (FailHere("_lread")) return static_cast<UINT>(HFILE_ERROR);
    long n = ReadAll(fd, hpvBuffer, cbBuffer);
    return n < 0 ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(n);
}

UINT WINAPI _lwrite(HFILE hf, const void _huge* hpvBuffer, UINT cbBuffer) {
    int fd = FdArgument(hf);
    if (fd < 0 || (!hpvBuffer && cbBuffer)) return static_cast<UINT>(HFILE_ERROR);
    long n = WriteAll(fd, hpvBuffer, cbBuffer);
    return n < 0 ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(n);
}

long WINAPI _hread(HFILE hf, void _huge* hpvBuffer, long cbBuffer) {
    int fd = FdArgument(hf);
    if (fd < 0 || cbBuffer < 0 || (!hpvBuffer && cbBuffer)) return HFILE_ERROR;
    if (FailHere("_hread")) return HFILE_ERROR;
    return ReadAll(fd, hpvBuffer, static_cast<std::size_t>(cbBuffer));
}

long WINAPI _hwrite(HFILE hf, const void _huge* hpvBuffer, long cbBuffer) {
    int fd = FdArgument(hf);
    if (fd < 0 || cbBuffer < 0 || (!hpvBuffer && cbBuffer)) return HFILE_ERROR;
    return WriteAll(fd, hpvBuffer, static_cast<std::size_t>(cbBuffer));
}

LONG WINAPI _llseek(HFILE hf, LONG lOffset, int nOrigin) {
    int fd = FdArgument(hf);
    if (fd < 0) return HFILE_ERROR;
    int whence;
    switch (nOrigin) {
    case 0: whence = SEEK_SET; break;
    case 1: whence = SEEK_CUR; break;
    case 2: whence = SEEK_END; break;
    default: NUBO_WARN(kernel, "origin %d is none of 0, 1 and 2", nOrigin); return HFILE_ERROR;
    }
    off_t before = ::lseek(fd, 0, SEEK_CUR);
    off_t pos = ::lseek(fd, lOffset, whence);
    if (pos < 0) {
        NUBO_WARN(kernel, "offset %ld from origin %d lies before the file's start", static_cast<long>(lOffset),
                  nOrigin);
        return HFILE_ERROR;
    }
    if (pos > INT32_MAX) {
        // The new position does not fit a LONG: stay where the file was.
        ::lseek(fd, before, SEEK_SET);
        NUBO_WARN(kernel, "offset %ld from origin %d lies past what a LONG holds", static_cast<long>(lOffset), nOrigin);
        return HFILE_ERROR;
    }
    return static_cast<LONG>(pos);
}

HFILE WINAPI _lclose(HFILE hf) {
    FdArgument(hf);
    int fd = RemoveFile(hf);
    if (fd < 0) return HFILE_ERROR;
    return ::close(fd) == 0 || errno == EINTR ? 0 : HFILE_ERROR;
}

UINT WINAPI GetWindowsDirectory(LPSTR lpszSysPath, UINT cbSysPath) try {
    std::string dir = WindowsDirectory();
    if (dir.empty() || dir.size() >= 0xFFFF) return 0;
    // Too small a buffer gets nothing; the result then is the size needed.
    if (!lpszSysPath || dir.size() + 1 > cbSysPath) return static_cast<UINT>(dir.size() + 1);
    std::memcpy(lpszSysPath, dir.c_str(), dir.size() + 1);
    return static_cast<UINT>(dir.size());
} catch (const std::bad_alloc&) {
    return 0;
}
