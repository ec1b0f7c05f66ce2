// nubo as a hack: drawing into a window it is given (-window-id,
// $XSCREENSAVER_WINDOW) or into the root window, without grabs or a window
// of its own, fitted to a resized window, ended by SIGTERM.

#include <signal.h>
#include <sys/wait.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "runner.h"
#include "xserver.h"
#include "tests/support/skip.h"

using namespace x11e2e;

namespace {

constexpr int kCx = 640, kCy = 480;
// The host's colour, which the saver never draws (its marks are white).
constexpr uint32_t kHost = 0xFF00FF;
constexpr int kWinCx = 320, kWinCy = 240;

std::string Hex(unsigned long w) {
    char b[32];
    std::snprintf(b, sizeof b, "0x%lx", w);
    return b;
}

struct HackCase {
    const char* name;
    std::vector<std::string> args;  // WIN stands for the window's id in hex, DEC in decimal
    const char* envWindow;          // XSCREENSAVER_WINDOW: "WIN", "DEC" or nullptr
    bool root;                      // draws into the root window
};

void PrintTo(const HackCase& c, std::ostream* os) { *os << c.name; }

class Hack : public ::testing::TestWithParam<HackCase> {
protected:
    void SetUp() override {
        if (!x_.ok()) NUBO_SKIP_WITHOUT(x_.why());
        x_.PaintRoot(kHost);
        win_ = x_.MakeWindow(100, 100, kWinCx, kWinCy, kHost);
    }
    std::string Fill(const std::string& s) const {
        if (s == "WIN") return Hex(win_);
        if (s == "DEC") return std::to_string(win_);
        return s;
    }
    // How many pixels of what the window shows are not the host's; for the root,
    // of its top left corner beside the test's window.
    size_t Drawn(bool root, int cx, int cy) {
        std::vector<uint32_t> px = root ? x_.Grab(0, 0, cx, cy) : x_.GrabWindow(win_, cx, cy);
        size_t n = 0;
        for (uint32_t p : px) n += p != kHost;
        return n;
    }

    XServer x_{kCx, kCy};
    unsigned long win_ = 0;
    e2e::TempDir dir_;
};

TEST_P(Hack, DrawsIntoTheGivenWindowAndEndsOnSigterm) {
    const HackCase& c = GetParam();
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(Fill(a));
    e2e::RunOptions o = e2e::At(dir_.path, dir_.path);
    o.display = true;
    o.env["DISPLAY"] = x_.Name();
    o.env["XSCREENSAVER_WINDOW"] = c.envWindow ? Fill(c.envWindow) : "";
    o.timeoutSeconds = 30;
    e2e::Running run = e2e::StartNubo(args, o);
    const int cx = c.root ? 100 : kWinCx, cy = c.root ? 100 : kWinCy;
    // Clear=1 by default: the whole area goes black, the creature on it.
    EXPECT_TRUE(WaitFor([&] { return Drawn(c.root, cx, cy) == size_t(cx) * size_t(cy); }, 5000))
        << Drawn(c.root, cx, cy);
    if (!c.root) {
        EXPECT_EQ(x_.Grab(50, 50, 1, 1), std::vector<uint32_t>{kHost}) << "drew outside the window";
    }
    // No grabs and no window of its own.
    EXPECT_FALSE(x_.KeyboardGrabbed());
    EXPECT_FALSE(x_.PointerGrabbed());
    EXPECT_EQ(x_.CoveringWindows(), 0);
    int64_t t0 = NowMs();
    kill(run.pid, SIGTERM);
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_LT(NowMs() - t0, 1000);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Windows, Hack,
                         ::testing::Values(HackCase{"WindowIdHex", {"-window-id", "WIN"}, nullptr, false},
                                           HackCase{"LongWindowIdDecimal", {"--window-id", "DEC"}, nullptr, false},
                                           HackCase{"XscreensaverWindowHexWinsOverRoot", {"-root"}, "WIN", false},
                                           HackCase{"XscreensaverWindowDecimal", {"-root"}, "DEC", false},
                                           HackCase{"Root", {"-root"}, nullptr, true},
                                           HackCase{"LongRoot", {"--root", "/s"}, nullptr, true}),
                         [](const ::testing::TestParamInfo<HackCase>& i) { return std::string(i.param.name); });

TEST_F(Hack, AResizedWindowIsFilledAgain) {
    e2e::RunOptions o = e2e::At(dir_.path, dir_.path);
    o.display = true;
    o.env["DISPLAY"] = x_.Name();
    o.env["XSCREENSAVER_WINDOW"] = "";
    e2e::Running run = e2e::StartNubo({"-window-id", Hex(win_)}, o);
    EXPECT_TRUE(WaitFor([&] { return Drawn(false, kWinCx, kWinCy) == size_t(kWinCx) * kWinCy; }, 5000));
    x_.Resize(win_, 480, 360);
    EXPECT_TRUE(WaitFor([&] { return Drawn(false, 480, 360) == size_t(480) * 360; }, 3000)) << Drawn(false, 480, 360);
    kill(run.pid, SIGTERM);
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// xscreensaver's daemon says on the root that it unblanked at once; the
// SIGTERM comes from its xscreensaver-gfx, which can be seconds late.  A hack
// of a blanking xscreensaver ends on the daemon's word; one that no blanking
// xscreensaver started (a preview, another host) does not listen to it.
TEST_F(Hack, ItsXscreensaversUnblankingEndsItWithoutWaitingForTheSigterm) {
    Display* d = x_.Dpy();
    const Atom status = XInternAtom(d, "_SCREENSAVER_STATUS", False);
    auto say = [&](const char* state, long hack) {
        long v[3] = {state ? long(XInternAtom(d, state, False)) : 0L, 1000L, hack};
        XChangeProperty(d, x_.Root(), status, XA_INTEGER, 32, PropModeReplace, reinterpret_cast<unsigned char*>(v), 3);
        x_.Sync();
    };
    struct Case {
        const char* name;
        const char* atStart;  // the daemon's state as the hack starts: BLANK, LOCK or 0
        bool ends;            // ends once the daemon says 0
    } cases[] = {{"blanked", "BLANK", true}, {"locked", "LOCK", true}, {"idle: a preview", nullptr, false}};
    for (const Case& c : cases) {
        say(c.atStart, 1);
        e2e::RunOptions o = e2e::At(dir_.path, dir_.path);
        o.display = true;
        o.env["DISPLAY"] = x_.Name();
        o.env["XSCREENSAVER_WINDOW"] = Hex(win_);
        o.timeoutSeconds = 30;
        e2e::Running run = e2e::StartNubo({"-root"}, o);
        EXPECT_TRUE(WaitFor([&] { return Drawn(false, kWinCx, kWinCy) > 0; }, 5000)) << c.name;
        // Ended, but not reaped: FinishNubo takes its exit code.
        auto ended = [&] {
            siginfo_t si{};
            return waitid(P_PID, id_t(run.pid), &si, WEXITED | WNOHANG | WNOWAIT) == 0 && si.si_pid == run.pid;
        };
        say(c.atStart, 2);  // the next hack: still blanked
        EXPECT_FALSE(WaitFor(ended, 300)) << c.name << ": ended while blanked";
        say(nullptr, 2);
        EXPECT_EQ(WaitFor(ended, 1000), c.ends) << c.name;
        kill(run.pid, SIGTERM);  // the late one, or the only one
        e2e::Result r = e2e::FinishNubo(run);
        EXPECT_EQ(r.exitCode, 0) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
    }
}

struct PreviewCase {
    const char* name;
    int cx, cy;            // the host's window on the 640 x 480 screen
    int minSpan, maxSpan;  // the creature's widest extent seen, in window pixels
};
void PrintTo(const PreviewCase& c, std::ostream* os) { *os << c.name; }

class Preview : public ::testing::TestWithParam<PreviewCase> {
protected:
    void SetUp() override {
        if (!x_.ok()) NUBO_SKIP_WITHOUT(x_.why());
    }
    XServer x_{kCx, kCy};
    e2e::TempDir dir_;
};

// The creature's frames are 150 x 200 or 200 x 150: drawn full size into a
// preview of 200 x 150 it is cut off; as a miniature of the 640 x 480 screen
// it spans at most 200 / 3.2 = 63 pixels.  A window the size of the screen
// shows it at full size.
TEST_P(Preview, ShowsTheWholeSaversScreenScaledIntoASmallWindow) {
    const PreviewCase& c = GetParam();
    unsigned long w = x_.MakeWindow(0, 0, c.cx, c.cy, kHost);
    e2e::RunOptions o = e2e::At(dir_.path, dir_.path);
    o.display = true;
    o.env["DISPLAY"] = x_.Name();
    o.env["XSCREENSAVER_WINDOW"] = "";
    e2e::WriteFile(dir_.File("control.ini"), "[Screen Saver.Nubo]\nClear=1\n");
    e2e::Running run = e2e::StartNubo({"-window-id", Hex(w)}, o);
    int span = 0;
    size_t samples = 0;
    const int64_t until = NowMs() + 2500;
    while (NowMs() < until) {
        std::vector<uint32_t> px = x_.GrabWindow(w, c.cx, c.cy);
        int x0 = c.cx, y0 = c.cy, x1 = -1, y1 = -1;
        for (int y = 0; y < c.cy; ++y)
            for (int x = 0; x < c.cx; ++x)
                if (CreaturePixel(px[size_t(y) * size_t(c.cx) + size_t(x)])) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        if (x1 >= 0) {
            span = std::max({span, x1 - x0 + 1, y1 - y0 + 1});
            ++samples;
        }
        usleep(100 * 1000);
    }
    EXPECT_GT(samples, 0u) << "no creature in the window";
    EXPECT_GE(span, c.minSpan);
    EXPECT_LE(span, c.maxSpan);
    kill(run.pid, SIGTERM);
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Windows, Preview,
                         ::testing::Values(PreviewCase{"Small200x150", 200, 150, 30, 66},
                                           PreviewCase{"TheScreensSize", kCx, kCy, 120, kCx}),
                         [](const ::testing::TestParamInfo<PreviewCase>& i) { return std::string(i.param.name); });

TEST_F(Hack, BadWindowIdsAreRefused) {
    e2e::RunOptions o = e2e::At(dir_.path, dir_.path);
    o.display = true;
    o.env["DISPLAY"] = x_.Name();
    o.env["XSCREENSAVER_WINDOW"] = "";
    struct Case {
        std::vector<std::string> args;
        const char* env;
        int code;
        std::string err;
    } cases[] = {
        {{"-window-id", "0xZZ"}, "", 2, "nubo: bad window id '0xZZ' (expected 0x... or decimal)\n"},       // 1
        {{"-window-id", "0"}, "", 2, "nubo: bad window id '0' (expected 0x... or decimal)\n"},             // 2
        {{"-root"}, "12ab", 2, "nubo: bad XSCREENSAVER_WINDOW '12ab' (expected 0x... or decimal)\n"},      // 3
        {{"-window-id", "0x7fffff0"}, "", 1, "nubo: no window 0x7fffff0 on display " + x_.Name() + "\n"},  // 4
        {{"-root", "/c"}, "", 2, "nubo: a window of a host runs the saver only, not '/c'\n"},              // 5
    };
    for (const Case& c : cases) {
        o.env["XSCREENSAVER_WINDOW"] = c.env;
        e2e::Result r = e2e::RunNubo(c.args, o);
        EXPECT_EQ(r.exitCode, c.code) << c.err;
        EXPECT_EQ(r.err, c.err);
    }
}

}  // namespace
