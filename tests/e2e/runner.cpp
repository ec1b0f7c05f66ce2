// Starting nubo with posix_spawn and reading its files.

#include "runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <gif_lib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// Starts the nubo program as a child process, waits for it, and reads back the files it leaves.
// StartNubo builds the environment and arguments, sends the child's output to files in a scratch
// directory and returns a Running that owns that directory. FinishNubo takes that Running, polls
// until the child ends or its time is up, and only then reads the captured output, so the Running
// must live until then. RunNubo does both halves in one call. The readers for text, traces, BMP
// and GIF files work on their own and report a missing file as an empty or false result.
extern char** environ;

namespace e2e {

// mkdtemp writes the final name over the X's, so the template has to be a writable array. When it
// fails, path stays empty and the destructor removes nothing.
TempDir::TempDir() {
    char t[] = "/tmp/nubo-e2e-XXXXXX";
    const char* p = mkdtemp(t);
    path = p ? p : "";
}

TempDir::~TempDir() {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A final newline adds no empty line: "a\nb\n" gives two lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

RunOptions At(const std::string& cwd, const std::string& windir) {
    RunOptions o;
    o.cwd = cwd;
    o.windir = windir;
    return o;
}

RunOptions WithEnv(RunOptions o, const std::string& name, const std::string& value) {
    o.env[name] = value;
    return o;
}

Running StartNubo(const std::vector<std::string>& args, const RunOptions& opts) {
    Running run;
    run.timeoutSeconds = opts.timeoutSeconds;
    run.scratch = std::make_unique<TempDir>();  // output capture and, unless given, the Windows directory
    std::string outPath = run.scratch->File("stdout"), errPath = run.scratch->File("stderr");
    std::string windir = opts.windir.empty() ? run.scratch->File("windows") : opts.windir;
    if (opts.windir.empty()) mkdir(windir.c_str(), 0700);

    // A map keeps one value for each name. The test's own variables are applied last, so they can
    // replace NUBO_WINDIR or bring back a display variable erased just before.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq) env[std::string(*e, size_t(eq - *e))] = eq + 1;
    }
    if (!opts.display) env.erase("DISPLAY");
    // A Wayland display only where the test names one.
    env.erase("WAYLAND_DISPLAY");
    env["NUBO_WINDIR"] = windir;
    for (const auto& [k, v] : opts.env) {
        if (v.empty())
            env.erase(k);
        else
            env[k] = v;
    }
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
    std::vector<char*> envp;
    // The pointers lead into envStrings, so that vector must be complete before the first is taken
    // and must stay unchanged until the spawn. The same holds for argStrings and argv.
    for (std::string& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);

    std::vector<std::string> argStrings{NUBO_EXE};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : argStrings) argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    // The child creates both capture files itself, so a umask from the options also applies to
    // their 0600 mode.
    posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!opts.cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, opts.cwd.c_str());
    // The umask, the file size limit and an ignored SIGXFSZ go to the child
    // from this process: set them here for the moment of the spawn.
    mode_t oldMask = opts.umask >= 0 ? ::umask(mode_t(opts.umask)) : 0;
    rlimit oldLimit{};
    struct sigaction oldXfsz {};
    if (opts.fileSizeLimit > 0) {
        getrlimit(RLIMIT_FSIZE, &oldLimit);
        rlimit lim = oldLimit;
        // Only the soft limit changes. The hard limit stays as it was, so this process may raise
        // the soft one again after the spawn.
        lim.rlim_cur = rlim_t(opts.fileSizeLimit);
        setrlimit(RLIMIT_FSIZE, &lim);
        struct sigaction ign {};
        // An ignored signal stays ignored across exec, while a handler would be reset. A write
        // past the limit then fails with an error the program can see, instead of killing it.
        ign.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ign, &oldXfsz);
    }
    pid_t pid;
    int rc = posix_spawn(&pid, NUBO_EXE, &fa, nullptr, argv.data(), envp.data());
    if (opts.fileSizeLimit > 0) {
        setrlimit(RLIMIT_FSIZE, &oldLimit);
        sigaction(SIGXFSZ, &oldXfsz, nullptr);
    }
    if (opts.umask >= 0) ::umask(oldMask);
    posix_spawn_file_actions_destroy(&fa);
    // posix_spawn returns the error number itself. On failure pid stays -1, which makes FinishNubo
    // return this message without waiting.
    if (rc != 0)
        run.err = std::string("posix_spawn: ") + std::strerror(rc);
    else
        run.pid = pid;
    return run;
}

Result FinishNubo(Running& run) {
    Result r;
    if (run.pid < 0) {
        r.err = run.err;
        return r;
    }
    int status = 0;
    struct rusage usage {};
    // Each round sleeps 10 ms, so 120 seconds are 12000 rounds. The time counts from this call,
    // not from StartNubo.
    for (int waited = 0;; ++waited) {
        pid_t w = wait4(run.pid, &status, WNOHANG, &usage);
        if (w == run.pid) break;
        if (waited >= run.timeoutSeconds * 100) {
            kill(run.pid, SIGKILL);
            // The blocking wait reaps the killed child and fills in its memory use.
            wait4(run.pid, &status, 0, &usage);
            r.err = "timed out\n";
            status = -1;
            break;
        }
        timespec ts{0, 10 * 1000 * 1000};
        nanosleep(&ts, nullptr);
    }
    // The process is reaped and its id may be used again, so a second call must neither wait for
    // it nor kill it.
    run.pid = -1;
    r.peakKb = usage.ru_maxrss;
    if (status != -1 && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    r.out = ReadFile(run.scratch->File("stdout"));
    r.err += ReadFile(run.scratch->File("stderr"));
    return r;
}

Result RunNubo(const std::vector<std::string>& args, const RunOptions& opts) {
    Running run = StartNubo(args, opts);
    return FinishNubo(run);
}

Result SetPasswordHunter2(const TempDir& dir) {
    const std::string script = dir.File("set-password.txt");
    WriteFile(script,
              "300 key alt+p\n400 key alt+s\n600 type Hunter2\n700 key TAB\n800 type hunter2\n"
              "900 key RETURN\n1300 key RETURN\n");
    return RunNubo({"--headless", "--input", script, "/c"}, At(dir.path, dir.path));
}

std::vector<std::string> ListDir(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A line that does not begin with ten integers is left out, so the number of steps can be smaller
// than the number of lines.
std::vector<Step> ReadTrace(const std::string& path) {
    std::vector<Step> steps;
    for (const std::string& l : Lines(ReadFile(path))) {
        Step s{};
        if (std::sscanf(l.c_str(), "%d %d %d %d %d %d %d %d %d %d", &s.step, &s.frame, &s.x, &s.y, &s.dir, &s.action,
                        &s.phase, &s.stepsLeft, &s.running, &s.mark) == 10)
            steps.push_back(s);
    }
    return steps;
}

namespace {
// Little-endian: the bytes 36 04 00 00 give 0x436, or 1078. The cast to uint8_t keeps a byte of
// 0x80 or more from being sign-extended over the higher bytes. Callers check the bounds.
uint32_t U32(const std::string& b, size_t o) {
    return uint32_t(uint8_t(b[o])) | uint32_t(uint8_t(b[o + 1])) << 8 | uint32_t(uint8_t(b[o + 2])) << 16 |
           uint32_t(uint8_t(b[o + 3])) << 24;
}
uint16_t U16(const std::string& b, size_t o) { return uint16_t(uint8_t(b[o]) | uint8_t(b[o + 1]) << 8); }
}  // namespace

// The picture counts only when this returns true: an unsupported depth is found in the pixel loop,
// after pic has its size.
bool ReadBmp(const std::string& path, Picture* pic) {
    std::string b = ReadFile(path);
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
    uint32_t off = U32(b, 10), hsize = U32(b, 14);
    int32_t w = int32_t(U32(b, 18)), h = int32_t(U32(b, 22));
    int bpp = U16(b, 28);
    if (U32(b, 30) != 0 || w <= 0 || h == 0) return false;  // uncompressed only
    bool bottomUp = h > 0;
    if (h < 0) h = -h;
    uint32_t used = U32(b, 46);
    // A count of 0 means the full table, for example 16 colours at 4 bits.
    int colours = bpp <= 8 ? (used ? int(used) : 1 << bpp) : 0;
    std::vector<uint32_t> table;
    for (int i = 0; i < colours; ++i) {
        size_t o = 14 + hsize + size_t(i) * 4;
        if (o + 4 > b.size()) return false;
        table.push_back(uint32_t(uint8_t(b[o + 2])) << 16 | uint32_t(uint8_t(b[o + 1])) << 8 | uint8_t(b[o]));
    }
    // Rows are padded to whole 4-byte units: 10 pixels at 24 bits are 240 bits, which round up to
    // 32 bytes.
    size_t stride = (size_t(w) * size_t(bpp) + 31) / 32 * 4;
    if (off + stride * size_t(h) > b.size()) return false;
    pic->cx = w;
    pic->cy = h;
    pic->px.assign(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        // A bottom-up file stores its last row first, so with h = 120 the picture's row 0 is read
        // from stored row 119.
        size_t row = off + stride * size_t(bottomUp ? h - 1 - y : y);
        for (int x = 0; x < w; ++x) {
            uint32_t v;
            switch (bpp) {
            // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
            case 1: v = table.at((uint8_t(b[row + size_t(x) / 8]) >> (7 - x % 8)) & 1); break;
            case 4: v = table.at((uint8_t(b[row + size_t(x) / 2]) >> (x % 2 ? 0 : 4)) & 15); break;
            case 8: v = table.at(uint8_t(b[row + size_t(x)])); break;
            case 24: {
                size_t o = row + size_t(x) * 3;
                v = uint32_t(uint8_t(b[o + 2])) << 16 | uint32_t(uint8_t(b[o + 1])) << 8 | uint8_t(b[o]);
                break;
            }
            default: return false;
            }
            pic->px[size_t(y) * size_t(w) + size_t(x)] = v;
        }
    }
    return true;
}

GifInfo ReadGif(const std::string& path) {
    GifInfo info;
    int err = 0;
    GifFileType* g = DGifOpenFileName(path.c_str(), &err);
    if (!g) return info;
    if (DGifSlurp(g) == GIF_OK) {
        info.ok = true;
        info.cx = g->SWidth;
        info.cy = g->SHeight;
        for (int i = 0; i < g->ImageCount; ++i) {
            // A frame without a graphics control block keeps a delay of 0, so delaysCs has one
            // entry for each frame.
            GraphicsControlBlock gcb{};
            DGifSavedExtensionToGCB(g, i, &gcb);
            info.delaysCs.push_back(gcb.DelayTime);
        }
    }
    DGifCloseFile(g, &err);
    return info;
}

}  // namespace e2e
