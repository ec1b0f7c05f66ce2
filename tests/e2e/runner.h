// Starting the real nubo program for end-to-end tests, and reading what it
// leaves behind (trace, pictures, recordings).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace e2e {

// A fresh directory, removed with everything in it at the end of the test.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    std::string File(const std::string& name) const { return path + "/" + name; }
};

struct Result {
    int exitCode = -1;  // -1: killed by a signal or timed out
    std::string out, err;
    long peakKb = 0;  // the most memory it held (its maximum resident set)
};

struct RunOptions {
    std::string cwd;                         // the working directory ("" = the test's)
    std::string windir;                      // NUBO_WINDIR; "" = a fresh one for this run
    std::map<std::string, std::string> env;  // more variables ("" removes one)
    bool display = false;                    // keep DISPLAY (removed by default; WAYLAND_DISPLAY always is)
    int timeoutSeconds = 120;
    int umask = -1;          // the program's umask; -1: the test's
    long fileSizeLimit = 0;  // RLIMIT_FSIZE in bytes, SIGXFSZ ignored; 0: none
};

// Run options in the working directory cwd, with the Windows directory windir.
RunOptions At(const std::string& cwd, const std::string& windir = "");
RunOptions WithEnv(RunOptions o, const std::string& name, const std::string& value);

// Runs nubo with args (argv[0] added), waits for it and collects its output.
Result RunNubo(const std::vector<std::string>& args, const RunOptions& opts = {});

// Protection turned on and the password "Hunter2" stored (typed again as
// "hunter2"), as a user sets them: the dialogs of a headless configure run
// in dir, which holds control.ini.  Its result; exit code 1 when it ended by
// OK, as a configure run does.
Result SetPasswordHunter2(const TempDir& dir);

// The same in two halves, for a test that acts while nubo runs.
struct Running {
    pid_t pid = -1;
    int timeoutSeconds = 120;
    std::string err;                   // why it did not start
    std::unique_ptr<TempDir> scratch;  // its output capture and Windows directory
};
Running StartNubo(const std::vector<std::string>& args, const RunOptions& opts = {});
Result FinishNubo(Running& run);

// The names in a directory, sorted, without "." and "..".
std::vector<std::string> ListDir(const std::string& path);

std::string ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const std::string& text);
bool Exists(const std::string& path);
std::vector<std::string> Lines(const std::string& text);

// One trace line: step frame xPos yPos nDirection nAction nPhase nStepsLeft fRunning mark.
struct Step {
    int step, frame, x, y, dir, action, phase, stepsLeft, running, mark;
};
std::vector<Step> ReadTrace(const std::string& path);

// An uncompressed 1-, 4-, 8- or 24-bit BMP file as XRGB, top row first.
struct Picture {
    int cx = 0, cy = 0;
    std::vector<uint32_t> px;
    uint32_t At(int x, int y) const { return px[size_t(y) * size_t(cx) + size_t(x)]; }
};
bool ReadBmp(const std::string& path, Picture* pic);

// A GIF file: frame count, screen size and the delays.
struct GifInfo {
    bool ok = false;
    int cx = 0, cy = 0;
    std::vector<int> delaysCs;
};
GifInfo ReadGif(const std::string& path);

}  // namespace e2e
