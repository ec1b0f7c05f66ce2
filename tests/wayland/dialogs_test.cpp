// The saver's dialogs on a private headless sway: `nubo /c` shows the
// configuration dialog as a toplevel of its own, driven by keys (wtype),
// moved by its caption, closed by the compositor; and over a running saver
// the password prompt takes the keyboard, and waits for it while another
// client holds it.

#include <linux/input-event-codes.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>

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

// The window system decides what a press does, as on X11: a dialog disabled
// under its modal Change Password dialog is not dragged by its caption.
TEST_F(WaylandDialogs, TheOwnerOfAModalDialogIsNotDraggedByItsCaption) {
    ASSERT_TRUE(e2e::WriteFile(dir_.File("control.ini"), kIni));
    e2e::Running run = e2e::StartNubo({"/c"}, Opts());
    Toplevel owner;
    ASSERT_TRUE(OneToplevel(&owner));
    ASSERT_TRUE(WaitFor([&] { return CaptionPixels() > 100; }, 3000));
    ASSERT_TRUE(sway_.Type({"-M", "alt", "p", "-m", "alt"}));
    ASSERT_TRUE(sway_.Type({"-M", "alt", "s", "-m", "alt"}));
    Toplevel modal;
    auto both = [&] {
        std::vector<Toplevel> all = sway_.Toplevels("nubo");
        if (all.size() != 2) return false;
        for (const Toplevel& t : all) (t.name == owner.name ? owner : modal) = t;
        return modal.cx > 0;
    };
    ASSERT_TRUE(WaitFor(both, 5000)) << "no Change Password dialog";
    usleep(300 * 1000);
    // A press-and-drag by a caption's middle, a few pixels below the frame's top.
    auto drag = [&](const Toplevel& t, int dy) {
        const int x = t.x + t.cx / 2, y = t.y + 10;
        ASSERT_TRUE(sway_.PointerTo(x, y));
        usleep(200 * 1000);
        ASSERT_TRUE(sway_.Button(BTN_LEFT, true));
        usleep(200 * 1000);
        for (int i = 1; i <= 10; ++i) {
            ASSERT_TRUE(sway_.PointerTo(x, y + dy * i / 10));
            usleep(20 * 1000);
        }
        ASSERT_TRUE(sway_.Button(BTN_LEFT, false));
        usleep(300 * 1000);
    };
    // The modal dialog moves out of the way, the owner's caption shows.
    const Toplevel was = modal;
    drag(modal, 250);
    ASSERT_TRUE(WaitFor([&] { return both() && modal.y == was.y + 250; }, 3000)) << "the modal dialog did not move";
    const Toplevel still = owner;
    drag(owner, -150);
    ASSERT_TRUE(both());
    EXPECT_EQ(owner.x, still.x);
    EXPECT_EQ(owner.y, still.y) << "the disabled owner was dragged";
    ASSERT_TRUE(sway_.Key("Escape"));
    ASSERT_TRUE(WaitFor([&] { return sway_.Toplevels("nubo").size() == 1; }, 3000));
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

// Another client's layer surface holds the keyboard as the saver starts (a
// menu, a launcher): the compositor leaves the focus there, so keys go to
// that client.  The saver says so once and shows no prompt, a key or a move
// does what it does with the prompt refused, and once the other lets go the
// compositor gives the saver the keyboard: it says so, and the prompt takes
// the password.
struct ElsewhereCase {
    const char* name;
    const char* interactivity;  // the other surface's
};

void PrintTo(const ElsewhereCase& c, std::ostream* os) { *os << c.name; }

class WaylandKeyboardElsewhere : public WaylandPrompt, public ::testing::WithParamInterface<ElsewhereCase> {};

constexpr const char* kElsewhere = "nubo: another client has the keyboard; no password prompt until the saver has it\n";
constexpr const char* kBack = "nubo: the saver has the keyboard\n";

TEST_P(WaylandKeyboardElsewhere, NoPromptUntilTheCompositorGivesTheSaverTheKeyboard) {
    ASSERT_TRUE(sway_.PlugKeyboard());
    Client other(sway_, {LAYERCLIENT_EXE, GetParam().interactivity});
    ASSERT_TRUE(other.Printed("ready")) << "the other client shows nothing";
    ASSERT_TRUE(other.Printed("enter")) << "the other client has no keyboard";
    e2e::Running run = e2e::StartNubo({"/s"}, Opts());
    const std::string err = run.scratch->File("stderr");
    ASSERT_TRUE(WaitFor([&] { return e2e::ReadFile(err) == kElsewhere; }, 5000)) << e2e::ReadFile(err);
    // A key goes to the other client, not to the saver.
    ASSERT_TRUE(sway_.Key("a"));
    EXPECT_TRUE(WaitFor([&] { return other.Lines().size() > 2 && other.Lines().back().rfind("key ", 0) == 0; }, 2000));
    // A move is a close attempt the prompt refuses: the saver runs on.
    ASSERT_TRUE(sway_.PointerTo(300, 300));
    usleep(200 * 1000);
    ASSERT_TRUE(sway_.PointerTo(340, 300));
    usleep(500 * 1000);
    EXPECT_EQ(CaptionPixels(), 0) << "a prompt without the keyboard";
    EXPECT_TRUE(Running(run));
    for (const std::string& l : other.Lines()) EXPECT_NE(l, "leave") << "the saver took the keyboard";
    // The other lets go: the compositor gives the saver the keyboard.
    ASSERT_TRUE(other.Tell("keyboard none"));
    ASSERT_TRUE(WaitFor([&] { return e2e::ReadFile(err) == std::string(kElsewhere) + kBack; }, 3000))
        << e2e::ReadFile(err);
    ASSERT_TRUE(sway_.Key("a"));
    ASSERT_TRUE(WaitFor([&] { return CaptionPixels() > 100; }, 3000)) << "no prompt";
    ASSERT_TRUE(sway_.Type({"HUNTER2"}));
    ASSERT_TRUE(sway_.Key("Return"));
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, std::string(kElsewhere) + kBack);
}

INSTANTIATE_TEST_SUITE_P(Holders, WaylandKeyboardElsewhere,
                         ::testing::Values(ElsewhereCase{"Exclusive", "exclusive"},
                                           ElsewhereCase{"OnDemand", "on_demand"}),
                         [](const ::testing::TestParamInfo<ElsewhereCase>& i) { return std::string(i.param.name); });

// A German typist on the keys of a German keyboard (the compositor's
// keymap): ö, ü and ß have keys of their own, é is the dead acute and then e
// (through the locale's compose table).  Each such key goes down as a key,
// so that it ends the saver or brings the prompt as any key does, and a
// password of them, set through the dialogs, is the password the prompt
// takes.
class WaylandGermanKeyboard : public ::testing::Test {
protected:
    WaylandGermanKeyboard() : sway_({OutputSpec{1024, 768}}, "input * xkb_layout de\n") {}
    void SetUp() override {
        if (!sway_.ok()) GTEST_SKIP() << sway_.why();
        ASSERT_TRUE(keys_.ok());
        ASSERT_TRUE(keys_.Tell("tap")) << "no German keyboard";
    }
    e2e::RunOptions Opts(int timeoutSeconds = 30) {
        e2e::RunOptions o = e2e::At(dir_.path, dir_.path);
        for (const auto& [k, v] : sway_.Env()) o.env[k] = v;
        o.env["LANG"] = "de_DE.UTF-8";
        o.env["LC_ALL"] = "";
        o.env["LC_CTYPE"] = "";
        o.timeoutSeconds = timeoutSeconds;
        return o;
    }
    bool Covered() {
        return WaitFor(
            [&] {
                Picture p;
                return sway_.Capture("", &p) && p.At(p.cx / 2, p.cy / 2) == 0;
            },
            5000);
    }
    // A key with Alt held.
    bool AltKey(int code) {
        return keys_.Tell("key " + std::to_string(KEY_LEFTALT) + " 1") && keys_.Tell("tap " + std::to_string(code)) &&
               keys_.Tell("key " + std::to_string(KEY_LEFTALT) + " 0");
    }
    bool Toplevels(size_t n) {
        return WaitFor([&] { return sway_.Toplevels("nubo").size() == n; }, 5000);
    }
    // ö, dead acute and e, ß.
    bool TypePassword() {
        return keys_.Tell("tap " + std::to_string(KEY_SEMICOLON) + " " + std::to_string(KEY_EQUAL) + " " +
                          std::to_string(KEY_E) + " " + std::to_string(KEY_MINUS));
    }
    bool Tap(int code) { return keys_.Tell("tap " + std::to_string(code)); }

    Sway sway_;
    Client keys_{sway_, {VKEYBOARD_EXE, "de"}};
    e2e::TempDir dir_;
};

TEST_F(WaylandGermanKeyboard, EveryKeyThatTypesEndsTheSaver) {
    const struct {
        const char* name;
        int code;
    } keys[] = {{"ö", KEY_SEMICOLON}, {"ü", KEY_LEFTBRACE}, {"ß", KEY_MINUS}, {"dead acute", KEY_EQUAL}};
    for (const auto& k : keys) {
        ASSERT_TRUE(e2e::WriteFile(dir_.File("control.ini"), "[Screen Saver.Nubo]\r\nClear=1\r\n"));
        e2e::Running run = e2e::StartNubo({"/s"}, Opts(5));
        ASSERT_TRUE(Covered()) << k.name;
        ASSERT_TRUE(Tap(k.code));
        int64_t t0 = NowMs();
        e2e::Result r = e2e::FinishNubo(run);
        EXPECT_EQ(r.exitCode, 0) << k.name << ": " << r.err;
        EXPECT_LT(NowMs() - t0, 2000) << k.name;
    }
}

TEST_F(WaylandGermanKeyboard, APasswordWithUmlautDeadKeyAndSharpSSetInTheDialogsEndsTheSaverAtThePrompt) {
    ASSERT_TRUE(e2e::WriteFile(dir_.File("control.ini"), "[Screen Saver.Nubo]\r\nClear=1\r\n"));
    e2e::Running conf = e2e::StartNubo({"/c"}, Opts());
    ASSERT_TRUE(Toplevels(1)) << "no configuration dialog";
    usleep(300 * 1000);
    ASSERT_TRUE(AltKey(KEY_P));  // Password Protected
    ASSERT_TRUE(AltKey(KEY_S));  // Set Password...
    ASSERT_TRUE(Toplevels(2)) << "no Change Password dialog";
    usleep(300 * 1000);
    ASSERT_TRUE(TypePassword());
    ASSERT_TRUE(Tap(KEY_TAB));
    ASSERT_TRUE(TypePassword());
    ASSERT_TRUE(Tap(KEY_ENTER));
    ASSERT_TRUE(Toplevels(1)) << "the Change Password dialog stays: the two entries differ";
    ASSERT_TRUE(Tap(KEY_ENTER));
    e2e::Result r = e2e::FinishNubo(conf);
    ASSERT_EQ(r.exitCode, 1) << r.err;
    ASSERT_NE(e2e::ReadFile(dir_.File("control.ini")).find("PWProtected=1"), std::string::npos);

    e2e::Running run = e2e::StartNubo({"/s"}, Opts());
    ASSERT_TRUE(Covered()) << "the output is not covered";
    ASSERT_TRUE(Tap(KEY_MINUS));  // ß brings the prompt as any key does
    ASSERT_TRUE(WaitFor(
        [&] {
            Picture p;
            return sway_.Capture("", &p) && std::count(p.px.begin(), p.px.end(), kActiveCaption) > 100;
        },
        3000))
        << "no prompt";
    ASSERT_TRUE(TypePassword());
    ASSERT_TRUE(Tap(KEY_ENTER));
    r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

}  // namespace
