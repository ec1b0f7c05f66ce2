// nubo /s under a private headless sway, in what only Wayland has: it hides
// the pointer, covers every output, follows an output's own scale, and ends
// when an output goes away or the compositor ends.  What it does the same on
// X11 (keys, movements, clicks, end signals, the desktop, --scale) is the
// table in tests/display.

#include <linux/input-event-codes.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <ostream>
#include <thread>

#include <gtest/gtest.h>

#include "runner.h"
#include "sway.h"
#include "tests/support/skip.h"

using namespace wle2e;

namespace {

constexpr uint32_t kDesktop = 0x336699;

// A run of nubo on a sway of the test's.
class OnSway {
protected:
    explicit OnSway(std::vector<OutputSpec> outputs) : sway_(std::move(outputs)) {}

    e2e::RunOptions Opts(bool clear = true) {
        e2e::RunOptions o = e2e::At(dir_.path, dir_.path);
        for (const auto& [k, v] : sway_.Env()) o.env[k] = v;
        o.timeoutSeconds = 30;
        e2e::WriteFile(dir_.File("control.ini"),
                       std::string("[Screen Saver.Nubo]\nClear=") + (clear ? "1" : "0") + "\n");
        return o;
    }
    // The output's centre is black: Clear=1 covered it.
    bool Covered(const std::string& output = "") {
        Picture p;
        return sway_.Capture(output, &p) && p.At(p.cx / 2, p.cy / 2) == 0;
    }
    bool Uncovered() {
        Picture p;
        return sway_.Capture("", &p) && p.At(p.cx / 2, p.cy / 2) == kDesktop;
    }
    // Starts nubo /s (Clear=1) and waits until it covers the output.
    e2e::Running Start(const std::vector<std::string>& args, const e2e::RunOptions& o) {
        e2e::Running run = e2e::StartNubo(args, o);
        EXPECT_TRUE(WaitFor([&] { return Covered(); }, 5000)) << "the output is not covered";
        return run;
    }
    bool Running(const e2e::Running& run) { return kill(run.pid, 0) == 0 && waitpid(run.pid, nullptr, WNOHANG) == 0; }

    Sway sway_;
    e2e::TempDir dir_;
};

class WaylandSaver : public OnSway, public ::testing::Test {
protected:
    WaylandSaver() : OnSway({OutputSpec{}}) {}
    void SetUp() override {
        if (!sway_.ok()) NUBO_SKIP_WITHOUT(sway_.why());
        ASSERT_TRUE(sway_.Background(kDesktop)) << "swaybg shows nothing";
    }
};

TEST_F(WaylandSaver, HidesThePointerOverTheOutput) {
    // A pointer device makes sway draw its arrow, unless the surface under it hides it.
    ASSERT_TRUE(sway_.PointerTo(1880, 1040));
    e2e::Running run = Start({"/s"}, Opts());
    Picture p;
    ASSERT_TRUE(sway_.Capture("", &p));
    int lit = 0;
    for (int y = 1040; y < 1072; ++y)
        for (int x = 1880; x < 1912; ++x) lit += p.At(x, y) != 0;
    EXPECT_EQ(lit, 0) << "the pointer shows over the saver";
    ASSERT_TRUE(sway_.Key("x"));
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_F(WaylandSaver, TheCompositorsEndEndsItWithOneLineAndExitCodeOne) {
    e2e::Running run = Start({"/s"}, Opts());
    sway_.Kill();
    int64_t t0 = NowMs();
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_LT(NowMs() - t0, 1000);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "nubo: lost the connection to the Wayland display " + sway_.Display() + "\n");
}

// Two outputs side by side: one saver's screen over both.
class WaylandTwoOutputs : public OnSway, public ::testing::Test {
protected:
    WaylandTwoOutputs() : OnSway({OutputSpec{640, 480}, OutputSpec{640, 480}}) {}
    void SetUp() override {
        if (!sway_.ok()) NUBO_SKIP_WITHOUT(sway_.why());
    }
};

TEST_F(WaylandTwoOutputs, BothAreCoveredAndTheCreatureCrossesFromOneToTheOther) {
    // The trace through a pipe, read as the creature goes.
    std::string fifo = dir_.File("trace.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::mutex lock;
    std::vector<int> xs;
    std::thread reader([&] {
        std::ifstream in(fifo);
        for (std::string line; std::getline(in, line);) {
            int step, frame, x;
            if (std::sscanf(line.c_str(), "%d %d %d", &step, &frame, &x) != 3) continue;
            std::lock_guard<std::mutex> g(lock);
            xs.push_back(x);
        }
    });
    e2e::Running run = Start({"--timer-ms", "5", "--trace", fifo, "/s"}, Opts());
    EXPECT_TRUE(WaitFor([&] { return Covered("HEADLESS-1") && Covered("HEADLESS-2"); }, 5000));
    // Its place goes from the first output's side of x = 640 to the second's.
    int first = -1;
    bool crossed = WaitFor(
        [&] {
            std::lock_guard<std::mutex> g(lock);
            if (xs.empty()) return false;
            first = xs.front();
            bool left = false, right = false;
            for (int x : xs) {
                left |= x < 560;
                right |= x >= 640;
            }
            return left && right;
        },
        60000);
    // And the second output shows it.
    bool shown = WaitFor(
        [&] {
            Picture p;
            if (!sway_.Capture("HEADLESS-2", &p)) return false;
            for (uint32_t px : p.px)
                if (px != 0) return true;
            return false;
        },
        5000);
    kill(run.pid, SIGTERM);
    e2e::Result r = e2e::FinishNubo(run);
    // A reader still waiting for a writer that never came gets its end.
    int unblock = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (unblock >= 0) close(unblock);
    reader.join();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(crossed) << "the creature stayed on one side of x = 640, from x = " << first;
    EXPECT_TRUE(shown) << "nothing drawn on the second output";
}

// A HiDPI output's own scale: each saver pixel as a 2 x 2 block of the
// output's pixels.  (--scale 2 does the same on both displays: tests/display.)
class WaylandHiDPI : public OnSway, public ::testing::Test {
protected:
    WaylandHiDPI() : OnSway({OutputSpec{1280, 960, 2}}) {}
    void SetUp() override {
        if (!sway_.ok()) NUBO_SKIP_WITHOUT(sway_.why());
    }
};

TEST_F(WaylandHiDPI, EachSaverPixelIsATwoByTwoBlock) {
    std::string trace = dir_.File("trace.txt");
    e2e::Running run = Start({"--trace", trace, "/s"}, Opts());
    usleep(800 * 1000);
    Picture shot;
    ASSERT_TRUE(sway_.Capture("", &shot));
    ASSERT_EQ(shot.cx, 1280);
    int odd = 0, lit = 0;
    for (int y = 0; y < shot.cy; y += 2)
        for (int x = 0; x < shot.cx; x += 2) {
            uint32_t p = shot.At(x, y);
            lit += p != 0;
            if (shot.At(x + 1, y) != p || shot.At(x, y + 1) != p || shot.At(x + 1, y + 1) != p) ++odd;
        }
    EXPECT_EQ(odd, 0);
    EXPECT_GT(lit, 0) << "no creature";
    kill(run.pid, SIGTERM);
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The saver's screen is 640 x 480: the creature turns back before 1280.
    for (const e2e::Step& s : e2e::ReadTrace(trace)) ASSERT_LT(s.x, 700);
}

// An output that goes away under the saver.  A sway inside a headless
// sway: each of its outputs is a window of the host, and closing that window
// takes the output away (sway removes its global and closes the layer
// surface on it).  The saver ends as a window destroyed by its host does:
// one line, exit code 0, and no prompt even with a password, for nothing of
// it shows any more; the outputs left show the desktop again.
struct UnplugCase {
    const char* name;
    int outputs;
    const char* unplugged;
    bool password;
};

void PrintTo(const UnplugCase& c, std::ostream* os) { *os << c.name; }

class WaylandUnplug : public ::testing::TestWithParam<UnplugCase> {
protected:
    WaylandUnplug() : host_({OutputSpec{1280, 720}}), sway_(GetParam().outputs, host_) {}
    void SetUp() override {
        if (!sway_.ok()) NUBO_SKIP_WITHOUT(sway_.why());
        ASSERT_TRUE(sway_.Background(kDesktop)) << "swaybg shows nothing";
    }
    bool CentreIs(const std::string& output, uint32_t rgb) {
        Picture p;
        return sway_.Capture(output, &p) && p.At(p.cx / 2, p.cy / 2) == rgb;
    }

    Sway host_;
    Sway sway_;
    e2e::TempDir dir_;
};

TEST_P(WaylandUnplug, EndsTheSaverWithOneLineAndExitCodeZero) {
    const UnplugCase& c = GetParam();
    if (c.password) {
        // Protection on, as the configuration dialog stores it.
        e2e::Result r = e2e::SetPasswordHunter2(dir_);
        ASSERT_EQ(r.exitCode, 1) << r.err;
    } else {
        ASSERT_TRUE(e2e::WriteFile(dir_.File("control.ini"), "[Screen Saver.Nubo]\nClear=1\n"));
    }
    e2e::RunOptions o = e2e::At(dir_.path, dir_.path);
    for (const auto& [k, v] : sway_.Env()) o.env[k] = v;
    o.timeoutSeconds = 30;
    e2e::Running run = e2e::StartNubo({"/s"}, o);
    ASSERT_TRUE(WaitFor([&] { return CentreIs("WL-1", 0) && CentreIs(c.unplugged, 0); }, 5000))
        << "the outputs are not covered";
    ASSERT_TRUE(sway_.Unplug(c.unplugged));
    int64_t t0 = NowMs();
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_LT(NowMs() - t0, 1000);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, std::string("nubo: the output ") + c.unplugged + " went away; the saver ends\n");
    if (c.outputs > 1) {
        EXPECT_TRUE(WaitFor([&] { return CentreIs("WL-1", kDesktop); }, 2000)) << "WL-1 is still covered";
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, WaylandUnplug,
                         ::testing::Values(UnplugCase{"TheOnlyOne", 1, "WL-1", false},
                                           UnplugCase{"OneOfTwoWithAPassword", 2, "WL-2", true}),
                         [](const ::testing::TestParamInfo<UnplugCase>& i) { return std::string(i.param.name); });

TEST(WaylandDisplay, OneThatCannotBeReachedIsAOneLineErrorAndExitCodeOne) {
    e2e::TempDir dir;
    e2e::RunOptions o = e2e::At(dir.path, dir.path);
    o.env["XDG_RUNTIME_DIR"] = dir.path;
    o.env["WAYLAND_DISPLAY"] = "nubo-none";
    e2e::Result r = e2e::RunNubo({"/s"}, o);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "nubo: cannot connect to Wayland display nubo-none\n");
    // Forced, without a display, and with nowhere to look for one.
    o.env["WAYLAND_DISPLAY"] = "";
    o.env["XDG_RUNTIME_DIR"] = "";
    r = e2e::RunNubo({"--backend", "wayland", "/s"}, o);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "nubo: cannot connect to Wayland display wayland-0\n");
    // X11's hack options are refused.
    o.env["WAYLAND_DISPLAY"] = "nubo-none";
    r = e2e::RunNubo({"-root"}, o);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "nubo: -root names an X11 window; use --backend x11\n");
}

}  // namespace
