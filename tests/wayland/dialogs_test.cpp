// The saver's dialogs on a private headless sway: `nubo /c` shows the
// configuration dialog as a toplevel of its own, driven by keys (wtype),
// moved by its caption, closed by the compositor; and over a running saver
// the password prompt takes the keyboard.

#include <linux/input-event-codes.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "runner.h"
#include "sway.h"
#include "tests/support/skip.h"

using namespace wle2e;

namespace {

constexpr uint32_t kDesktop = 0x336699;
constexpr uint32_t kActiveCaption = 0x000080;
constexpr const char* kIni = "[Screen Saver.Nubo]\r\nClear=1\r\nOther = kept\r\n";

class WaylandDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        if (!sway_.ok()) NUBO_SKIP_WITHOUT(sway_.why());
        ASSERT_TRUE(sway_.Background(kDesktop)) << "swaybg shows nothing";
    }
    e2e::RunOptions Opts() {
        e2e::RunOptions o = e2e::At(dir_.path, dir_.path);
        for (const auto& [k, v] : sway_.Env()) o.env[k] = v;
        o.timeoutSeconds = 30;
        return o;
    }
    std::string Ini() { return e2e::ReadFile(dir_.File("control.ini")); }
    // Waits for nubo's one toplevel.
    bool OneToplevel(Toplevel* t, int ms = 5000) {
        return WaitFor(
            [&] {
                std::vector<Toplevel> all = sway_.Toplevels("nubo");
                if (all.size() != 1 || all[0].cx <= 0) return false;
                *t = all[0];
                return true;
            },
            ms);
    }
    // Pixels of the active caption's blue in a capture.
    int CaptionPixels() {
        Picture p;
        if (!sway_.Capture("", &p)) return -1;
        int n = 0;
        for (uint32_t px : p.px) n += px == kActiveCaption;
        return n;
    }
    bool Running(const e2e::Running& run) { return kill(run.pid, 0) == 0 && waitpid(run.pid, nullptr, WNOHANG) == 0; }

    Sway sway_;
    e2e::TempDir dir_;
};

TEST_F(WaylandDialogs, ConfigureShowsTheDialogAsAToplevelAndKeysSetClearAndOkSaves) {
    ASSERT_TRUE(e2e::WriteFile(dir_.File("control.ini"), kIni));
    e2e::Running run = e2e::StartNubo({"/c"}, Opts());
    Toplevel t;
    ASSERT_TRUE(OneToplevel(&t)) << "no toplevel mapped";
    EXPECT_EQ(t.name, "Nubo");
    // The dialog's own size (189 x 79 dialog units and its frame), floating.
    EXPECT_GT(t.cx, 189);
    EXPECT_LT(t.cx, 400);
    EXPECT_GT(t.cy, 79);
    EXPECT_LT(t.cy, 300);
    // Our own caption, drawn by the platform, shows on the output.
    EXPECT_TRUE(WaitFor([&] { return CaptionPixels() > 100; }, 3000)) << "no caption drawn";
    ASSERT_TRUE(sway_.Type({"-M", "alt", "c", "-m", "alt"}));
    ASSERT_TRUE(sway_.Key("Return"));
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Ini(), "[Screen Saver.Nubo]\r\nClear=0\r\nOther = kept\r\nPWProtected=0\r\n");
    EXPECT_TRUE(sway_.Toplevels("nubo").empty());
}

TEST_F(WaylandDialogs, TheCompositorsCloseIsTheSystemMenusCloseAndSavesNothing) {
    ASSERT_TRUE(e2e::WriteFile(dir_.File("control.ini"), kIni));
    e2e::Running run = e2e::StartNubo({"/c"}, Opts());
    Toplevel t;
    ASSERT_TRUE(OneToplevel(&t));
    ASSERT_TRUE(WaitFor([&] { return t.focused || (OneToplevel(&t, 100) && t.focused); }, 3000));
    ASSERT_EQ(sway_.Msg({"[app_id=nubo]", "kill"}), 0);
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(Ini(), kIni);
}

TEST_F(WaylandDialogs, APressOnTheCaptionMovesTheToplevelAndClicksNothing) {
    ASSERT_TRUE(e2e::WriteFile(dir_.File("control.ini"), kIni));
    e2e::Running run = e2e::StartNubo({"/c"}, Opts());
    Toplevel t;
    ASSERT_TRUE(OneToplevel(&t));
    ASSERT_TRUE(WaitFor([&] { return CaptionPixels() > 100; }, 3000));
    // The caption's middle: a few pixels below the frame's top.
    const int x = t.x + t.cx / 2, y = t.y + 10;
    ASSERT_TRUE(sway_.PointerTo(x, y));
    usleep(200 * 1000);
    ASSERT_TRUE(sway_.Button(BTN_LEFT, true));
    usleep(200 * 1000);
    for (int i = 1; i <= 10; ++i) {
        ASSERT_TRUE(sway_.PointerTo(x - 20 * i, y + 10 * i));
        usleep(20 * 1000);
    }
    ASSERT_TRUE(sway_.Button(BTN_LEFT, false));
    Toplevel moved;
    EXPECT_TRUE(WaitFor([&] { return OneToplevel(&moved, 100) && moved.x == t.x - 200 && moved.y == t.y + 100; }, 3000))
        << "at " << moved.x << "," << moved.y << " from " << t.x << "," << t.y;
    EXPECT_EQ(moved.cx, t.cx);
    // Still the dialog, still taking keys: Escape is Cancel.
    ASSERT_TRUE(sway_.Key("Escape"));
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(Ini(), kIni);
}

// A password stored as the configuration dialog stores it (a headless run
// driven by --input), then the saver on sway with protection on.
class WaylandPrompt : public WaylandDialogs {
protected:
    void SetUp() override {
        WaylandDialogs::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        e2e::Result r = e2e::SetPasswordHunter2(dir_);
        ASSERT_EQ(r.exitCode, 1) << r.err;
        ASSERT_NE(Ini().find("PWProtected=1"), std::string::npos) << Ini();
    }
    // nubo /s, covering the output; a key brings the prompt.
    e2e::Running Prompt() {
        e2e::Running run = e2e::StartNubo({"/s"}, Opts());
        EXPECT_TRUE(WaitFor(
            [&] {
                Picture p;
                return sway_.Capture("", &p) && p.At(p.cx / 2, p.cy / 2) == 0;
            },
            5000))
            << "the output is not covered";
        EXPECT_TRUE(sway_.Key("a"));
        EXPECT_TRUE(WaitFor([&] { return CaptionPixels() > 100; }, 3000)) << "no prompt";
        return run;
    }
};

TEST_F(WaylandPrompt, TheRightPasswordInAnotherCaseEndsTheSaver) {
    e2e::Running run = Prompt();
    ASSERT_TRUE(sway_.Type({"HUNTER2"}));
    ASSERT_TRUE(sway_.Key("Return"));
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST_F(WaylandPrompt, AWrongOneShowsTheNoticeAndTheSaverRunsOn) {
    e2e::Running run = Prompt();
    ASSERT_TRUE(sway_.Type({"nope"}));
    ASSERT_TRUE(sway_.Key("Return"));
    // The notice, then back to the creature alone once it is dismissed.
    usleep(500 * 1000);
    EXPECT_GT(CaptionPixels(), 100) << "no notice";
    ASSERT_TRUE(sway_.Key("Return"));
    EXPECT_TRUE(WaitFor([&] { return CaptionPixels() == 0; }, 5000)) << "a dialog stays";
    EXPECT_TRUE(Running(run)) << "the saver ended";
    kill(run.pid, SIGTERM);
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
