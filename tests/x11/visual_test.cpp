// nubo on every TrueColor visual: depths 15, 16, 24 and 30 on screens of
// their own, with and without shared memory, and a depth-32 window of a
// host; the desktop comes back through the visual's masks unchanged, the
// creature shows in its colours.  Other visuals and InputOnly windows are
// refused, saying why.

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runner.h"
#include "tests/support/skip.h"
#include "xserver.h"

// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace x11e2e;

namespace {

// Each test starts nubo on an X server of its own making, reads pixels back from the screen or a
// window, and then checks the exit code and, for most runs, the exact stderr. The parameterized
// fixture builds one server per depth and shared-memory setting and takes the saver, the hack and
// the settings through it in turn, rewriting control.ini between the first two. Polling with
// WaitFor comes before every end of a run, since drawing starts some time after the process does.
// The refusals need no polling: nubo ends by itself there.
constexpr int kCx = 640, kCy = 480;
// Its three channels differ (0x33, 0x66, 0x99), so masks applied in the wrong order give another
// colour.
constexpr uint32_t kDesktop = 0x336699;

size_t CreaturePixels(const std::vector<uint32_t>& px) {
    return size_t(std::count_if(px.begin(), px.end(), CreaturePixel));
}

// Serves both as the -window-id argument and inside an expected error text, so the form must stay
// as nubo prints it: lower case, no padding. The longest result, 0x and 16 digits, fits the
// buffer.
std::string Hex(unsigned long w) {
    char b[32];
    std::snprintf(b, sizeof b, "0x%lx", w);
    return b;
}

e2e::RunOptions OptsOn(const XServer& x, const e2e::TempDir& dir) {
    e2e::RunOptions o = e2e::At(dir.path, dir.path);
    o.display = true;
    o.env["DISPLAY"] = x.Name();
    o.env["XSCREENSAVER_WINDOW"] = "";
    o.timeoutSeconds = 30;
    return o;
}

struct DepthCase {
    const char* name;
    int depth;
    bool sharedMemory;
};
// gtest finds this by argument-dependent lookup, so it must stay in DepthCase's namespace;
// failures then print the name, not raw bytes.
void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class EveryTrueColorDepth : public ::testing::TestWithParam<DepthCase> {
protected:
    void SetUp() override {
        if (!x_.ok()) NUBO_SKIP_WITHOUT(x_.why());
        x_.PaintRoot(kDesktop);
        x_.Run("xdotool mousemove 600 400");
    }
    // GetParam() works in a member initializer because gtest sets the parameter before it
    // constructs the fixture.
    XServer x_{kCx, kCy, GetParam().depth, GetParam().sharedMemory};
    e2e::TempDir dir_;
};

TEST_P(EveryTrueColorDepth, TheSaverTheHackAndTheSettingsShowInTheVisualsColours) {
    // At depth 16 red has five bits, so 0x33 (51) becomes 6 of 31 and need not read back as 0x33.
    // The expectation is therefore the colour as this screen shows it.
    const uint32_t desktop = x_.Shown(kDesktop);
    // The saver over the desktop as it was (Clear=0): what it captured goes
    // back through the masks as it came, the creature in its colours.
    e2e::WriteFile(dir_.File("control.ini"), "[Screen Saver.Nubo]\nClear=0\n");
    e2e::Running run = e2e::StartNubo({"/s"}, OptsOn(x_, dir_));
    EXPECT_TRUE(
        WaitFor([&] { return x_.CoveringWindows() == 1 && CreaturePixels(x_.Grab(0, 0, kCx, kCy)) > 100; }, 5000))
        << "no creature on the screen";
    // The pixel at (630, 470) stands for the desktop and must match exactly.
    EXPECT_EQ(x_.Grab(kCx - 10, kCy - 10, 1, 1), std::vector<uint32_t>{desktop});
    // This control.ini sets no password protection, so one key is enough to end the saver.
    x_.Run("xdotool key x");
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(x_.CoveringWindows(), 0);

    // The hack in the root window, clearing it (Clear=1): black under the creature.
    e2e::WriteFile(dir_.File("control.ini"), "[Screen Saver.Nubo]\nClear=1\n");
    // The hack draws in the root window, so the wait below goes by pixels alone and not by a
    // covering window.
    run = e2e::StartNubo({"-root"}, OptsOn(x_, dir_));
    EXPECT_TRUE(WaitFor(
        [&] {
            return CreaturePixels(x_.Grab(0, 0, kCx, kCy)) > 100 &&
                   x_.Grab(kCx - 10, kCy - 10, 1, 1) == std::vector<uint32_t>{0};
        },
        5000))
        << "no creature on black";
    kill(run.pid, SIGTERM);
    r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 0) << r.err;

    // The settings: the active caption's dark blue, its white title.
    run = e2e::StartNubo({"/c"}, OptsOn(x_, dir_));
    std::vector<uint32_t> screen;
    EXPECT_TRUE(WaitFor(
        [&] {
            screen = x_.Grab(0, 0, kCx, kCy);
            // Blue 0x80 is 16 of 31 on a five-bit channel, hence Shown; white fills its channels
            // at any depth and is compared directly.
            return std::count(screen.begin(), screen.end(), x_.Shown(0x000080)) > 1000 &&
                   std::count(screen.begin(), screen.end(), 0xFFFFFFu) > 10;
        },
        5000))
        << "no dialog with its caption";
    x_.Run("xdotool key Escape");
    r = e2e::FinishNubo(run);
    // Exit code 1 is the normal end of a settings run, not a failure.
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Screens, EveryTrueColorDepth,
                         ::testing::Values(DepthCase{"Depth15", 15, true}, DepthCase{"Depth15WithoutShm", 15, false},
                                           DepthCase{"Depth16", 16, true}, DepthCase{"Depth16WithoutShm", 16, false},
                                           DepthCase{"Depth24", 24, true}, DepthCase{"Depth24WithoutShm", 24, false},
                                           DepthCase{"Depth30", 30, true}, DepthCase{"Depth30WithoutShm", 30, false}),
                         [](const ::testing::TestParamInfo<DepthCase>& i) { return std::string(i.param.name); });

class HostWindows : public ::testing::Test {
protected:
    void SetUp() override {
        if (!x_.ok()) NUBO_SKIP_WITHOUT(x_.why());
    }
    XServer x_{kCx, kCy};
    e2e::TempDir dir_;
};

TEST(Depth32Window, IsDrawnOpaqueWithAndWithoutShm) {
    for (bool shm : {true, false}) {
        // Shared memory is a property of the server, so each pass needs a new one.
        XServer x(kCx, kCy, 24, shm);
        if (!x.ok()) NUBO_SKIP_WITHOUT(x.why());
        e2e::TempDir dir;
        // An ARGB window, as a compositing host may give: colours by its
        // masks, its alpha all ones.
        Display* dpy = x.Dpy();
        XVisualInfo vi;
        ASSERT_TRUE(XMatchVisualInfo(dpy, DefaultScreen(dpy), 32, TrueColor, &vi)) << "no depth-32 visual";
        XSetWindowAttributes a{};
        // The visual differs from the root's, so the window needs its own colormap and border
        // pixel; inheriting them would make XCreateWindow fail with BadMatch.
        a.colormap = XCreateColormap(dpy, x.Root(), vi.visual, AllocNone);
        a.border_pixel = 0;
        // White at first, so a black corner later can only come from nubo's clearing.
        a.background_pixel = 0xFFFFFFFF;
        a.override_redirect = True;
        Window w = XCreateWindow(dpy, x.Root(), 0, 0, kCx, kCy, 0, 32, InputOutput, vi.visual,
                                 CWColormap | CWBorderPixel | CWBackPixel | CWOverrideRedirect, &a);
        XMapWindow(dpy, w);
        // Xlib buffers requests; nubo is another client and must find the window already on the
        // server.
        x.Sync();
        e2e::WriteFile(dir.File("control.ini"), "[Screen Saver.Nubo]\nClear=1\n");
        e2e::Running run = e2e::StartNubo({"-window-id", Hex(w)}, OptsOn(x, dir));
        size_t creature = 0;
        // Neither this start value nor a failed XGetImage counts as black: 1 & 0xFFFFFF is not 0.
        unsigned long corner = 1;
        EXPECT_TRUE(WaitFor(
            [&] {
                creature = CreaturePixels(x.GrabWindow(w, kCx, kCy));
                XImage* img = XGetImage(dpy, w, kCx - 10, kCy - 10, 1, 1, AllPlanes, ZPixmap);
                corner = img ? XGetPixel(img, 0, 0) : 1;
                if (img) XDestroyImage(img);
                // Alpha is masked off here so that it is judged separately: a corner of 0x00000000
                // ends the wait but fails the opacity check below.
                return creature > 100 && (corner & 0xFFFFFF) == 0;
            },
            5000))
            << (shm ? "with" : "without") << " shm: creature " << creature;
        EXPECT_EQ(corner & 0xFF000000u, 0xFF000000u) << "not opaque: " << Hex(corner);
        kill(run.pid, SIGTERM);
        e2e::Result r = e2e::FinishNubo(run);
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
}

TEST_F(HostWindows, AnInputOnlyWindowIsRefusedAsOne) {
    XSetWindowAttributes a{};
    // An InputOnly window must have depth 0 and border width 0, or the server answers BadMatch.
    Window w = XCreateWindow(x_.Dpy(), x_.Root(), 0, 0, 100, 100, 0, 0, InputOnly, CopyFromParent, 0, &a);
    XMapWindow(x_.Dpy(), w);
    x_.Sync();
    e2e::Result r = e2e::RunNubo({"-window-id", Hex(w)}, OptsOn(x_, dir_));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "nubo: the window " + Hex(w) + " is an InputOnly window: it has no pixels to draw into\n");
}

TEST(OtherVisuals, APseudoColorScreenIsRefusedSayingWhatWorks) {
    XServer x(kCx, kCy, 8);
    if (!x.ok()) NUBO_SKIP_WITHOUT(x.why());
    e2e::TempDir dir;
    const std::string err =
        "nubo: the display's visual is PseudoColor of depth 8; Nubo needs a TrueColor visual (of 15, 16, 24, 30 or "
        "32 bits)\n";
    for (const char* mode : {"/s", "/c", "-root"}) {
        e2e::Result r = e2e::RunNubo({mode}, OptsOn(x, dir));
        EXPECT_EQ(r.exitCode, 1) << mode;
        // The whole of stderr is compared, so no mode may add a line of its own.
        EXPECT_EQ(r.err, err) << mode;
    }
}

}  // namespace
