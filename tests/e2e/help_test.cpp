// F1 in the change-password dialog of the real program, with control.hlp in
// the Windows directory as a careless or hostile hand leaves it: the viewer
// says what it cannot show, and the run ends as it always does.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/runner.h"

using namespace e2e;

namespace {

// Protection on, Set Password..., F1 there: the help viewer comes up.
constexpr const char* kAskForHelp = "300 key alt+p\n400 key alt+s\n600 key F1\n";

struct Env {
    TempDir dir, windir;
    std::string Help() const { return windir.File("control.hlp"); }
    Result Run() {
        WriteFile(dir.File("in.txt"), kAskForHelp);
        RunOptions o = At(dir.path, windir.path);
        o.timeoutSeconds = 30;
        return RunNubo({"--seconds", "2", "--input", dir.File("in.txt"), "/c"}, o);
    }
};

struct HelpFileCase {
    const char* name;
    std::function<bool(const std::string& path)> make;  // puts the trouble at path
};
void PrintTo(const HelpFileCase& c, std::ostream* os) { *os << c.name; }

bool Sparse(off_t size, const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok = fd >= 0 && ftruncate(fd, size) == 0;
    if (fd >= 0) close(fd);
    return ok;
}

class NuboHelpFile : public ::testing::TestWithParam<HelpFileCase> {};

// Each run ends by --seconds (Escape closes the viewer, then the dialogs),
// says nothing on standard error, and holds no more memory than a run that
// shows the program's own help file: nothing of the file was read.
TEST_P(NuboHelpFile, IsRefusedAndTheRunEndsAsAlways) {
    Env plain;
    Result base = plain.Run();
    ASSERT_EQ(base.exitCode, 1) << base.err;
    EXPECT_EQ(ReadFile(plain.Help()).rfind("# control.hlp", 0), 0u)
        << "the module's file, written where it was missing";

    Env e;
    ASSERT_TRUE(GetParam().make(e.Help()));
    Result r = e.Run();
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_LT(r.peakKb, base.peakKb + 32 * 1024) << "with its own file it took " << base.peakKb << " KB";
    struct stat st {};
    ASSERT_EQ(lstat(e.Help().c_str(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode) && st.st_size < 4096) << "the file of the module was written over it";
}

INSTANTIATE_TEST_SUITE_P(
    Table, NuboHelpFile,
    ::testing::Values(
        // 1. a FIFO: its open for reading waits for a writer that never comes
        HelpFileCase{"Fifo", [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; }},
        // 2. and 3. devices without end
        HelpFileCase{"LinkToDevZero", [](const std::string& p) { return symlink("/dev/zero", p.c_str()) == 0; }},
        HelpFileCase{"LinkToDevUrandom", [](const std::string& p) { return symlink("/dev/urandom", p.c_str()) == 0; }},
        // 4. a sparse file of 300 MB
        HelpFileCase{"Sparse300MB", [](const std::string& p) { return Sparse(300 << 20, p); }}),
    [](const ::testing::TestParamInfo<HelpFileCase>& i) { return std::string(i.param.name); });

}  // namespace
