// Typing on a German keyboard, as a German typist types: umlauts, ß and
// dead keys give the same text in the settings' dialogs (nubo /c) and at the
// password prompt (nubo /s), every key that types ends the saver, and a
// character Windows-1252 has no byte for is refused with the bell.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include "runner.h"
#include "xserver.h"
#include "tests/support/skip.h"

using namespace x11e2e;

namespace {

constexpr int kCx = 640, kCy = 480;
constexpr uint32_t kCaption = 0x000080;  // an active caption

class GermanKeyboard : public ::testing::Test {
protected:
    void SetUp() override {
        if (!x_.ok()) NUBO_SKIP_WITHOUT(x_.why());
        if (!HaveProgram("setxkbmap")) NUBO_SKIP_WITHOUT("setxkbmap is not installed (.ci/deps installs it)");
        ASSERT_EQ(x_.Run("setxkbmap de"), 0);
    }
    e2e::RunOptions Opts() {
        e2e::RunOptions o = e2e::At(dir_.path, dir_.path);
        o.display = true;
        o.env["DISPLAY"] = x_.Name();
        o.env["XSCREENSAVER_WINDOW"] = "";
        o.env["LC_ALL"] = "C.UTF-8";
        o.timeoutSeconds = 30;
        return o;
    }
    // nubo /s, once it covers the screen and has the keyboard.
    e2e::Running StartSaver() {
        e2e::Running run = e2e::StartNubo({"/s"}, Opts());
        EXPECT_TRUE(WaitFor([&] { return x_.CoveringWindows() == 1 && x_.KeyboardGrabbed(); }, 5000));
        usleep(300 * 1000);
        return run;
    }
    bool DialogShows() {
        std::vector<uint32_t> shot = x_.Grab(0, 0, kCx, kCy);
        return std::count(shot.begin(), shot.end(), kCaption) > 1000;
    }
    // Ended by itself within ms (else it is ended now); its result.
    e2e::Result EndedWithin(e2e::Running& run, int ms, bool* ended) {
        *ended = WaitFor(
            [&] {
                siginfo_t si{};
                return waitid(P_PID, id_t(run.pid), &si, WEXITED | WNOHANG | WNOWAIT) == 0 && si.si_pid == run.pid;
            },
            ms);
        kill(run.pid, SIGTERM);
        return e2e::FinishNubo(run);
    }
    std::string Ini() { return e2e::ReadFile(dir_.File("control.ini")); }

    XServer x_{kCx, kCy};
    e2e::TempDir dir_;
};

// ö, then é as dead acute and e, then ß: the keys a German typist presses.
constexpr const char* kGermanPassword = "xdotool key odiaeresis dead_acute e ssharp";

TEST_F(GermanKeyboard, APasswordOfUmlautsDeadKeysAndSharpSSetInTheDialogsEndsTheSaverAtThePrompt) {
    e2e::Running config = e2e::StartNubo({"/c"}, Opts());
    ASSERT_TRUE(WaitFor([&] { return DialogShows(); }, 5000)) << "no settings dialog";
    usleep(300 * 1000);
    x_.Run("xdotool key alt+p");  // Password Protected
    usleep(200 * 1000);
    x_.Run("xdotool key alt+s");  // Set Password...
    usleep(500 * 1000);
    x_.Run(kGermanPassword);  // New Password
    x_.Run("xdotool key Tab");
    x_.Run(kGermanPassword);  // Retype New Password
    x_.Run("xdotool key Return");
    usleep(500 * 1000);
    x_.Run("xdotool key Return");  // the settings' OK
    e2e::Result r = e2e::FinishNubo(config);
    ASSERT_EQ(r.exitCode, 1) << r.err;
    ASSERT_NE(Ini().find("PWProtected=1"), std::string::npos) << Ini();
    ASSERT_NE(Ini().find("Password="), std::string::npos) << Ini();

    e2e::Running saver = StartSaver();
    x_.Run("xdotool key a");
    ASSERT_TRUE(WaitFor([&] { return DialogShows(); }, 3000)) << "no prompt";
    x_.Run(kGermanPassword);
    x_.Run("xdotool key Return");
    bool ended = false;
    r = EndedWithin(saver, 3000, &ended);
    EXPECT_TRUE(ended) << "the password set in the dialogs did not end the saver";
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_F(GermanKeyboard, EveryKeyThatTypesEndsTheSaverUmlautsAndDeadKeysToo) {
    for (const char* key :
         {"adiaeresis", "odiaeresis", "ssharp", "dead_acute", "dead_circumflex", "numbersign", "less", "plus"}) {
        e2e::Running run = StartSaver();
        x_.Run(std::string("xdotool key ") + key);
        bool ended = false;
        e2e::Result r = EndedWithin(run, 2000, &ended);
        EXPECT_TRUE(ended) << key << " did not end the saver";
        EXPECT_EQ(r.exitCode, 0) << key << r.err;
    }
}

TEST_F(GermanKeyboard, ACharacterWindows1252LacksIsRefusedWithTheBellAndNeverTyped) {
    e2e::Result set = e2e::SetPasswordHunter2(dir_);
    ASSERT_EQ(set.exitCode, 1) << set.err;
    Display* d = x_.Dpy();
    int opcode, event, error, major = XkbMajorVersion, minor = XkbMinorVersion;
    ASSERT_TRUE(XkbQueryExtension(d, &opcode, &event, &error, &major, &minor));
    ASSERT_TRUE(XkbSelectEvents(d, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask));
    x_.Sync();
    auto bells = [&] {
        x_.Sync();
        int n = 0;
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == event && reinterpret_cast<XkbAnyEvent&>(e).xkb_type == XkbBellNotify) ++n;
        }
        return n;
    };
    e2e::Running run = StartSaver();
    x_.Run("xdotool key a");
    ASSERT_TRUE(WaitFor([&] { return DialogShows(); }, 3000)) << "no prompt";
    bells();
    // AltGr+K on a German keyboard: ĸ, which Windows-1252 has no byte for.
    x_.Run("xdotool type hunt");
    x_.Run("xdotool key kra");
    x_.Run("xdotool type er2");
    usleep(300 * 1000);
    EXPECT_EQ(bells(), 1) << "the refused character rang no bell";
    x_.Run("xdotool key Return");
    bool ended = false;
    e2e::Result r = EndedWithin(run, 3000, &ended);
    EXPECT_TRUE(ended) << "the refused character reached the password box";
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
