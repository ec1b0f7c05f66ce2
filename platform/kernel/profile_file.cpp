// GetPrivateProfileInt, GetPrivateProfileString and WritePrivateProfileString
// over real files.
//
// A reader takes the file as it stands.  A writer holds an advisory lock on
// "<file>.lock" for its read-change-write, writes the new text to a temporary
// file beside the old one (mode 0600), flushes it and renames it over the old
// one: a reader, a crash or a second writer sees the old file or the new one,
// whole, and never loses a setting.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <windows.h>

#include "platform/kernel/fail.h"
#include "platform/kernel/files.h"
#include "platform/kernel/profile.h"

namespace {

// A profile file larger than this is not a profile file; it is neither read
// nor rewritten.
constexpr off_t kMaxProfileBytes = 64 << 20;

enum class ReadResult { Ok, Missing, Failed };

ReadResult ReadWholeFile(const std::string& path, std::string& out) {
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxProfileBytes) {
        ::close(fd);
        return ReadResult::Failed;
    }
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || out.size() + static_cast<std::size_t>(n) > static_cast<std::size_t>(kMaxProfileBytes)) {
            ::close(fd);
            return ReadResult::Failed;
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ReadResult::Ok;
}

// The text of a profile file, empty when it is missing or cannot be read.
std::string ReadProfile(LPCSTR lpszFilename) {
    std::string text;
    std::string path = nubo::ResolveWindowsPath(lpszFilename);
    if (!path.empty() && ReadWholeFile(path, text) != ReadResult::Ok) text.clear();
    return text;
}

// Copies at most cb - 1 bytes of s (up to its first NUL) and a NUL; returns
// how many were copied.
int CopyOut(std::string_view s, LPSTR buf, int cb) {
    if (!buf || cb <= 0) return 0;
    s = s.substr(0, s.find('\0'));
    std::size_t n = std::min(s.size(), static_cast<std::size_t>(cb - 1));
    std::memcpy(buf, s.data(), n);
    buf[n] = '\0';
    return static_cast<int>(n);
}

// Copies a list of names, each ending in a NUL, and one more NUL after the
// last.  When the buffer is too small the list is cut, its last name too, and
// still ends in two NULs; the result then is cb - 2.
int CopyList(const std::vector<std::string_view>& names, LPSTR buf, int cb) {
    if (!buf || cb <= 0) return 0;
    if (cb == 1) {
        buf[0] = '\0';
        return 0;
    }
    std::size_t room = static_cast<std::size_t>(cb) - 2;  // bytes before the final two NULs
    std::size_t pos = 0;
    for (std::string_view name : names) {
        if (pos + name.size() + 1 > room + 1) {
            // pos may already stand past room when the previous name just filled it.
            if (pos < room) std::memcpy(buf + pos, name.data(), room - pos);
            buf[room] = '\0';
            buf[room + 1] = '\0';
            return cb - 2;
        }
        std::memcpy(buf + pos, name.data(), name.size());
        pos += name.size();
        buf[pos++] = '\0';
    }
    buf[pos] = '\0';
    if (pos == 0 && cb >= 2) buf[1] = '\0';
    return static_cast<int>(pos);
}

bool WriteAllBytes(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string DirectoryOf(const std::string& path) {
    std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A symbolic link is followed, so that a linked settings file stays linked
// and the link's target gets the new text.
std::string FollowLink(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string r(real);
    std::free(real);
    return r;
}

class LockFile {
public:
    explicit LockFile(const std::string& path) {
        fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~LockFile() {
        if (fd_ >= 0) ::close(fd_);  // closing drops the lock
    }
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Puts text in place of the file at path, atomically.
bool ReplaceFile(const std::string& path, std::string_view text) {
    std::string tmp = path + ".XXXXXX";
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0) return false;
    bool ok = !nubo::FailHere("ProfileWrite") && ::fchmod(fd, 0600) == 0 && WriteAllBytes(fd, text) &&
              ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = !nubo::FailHere("ProfileRename") && ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // Make the rename itself durable.
    int dir = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::optional<std::string_view> Opt(LPCSTR s) {
    if (!s) return std::nullopt;
    return std::string_view(s);
}

}  // namespace

UINT WINAPI GetPrivateProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault, LPCSTR lpszFilename) {
    if (!lpszSection || !lpszEntry) return static_cast<UINT>(nDefault);
    std::string text = ReadProfile(lpszFilename);
    std::optional<std::string_view> v = nubo::profile::Find(text, lpszSection, lpszEntry);
    return v ? nubo::profile::ReadInt(*v) : static_cast<UINT>(nDefault);
}

int WINAPI GetPrivateProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault,
                                   LPSTR lpszReturnBuffer, int cbReturnBuffer, LPCSTR lpszFilename) {
    std::string_view def = lpszDefault ? lpszDefault : "";
    if (!lpszSection) return CopyOut(def, lpszReturnBuffer, cbReturnBuffer);
    std::string text = ReadProfile(lpszFilename);
    if (!lpszEntry) {
        auto keys = nubo::profile::Keys(text, lpszSection);
        if (keys) return CopyList(*keys, lpszReturnBuffer, cbReturnBuffer);
    } else if (auto v = nubo::profile::Find(text, lpszSection, lpszEntry)) {
        return CopyOut(*v, lpszReturnBuffer, cbReturnBuffer);
    }
    return CopyOut(def, lpszReturnBuffer, cbReturnBuffer);
}

BOOL WINAPI WritePrivateProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszString,
                                      LPCSTR lpszFilename) {
    // With everything null Windows flushes its cache of the file; there is
    // none here, every write is on disk when it returns.
    if (!lpszSection) return !lpszEntry && !lpszString ? TRUE : FALSE;
    if (!nubo::profile::CanWrite(lpszSection, Opt(lpszEntry), lpszEntry ? Opt(lpszString) : std::nullopt))
        return FALSE;
    std::string path = nubo::ResolveWindowsPath(lpszFilename);
    if (path.empty()) return FALSE;
    path = FollowLink(path);

    LockFile lock(path);
    if (!lock.Held()) return FALSE;
    std::string text;
    ReadResult r = ReadWholeFile(path, text);
    if (r == ReadResult::Failed) return FALSE;  // never replace what could not be read
    std::string updated = nubo::profile::Write(text, lpszSection, Opt(lpszEntry),
                                               lpszEntry ? Opt(lpszString) : std::nullopt);
    if (updated == text && (r == ReadResult::Ok || updated.empty())) return TRUE;
    return ReplaceFile(path, updated) ? TRUE : FALSE;
}
