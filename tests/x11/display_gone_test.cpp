// The display going away under nubo: the X server killed while the saver,
// the -root hack or the configuration dialog runs, the window given with
// -window-id destroyed by its host (as xscreensaver does at deactivation),
// and the saver's own window destroyed by another client.  Each ends the program within
// a second, by itself (no signal, no core, no hang), with one line on
// standard error: exit code 1 for the lost server, 0 for the window its host
// took back.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runner.h"
#include "xserver.h"
#include "tests/support/skip.h"

// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>

using namespace x11e2e;

namespace {

constexpr int kCx = 640, kCy = 480;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int64_t kEndMs = 1000;

enum class Goes { Server, GivenWindow, SaversWindow };

struct GoneCase {
    const char* name;
    std::vector<std::string> args;  // WIN stands for the test window's id
    Goes goes;                      // the server killed, or which window is destroyed
    int exitCode;
};
void PrintTo(const GoneCase& c, std::ostream* os) { *os << c.name; }

class DisplayGone : public ::testing::TestWithParam<GoneCase> {
protected:
    void SetUp() override {
        if (!x_.ok()) NUBO_SKIP_WITHOUT(x_.why());
        x_.PaintRoot(kWhite);
        win_ = x_.MakeWindow(100, 100, 320, 240, kWhite);
    }
    // Whether nubo drew: something not white at the middle of the screen.
    bool Drawing() {
        for (uint32_t p : x_.Grab(0, 0, kCx, kCy))
            if (p != kWhite) return true;
        return false;
    }

    XServer x_{kCx, kCy};
    unsigned long win_ = 0;
    e2e::TempDir dir_;
};

TEST_P(DisplayGone, EndsWithinASecondWithOneLine) {
    const GoneCase& c = GetParam();
    std::vector<std::string> args;
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%lx", win_);
    for (const std::string& a : c.args) args.push_back(a == "WIN" ? std::string(hex) : a);
    e2e::RunOptions o = e2e::At(dir_.path, dir_.path);
    o.display = true;
    o.env["DISPLAY"] = x_.Name();
    o.env["XSCREENSAVER_WINDOW"] = "";
    o.env["NUBO_CHECK_LEAKS"] = "";
    o.timeoutSeconds = 20;
    e2e::Running run = e2e::StartNubo(args, o);
    ASSERT_GT(run.pid, 0) << run.err;
    ASSERT_TRUE(WaitFor([&] { return Drawing(); }, 5000)) << "nubo never drew";
    // A few steps into the run, then the display goes.
    struct timespec ts {
        0, 300 * 1000 * 1000
    };
    nanosleep(&ts, nullptr);
    const int64_t t0 = NowMs();
    if (c.goes == Goes::Server) {
        x_.Kill();
    } else {
        unsigned long w = c.goes == Goes::GivenWindow ? win_ : x_.CoveringWindow();
        ASSERT_NE(w, 0u) << "no window of the saver's";
        XDestroyWindow(x_.Dpy(), w);
        x_.Sync();
    }
    run.timeoutSeconds = 5;
    e2e::Result r = e2e::FinishNubo(run);
    const int64_t took = NowMs() - t0;
    ASSERT_EQ(r.err.rfind("timed out", 0), std::string::npos) << "nubo did not end within 5 s";
    EXPECT_NE(r.exitCode, -1) << "ended by a signal: " << r.err;
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_LT(took, kEndMs);
    std::printf("ended %lld ms after, exit code %d: %s", static_cast<long long>(took), r.exitCode, r.err.c_str());
    EXPECT_EQ(e2e::Lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("nubo: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.args[0] == "/c" ? "the configuration ends" : "the saver ends"), std::string::npos) << r.err;
    for (const std::string& f : e2e::ListDir(dir_.path)) EXPECT_EQ(f.rfind("core", 0), std::string::npos) << f;
}

INSTANTIATE_TEST_SUITE_P(ServerKilledOrWindowTakenBack, DisplayGone,
                         ::testing::Values(GoneCase{"SaverServerKilled", {"/s"}, Goes::Server, 1},
                                           GoneCase{"RootServerKilled", {"-root"}, Goes::Server, 1},
                                           GoneCase{"WindowIdServerKilled", {"-window-id", "WIN"}, Goes::Server, 1},
                                           GoneCase{"ConfigureServerKilled", {"/c"}, Goes::Server, 1},
                                           GoneCase{"WindowIdDestroyed", {"-window-id", "WIN"}, Goes::GivenWindow, 0},
                                           GoneCase{"SaversWindowDestroyed", {"/s"}, Goes::SaversWindow, 0}),
                         [](const ::testing::TestParamInfo<GoneCase>& i) { return std::string(i.param.name); });

}  // namespace
