// nubo /s on a real X server: it covers the screen, takes the keyboard and
// pointer, shows the desktop it found, and ends on a key or a real movement.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "runner.h"
#include "xserver.h"

using namespace x11e2e;

namespace {

constexpr int kCx = 640, kCy = 480;
constexpr uint32_t kDesktop = 0x336699;

class Saver : public ::testing::Test {
protected:
    void SetUp() override {
        if (!x_.ok()) GTEST_SKIP() << x_.why();
        x_.PaintRoot(kDesktop);
        x_.Run("xdotool mousemove 200 200");
    }
    e2e::RunOptions Opts(bool clear = true) {
        e2e::RunOptions o = e2e::At(dir_.path, dir_.path);
        o.display = true;
        o.env["DISPLAY"] = x_.Name();
        o.env["XSCREENSAVER_WINDOW"] = "";
        o.timeoutSeconds = 30;
        e2e::WriteFile(dir_.File("control.ini"),
                       std::string("[Screen Saver.Nubo]\nClear=") + (clear ? "1" : "0") + "\n");
        return o;
    }
    // Starts nubo /s and waits until it covers the screen with both grabs.
    e2e::Running Start(const std::vector<std::string>& args, const e2e::RunOptions& o) {
        e2e::Running run = e2e::StartNubo(args, o);
        EXPECT_TRUE(
            WaitFor([&] { return x_.CoveringWindows() == 1 && x_.KeyboardGrabbed() && x_.PointerGrabbed(); }, 5000))
            << "no covering window with the grabs";
        return run;
    }
    bool Running(const e2e::Running& run) { return kill(run.pid, 0) == 0 && waitpid(run.pid, nullptr, WNOHANG) == 0; }
    // After the end: the screen is given back.
    void ExpectScreenBack() {
        EXPECT_EQ(x_.CoveringWindows(), 0);
        EXPECT_FALSE(x_.KeyboardGrabbed());
        EXPECT_FALSE(x_.PointerGrabbed());
    }

    XServer x_{kCx, kCy};
    e2e::TempDir dir_;
};

TEST_F(Saver, CoversTheScreenAndEndsOnAKey) {
    e2e::Running run = Start({"/s"}, Opts());
    // Clear=1: the desktop goes black under the creature.
    EXPECT_TRUE(WaitFor([&] { return x_.Grab(kCx / 2, 10, 1, 1) == std::vector<uint32_t>{0}; }, 3000));
    x_.Run("xdotool key x");
    int64_t t0 = NowMs();
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_LT(NowMs() - t0, 2000);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ExpectScreenBack();
    EXPECT_EQ(x_.Grab(kCx / 2, 10, 1, 1), std::vector<uint32_t>{kDesktop});
}

TEST_F(Saver, AMoveOfTwoPixelsIsNoEndAndOneOfMoreThanThreeIs) {
    e2e::Running run = Start({"/s"}, Opts());
    // The first movement only sets where the cursor was.
    x_.Run("xdotool mousemove 201 200");
    usleep(300 * 1000);
    x_.Run("xdotool mousemove 203 200");
    usleep(300 * 1000);
    x_.Run("xdotool mousemove 201 202");
    usleep(500 * 1000);
    EXPECT_TRUE(Running(run)) << "ended on a move of 2 pixels";
    x_.Run("xdotool mousemove 205 200");
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ExpectScreenBack();
}

TEST_F(Saver, ClickWarpsThePointerWithoutEndingItByItselfAndEnds) {
    // A click ends the saver; the saver's nudge of the cursor moves the real
    // pointer, which must not count as a second, stale movement.
    e2e::Running run = Start({"/s"}, Opts());
    x_.Run("xdotool click 1");
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ExpectScreenBack();
}

TEST_F(Saver, EndSignalsEndItCleanlyAndQuickly) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        e2e::Running run = Start({"/s"}, Opts());
        usleep(300 * 1000);
        int64_t t0 = NowMs();
        kill(run.pid, sig);
        e2e::Result r = e2e::FinishNubo(run);
        EXPECT_LT(NowMs() - t0, 1000) << strsignal(sig);
        EXPECT_EQ(r.exitCode, 0) << strsignal(sig) << r.err;
        ExpectScreenBack();
    }
}

TEST_F(Saver, WithoutClearingTheCreatureRoamsOverTheDesktopAndLeavesBlackMarks) {
    // A quick tick, so that the creature squats soon.
    std::string trace = dir_.File("trace.txt");
    e2e::Running run = Start({"--timer-ms", "5", "--trace", "/dev/stdout", "/s"}, Opts(false));
    std::vector<uint32_t> shot;
    size_t desktop = 0, black = 0, other = 0;
    bool seen = WaitFor(
        [&] {
            shot = x_.Grab(0, 0, kCx, kCy);
            desktop = black = other = 0;
            for (uint32_t p : shot) (p == kDesktop ? desktop : p == 0 ? black : other)++;
            return black > 20 && other > 20;
        },
        20000);
    EXPECT_TRUE(seen) << "black " << black << ", creature " << other;
    // Most of the screen is still the desktop that was there.
    EXPECT_GT(desktop, shot.size() * 9 / 10);
    kill(run.pid, SIGTERM);
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(r.out.empty()) << "no trace";
    ExpectScreenBack();
}

TEST_F(Saver, ScaleShowsEachPixelAsABlock) {
    e2e::Running run = Start({"--scale", "2", "/s"}, Opts());
    usleep(800 * 1000);
    std::vector<uint32_t> shot = x_.Grab(0, 0, kCx, kCy);
    int odd = 0;
    for (int y = 0; y < kCy; y += 2)
        for (int x = 0; x < kCx; x += 2) {
            uint32_t p = shot[size_t(y) * kCx + size_t(x)];
            if (shot[size_t(y) * kCx + size_t(x + 1)] != p || shot[size_t(y + 1) * kCx + size_t(x)] != p ||
                shot[size_t(y + 1) * kCx + size_t(x + 1)] != p)
                ++odd;
        }
    EXPECT_EQ(odd, 0);
    x_.Run("xdotool key Escape");
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_F(Saver, TakesThePointerAnotherClientHeldOnceItIsFreeAndSaysSoOnce) {
    Display* other = XOpenDisplay(x_.Name().c_str());
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(
        XGrabPointer(other, DefaultRootWindow(other), False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime),
        GrabSuccess);
    XSync(other, False);
    e2e::Running run = e2e::StartNubo({"/s"}, Opts());
    ASSERT_TRUE(WaitFor([&] { return x_.CoveringWindows() == 1 && x_.KeyboardGrabbed(); }, 5000));
    // Longer than a start's moment: said.
    usleep(1500 * 1000);
    XUngrabPointer(other, CurrentTime);
    XSync(other, False);
    EXPECT_TRUE(WaitFor([&] { return x_.PointerGrabbed(); }, 2000)) << "the saver did not take the pointer";
    x_.Run("xdotool click 1");
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err,
              "nubo: cannot grab the pointer (another client holds it); the saver keeps trying\n"
              "nubo: the saver has the pointer now\n");
    ExpectScreenBack();
    XCloseDisplay(other);
}

TEST(X11Display, OneThatCannotBeOpenedIsAOneLineErrorAndExitCodeOne) {
    e2e::TempDir dir;
    e2e::RunOptions o = e2e::At(dir.path, dir.path);
    o.display = true;
    o.env["DISPLAY"] = ":9999";
    e2e::Result r = e2e::RunNubo({"/s"}, o);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "nubo: cannot open display :9999\n");
    EXPECT_FALSE(e2e::Exists(dir.File("nubo.gif")));
    // Forced, without any display.
    o.env["DISPLAY"] = "";
    r = e2e::RunNubo({"--backend", "x11", "/s"}, o);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "nubo: cannot open display (none)\n");
}

}  // namespace
