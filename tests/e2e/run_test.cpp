// Runs of the real saver, headless: how input ends them, what the screen
// shows, that they are repeatable, leave nothing behind, and stop when a
// password prompt would wait for ever.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "platform/gdi/png.h"
#include "runner.h"

namespace e2e {
namespace {

// Steps made by a saver run with the given input script (no end of its own
// before 20 s), and its exit code.
struct ScriptRun {
    int exitCode;
    size_t steps;
    std::string err;
};

ScriptRun RunWithInput(const std::string& script, std::vector<std::string> more = {}) {
    TempDir dir;
    WriteFile(dir.File("in.txt"), script);
    std::vector<std::string> args{"--input", dir.File("in.txt"), "--trace", dir.File("trace.txt"), "--seconds", "20"};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back("/s");
    Result r = RunNubo(args, At(dir.path));
    return {r.exitCode, ReadTrace(dir.File("trace.txt")).size(), r.err};
}

TEST(NuboRun, AKeyOrAButtonEndsTheSaverAtItsTime) {
    ScriptRun at1000 = RunWithInput("1000 key SPACE\n");
    EXPECT_EQ(at1000.exitCode, 0) << at1000.err;
    // Steps every third 55 ms tick from the first: 55, 220, ..., 880.
    EXPECT_EQ(at1000.steps, 6u);
    for (const char* script : {"1000 key RETURN\n", "1000 key alt+TAB\n", "1000 down left\n", "1000 down right\n",
                               "1000 down middle\n", "1000 keydown F1\n"}) {
        ScriptRun r = RunWithInput(script);
        EXPECT_EQ(r.exitCode, 0) << script << r.err;
        EXPECT_EQ(r.steps, at1000.steps) << script;
    }
    // Typed characters and key releases alone do not end it.
    ScriptRun typed = RunWithInput("500 type hello\n600 keyup A\n2000 key SPACE\n");
    EXPECT_EQ(typed.exitCode, 0);
    EXPECT_GT(typed.steps, at1000.steps + 5);
}

TEST(NuboRun, AMouseMoveOfMoreThanThreePixelsEndsTheSaver) {
    ScriptRun keyAt1500 = RunWithInput("1500 key SPACE\n");
    ScriptRun keyAt1000 = RunWithInput("1000 key SPACE\n");
    ASSERT_LT(keyAt1000.steps, keyAt1500.steps);
    // The first move only records where the cursor is; 2 right and 1 down is
    // not enough; 4 more to the right is.
    ScriptRun moved = RunWithInput("500 move 100 100\n1000 move 102 101\n1500 move 106 101\n");
    EXPECT_EQ(moved.exitCode, 0) << moved.err;
    EXPECT_EQ(moved.steps, keyAt1500.steps);
    // A click somewhere else ends it too: its move comes first.
    ScriptRun clicked = RunWithInput("500 move 100 100\n1000 click 300 200\n");
    EXPECT_EQ(clicked.steps, keyAt1000.steps);
}

TEST(NuboRun, ARunIsDeterminedByTheStartOfTheClock) {
    auto trace = [](const std::string& ticks) {
        TempDir dir;
        Result r = RunNubo({"--ticks", ticks, "--steps", "300", "--trace", dir.File("t.txt"), "/s"}, At(dir.path));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return ReadFile(dir.File("t.txt"));
    };
    std::string a = trace("4660"), b = trace("4660");
    EXPECT_EQ(Lines(a).size(), 300u);
    EXPECT_EQ(a, b);
    // Only the low 16 bits seed the random source.
    EXPECT_EQ(trace(std::to_string(4660 + 65536 * 3)), a);
    EXPECT_NE(trace("4661"), a);
}

TEST(NuboRun, TheTimerTickSetsThePace) {
    ScriptRun normal = RunWithInput("", {"--seconds", "1"});
    ScriptRun fast = RunWithInput("", {"--seconds", "1", "--timer-ms", "10"});
    EXPECT_EQ(normal.exitCode, 0);
    EXPECT_EQ(fast.exitCode, 0);
    // Every third tick animates, from the first; the end key at 1000 ms comes
    // before a tick due then.
    EXPECT_EQ(normal.steps, 6u);  // 55, 220, ..., 880
    EXPECT_EQ(fast.steps, 33u);   // 10, 40, ..., 970
}

TEST(NuboRun, TenThousandStepsLeaveNothingAlive) {
    TempDir dir;
    Result r = RunNubo({"--steps", "10000", "--trace", dir.File("t.txt"), "--screen", "1024x768", "/s"},
                       WithEnv(At(dir.path), "NUBO_CHECK_LEAKS", "1"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("nubo: live when WinMain returned: none\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nubo: live at exit: none\n"), std::string::npos) << r.err;
    std::vector<Step> steps = ReadTrace(dir.File("t.txt"));
    ASSERT_EQ(steps.size(), 10000u);
    for (size_t i = 0; i < steps.size(); ++i) ASSERT_EQ(steps[i].step, int(i + 1));
}

TEST(NuboRun, APasswordPromptThatIsNotAnsweredIsStopped) {
    TempDir windir;
    WriteFile(windir.File("control.ini"), "[Screen Saver.Nubo]\r\nPWProtected=1\r\n");
    TempDir dir;
    Result r = RunNubo({"--steps", "3", "--trace", dir.File("t.txt"), "/s"}, At(dir.path, windir.path));
    EXPECT_EQ(r.exitCode, 124) << r.err;
    EXPECT_NE(r.err.find("nubo: the run did not end; stopped at "), std::string::npos) << r.err;
    EXPECT_GE(ReadTrace(dir.File("t.txt")).size(), 3u);
}

// Where the creature's picture lies on the screen in a step: frames 5 to 10
// and 19 are landscape and drawn 50 left and 50 lower than the position.
struct Box {
    int left, top;
};
Box DrawnAt(const Step& s) {
    bool landscape = (s.frame >= 5 && s.frame <= 10) || s.frame == 19;
    return landscape ? Box{s.x - 50, s.y + 50} : Box{s.x, s.y};
}

TEST(NuboRun, TheScreenshotShowsTheTracedFrameAtTheTracedPlace) {
    for (const char* ticks : {"0", "777", "31337"}) {
        TempDir dir;
        std::string shot = dir.File("shot.png"), trace = dir.File("t.txt");
        Result r =
            RunNubo({"--ticks", ticks, "--steps", "40", "--trace", trace, "--screenshot", shot, "/s"}, At(dir.path));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::vector<Step> steps = ReadTrace(trace);
        ASSERT_EQ(steps.size(), 40u);
        nubo::Pixmap screen;
        ASSERT_TRUE(nubo::ReadPng(shot.c_str(), &screen));
        ASSERT_EQ(screen.cx, 640);
        ASSERT_EQ(screen.cy, 480);

        const Step& last = steps.back();
        int id = 22 * last.dir + last.frame - 1;
        Picture colour, mask;
        ASSERT_TRUE(
            ReadBmp(std::string(NUBO_SOURCE_DIR) + "/saver/res/dib/" + std::to_string(300 + id) + ".bmp", &colour));
        ASSERT_TRUE(
            ReadBmp(std::string(NUBO_SOURCE_DIR) + "/saver/res/dib/" + std::to_string(400 + id) + ".bmp", &mask));
        ASSERT_EQ(colour.cx, mask.cx);
        Box at = DrawnAt(last);
        int inside = 0, wrong = 0;
        for (int y = 0; y < mask.cy; ++y)
            for (int x = 0; x < mask.cx; ++x) {
                int sx = at.left + x, sy = at.top + y;
                if (sx < 0 || sy < 0 || sx >= screen.cx || sy >= screen.cy) continue;
                if (mask.At(x, y) != 0) continue;  // outside the silhouette: the background shows
                ++inside;
                wrong += (screen.At(sx, sy) & 0xFFFFFF) != colour.At(x, y);
            }
        EXPECT_GT(inside, 1000) << ticks << ": the creature is on the screen";
        EXPECT_EQ(wrong, 0) << ticks << ": frame " << last.frame << " at " << at.left << "," << at.top;
        // With the clear setting on (the default) the rest is black, or white marks.
        int other = 0;
        for (int y = 0; y < screen.cy; ++y)
            for (int x = 0; x < screen.cx; ++x) {
                bool inBox = x >= at.left && x < at.left + mask.cx && y >= at.top && y < at.top + mask.cy;
                uint32_t p = screen.At(x, y) & 0xFFFFFF;
                if (!inBox && p != 0 && p != 0xFFFFFF) ++other;
            }
        EXPECT_EQ(other, 0) << ticks;
    }
}

// "Clear=0" from control.ini, or laid over it for one run by --profile,
// which leaves the file as it was (its bytes and its time) or absent.
TEST(NuboRun, WithoutClearingTheSaverRunsOverTheDesktop) {
    struct Case {
        const char* name;
        const char* controlIni;  // nullptr: none
        std::vector<std::string> options;
    } cases[] = {
        {"from the file", "[Screen Saver.Nubo]\r\nClear=0\r\n", {}},
        {"laid over the file", "[Screen Saver.Nubo]\r\nClear=1\r\n", {"--profile", "Screen Saver.Nubo:Clear=0"}},
        {"without a file", nullptr, {"--profile", "screen saver.nubo : clear = 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir windir;
        const std::string ini = windir.File("control.ini");
        const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};  // 2001, so that a rewrite shows
        if (c.controlIni) {
            WriteFile(ini, c.controlIni);
            ASSERT_EQ(utimensat(AT_FDCWD, ini.c_str(), old, 0), 0);
        }
        TempDir dir;
        // A picture smaller than the screen: centred, framed in the desktop teal.
        nubo::Pixmap desk(320, 240, 0x336699);
        ASSERT_TRUE(nubo::WritePng(dir.File("desk.png").c_str(), desk));
        std::string shot = dir.File("shot.png"), trace = dir.File("t.txt");
        std::vector<std::string> args = c.options;
        const std::vector<std::string> run{"--desktop", dir.File("desk.png"), "--steps", "5", "--trace",
                                           trace,       "--screenshot",       shot,      "/s"};
        args.insert(args.end(), run.begin(), run.end());
        Result r = RunNubo(args, At(dir.path, windir.path));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        nubo::Pixmap screen;
        ASSERT_TRUE(nubo::ReadPng(shot.c_str(), &screen));
        std::vector<Step> steps = ReadTrace(trace);
        ASSERT_FALSE(steps.empty());
        // Every pixel no step has drawn over is still the start-up picture.
        auto covered = [&](int x, int y) {
            for (const Step& s : steps) {
                Box b = DrawnAt(s);
                if (x >= b.left && x < b.left + 200 && y >= b.top && y < b.top + 200) return true;
            }
            return false;
        };
        int checked = 0, wrong = 0;
        for (int y = 0; y < 480; y += 4)
            for (int x = 0; x < 640; x += 4) {
                if (covered(x, y)) continue;
                bool inPicture = x >= 160 && x < 480 && y >= 120 && y < 360;
                uint32_t want = inPicture ? 0x336699 : 0x008080;
                ++checked;
                wrong += (screen.At(x, y) & 0xFFFFFF) != want;
            }
        EXPECT_GT(checked, 1000);
        EXPECT_EQ(wrong, 0);
        // The settings file as it was.
        if (!c.controlIni) {
            EXPECT_FALSE(Exists(ini));
            continue;
        }
        EXPECT_EQ(ReadFile(ini), c.controlIni);
        struct stat st;
        ASSERT_EQ(stat(ini.c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, old[1].tv_sec);
        EXPECT_EQ(st.st_mtim.tv_nsec, 0);
    }
}

TEST(NuboRun, TheRecordingPlaysAtThePaceOfTheRun) {
    TempDir dir;
    std::string gif = dir.File("run.gif");
    Result r = RunNubo({"--record", gif, "--steps", "20", "--screen", "800x600", "/s"}, At(dir.path));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    GifInfo g = ReadGif(gif);
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(g.cx, 800);
    EXPECT_EQ(g.cy, 600);
    EXPECT_GE(g.delaysCs.size(), 20u);
    // The 20th step comes at 55 + 19 * 165 ms and the run ends with it.
    int total = std::accumulate(g.delaysCs.begin(), g.delaysCs.end(), 0);
    EXPECT_NEAR(total * 10, 55 + 19 * 165, 10);
}

}  // namespace
}  // namespace e2e
