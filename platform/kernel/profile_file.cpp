// GetPrivateProfileInt, GetPrivateProfileString and WritePrivateProfileString
// over real files.
//
// A reader takes the file as it stands, reading it in pieces and keeping only
// what its one question needs; every call reads the file afresh, so a change
// made by another program shows at once.  A writer holds an advisory lock on
// "<file>.lock" for its read-change-write, writes the new text to a temporary
// file beside the old one (mode 0600), flushes it and renames it over the old
// one: a reader, a crash or a second writer sees the old file or the new one,
// whole, and never loses a setting.
//
// A settings file that is a symbolic link (a folder of dotfiles) stays one:
// the file it names is what gets replaced, in its own folder and keeping its
// owner, and a link to a file not there yet makes that file.  The lock stays
// beside the name the program used, and a writer waits for it a few seconds
// at most: once in a run, so that the settings a dialog saves together wait
// once between them; until the lock is had again, later writes try it
// without waiting.  A setting that is not saved is said on standard error
// (once).  Running out of memory fails the call, as Windows fails it.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <new>
#include <stdexcept>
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

#include "platform/kernel/debug_channel.h"
#include "platform/kernel/fail.h"
#include "platform/kernel/files.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/profile_file.h"
#include "platform/kernel/quote.h"
#include "platform/kernel/state.h"
#include "platform/kernel/text.h"
#include "platform/kernel/warn.h"

using nubo::Quoted;

namespace {

// A profile file larger than this is not a profile file; it is neither read
// nor rewritten.
constexpr off_t kMaxProfileBytes = 64 << 20;

enum class ReadResult { Ok, Missing, Failed };

// Reads the file at path in pieces: onOpen(size) once it is open, then
// onBytes(bytes) for each piece until it returns false or the file ends.  A
// file that is not a regular one, or grows past the cap, fails; err is then
// its errno (EINVAL for what is not a regular file).
template <class OnOpen, class OnBytes>
ReadResult ReadInPieces(const std::string& path, int& err, OnOpen onOpen, OnBytes onBytes) {
    err = 0;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        err = errno;
        return err == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (S_ISDIR(st.st_mode))
        err = EISDIR;
    else if (!S_ISREG(st.st_mode))
        err = EINVAL;
    else if (st.st_size > kMaxProfileBytes)
        err = EFBIG;
    if (err) {
        ::close(fd);
        return ReadResult::Failed;
    }
    onOpen(st.st_size);
    char buf[65536];
    off_t total = 0;
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || total + n > kMaxProfileBytes) {
            err = n < 0 ? errno : EFBIG;
            ::close(fd);
            return ReadResult::Failed;
        }
        total += n;
        if (!onBytes(std::string_view(buf, static_cast<std::size_t>(n))) || n == 0) break;
    }
    ::close(fd);
    return ReadResult::Ok;
}

std::string ReasonText(int err) { return err == EINVAL ? "not a regular file" : std::strerror(err); }

// Asks reader of the profile file; false when the file is missing or cannot
// be read (said once on standard error: the defaults then stand in for
// settings the user made).
bool ReadProfile(LPCSTR lpszFilename, nubo::profile::Reader& reader) {
    std::string path = nubo::ResolveWindowsPath(lpszFilename);
    if (path.empty()) return false;
    int err = 0;
    ReadResult r = ReadInPieces(
        path, err, [](off_t) {},
        [&](std::string_view bytes) {
            if (!bytes.empty()) return reader.Feed(bytes);
            reader.End();
            return false;
        });
    if (r == ReadResult::Failed)
        nubo::WarnOnce(nubo::Warning::ProfileRead,
                       "cannot read " + Quoted(path) + " (" + ReasonText(err) + "); settings take their defaults");
    return r == ReadResult::Ok;
}

// The whole text of a file to rewrite.
ReadResult ReadWholeFile(const std::string& path, std::string& out, int& err) {
    out.clear();
    return ReadInPieces(
        path, err, [&](off_t size) { out.reserve(static_cast<std::size_t>(size)); },
        [&](std::string_view bytes) {
            out.append(bytes);
            return true;
        });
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
int CopyList(const std::vector<std::string>& names, LPSTR buf, int cb) {
    if (!buf || cb <= 0) return 0;
    if (cb == 1) {
        buf[0] = '\0';
        return 0;
    }
    std::size_t room = static_cast<std::size_t>(cb) - 2;  // bytes before the final two NULs
    std::size_t pos = 0;
    for (const std::string& name : names) {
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

// The file that path names once its symbolic links are followed, the last
// of them perhaps naming a file that is not there yet; empty on a loop.
std::string FollowLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return {};
        target.resize(static_cast<std::size_t>(n));
        if (target.empty()) return {};
        path = target[0] == '/' ? target : DirectoryOf(path) + "/" + target;
    }
    return {};
}

// The lock of a profile file, taken within the lock wait or not at all.
class LockFile {
public:
    explicit LockFile(const std::string& path) {
        // The lock is the program's own file: one that is a link is refused.
        fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) {
            err_ = errno;
            return;
        }
        nubo::kernel::RunState& run = nubo::kernel::ProcessState().run;
        const int waitMs = run.profileLockWaitSpent ? 0 : run.profileLockWaitMs;
        struct timespec start;
        ::clock_gettime(CLOCK_MONOTONIC, &start);
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            err_ = errno;
            struct timespec now;
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            long waited = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
            if ((err_ != EWOULDBLOCK && err_ != EINTR) || waited >= waitMs) {
                if (err_ == EWOULDBLOCK) run.profileLockWaitSpent = true;
                ::close(fd_);
                fd_ = -1;
                return;
            }
            struct timespec pause = {0, 10 * 1000 * 1000};
            ::nanosleep(&pause, nullptr);
        }
        run.profileLockWaitSpent = false;
    }
    ~LockFile() {
        if (fd_ >= 0) ::close(fd_);  // closing drops the lock
    }
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;
    bool Held() const { return fd_ >= 0; }
    int Error() const { return err_; }

private:
    int fd_ = -1;
    int err_ = 0;
};

// Puts text in place of the file at path, atomically, with the owner of the
// file it replaces (where this process may give it).
bool ReplaceFile(const std::string& path, std::string_view text, int& err) {
    struct stat old;
    bool hadOld = ::stat(path.c_str(), &old) == 0;
    // Everything that allocates comes before the rename: once it is done,
    // the write has succeeded.
    std::string tmp = path + ".XXXXXX";
    std::string folder = DirectoryOf(path);
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0) {
        err = errno;
        return false;
    }
    bool ok = ::fchmod(fd, 0600) == 0;
    if (ok && nubo::FailHere("ProfileWrite")) {
        errno = EIO;
        ok = false;
    }
    if (ok && hadOld && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
        // Not allowed (another user's file, and we are not root): ours then.
        (void)::fchown(fd, old.st_uid, old.st_gid);
        ::fchmod(fd, 0600);
    }
    ok = ok && WriteAllBytes(fd, text) && ::fsync(fd) == 0;
    if (!ok) err = errno;
    if (::close(fd) != 0 && ok) {
        err = errno;
        ok = false;
    }
    if (ok) {
        if (nubo::FailHere("ProfileRename")) {
            err = EIO;
            ok = false;
        } else if (::rename(tmp.c_str(), path.c_str()) != 0) {
            err = errno;
            ok = false;
        }
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // Make the rename itself durable.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::optional<std::string_view> OptionalView(LPCSTR s) {
    if (!s) return std::nullopt;
    return std::string_view(s);
}

BOOL WriteProfile(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszString, LPCSTR lpszFilename) {
    const auto key = OptionalView(lpszEntry);
    const auto value = lpszEntry ? OptionalView(lpszString) : std::nullopt;
    if (const char* rule = nubo::profile::WriteRefusal(lpszSection, key, value)) {
        // The rule and, when it is not the section's own fault, the section;
        // never the key or the value, which may be a scrambled password.
        bool sectionFault = !nubo::profile::CanWrite(lpszSection, std::nullopt, std::nullopt);
        NUBO_WARN(kernel, "%s: not written%s%s%s", rule, sectionFault ? "" : " (section [",
                  sectionFault ? "" : lpszSection, sectionFault ? "" : "])");
        return FALSE;
    }
    std::string name = nubo::ResolveWindowsPath(lpszFilename);
    if (name.empty()) return FALSE;
    std::string path = FollowLinks(name);
    if (path.empty()) {
        nubo::WarnOnce(nubo::Warning::ProfileWrite,
                       "the symbolic links from " + Quoted(name) + " loop or cannot be read; a setting is not saved");
        return FALSE;
    }

    LockFile lock(name);
    if (!lock.Held()) {
        if (lock.Error() == EWOULDBLOCK)
            nubo::WarnOnce(nubo::Warning::ProfileLock,
                           Quoted(name + ".lock") + " is held by another program; a setting is not saved");
        else
            nubo::WarnOnce(nubo::Warning::ProfileWrite, "cannot lock " + Quoted(name + ".lock") + " (" +
                                                            std::strerror(lock.Error()) + "); a setting is not saved");
        return FALSE;
    }
    std::string text;
    int err = 0;
    ReadResult r = ReadWholeFile(path, text, err);
    if (r == ReadResult::Failed) {
        // Never replace what could not be read (a folder put in its place
        // while the program runs, a file past the size cap).
        nubo::WarnOnce(nubo::Warning::ProfileWrite,
                       "cannot write " + Quoted(path) + " (" + ReasonText(err) + "); a setting is not saved");
        return FALSE;
    }
    std::string updated = nubo::profile::Write(text, lpszSection, key, value);
    if (updated == text && (r == ReadResult::Ok || updated.empty())) {
        // Nothing to change but perhaps the mode: the file may hold the
        // scrambled password, and is the user's own only.
        struct stat st;
        if (r == ReadResult::Ok && ::stat(path.c_str(), &st) == 0 && (st.st_mode & 07777) != 0600 &&
            st.st_uid == ::geteuid())
            (void)::chmod(path.c_str(), 0600);
        return TRUE;
    }
    if (!ReplaceFile(path, updated, err)) {
        if (err)
            nubo::WarnOnce(nubo::Warning::ProfileWrite,
                           "cannot write " + Quoted(path) + " (" + std::strerror(err) + "); a setting is not saved");
        return FALSE;
    }
    return TRUE;
}

// The value laid over key of section, or nullptr.
const std::string* OverlayOf(LPCSTR lpszSection, LPCSTR lpszEntry) {
    const auto& overlays = nubo::kernel::ProcessState().run.profileOverlays;
    std::string_view section = nubo::profile::Trim(lpszSection), key = nubo::profile::Trim(lpszEntry);
    for (auto o = overlays.rbegin(); o != overlays.rend(); ++o)
        if (nubo::AnsiEqualNoCase(o->section, section) && nubo::AnsiEqualNoCase(o->key, key)) return &o->value;
    return nullptr;
}

// The keys laid over section that keys does not hold yet, added after them;
// true when there was any.
bool AddOverlayKeys(LPCSTR lpszSection, std::vector<std::string>& keys) {
    std::string_view section = nubo::profile::Trim(lpszSection);
    bool any = false;
    for (const auto& o : nubo::kernel::ProcessState().run.profileOverlays) {
        if (!nubo::AnsiEqualNoCase(o.section, section)) continue;
        any = true;
        bool known = false;
        for (const std::string& k : keys) known = known || nubo::AnsiEqualNoCase(k, o.key);
        if (!known) keys.push_back(o.key);
    }
    return any;
}

}  // namespace

UINT WINAPI GetPrivateProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault, LPCSTR lpszFilename) {
    if (!lpszSection || !lpszEntry) return static_cast<UINT>(nDefault);
    try {
        if (const std::string* laid = OverlayOf(lpszSection, lpszEntry)) return nubo::profile::ReadInt(*laid);
        auto reader = nubo::profile::Reader::ForValue(lpszSection, lpszEntry, 0);
        if (ReadProfile(lpszFilename, reader) && reader.ValueFound()) return reader.ValueInt();
    } catch (const std::bad_alloc&) {
    }
    return static_cast<UINT>(nDefault);
}

int WINAPI GetPrivateProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault, LPSTR lpszReturnBuffer,
                                   int cbReturnBuffer, LPCSTR lpszFilename) {
    std::string_view def = lpszDefault ? lpszDefault : "";
    if (!lpszSection || !lpszReturnBuffer || cbReturnBuffer <= 0) return CopyOut(def, lpszReturnBuffer, cbReturnBuffer);
    auto cb = static_cast<std::size_t>(cbReturnBuffer);
    try {
        if (!lpszEntry) {
            auto reader = nubo::profile::Reader::ForKeys(lpszSection, cb);
            bool found = ReadProfile(lpszFilename, reader) && reader.SectionFound();
            std::vector<std::string> keys = reader.KeyList();
            if (AddOverlayKeys(lpszSection, keys) || found) return CopyList(keys, lpszReturnBuffer, cbReturnBuffer);
        } else if (const std::string* laid = OverlayOf(lpszSection, lpszEntry)) {
            return CopyOut(*laid, lpszReturnBuffer, cbReturnBuffer);
        } else {
            auto reader = nubo::profile::Reader::ForValue(lpszSection, lpszEntry, cb - 1);
            if (ReadProfile(lpszFilename, reader) && reader.ValueFound())
                return CopyOut(reader.Value(), lpszReturnBuffer, cbReturnBuffer);
        }
    } catch (const std::bad_alloc&) {
    }
    return CopyOut(def, lpszReturnBuffer, cbReturnBuffer);
}

BOOL WINAPI WritePrivateProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszString, LPCSTR lpszFilename) {
    // With everything null Windows flushes its cache of the file; there is
    // none here, every write is on disk when it returns.
    if (!lpszSection) return !lpszEntry && !lpszString ? TRUE : FALSE;
    try {
        return WriteProfile(lpszSection, lpszEntry, lpszString, lpszFilename);
    } catch (const std::bad_alloc&) {
        return FALSE;
    } catch (const std::length_error&) {
        return FALSE;
    }
}

namespace nubo {

void SetProfileLockWait(int milliseconds) { kernel::ProcessState().run.profileLockWaitMs = milliseconds; }

void SetProfileOverlay(std::string_view section, std::string_view key, std::string_view value) {
    kernel::ProcessState().run.profileOverlays.push_back(kernel::ProfileOverlay{
        std::string(profile::Trim(section)), std::string(profile::Trim(key)), std::string(profile::Trim(value))});
}

}  // namespace nubo
