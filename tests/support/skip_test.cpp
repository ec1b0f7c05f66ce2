// NUBO_SKIP_WITHOUT: a skip with its reason outside CI, a failure naming what
// is missing in CI.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

// Runs the probe program through a shell once per CI setting, then checks its exit code and output
// against whether that setting should turn the missing server into a failure.
struct Outcome {
    int exitCode = -1;
    std::string out;
};

// The probe, run with `env` before it ("CI=true", "-u CI", ...).
Outcome RunProbe(const std::string& env) {
    Outcome o;
    // The shell splits `env` into words, so "-u CI" removes a CI variable inherited from this
    // test's own environment.
    std::string cmd = "env " + env + " " + NUBO_SKIP_PROBE + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return o;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) o.out.append(buf, n);
    int status = pclose(p);
    // Anything but a normal exit gives -1, as a failed popen does, which matches neither expected
    // code, 0 or 1.
    o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

TEST(SkipWithout, IsASkipOutsideCiAndAFailureInIt) {
    struct Case {
        const char* env;
        bool fails;
    } cases[] = {
        {"-u CI", false},  {"CI=", false},    {"CI=false", false}, {"CI=0", false},
        {"CI=true", true}, {"CI=TRUE", true}, {"CI=1", true},
    };
    const std::string reason = "Xprobe is not installed (.ci/deps installs it)";
    for (const Case& c : cases) {
        Outcome o = RunProbe(c.env);
        // GoogleTest exits with 0 for a skip as for a pass, so the text checks below must tell
        // them apart.
        EXPECT_EQ(o.exitCode, c.fails ? 1 : 0) << c.env << "\n" << o.out;
        EXPECT_NE(o.out.find(reason), std::string::npos) << c.env << ": the reason, named\n" << o.out;
        EXPECT_EQ(o.out.find("ran on past the skip"), std::string::npos) << c.env;
        if (c.fails) {
            EXPECT_NE(o.out.find("CI=true, so this test may not be skipped"), std::string::npos) << o.out;
            EXPECT_NE(o.out.find("[  FAILED  ] Probe.NeedsAServerThatIsNotThere"), std::string::npos) << o.out;
        } else {
            EXPECT_NE(o.out.find("[  SKIPPED ] Probe.NeedsAServerThatIsNotThere"), std::string::npos) << o.out;
        }
    }
}

}  // namespace
