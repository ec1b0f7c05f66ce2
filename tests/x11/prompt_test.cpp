// nubo /s protected by a password, on a real X server: a key shows the
// prompt inside the saver's window and takes the typing; the right password
// in another letter case ends the saver, a wrong one shows the notice and
// the saver runs on.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "runner.h"
#include "xserver.h"
#include "tests/support/skip.h"

using namespace x11e2e;

namespace {

constexpr int kCx = 640, kCy = 480;
constexpr uint32_t kCaption = 0x000080;  // an active caption

class Prompt : public ::testing::Test {
protected:
    void SetUp() override {
        if (!x_.ok()) NUBO_SKIP_WITHOUT(x_.why());
        // The password set as a user sets it: through the dialogs of a
        // headless configure run.
        e2e::Result r = e2e::SetPasswordHunter2(dir_);
        ASSERT_EQ(r.exitCode, 1) << r.err;
        std::string ini = e2e::ReadFile(dir_.File("control.ini"));
        ASSERT_NE(ini.find("PWProtected=1"), std::string::npos) << ini;
        ASSERT_NE(ini.find("Password="), std::string::npos) << ini;
    }
    e2e::Running Start() {
        e2e::RunOptions o = e2e::At(dir_.path, dir_.path);
        o.display = true;
        o.env["DISPLAY"] = x_.Name();
        o.env["XSCREENSAVER_WINDOW"] = "";
        o.timeoutSeconds = 30;
        e2e::Running run = e2e::StartNubo({"/s"}, o);
        EXPECT_TRUE(WaitFor([&] { return x_.CoveringWindows() == 1 && x_.KeyboardGrabbed(); }, 5000));
        usleep(300 * 1000);
        return run;
    }
    // Pixels of an active caption on the screen: a dialog shows.
    long CaptionPixels() {
        std::vector<uint32_t> shot = x_.Grab(0, 0, kCx, kCy);
        return long(std::count(shot.begin(), shot.end(), kCaption));
    }
    bool DialogShows() { return CaptionPixels() > 1000; }
    bool Running(const e2e::Running& run) { return waitpid(run.pid, nullptr, WNOHANG) == 0; }

    XServer x_{kCx, kCy};
    e2e::TempDir dir_;
};

TEST_F(Prompt, AKeyShowsItAndTheRightPasswordInAnotherCaseEndsTheSaver) {
    e2e::Running run = Start();
    EXPECT_FALSE(DialogShows());
    x_.Run("xdotool key a");
    EXPECT_TRUE(WaitFor([&] { return DialogShows(); }, 3000)) << "no prompt";
    EXPECT_TRUE(Running(run)) << "a key ended a protected saver";
    x_.Run("xdotool type HUNTER2");
    x_.Run("xdotool key Return");
    int64_t t0 = NowMs();
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_LT(NowMs() - t0, 2000);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(x_.CoveringWindows(), 0);
    EXPECT_FALSE(x_.KeyboardGrabbed());
}

TEST_F(Prompt, AWrongPasswordShowsTheNoticeAndTheSaverRunsOn) {
    e2e::Running run = Start();
    x_.Run("xdotool key a");
    ASSERT_TRUE(WaitFor([&] { return DialogShows(); }, 3000)) << "no prompt";
    long prompt = CaptionPixels();
    x_.Run("xdotool type hunter3");
    x_.Run("xdotool key Return");
    // The notice over the prompt: another caption, another picture.
    EXPECT_TRUE(WaitFor([&] { return CaptionPixels() != prompt && DialogShows(); }, 3000));
    usleep(300 * 1000);
    EXPECT_TRUE(Running(run)) << "a wrong password ended the saver";
    // Its OK: the dialogs go, the saver goes on.
    x_.Run("xdotool key Return");
    EXPECT_TRUE(WaitFor([&] { return !DialogShows(); }, 3000)) << "a dialog stays";
    usleep(500 * 1000);
    EXPECT_TRUE(Running(run)) << "the saver ended after the notice";
    EXPECT_EQ(x_.CoveringWindows(), 1);
    kill(run.pid, SIGTERM);
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Another client holds the keyboard as the saver starts (a menu left open,
// a game, a remote desktop's viewer).  No prompt may show then, since what is
// typed goes to that client: a move or a click does what a refused prompt
// does, and the saver runs on.  Once that client lets go, the saver takes the
// keyboard and the prompt works.
TEST_F(Prompt, WaitsForTheKeyboardAnotherClientHoldsAndWorksOnceTheSaverHasIt) {
    Display* other = XOpenDisplay(x_.Name().c_str());
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(XGrabKeyboard(other, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync, CurrentTime),
              GrabSuccess);
    XSync(other, False);
    e2e::RunOptions o = e2e::At(dir_.path, dir_.path);
    o.display = true;
    o.env["DISPLAY"] = x_.Name();
    o.env["XSCREENSAVER_WINDOW"] = "";
    o.timeoutSeconds = 30;
    e2e::Running run = e2e::StartNubo({"/s"}, o);
    ASSERT_TRUE(WaitFor([&] { return x_.CoveringWindows() == 1 && x_.PointerGrabbed(); }, 5000));
    usleep(300 * 1000);
    // Away from where the prompt would show, so that nothing presses its Cancel.
    x_.Run("xdotool mousemove 100 100");
    usleep(200 * 1000);
    x_.Run("xdotool mousemove 30 30");
    usleep(200 * 1000);
    x_.Run("xdotool click 1");
    EXPECT_FALSE(WaitFor([&] { return DialogShows(); }, 1500)) << "a prompt while another client has the keyboard";
    x_.Run("xdotool type HUNTER2");
    x_.Run("xdotool key Return");
    usleep(300 * 1000);
    EXPECT_FALSE(DialogShows());
    EXPECT_TRUE(Running(run)) << "ended while another client had the keyboard";

    XUngrabKeyboard(other, CurrentTime);
    XSync(other, False);
    EXPECT_TRUE(WaitFor([&] { return x_.KeyboardGrabbed(); }, 2000)) << "the saver did not take the keyboard";
    x_.Run("xdotool key a");
    EXPECT_TRUE(WaitFor([&] { return DialogShows(); }, 3000)) << "no prompt once the saver has the keyboard";
    x_.Run("xdotool type HUNTER2");
    x_.Run("xdotool key Return");
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = r.err.find(what); at != std::string::npos; at = r.err.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("nubo: cannot grab the keyboard (another client holds it)"), 1u) << r.err;
    EXPECT_EQ(count("nubo: the saver has the keyboard now"), 1u) << r.err;
    EXPECT_EQ(count("pointer"), 0u) << r.err;
    XCloseDisplay(other);
}

}  // namespace
