// The saver's window against the rest of the display: another client
// unmapping it, the screen changing size under it, another override-redirect
// window fighting it for the top.  The saver keeps the whole screen covered,
// takes its input from all of it, and ends on a key as ever.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runner.h"
#include "tests/support/skip.h"
#include "xserver.h"

// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>

using namespace x11e2e;

namespace {

constexpr int kCx = 640, kCy = 480;
constexpr uint32_t kDesktop = 0x336699;
// The saver raises itself at once a few times before it holds back.
constexpr long kRaisesAtOnceAtLeast = 3;

e2e::RunOptions OptsOn(const XServer& x, const e2e::TempDir& dir) {
    e2e::RunOptions o = e2e::At(dir.path, dir.path);
    o.display = true;
    o.env["DISPLAY"] = x.Name();
    o.env["XSCREENSAVER_WINDOW"] = "";
    o.timeoutSeconds = 20;
    e2e::WriteFile(dir.File("control.ini"), "[Screen Saver.Nubo]\nClear=1\n");
    return o;
}

// The root's topmost child.
Window TopOf(XServer& x) {
    Window r, parent, *kids = nullptr, top = 0;
    unsigned n = 0;
    if (XQueryTree(x.Dpy(), x.Root(), &r, &parent, &kids, &n) && n) top = kids[n - 1];
    if (kids) XFree(kids);
    return top;
}

bool Covered(XServer& x) { return x.CoveringWindows() == 1 && x.KeyboardGrabbed() && x.PointerGrabbed(); }

class Cover : public ::testing::Test {
protected:
    void SetUp() override {
        if (!x_.ok()) NUBO_SKIP_WITHOUT(x_.why());
        x_.PaintRoot(kDesktop);
        x_.Run("xdotool mousemove 200 200");
    }
    e2e::Running Start() {
        e2e::Running run = e2e::StartNubo({"/s"}, OptsOn(x_, dir_));
        EXPECT_TRUE(WaitFor([&] { return Covered(x_); }, 5000)) << "no covering window with the grabs";
        return run;
    }
    // A key ends it, exit code 0, the screen given back; what it said.
    std::string ExpectEndsOnAKey(e2e::Running& run) {
        x_.Run("xdotool key x");
        e2e::Result r = e2e::FinishNubo(run);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(x_.CoveringWindows(), 0);
        EXPECT_FALSE(x_.KeyboardGrabbed());
        return r.err;
    }

    XServer x_{kCx, kCy};
    e2e::TempDir dir_;
};

TEST_F(Cover, UnmappedByAnotherClientItIsMappedRaisedGrabbingAndPaintedAgain) {
    e2e::Running run = Start();
    EXPECT_TRUE(WaitFor([&] { return x_.Grab(kCx / 2, 10, 1, 1) == std::vector<uint32_t>{0}; }, 3000));
    Window saver = x_.CoveringWindow();
    ASSERT_NE(saver, 0u);
    for (int i = 0; i < 3; ++i) {
        XUnmapWindow(x_.Dpy(), saver);
        x_.Sync();
        // A window of another client's, mapped while the saver's is away.
        Window other = x_.MakeWindow(100, 100, 200, 150, 0xFF0000);
        EXPECT_TRUE(WaitFor(
            [&] {
                return Covered(x_) && x_.CoveringWindow() == saver && TopOf(x_) == saver &&
                       x_.Grab(kCx / 2, 10, 1, 1) == std::vector<uint32_t>{0} &&
                       x_.Grab(150, 150, 1, 1) != std::vector<uint32_t>{0xFF0000};
            },
            3000))
            << "unmap " << i << ": not covered again, on top, with both grabs and its pixels";
        XDestroyWindow(x_.Dpy(), other);
        x_.Sync();
    }
    ExpectEndsOnAKey(run);
}

TEST_F(Cover, AgainstAWindowThatRaisesItselfItHoldsBackSaysSoOnceAndKeepsTheTop) {
    e2e::Running run = Start();
    Window saver = x_.CoveringWindow();
    ASSERT_NE(saver, 0u);
    // Another override-redirect window that raises itself whenever covered:
    // it fights for 3 s, then stays above without raising itself.
    std::string cmd = "DISPLAY=" + x_.Name() + " " + RAISE_FIGHTER_EXE + " 3 4";
    FILE* fighter = popen(cmd.c_str(), "r");
    ASSERT_NE(fighter, nullptr);
    long raises = -1;
    EXPECT_EQ(std::fscanf(fighter, "%ld", &raises), 1);
    // Without holding back, each side raises at the server's pace: thousands
    // of raises in those seconds.
    EXPECT_GE(raises, kRaisesAtOnceAtLeast) << "no fight";
    EXPECT_LE(raises, 30) << "the saver did not hold back";
    // The fight over, the saver is on top again within its longest pause.
    EXPECT_TRUE(WaitFor([&] { return TopOf(x_) == saver; }, 3000)) << "the other window kept the top";
    pclose(fighter);
    std::string err = ExpectEndsOnAKey(run);
    EXPECT_EQ(err, "nubo: another window keeps covering the saver; it is raised again less often\n");
}

struct SizeCase {
    const char* name;
    int fromCx, fromCy, toCx, toCy;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

// The screen of a nested server (Xephyr) resized while the saver runs, as a
// monitor plugged in or changed through RandR would: the saver's window takes
// the new size, shows the saver there, and a move near the new far corner
// ends it.
class ScreenSize : public ::testing::TestWithParam<SizeCase> {
protected:
    void SetUp() override {
        if (!screen_.ok()) NUBO_SKIP_WITHOUT(screen_.why());
        screen_.PaintRoot(kDesktop);
        screen_.Run("xdotool mousemove 100 100");
    }
    Window Geometry(Window w, int* cx, int* cy) {
        XWindowAttributes wa{};
        XGetWindowAttributes(screen_.Dpy(), w, &wa);
        *cx = wa.width;
        *cy = wa.height;
        return w;
    }
    XServer host_{1200, 900};
    XServer screen_{host_, GetParam().fromCx, GetParam().fromCy};
    e2e::TempDir dir_;
};

TEST_P(ScreenSize, TheSaversWindowFollowsItAndInputAnywhereOnItCounts) {
    const SizeCase& c = GetParam();
    e2e::Running run = e2e::StartNubo({"/s"}, OptsOn(screen_, dir_));
    ASSERT_TRUE(WaitFor([&] { return Covered(screen_); }, 5000)) << "no covering window with the grabs";
    Window saver = screen_.CoveringWindow();
    ASSERT_TRUE(screen_.ResizeScreen(c.toCx, c.toCy));
    int cx = 0, cy = 0;
    EXPECT_TRUE(WaitFor(
        [&] {
            Geometry(saver, &cx, &cy);
            return cx == c.toCx && cy == c.toCy && Covered(screen_) &&
                   screen_.Grab(c.toCx - 5, c.toCy - 5, 1, 1) == std::vector<uint32_t>{0};
        },
        3000))
        << "the saver's window is " << cx << "x" << cy;
    // The first movement sets where the pointer was, the second ends it:
    // both near the far corner, in the strip a grown screen added.
    screen_.Run("xdotool mousemove " + std::to_string(c.toCx - 60) + " " + std::to_string(c.toCy - 60));
    usleep(200 * 1000);
    screen_.Run("xdotool mousemove " + std::to_string(c.toCx - 60) + " " + std::to_string(c.toCy - 5));
    run.timeoutSeconds = 3;
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 0) << "a move on the new screen did not end it: " << r.err;
    EXPECT_EQ(screen_.CoveringWindows(), 0);
}

INSTANTIATE_TEST_SUITE_P(Changes, ScreenSize,
                         ::testing::Values(SizeCase{"Grows", 800, 600, 1100, 800},
                                           SizeCase{"Shrinks", 1100, 800, 800, 600}),
                         [](const ::testing::TestParamInfo<SizeCase>& i) { return std::string(i.param.name); });

}  // namespace
