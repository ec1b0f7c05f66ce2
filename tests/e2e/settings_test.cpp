// Settings the saver cannot use, as a user meets them: the saver still runs,
// and says once on standard error which path it could not use.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace e2e
