// Settings the saver cannot use, as a user meets them: the saver still runs,
// and says once on standard error which path it could not use.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "runner.h"

namespace e2e {
namespace {

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(NuboSettings, AnUnusableWindowsDirectoryIsSaidAndTheSaverRuns) {
    TempDir dir;
    std::string windir = dir.File("windir");
    ASSERT_TRUE(WriteFile(windir, "not a folder\n"));
    Result r = RunNubo({"--steps", "3", "--trace", dir.File("t.txt"), "/s"}, At(dir.path, windir));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadTrace(dir.File("t.txt")).size(), 3u);
    EXPECT_EQ(Count(r.err, "nubo: cannot use the Windows directory '" + windir +
                               "' (Not a directory); settings take their defaults\n"),
              1)
        << r.err;
}

// OK in the settings dialog saves two settings.  While another program
// holds the settings' lock, the dialog waits for it once, not once for each,
// and standard error says the settings were not saved.
TEST(NuboSettings, OkWhileAnotherProgramHoldsTheLockWaitsOnceAndSaysSo) {
    TempDir dir, windir;
    ASSERT_TRUE(WriteFile(windir.File("control.ini"), "[Screen Saver.Nubo]\nClear=1\n"));
    int held = open(windir.File("control.ini.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    ASSERT_TRUE(WriteFile(dir.File("in.txt"), "500 key alt+c\n800 key RETURN\n"));
    auto start = std::chrono::steady_clock::now();
    Result r = RunNubo({"--input", dir.File("in.txt"), "/c"}, At(dir.path, windir.path));
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    close(held);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err,
              "nubo: '" + windir.File("control.ini.lock") + "' is held by another program; a setting is not saved\n");
    EXPECT_EQ(ReadFile(windir.File("control.ini")), "[Screen Saver.Nubo]\nClear=1\n");
    // The wait is 3 seconds; two of them would be 6.
    EXPECT_GE(took, 3000);
    EXPECT_LT(took, 5500) << "the dialog waited for each setting";
}

// control.ini replaced by a folder: the start says the settings take their
// defaults, and OK says once that they are not saved.
TEST(NuboSettings, ASettingsFileThatIsAFolderSaysAtOkThatNothingIsSaved) {
    TempDir dir, windir;
    ASSERT_EQ(mkdir(windir.File("control.ini").c_str(), 0700), 0);
    ASSERT_TRUE(WriteFile(dir.File("in.txt"), "500 key alt+c\n800 key RETURN\n"));
    Result r = RunNubo({"--input", dir.File("in.txt"), "/c"}, At(dir.path, windir.path));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    const std::string ini = "'" + windir.File("control.ini") + "'";
    EXPECT_EQ(r.err, "nubo: cannot read " + ini +
                         " (Is a directory); settings take their defaults\n"
                         "nubo: cannot write " +
                         ini + " (Is a directory); a setting is not saved\n");
}

}  // namespace
}  // namespace e2e
