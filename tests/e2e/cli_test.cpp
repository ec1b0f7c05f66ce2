// The nubo program's command line as a user meets it: help, errors, the
// saver's switches, a second instance, and the first run on a fresh machine.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <numeric>
#include <string>
#include <vector>

#include "runner.h"

namespace e2e {
namespace {

TEST(NuboCommandLine, HelpShowsTheOptionsButNotTheModuleDescription) {
    Result r = RunNubo({"--help"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("SCRNSAVE :Nubo"), std::string::npos) << r.out;
    for (const char* o :
         {"--screen", "--record", "--screenshot", "--trace", "--steps", "--seconds", "--input", "--ticks", "--profile"})
        EXPECT_NE(r.out.find(o), std::string::npos) << o;
    for (const char* backend : {"headless", "x11", "wayland"})
        EXPECT_NE(r.out.find(backend), std::string::npos) << backend;
    EXPECT_EQ(r.err, "");
}

TEST(NuboCommandLine, VersionIsOneLine) {
    Result r = RunNubo({"--version"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "nubo " NUBO_VERSION "\n");
    EXPECT_EQ(r.err, "");
}

// An option of the screen in memory is refused on a real display however its
// value compares with the default, and before any display is opened.
TEST(NuboCommandLine, HeadlessOptionsOnARealDisplayAreRefusedAsGiven) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string err;
    } cases[] = {
        {{"--backend", "x11", "--screen", "640x480", "/s"}, 2, "nubo: --screen works on the headless backend only\n"},
        {{"--backend", "x11", "--screen", "800x600", "/s"}, 2, "nubo: --screen works on the headless backend only\n"},
        {{"--backend", "x11", "--ticks", "0", "/s"}, 2, "nubo: --ticks works on the headless backend only\n"},
        {{"--backend", "wayland", "--screen", "640x480", "/s"},
         2,
         "nubo: --screen works on the headless backend only\n"},
        {{"--backend", "wayland", "--trace", "/dev/null", "--ticks", "0", "/s"},
         2,
         "nubo: --ticks works on the headless backend only\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        Result r = RunNubo(c.args, At(dir.path));
        EXPECT_EQ(r.exitCode, c.exitCode) << c.err;
        EXPECT_EQ(r.err, c.err);
    }
    // The same with options for every backend goes on to the display, which is not there.
    TempDir dir;
    Result r = RunNubo({"--backend", "x11", "--timer-ms", "55", "--profile", "s:k=v", "/s"}, At(dir.path));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(ListDir(dir.path), std::vector<std::string>{});
}

TEST(NuboCommandLine, BadOptionsAreOneLineErrorsAndNothingRuns) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--foo", "/s"}, "nubo: unknown option '--foo'\n"},                                                      // 1
        {{"/s", "--screen", "big"}, "nubo: bad value 'big' for --screen (expected WxH, each 1 to 8192)\n"},       // 2
        {{"--steps"}, "nubo: option '--steps' needs a value\n"},                                                  // 3
        {{"-root"}, "nubo: -root is not supported on the headless backend yet\n"},                                // 4
        {{"-window-id", "0x40001"}, "nubo: -window-id is not supported on the headless backend yet\n"},           // 5
        {{"--desktop", "/nonexistent.png", "/s"}, "nubo: cannot read the desktop picture '/nonexistent.png'\n"},  // 6
        {{"--trace", "/nonexistent/t.txt", "/s"},
         "nubo: cannot write '/nonexistent/t.txt': No such file or directory\n"},  // 7
        {{"--record", "/nonexistent/r.gif", "/s"},
         "nubo: cannot write '/nonexistent/r.gif': No such file or directory\n"},  // 8
    };
    for (const Case& c : cases) {
        TempDir cwd;
        Result r = RunNubo(c.args, At(cwd.path));
        EXPECT_EQ(r.exitCode, 2) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(Exists(cwd.File("nubo.gif"))) << c.err;
    }
}

TEST(NuboCommandLine, AScreenshotThatCannotBeWrittenFailsBeforeTheRun) {
    TempDir dir;
    Result r = RunNubo({"--steps", "2", "--trace", dir.File("t.txt"), "--screenshot", "/nonexistent/s.png", "/s"},
                       At(dir.path));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "nubo: cannot write '/nonexistent/s.png': No such file or directory\n");
    EXPECT_FALSE(Exists(dir.File("t.txt")));
}

TEST(NuboCommandLine, ABadInputScriptNamesItsLineAndNothingRuns) {
    TempDir dir;
    std::string script = dir.File("in.txt");
    WriteFile(script, "# ends the saver\n1000 key SPACE\n1200 key FOO\n");
    std::string trace = dir.File("trace.txt");
    Result r = RunNubo({"--input", script, "--trace", trace, "/s"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "nubo: '" + script + "':3: unknown key 'FOO'\n");
    EXPECT_FALSE(Exists(trace));
    r = RunNubo({"--input", dir.File("missing.txt"), "/s"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "nubo: '" + dir.File("missing.txt") + "': cannot read: No such file or directory\n");
}

TEST(NuboCommandLine, TheSixSaverSwitchesRunTheSaverEverythingElseConfigures) {
    struct Case {
        std::string cmd;  // "" : no command line at all
        bool saver;
    } cases[] = {
        {"/s", true},  {"-s", true},  {"s", true},  {"/S", true},  {"-S", true}, {"S", true},
        {"/c", false}, {"-c", false}, {"c", false}, {"/C", false}, {"", false},  {"/x", false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string trace = dir.File("trace.txt"), script = dir.File("in.txt");
        // Escape closes the settings dialog where one comes up; the saver ends before it.
        WriteFile(script, "10000 key ESCAPE\n");
        std::vector<std::string> args{"--trace", trace, "--steps", "2", "--input", script};
        if (!c.cmd.empty()) args.push_back(c.cmd);
        Result r = RunNubo(args, At(dir.path));
        EXPECT_EQ(r.exitCode, c.saver ? 0 : 1) << "'" << c.cmd << "' " << r.err;
        EXPECT_EQ(ReadTrace(trace).size(), c.saver ? 2u : 0u) << "'" << c.cmd << "'";
    }
    // Several words are one command line, which is not a saver switch.
    TempDir dir;
    std::string trace = dir.File("trace.txt");
    Result r = RunNubo({"--trace", trace, "--steps", "2", "/s", "now"}, At(dir.path));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(ReadTrace(trace).empty());
}

TEST(NuboCommandLine, ASecondInstanceOpensNoOutputAndDoesNotStartTheSaver) {
    TempDir windir;
    std::string lock = windir.File("nubo-headless.lock");
    int fd = open(lock.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);  // as a running nubo holds it

    // The first one's recording is in the folder; the second may touch nothing.
    TempDir dir;
    const std::string first = "the first nubo's recording, still being written";
    WriteFile(dir.File("r.gif"), first);
    const std::vector<std::string> runs[] = {
        {"--trace", dir.File("t.txt"), "--record", dir.File("r.gif"), "--screenshot", dir.File("s.png"), "--steps", "3",
         "/s"},
        {"/s"},  // not even the default recording
    };
    for (const std::vector<std::string>& args : runs) {
        Result r = RunNubo(args, At(dir.path, windir.path));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "nubo: another Nubo is running; no output is written\n");
        EXPECT_EQ(ReadFile(dir.File("r.gif")), first);
        EXPECT_EQ(ListDir(dir.path), std::vector<std::string>{"r.gif"});
    }

    // The lock goes with its holder: then the saver runs.
    close(fd);
    std::string trace = dir.File("trace.txt");
    Result r = RunNubo({"--trace", trace, "--steps", "3", "/s"}, At(dir.path, windir.path));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadTrace(trace).size(), 3u);
}

TEST(NuboCommandLine, WithoutADisplayOrOutputTheSaverRecordsThirtySeconds) {
    TempDir dir;
    Result r = RunNubo({"/s"}, At(dir.path));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "nubo: no display; recording 30 seconds to nubo.gif\n");
    GifInfo g = ReadGif(dir.File("nubo.gif"));
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(g.cx, 640);
    EXPECT_EQ(g.cy, 480);
    // One frame per animation step (every 165 ms) and a few more.
    EXPECT_GE(g.delaysCs.size(), 30000u / 165);
    int total = std::accumulate(g.delaysCs.begin(), g.delaysCs.end(), 0);
    EXPECT_NEAR(total, 3000, 1) << "plays at the pace of the run";
}

TEST(NuboCommandLine, WithADisplayHeadlessIsForcedAndItsOptionsNeedIt) {
    // A display picks x11, where a screen in memory's options mean nothing.
    TempDir dir;
    Result r = RunNubo({"--seconds", "2.5", "/s"}, WithEnv(At(dir.path), "DISPLAY", ":99"));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "nubo: --seconds works on the headless backend only\n");
    // Forced, the run is the same as without a display; only the words differ.
    r = RunNubo({"--headless", "--seconds", "2.5", "/s"}, WithEnv(At(dir.path), "DISPLAY", ":99"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "nubo: recording 2.5 seconds to nubo.gif\n");
    GifInfo g = ReadGif(dir.File("nubo.gif"));
    ASSERT_TRUE(g.ok);
    EXPECT_NEAR(std::accumulate(g.delaysCs.begin(), g.delaysCs.end(), 0), 250, 1);
    // An output of its own: nothing else is recorded.
    TempDir other;
    r = RunNubo({"--steps", "3", "--screenshot", other.File("s.png"), "/s"}, At(other.path));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(Exists(other.File("s.png")));
    EXPECT_FALSE(Exists(other.File("nubo.gif")));
}

// A script may end the saver before the recording's length: the message
// says the recording lasts until the run ends, and the recording does.
TEST(NuboCommandLine, WithAScriptTheRecordingLastsUntilTheRunEnds) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{}, "nubo: no display; recording to nubo.gif until the run ends, at most 30 seconds\n"},
        {{"--seconds", "10"}, "nubo: no display; recording to nubo.gif until the run ends, at most 10 seconds\n"},
        {{"--steps", "100"}, "nubo: no display; recording to nubo.gif until the run ends, at most 100 steps\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ASSERT_TRUE(WriteFile(dir.File("keys.txt"), "3000 key SPACE\n"));
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--input", dir.File("keys.txt"), "/s"});
        Result r = RunNubo(args, At(dir.path));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, c.err);
        GifInfo g = ReadGif(dir.File("nubo.gif"));
        ASSERT_TRUE(g.ok) << c.err;
        EXPECT_NEAR(std::accumulate(g.delaysCs.begin(), g.delaysCs.end(), 0), 300, 20) << "3 seconds: " << c.err;
    }
    // A script of comments alone ends nothing: the length is said as it is.
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.File("keys.txt"), "# nothing\n"));
    Result r = RunNubo({"--seconds", "2", "--input", dir.File("keys.txt"), "/s"}, At(dir.path));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "nubo: no display; recording 2 seconds to nubo.gif\n");
}

// Without a display (over ssh, say) the settings dialog would be seen and
// answered by nobody: one line says so, and nothing runs.  Forced, driven or
// shown, the headless dialog runs as before.
TEST(NuboCommandLine, WithoutADisplayTheSettingsSayTheyNeedOne) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"/c"}, std::vector<std::string>{},
                                                 std::vector<std::string>{"--seconds", "1", "x"}}) {
        TempDir dir, windir;
        Result r = RunNubo(args, At(dir.path, windir.path));
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(r.err, "nubo: no display; the settings need one\n");
        EXPECT_EQ(ListDir(windir.path), std::vector<std::string>{}) << "nothing ran";
        EXPECT_EQ(ListDir(dir.path), std::vector<std::string>{});
    }
    TempDir dir, windir;
    ASSERT_TRUE(WriteFile(dir.File("in.txt"), "500 key alt+c\n800 key RETURN\n"));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--headless", "--seconds", "1", "/c"},
          std::vector<std::string>{"--backend", "headless", "--seconds", "1", "/c"},
          std::vector<std::string>{"--seconds", "1", "--screenshot", dir.File("s.png"), "/c"},
          std::vector<std::string>{"--input", dir.File("in.txt"), "/c"}}) {
        Result r = RunNubo(args, At(dir.path, windir.path));
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(r.err, "") << args.front();
    }
    EXPECT_TRUE(Exists(dir.File("s.png")));
    EXPECT_NE(ReadFile(windir.File("control.ini")).find("Clear=0"), std::string::npos) << "the script's OK saved";
}

}  // namespace
}  // namespace e2e
