// Typed passwords go nowhere but into the scrambled setting: not to standard
// output or error, the trace, the recording or the screenshot, with every
// debug channel on; and the prompt shows one asterisk a character, whatever
// the characters are.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runner.h"

using namespace e2e;

namespace {

// The settings of a protected saver whose password is "Hunter2", as the
// dialogs store it (made by a configure run in SetUp).
struct Secrets : ::testing::Test {
    TempDir dir, windir;
    void SetUp() override {
        Result r =
            Run("300 key alt+p\n400 key alt+s\n600 type Hunter2\n700 key TAB\n800 type Hunter2\n"
                "900 key RETURN\n1200 key RETURN\n",
                {"/c"});
        ASSERT_EQ(r.exitCode, 1) << r.err;
        ASSERT_NE(ReadFile(windir.File("control.ini")).find("PWProtected=1"), std::string::npos);
    }
    Result Run(const std::string& script, std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
        WriteFile(dir.File("in.txt"), script);
        args.insert(args.begin(), {"--input", dir.File("in.txt")});
        RunOptions o = At(dir.path, windir.path);
        o.env = std::move(env);
        return RunNubo(args, o);
    }
};

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Where `text` (any case) is found among the named outputs, or "".
std::string Holder(const std::vector<std::pair<std::string, std::string>>& outputs, const std::string& text) {
    for (const auto& [name, bytes] : outputs)
        if (Lower(bytes).find(Lower(text)) != std::string::npos) return name;
    return "";
}

TEST_F(Secrets, NoTypedPasswordReachesAnyOutputWithEveryDebugChannelOn) {
    const std::map<std::string, std::string> all = {{"NUBO_DEBUG", "all"}, {"NUBO_CHECK_LEAKS", "1"}};
    std::vector<std::pair<std::string, std::string>> outputs;
    auto keep = [&](const std::string& what, const Result& r) {
        outputs.push_back({what + " stdout", r.out});
        outputs.push_back({what + " stderr", r.err});
        for (const char* f : {"trace.txt", "run.gif", "shot.png"})
            outputs.push_back({what + " " + f, ReadFile(dir.File(f))});
    };
    const std::vector<std::string> outs = {"--trace",           dir.File("trace.txt"), "--record",
                                           dir.File("run.gif"), "--screenshot",        dir.File("shot.png")};
    auto with = [&](std::vector<std::string> a) {
        a.insert(a.begin(), outs.begin(), outs.end());
        return a;
    };

    // A wrong old password first (its notice closed, the dialog stays), then
    // the right old one with a retype that differs (its notice closed, the
    // dialog cancelled), then the right old one and the new one twice.
    Result r =
        Run("300 key alt+s\n"
            "500 type Walrus31\n"
            "600 key TAB\n700 type Zebra77q\n800 key TAB\n900 type Zebra77q\n"
            "1000 key RETURN\n1300 key RETURN\n"
            "1500 type Hunter2\n"
            "1600 key TAB\n1700 type Zebra77q\n1800 key TAB\n1900 type Okapi404\n"
            "2000 key RETURN\n2300 key RETURN\n"
            "2500 key ESCAPE\n"
            "2800 key alt+s\n"
            "3000 type Hunter2\n"
            "3100 key TAB\n3200 type Zebra77q\n3300 key TAB\n3400 type Zebra77q\n"
            "3500 key RETURN\n3800 key RETURN\n",
            with({"/c"}), all);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    keep("configure", r);
    const std::string ini = ReadFile(windir.File("control.ini"));
    outputs.push_back({"control.ini", ini});

    // The new password ends the saver through its prompt.
    r = Run("1000 key A\n1500 type Zebra77q\n1700 key RETURN\n", with({"--seconds", "20", "/s"}), all);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    keep("saver", r);
    EXPECT_FALSE(ReadTrace(dir.File("trace.txt")).empty());
    EXPECT_TRUE(ReadGif(dir.File("run.gif")).ok);

    for (const char* typed : {"Walrus31", "Hunter2", "Zebra77q", "Okapi404"})
        EXPECT_EQ(Holder(outputs, typed), "") << typed << " is written out";
    // The password changed: the old one no longer ends the saver.
    r = Run("1000 key A\n1500 type Hunter2\n1700 key RETURN\n1900 key RETURN\n",
            {"--seconds", "3", "--trace", dir.File("trace.txt"), "/s"});
    EXPECT_EQ(r.exitCode, 124) << r.err;
}

// The prompt's picture with eight characters typed is the same whatever they
// are, asterisks included, and differs from the one with two typed.
TEST_F(Secrets, ThePromptShowsOneAsteriskACharacter) {
    auto shot = [&](const std::string& typed) {
        Result r =
            Run("1000 key A\n1500 type " + typed + "\n", {"--seconds", "3", "--screenshot", dir.File("p.png"), "/s"});
        EXPECT_EQ(r.exitCode, 124) << r.err;  // the prompt waits on, and the run is stopped
        return ReadFile(dir.File("p.png"));
    };
    const std::string stars = shot("********");
    ASSERT_FALSE(stars.empty());
    EXPECT_EQ(shot("Zebra77q"), stars);
    EXPECT_EQ(shot("\xc3\xa9\xc3\xa8 %s!#\xc3\xbf"), stars);
    EXPECT_NE(shot("ab"), stars);
}

}  // namespace
