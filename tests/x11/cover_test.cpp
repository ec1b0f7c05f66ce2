// The saver's window against the rest of the display: another client
// unmapping it, the screen changing size under it, another override-redirect
// window fighting it for the top.  The saver keeps the whole screen covered,
// takes its input from all of it, and ends on a key as ever.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runner.h"
#include "xserver.h"

// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>

using namespace x11e2e;

namespace {

constexpr int kCx = 640, kCy = 480;
constexpr uint32_t kDesktop = 0x336699;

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
        if (!x_.ok()) GTEST_SKIP() << x_.why();
        x_.PaintRoot(kDesktop);
        x_.Run("xdotool mousemove 200 200");
    }
    e2e::Running Start() {
        e2e::Running run = e2e::StartNubo({"/s"}, OptsOn(x_, dir_));
        EXPECT_TRUE(WaitFor([&] { return Covered(x_); }, 5000)) << "no covering window with the grabs";
        return run;
    }
    // A key ends it, exit code 0, the screen given back.
    void ExpectEndsOnAKey(e2e::Running& run) {
        x_.Run("xdotool key x");
        e2e::Result r = e2e::FinishNubo(run);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(x_.CoveringWindows(), 0);
        EXPECT_FALSE(x_.KeyboardGrabbed());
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

}  // namespace
