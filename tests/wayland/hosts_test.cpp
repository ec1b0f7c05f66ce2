// nubo under swayidle on a private headless sway, started by the README's own
// line with its timeouts made short: the saver starts when the session has
// been idle, and swaylock starts later while the saver still runs.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "runner.h"
#include "tests/support/skip.h"
#include "sway.h"

using namespace wle2e;
using e2e::HaveProgram;

namespace {

constexpr uint32_t kDesktop = 0x336699;

// The README's swayidle line, from "swayidle" on ("exec " is sway's).
std::string ReadmeSwayidleLine() {
    std::ifstream in(NUBO_SOURCE_DIR "/README.md");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("exec swayidle ", 0) == 0) return line.substr(5);
    return "";
}

// `what` with every " FROM " made " TO "; false when there was none.
bool ReplaceWord(std::string* what, const std::string& from, const std::string& to) {
    size_t at = what->find(" " + from + " ");
    if (at == std::string::npos) return false;
    for (; at != std::string::npos; at = what->find(" " + from + " ", at + 1)) what->replace(at + 1, from.size(), to);
    return true;
}

// The processes of `exe` that run under the sway whose runtime folder is
// `runtime` (by their environment), so that a parallel test's are left alone.
std::vector<pid_t> ProcessesUnder(const std::string& exe, const std::string& runtime) {
    std::vector<pid_t> out;
    for (pid_t pid : ProcessesOf(exe)) {
        std::ifstream env("/proc/" + std::to_string(pid) + "/environ");
        std::stringstream text;
        text << env.rdbuf();
        std::string all = text.str(), want = "XDG_RUNTIME_DIR=" + runtime;
        for (size_t at = 0; at < all.size();) {
            size_t end = all.find('\0', at);
            if (end == std::string::npos) end = all.size();
            if (all.compare(at, end - at, want) == 0) out.push_back(pid);
            at = end + 1;
        }
    }
    return out;
}

class Swayidle : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"swayidle", "swaylock"})
            if (!HaveProgram(tool))
                NUBO_SKIP_WITHOUT(std::string(tool) + " is not installed (.ci/deps --tests installs it)");
        if (!sway_.ok()) NUBO_SKIP_WITHOUT(sway_.why());
        ASSERT_TRUE(sway_.Background(kDesktop)) << "swaybg shows nothing";
        // `nubo` on the PATH is the nubo of this build.
        bin_ = dir_.File("bin");
        mkdir(bin_.c_str(), 0755);
        ASSERT_EQ(symlink(NUBO_EXE, (bin_ + "/nubo").c_str()), 0);
    }
    void TearDown() override {
        // swayidle and sway end with the fixture; what swayidle started has left it.
        for (const char* exe : {NUBO_EXE, "/usr/bin/swaylock"})
            for (pid_t p : ProcessesUnder(exe, Runtime())) kill(p, SIGKILL);
    }
    std::string Runtime() const { return sway_.Env().at("XDG_RUNTIME_DIR"); }
    bool Covered() {
        Picture p;
        return sway_.Capture("", &p) && p.At(p.cx / 2, p.cy / 2) == 0;
    }

    Sway sway_;
    e2e::TempDir dir_;
    std::string bin_;
};

TEST_F(Swayidle, TheReadmeLineStartsTheSaverThenLocksWhileItRuns) {
    std::string line = ReadmeSwayidleLine();
    ASSERT_FALSE(line.empty()) << "README.md has no line 'exec swayidle ...'";
    // 5 and 10 minutes become 1 and 4 seconds.
    ASSERT_TRUE(ReplaceWord(&line, "300", "1")) << line;
    ASSERT_TRUE(ReplaceWord(&line, "600", "4")) << line;
    e2e::WriteFile(dir_.File("control.ini"), "[Screen Saver.Nubo]\nClear=1\n");
    int64_t t0 = NowMs();
    ASSERT_GT(
        sway_.Spawn({"env", "PATH=" + bin_ + ":/usr/bin:/bin", "NUBO_WINDIR=" + dir_.path, "sh", "-c", "exec " + line}),
        0);

    ASSERT_TRUE(WaitFor([&] { return !ProcessesUnder(NUBO_EXE, Runtime()).empty(); }, 8000))
        << "swayidle never started the saver: " << line;
    int64_t saverAt = NowMs() - t0;
    EXPECT_TRUE(WaitFor([&] { return Covered(); }, 5000)) << "the saver does not cover the output";
    EXPECT_TRUE(ProcessesUnder("/usr/bin/swaylock", Runtime()).empty()) << "locked before the saver";

    // The lock comes while the saver still runs: swayidle did not wait for it.
    std::vector<pid_t> saverWhenLocked;
    ASSERT_TRUE(WaitFor(
        [&] {
            if (ProcessesUnder("/usr/bin/swaylock", Runtime()).empty()) return false;
            saverWhenLocked = ProcessesUnder(NUBO_EXE, Runtime());
            return true;
        },
        10000))
        << "swaylock never started while the saver ran: " << line;
    int64_t lockAt = NowMs() - t0;
    EXPECT_FALSE(saverWhenLocked.empty()) << "the saver had ended before the lock";
    EXPECT_GE(lockAt - saverAt, 2000) << "the lock did not wait for its own timeout";
}

}  // namespace
