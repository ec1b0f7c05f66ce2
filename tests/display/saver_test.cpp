// nubo /s on both real displays, one table of cases over two fixtures: a
// private Xvfb and a private headless sway.  Each case runs on both; what only
// one display has (X11's grabs, Wayland's outputs and scales) stays in that
// display's own suite.

#include <linux/input-event-codes.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <ostream>

#include <gtest/gtest.h>

#include "runner.h"
#include "sway.h"
#include "xserver.h"
#include "tests/support/skip.h"

namespace {

using e2e::NowMs;
using e2e::WaitFor;

constexpr uint32_t kDesktop = 0x336699;

// A real display of the test's, as a case sees it: a desktop of one colour,
// a pointer, a key, a capture of the whole screen, and whether the saver
// covers it.
class Screen {
public:
    virtual ~Screen() = default;
    virtual bool ok() const = 0;
    virtual std::string why() const = 0;
    virtual bool PaintDesktop(uint32_t rgb) = 0;
    virtual void AddEnvironment(e2e::RunOptions* o) const = 0;
    virtual bool PointerTo(int x, int y) = 0;
    virtual bool Click() = 0;
    virtual bool Key(const char* keysym) = 0;
    // 0xRRGGBB, top row first; empty when the capture fails.
    virtual std::vector<uint32_t> CaptureAll() = 0;
    // The saver covers the screen (and, where the display has them, holds
    // its grabs).
    virtual bool Covered() = 0;
    // The screen is given back: the desktop shows, nothing is held.
    virtual bool GivenBack() = 0;
    int cx = 0, cy = 0;
};

class X11Screen : public Screen {
public:
    X11Screen(int w, int h) : x_(w, h) { cx = w, cy = h; }
    bool ok() const override { return x_.ok(); }
    std::string why() const override { return x_.why(); }
    bool PaintDesktop(uint32_t rgb) override {
        x_.PaintRoot(rgb);
        return true;
    }
    void AddEnvironment(e2e::RunOptions* o) const override {
        o->display = true;
        o->env["DISPLAY"] = x_.Name();
        o->env["XSCREENSAVER_WINDOW"] = "";
    }
    bool PointerTo(int x, int y) override {
        return x_.Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y)) == 0;
    }
    bool Click() override { return x_.Run("xdotool click 1") == 0; }
    bool Key(const char* keysym) override { return x_.Run(std::string("xdotool key ") + keysym) == 0; }
    std::vector<uint32_t> CaptureAll() override { return x_.Grab(0, 0, cx, cy); }
    bool Covered() override { return x_.CoveringWindows() == 1 && x_.KeyboardGrabbed() && x_.PointerGrabbed(); }
    bool GivenBack() override {
        return x_.CoveringWindows() == 0 && !x_.KeyboardGrabbed() && !x_.PointerGrabbed() &&
               x_.Grab(cx / 2, 10, 1, 1) == std::vector<uint32_t>{kDesktop};
    }

private:
    x11e2e::XServer x_;
};

class SwayScreen : public Screen {
public:
    SwayScreen(int w, int h) : sway_({wle2e::OutputSpec{w, h}}) { cx = w, cy = h; }
    bool ok() const override { return sway_.ok(); }
    std::string why() const override { return sway_.why(); }
    bool PaintDesktop(uint32_t rgb) override { return sway_.Background(rgb); }
    void AddEnvironment(e2e::RunOptions* o) const override {
        for (const auto& [k, v] : sway_.Env()) o->env[k] = v;
    }
    bool PointerTo(int x, int y) override { return sway_.PointerTo(x, y); }
    bool Click() override { return sway_.Button(BTN_LEFT, true) && sway_.Button(BTN_LEFT, false); }
    bool Key(const char* keysym) override { return sway_.Key(keysym); }
    std::vector<uint32_t> CaptureAll() override {
        wle2e::Picture p;
        if (!sway_.Capture("", &p)) return {};
        return p.px;
    }
    // The output's centre is black: Clear=1 covered it.
    bool Covered() override { return CentreIs(0); }
    bool GivenBack() override { return CentreIs(kDesktop); }

private:
    bool CentreIs(uint32_t rgb) {
        wle2e::Picture p;
        return sway_.Capture("", &p) && p.At(p.cx / 2, p.cy / 2) == rgb;
    }
    wle2e::Sway sway_;
};

struct DisplayCase {
    const char* name;
    std::unique_ptr<Screen> (*make)(int cx, int cy);
};

void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }

const DisplayCase kDisplays[] = {
    {"X11", [](int cx, int cy) -> std::unique_ptr<Screen> { return std::make_unique<X11Screen>(cx, cy); }},
    {"Wayland", [](int cx, int cy) -> std::unique_ptr<Screen> { return std::make_unique<SwayScreen>(cx, cy); }},
};

class OnDisplay : public ::testing::TestWithParam<DisplayCase> {
protected:
    // A 640 x 480 screen: the saver's pixels are the display's.
    void SetUp() override { UseScreen(640, 480); }
    void UseScreen(int cx, int cy) {
        screen_ = GetParam().make(cx, cy);
        if (!screen_->ok()) NUBO_SKIP_WITHOUT(screen_->why());
        ASSERT_TRUE(screen_->PaintDesktop(kDesktop)) << "no desktop of our colour";
        ASSERT_TRUE(screen_->PointerTo(200, 200));
    }
    e2e::RunOptions Opts(bool clear = true) {
        e2e::RunOptions o = e2e::At(dir_.path, dir_.path);
        screen_->AddEnvironment(&o);
        o.timeoutSeconds = 30;
        e2e::WriteFile(dir_.File("control.ini"),
                       std::string("[Screen Saver.Nubo]\nClear=") + (clear ? "1" : "0") + "\n");
        return o;
    }
    // Starts nubo /s and waits until it covers the screen.
    e2e::Running Start(const std::vector<std::string>& args, const e2e::RunOptions& o) {
        e2e::Running run = e2e::StartNubo(args, o);
        EXPECT_TRUE(WaitFor([&] { return screen_->Covered(); }, 5000)) << "the screen is not covered";
        return run;
    }
    bool Running(const e2e::Running& run) { return kill(run.pid, 0) == 0 && waitpid(run.pid, nullptr, WNOHANG) == 0; }
    bool GivenBack() {
        return WaitFor([&] { return screen_->GivenBack(); }, 2000);
    }

    std::unique_ptr<Screen> screen_;
    e2e::TempDir dir_;
};

TEST_P(OnDisplay, TheSaverCoversTheScreenAndEndsOnAKey) {
    e2e::Running run = Start({"/s"}, Opts());
    // Clear=1: the desktop goes black under the creature.
    EXPECT_TRUE(WaitFor(
        [&] {
            std::vector<uint32_t> shot = screen_->CaptureAll();
            return !shot.empty() && shot[size_t(10) * size_t(screen_->cx) + size_t(screen_->cx / 2)] == 0;
        },
        3000));
    ASSERT_TRUE(screen_->Key("x"));
    int64_t t0 = NowMs();
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_LT(NowMs() - t0, 2000);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(GivenBack()) << "the desktop did not come back";
}

TEST_P(OnDisplay, AMoveOfTwoPixelsIsNoEndAndOneOfMoreThanThreeIs) {
    e2e::Running run = Start({"/s"}, Opts());
    // The first movement only sets where the cursor was.
    ASSERT_TRUE(screen_->PointerTo(201, 200));
    usleep(300 * 1000);
    ASSERT_TRUE(screen_->PointerTo(203, 200));
    usleep(300 * 1000);
    ASSERT_TRUE(screen_->PointerTo(201, 202));
    usleep(500 * 1000);
    EXPECT_TRUE(Running(run)) << "ended on a move of 2 pixels";
    ASSERT_TRUE(screen_->PointerTo(205, 200));
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(GivenBack());
}

TEST_P(OnDisplay, AClickEndsTheSaver) {
    // On X11 the saver's nudge of the cursor moves the real pointer, which
    // must not count as a second, stale movement; a Wayland client cannot
    // move the pointer, and the click ends the saver all the same.
    e2e::Running run = Start({"/s"}, Opts());
    ASSERT_TRUE(screen_->Click());
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(GivenBack());
}

TEST_P(OnDisplay, EndSignalsEndTheSaverCleanlyAndQuickly) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        e2e::Running run = Start({"/s"}, Opts());
        usleep(300 * 1000);
        int64_t t0 = NowMs();
        kill(run.pid, sig);
        e2e::Result r = e2e::FinishNubo(run);
        EXPECT_LT(NowMs() - t0, 1000) << strsignal(sig);
        EXPECT_EQ(r.exitCode, 0) << strsignal(sig) << r.err;
        EXPECT_TRUE(GivenBack()) << strsignal(sig);
    }
}

TEST_P(OnDisplay, WithoutClearingTheCreatureRoamsOverTheDesktopAndLeavesBlackMarks) {
    // A quick tick, so that the creature squats soon.
    e2e::Running run = e2e::StartNubo({"--timer-ms", "5", "--trace", "/dev/stdout", "/s"}, Opts(false));
    std::vector<uint32_t> shot;
    size_t desktop = 0, black = 0, other = 0;
    bool seen = WaitFor(
        [&] {
            shot = screen_->CaptureAll();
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
    EXPECT_TRUE(GivenBack());
}

TEST_P(OnDisplay, TheScaleOptionShowsEachSaverPixelAsATwoByTwoBlock) {
    UseScreen(1280, 960);
    if (IsSkipped() || HasFatalFailure()) return;
    std::string trace = dir_.File("trace.txt");
    e2e::Running run = Start({"--scale", "2", "--trace", trace, "/s"}, Opts());
    usleep(800 * 1000);
    std::vector<uint32_t> shot = screen_->CaptureAll();
    ASSERT_EQ(shot.size(), size_t(1280) * 960);
    auto at = [&](int x, int y) { return shot[size_t(y) * 1280 + size_t(x)]; };
    int odd = 0, lit = 0;
    for (int y = 0; y < 960; y += 2)
        for (int x = 0; x < 1280; x += 2) {
            uint32_t p = at(x, y);
            lit += p != 0;
            if (at(x + 1, y) != p || at(x, y + 1) != p || at(x + 1, y + 1) != p) ++odd;
        }
    EXPECT_EQ(odd, 0);
    EXPECT_GT(lit, 0) << "no creature";
    kill(run.pid, SIGTERM);
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The saver's screen is 640 x 480: the creature turns back before 1280.
    for (const e2e::Step& s : e2e::ReadTrace(trace)) ASSERT_LT(s.x, 700);
}

INSTANTIATE_TEST_SUITE_P(Displays, OnDisplay, ::testing::ValuesIn(kDisplays),
                         [](const ::testing::TestParamInfo<DisplayCase>& i) { return std::string(i.param.name); });

}  // namespace
