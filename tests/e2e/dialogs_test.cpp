// The saver's dialogs in the real program, headless, driven by --input
// scripts as a user drives them: the configuration dialog of `nubo /c`,
// setting the password through it, and the prompt over a running saver.
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/gdi/png.h"
#include "tests/e2e/runner.h"

using namespace e2e;

namespace {

// A settings file with more in it than the saver's own keys.
constexpr const char* kIni =
    "; my settings\r\n"
    "[Desktop]\r\n"
    "Wallpaper = leaves.bmp\r\n"
    "\r\n"
    "[Screen Saver.Nubo]\r\n"
    "Clear=1\r\n"
    "Other = kept\r\n";

struct Env {
    TempDir dir, windir;
    std::string Ini() const { return ReadFile(windir.File("control.ini")); }
    Result Run(const std::string& script, std::vector<std::string> args) {
        WriteFile(dir.File("in.txt"), script);
        args.insert(args.begin(), {"--input", dir.File("in.txt")});
        return RunNubo(args, At(dir.path, windir.path));
    }
};

}  // namespace

TEST(NuboDialogs, AltCThenEnterWritesClearZeroAndKeepsEveryOtherLine) {
    Env e;
    ASSERT_TRUE(WriteFile(e.windir.File("control.ini"), kIni));
    Result r = e.Run("500 key alt+c\n800 key RETURN\n", {"/c"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(e.Ini(),
              "; my settings\r\n"
              "[Desktop]\r\n"
              "Wallpaper = leaves.bmp\r\n"
              "\r\n"
              "[Screen Saver.Nubo]\r\n"
              "Clear=0\r\n"
              "Other = kept\r\n"
              "PWProtected=0\r\n");
}

TEST(NuboDialogs, APasswordSetThroughTheDialogsIsStoredScrambled) {
    Env e;
    // Protection on, Set Password..., the new one twice, OK, then OK.
    Result r = e.Run(
        "300 key alt+p\n"
        "400 key alt+s\n"
        "600 type Hunter2\n"
        "700 key TAB\n"
        "800 type hunter2\n"
        "900 key RETURN\n"
        "1200 key alt+c\n"
        "1300 key RETURN\n",
        {"/c"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    std::string ini = e.Ini();
    EXPECT_NE(ini.find("PWProtected=1"), std::string::npos) << ini;
    const std::string key = "[ScreenSaver]\r\nPassword=";
    std::size_t at = ini.find(key);
    ASSERT_NE(at, std::string::npos) << ini;
    at += key.size();
    std::string value = ini.substr(at, ini.find("\r\n", at) - at);
    EXPECT_EQ(value.size(), 7u);
    for (const char* clear : {"Hunter2", "hunter2", "HUNTER2"}) EXPECT_EQ(ini.find(clear), std::string::npos) << clear;
    struct stat st;
    ASSERT_EQ(stat(e.windir.File("control.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The prompt over the saver: the password typed in another case ends it.
    r = e.Run("1000 key A\n1500 type HUNTER2\n1700 key RETURN\n", {"--seconds", "20", "/s"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // A wrong one: the notice, and the saver runs on until the run is stopped.
    r = e.Run("1000 key A\n1500 type nope\n1700 key RETURN\n1900 key RETURN\n", {"--seconds", "3", "/s"});
    EXPECT_EQ(r.exitCode, 124) << r.err;
}

TEST(NuboDialogs, AConfigureRunEndsByItselfAndItsScreenshotShowsTheDialog) {
    Env e;
    // No --seconds: Escape at 30 virtual seconds.
    Result r = e.Run("", {"--screenshot", e.dir.File("shot.png"), "/c"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    nubo::Pixmap shot;
    ASSERT_TRUE(nubo::ReadPng(e.dir.File("shot.png").c_str(), &shot));
    ASSERT_EQ(shot.cx, 640);
    // The dialog's caption, dark blue, at its template place: client at
    // (118, 93) dialog units, 6 x 13 pixels per 4 x 8 units.
    int cx = (118 * 6 + 2) / 4, cy = (93 * 13 + 4) / 8;
    EXPECT_EQ(shot.px[size_t(cy - 10) * 640 + size_t(cx + 60)] & 0xFFFFFF, 0x000080u);
    EXPECT_EQ(shot.px[size_t(cy + 3) * 640 + size_t(cx + 3)] & 0xFFFFFF, 0xFFFFFFu);
    // Nothing written: Escape is Cancel.
    EXPECT_FALSE(Exists(e.windir.File("control.ini")));
    // --help says how a configure run ends.
    r = RunNubo({"--help"});
    EXPECT_NE(r.out.find("dialogs end as Escape would"), std::string::npos);
}

// The README's pictures are what the program shows today: each docs/dialogs
// script, run as the README says, draws its docs/ PNG pixel for pixel.
TEST(NuboDialogs, TheReadmePicturesAreWhatTheScriptsShow) {
    const std::string src = NUBO_SOURCE_DIR;
    struct Shot {
        const char* name;
        const char* ini;  // control.ini before the run, or nullptr
        std::vector<std::string> args;
        int exitCode;
    };
    const Shot shots[] = {
        {"config", nullptr, {"--seconds", "1"}, 1},
        {"password", nullptr, {"--seconds", "1"}, 1},
        {"prompt", "[Screen Saver.Nubo]\nPWProtected=1\n", {"--seconds", "2"}, 124},
    };
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.name);
        TempDir dir, windir;
        if (s.ini) {
            ASSERT_TRUE(WriteFile(windir.File("control.ini"), s.ini));
        }
        std::vector<std::string> args = s.args;
        const std::string in = src + "/docs/dialogs/" + s.name + ".in";
        args.insert(args.end(), {"--input", in, "--screenshot", dir.File("shot.png"), s.ini ? "/s" : "/c"});
        Result r = RunNubo(args, At(dir.path, windir.path));
        EXPECT_EQ(r.exitCode, s.exitCode) << r.err;
        nubo::Pixmap shot, committed;
        ASSERT_TRUE(nubo::ReadPng(dir.File("shot.png").c_str(), &shot));
        ASSERT_TRUE(nubo::ReadPng((src + "/docs/" + s.name + ".png").c_str(), &committed));
        ASSERT_EQ(shot.cx, committed.cx);
        ASSERT_EQ(shot.cy, committed.cy);
        std::size_t differ = 0;
        for (std::size_t i = 0; i < shot.px.size(); ++i)
            differ += (shot.px[i] & 0xFFFFFF) != (committed.px[i] & 0xFFFFFF);
        EXPECT_EQ(differ, 0u) << "docs/" << s.name << ".png is out of date: run the README's commands again";
    }
}

// A typed password reaches no output: standard output and error with every
// debug channel on, the trace, the recording and the screenshot of a run
// that sets it through the dialogs, and of the prompts that ask for it; the
// settings file holds it only scrambled.
TEST(NuboDialogs, NoOutputEverHoldsATypedPassword) {
    Env e;
    TempDir out;
    auto run = [&](const std::string& script, const std::string& name, std::vector<std::string> args) {
        WriteFile(e.dir.File("in.txt"), script);
        std::vector<std::string> all = {"--input",  e.dir.File("in.txt"),    "--trace",      out.File(name + ".trace"),
                                        "--record", out.File(name + ".gif"), "--screenshot", out.File(name + ".png")};
        all.insert(all.end(), args.begin(), args.end());
        Result r = RunNubo(all, WithEnv(At(e.dir.path, e.windir.path), "NUBO_DEBUG", "all"));
        WriteFile(out.File(name + ".out"), r.out);
        WriteFile(out.File(name + ".err"), r.err);
        return r.exitCode;
    };
    // Set through the dialogs, after a mismatched retype.
    EXPECT_EQ(run("300 key alt+p\n400 key alt+s\n600 type Zebra9q\n700 key TAB\n800 type Zebra9x\n"
                  "900 key RETURN\n1000 key RETURN\n1100 type Zebra9q\n1200 key TAB\n1300 type zEBRA9Q\n"
                  "1400 key RETURN\n1500 key alt+c\n1600 key RETURN\n",
                  "set", {"/c"}),
              1);
    // Changed again, the old one given first.
    EXPECT_EQ(run("400 key alt+s\n600 type Zebra9q\n700 key TAB\n800 type Yak4tw\n900 key TAB\n"
                  "1000 type Yak4tw\n1100 key RETURN\n1200 key RETURN\n",
                  "change", {"/c"}),
              1);
    // The prompt: a wrong one, the notice, then the right one.
    EXPECT_EQ(run("1000 key A\n1300 type Mule3pv\n1500 key RETURN\n1700 key RETURN\n2200 key B\n"
                  "2500 type yAK4TW\n2700 key RETURN\n",
                  "prompt", {"--seconds", "20", "/s"}),
              0);
    std::vector<std::string> files = ListDir(out.path);
    ASSERT_EQ(files.size(), 15u);
    files.push_back("../control.ini");
    for (const std::string& f : files) {
        std::string bytes = f == "../control.ini" ? e.Ini() : ReadFile(out.File(f));
        for (const char* pw : {"Zebra9q", "ZEBRA9Q", "Zebra9x", "ZEBRA9X", "Yak4tw", "YAK4TW", "Mule3pv", "MULE3PV"})
            EXPECT_EQ(bytes.find(pw), std::string::npos) << pw << " in " << f;
    }
    EXPECT_NE(e.Ini().find("[ScreenSaver]\r\nPassword="), std::string::npos);
}
