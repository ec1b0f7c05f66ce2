// Output files: a new file beside the target, renamed into place when whole.

#include "platform/run/outfile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/kernel/quote.h"

namespace nubo {
namespace {

struct Where {
    std::string target;  // the regular file to replace or make
    bool exists = false;
    struct stat st {};  // the target's, when it exists
    bool direct = false;
};

std::string CannotWrite(const std::string& path, const char* why) {
    return "cannot write " + Quoted(path) + ": " + why;
}

bool IsStreamDevice(const struct stat& st) { return S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode); }

// What `path` names, and so how it is written.
bool Inspect(const std::string& path, OutputFile::Kind kind, Where* w, std::string* err) {
    if (path.empty()) {
        *err = "cannot write an output without a name";
        return false;
    }
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            *err = CannotWrite(path, std::strerror(errno));
            return false;
        }
        w->target = path;  // a new file; whether its folder takes it shows when it is made
        return true;
    }
    if (S_ISLNK(st.st_mode)) {
        if (stat(path.c_str(), &st) != 0) {
            *err = CannotWrite(path, errno == ENOENT ? "a symbolic link to nothing" : std::strerror(errno));
            return false;
        }
        if (S_ISREG(st.st_mode)) {
            char* real = realpath(path.c_str(), nullptr);
            if (!real) {
                *err = CannotWrite(path, std::strerror(errno));
                return false;
            }
            w->target = real;
            std::free(real);
        }
    } else if (S_ISREG(st.st_mode)) {
        w->target = path;
    }
    // /dev/stdout and its like name a descriptor the program was given,
    // whatever is behind it: a stream goes straight into it, as it would in
    // any program.
    const bool given = path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0;
    if (!S_ISREG(st.st_mode) || (given && kind == OutputFile::Kind::Stream)) {
        if (kind == OutputFile::Kind::Stream && (IsStreamDevice(st) || (given && S_ISREG(st.st_mode)))) {
            w->direct = true;
            w->target = path;
            return true;
        }
        *err = CannotWrite(path, S_ISDIR(st.st_mode) ? "a directory, not a regular file" : "not a regular file");
        return false;
    }
    // Replacing needs only the folder; the file itself must be writable too,
    // as it would be for writing it in place.
    if (access(w->target.c_str(), W_OK) != 0) {
        *err = CannotWrite(path, std::strerror(errno));
        return false;
    }
    w->exists = true;
    w->st = st;
    return true;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Makes ".NAME.XXXXXX" beside target, mode 0666 less the umask.
int MakeTemp(const std::string& target, std::string* temp) {
    std::string folder = FolderOf(target), name = NameOf(target);
    if (name.size() > NAME_MAX - 16) name.resize(NAME_MAX - 16);  // room for the dot and the suffix
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char rnd[6];
        if (getrandom(rnd, sizeof rnd, 0) != ssize_t(sizeof rnd)) {
            for (size_t i = 0; i < sizeof rnd; ++i) rnd[i] = (unsigned char)(std::rand() & 0xFF);
        }
        std::string suffix;
        for (unsigned char c : rnd) suffix += kChars[c % (sizeof kChars - 1)];
        std::string p = (folder == "/" ? "" : folder) + "/." + name + "." + suffix;
        int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            *temp = p;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

OutputFile::~OutputFile() { Abandon(); }

bool OutputFile::Check(const std::string& path, Kind kind, std::string* err) {
    Where w;
    return Inspect(path, kind, &w, err);
}

bool OutputFile::Open(const std::string& path, Kind kind, std::string* err) {
    Abandon();
    Where w;
    if (!Inspect(path, kind, &w, err)) return false;
    path_ = path;
    target_ = w.target;
    if (w.direct) {
        // Appending: what a shell opened with ">>" behind /dev/stdout keeps what it had.
        file_ = std::fopen(path.c_str(), "a");
        if (!file_) {
            *err = CannotWrite(path, std::strerror(errno));
            return false;
        }
        direct_ = true;
        return true;
    }
    int fd = MakeTemp(target_, &temp_);
    if (fd < 0) {
        *err = CannotWrite(path, std::strerror(errno));
        return false;
    }
    if (w.exists) {
        // The new file stands in for the old one: same mode and, where the
        // process may give a file away (as root), same owner.
        if ((w.st.st_uid != geteuid() || w.st.st_gid != getegid()) && fchown(fd, w.st.st_uid, w.st.st_gid) != 0)
            errno = 0;  // not ours to give: it becomes the user's, as any file he writes
        fchmod(fd, w.st.st_mode & 07777);
    }
    file_ = fdopen(fd, "wb");
    if (!file_) {
        int e = errno;
        close(fd);
        unlink(temp_.c_str());
        temp_.clear();
        *err = CannotWrite(path, std::strerror(e));
        return false;
    }
    return true;
}

bool OutputFile::Commit(std::string* err) {
    if (!file_) {
        *err = CannotWrite(path_, "not open");
        return false;
    }
    int e = 0;
    errno = 0;
    if (std::fflush(file_) != 0) e = errno ? errno : EIO;
    if (!e && !direct_ && fsync(fileno(file_)) != 0 && errno != EINVAL) e = errno;
    if (std::fclose(file_) != 0 && !e) e = errno ? errno : EIO;
    file_ = nullptr;
    if (direct_) {
        direct_ = false;
        if (e) *err = CannotWrite(path_, std::strerror(e));
        return e == 0;
    }
    // The target may have changed since the run began: never rename over
    // anything but a regular file.
    struct stat st;
    if (!e && lstat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        *err = CannotWrite(path_, "no longer a regular file");
        Abandon();
        return false;
    }
    if (!e && rename(temp_.c_str(), target_.c_str()) != 0) e = errno;
    if (e) {
        *err = CannotWrite(path_, std::strerror(e));
        Abandon();
        return false;
    }
    temp_.clear();
    // The rename itself lasts once the folder is written.
    int dfd = open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return true;
}

void OutputFile::Abandon() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    direct_ = false;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
}

}  // namespace nubo
