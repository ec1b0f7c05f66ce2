/*
 * Starts, finds and waits for processes through POSIX calls and Linux's /proc. StartAsNobody
 * returns the pid of a child that WaitExit can reap, and WaitExit polls through WaitFor, whose
 * deadline comes from NowMs. Nothing is remembered between calls.
 */
#include "process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace e2e {

int64_t NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int WaitExit(pid_t pid, int ms) {
    int status = 0;
    bool done = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, ms);
    if (!done) {
        kill(pid, SIGKILL);
        // Reaps the killed child, so that no zombie stays behind.
        waitpid(pid, &status, 0);
        return -2;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    size_t i = 0;
    while (i <= p.size()) {
        // With "/usr/bin:/bin" j is 8, then 13; i then becomes 14, past the size, and the loop
        // ends.
        size_t j = p.find(':', i);
        if (j == std::string::npos) j = p.size();
        if (access((p.substr(i, j - i) + "/" + name).c_str(), X_OK) == 0) return true;
        i = j + 1;
    }
    return false;
}

std::vector<pid_t> ProcessesOf(const std::string& exe) {
    std::vector<pid_t> out;
    char real[PATH_MAX];
    // The links in /proc hold resolved paths, so a path through a symlink would match nothing
    // without this.
    if (!realpath(exe.c_str(), real)) return out;
    DIR* d = opendir("/proc");
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        pid_t pid = pid_t(std::atoi(e->d_name));
        if (pid <= 0) continue;
        char link[PATH_MAX];
        ssize_t n = readlink(("/proc/" + std::string(e->d_name) + "/exe").c_str(), link, sizeof link - 1);
        if (n <= 0) continue;
        link[n] = 0;
        // A zombie has no executable; one whose file was replaced ends in " (deleted)".
        if (std::strcmp(link, real) == 0) out.push_back(pid);
    }
    closedir(d);
    return out;
}

pid_t StartAsNobody(const std::string& home, const std::string& display, const std::vector<std::string>& env,
                    const std::vector<std::string>& argv, const std::string& log) {
    // setpriv and env each exec what follows them, so the forked pid ends up as that of argv
    // itself.
    std::vector<std::string> all = {"setpriv", "--reuid=nobody", "--regid=nogroup",    "--clear-groups",    "env",
                                    "-i",      "HOME=" + home,   "DISPLAY=" + display, "PATH=/usr/bin:/bin"};
    all.insert(all.end(), env.begin(), env.end());
    all.insert(all.end(), argv.begin(), argv.end());
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        std::vector<char*> a;
        for (std::string& s : all) a.push_back(s.data());
        a.push_back(nullptr);
        execvp(a[0], a.data());
        // Reached only if the exec fails; _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    // Done on both sides because either may run first: the group exists before the caller gets the
    // pid.
    if (pid > 0) setpgid(pid, pid);
    return pid;
}

}  // namespace e2e
