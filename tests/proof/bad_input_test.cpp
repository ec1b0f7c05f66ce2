// Input from a careless or hostile hand, through the real program: command
// lines of 100,000 characters, and control.ini values holding bytes beyond
// ASCII and control characters.  Each gets its ordinary meaning, and nothing
// crashes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runner.h"

namespace {

using namespace e2e;

constexpr size_t kLong = 100000;

// The command line decides the mode: anything but the six saver switches,
// however long, is configure mode, which runs no animation step and ends with
// exit code 1.  Escape closes a dialog where one opens.
struct CmdCase {
    const char* name;
    std::vector<std::string> args;
};
void PrintTo(const CmdCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> ManyArgs() {
    std::vector<std::string> a = {"/s"};
    while (a.size() * 5 < kLong + 5) a.push_back("argu");
    return a;
}

class LongCommandLine : public ::testing::TestWithParam<CmdCase> {};

TEST_P(LongCommandLine, IsConfigureModeAndEndsCleanly) {
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.File("in.txt"), "1000 key ESCAPE\n"));
    std::vector<std::string> args = {"--headless", "--input", dir.File("in.txt"), "--trace", dir.File("t.txt")};
    size_t chars = 0;
    for (const std::string& a : GetParam().args) {
        args.push_back(a);
        chars += a.size() + 1;
    }
    ASSERT_GE(chars, kLong);
    RunOptions o = At(dir.path, dir.path);
    o.env["NUBO_CHECK_LEAKS"] = "1";
    o.timeoutSeconds = 30;
    Result r = RunNubo(args, o);
    EXPECT_EQ(r.exitCode, 1) << r.err.substr(0, 2000);
    EXPECT_TRUE(ReadTrace(dir.File("t.txt")).empty()) << "the saver ran";
    EXPECT_NE(r.err.find("nubo: live at exit: none\n"), std::string::npos) << r.err.substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(
    OneHundredThousandCharacters, LongCommandLine,
    ::testing::Values(CmdCase{"OneArgumentAfterTheSwitch", {"/s", std::string(kLong, 'x')}},
                      CmdCase{"TheSwitchWithALongTail", {"/s" + std::string(kLong, 's')}},
                      CmdCase{"ManyArguments", ManyArgs()}, CmdCase{"BytesBeyondAscii", {std::string(kLong, '\xe9')}},
                      CmdCase{"ControlCharacters",
                              {"/s", std::string(kLong / 2, '\x01') + std::string(kLong / 2, '\x1b')}}),
    [](const ::testing::TestParamInfo<CmdCase>& i) { return std::string(i.param.name); });

TEST(LongCommandLineOptions, AreOneLineErrorsThatQuoteAPieceOfThem) {
    const std::string lng(kLong, 'x');
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--headless", "--trace", lng, "/s"}, std::vector<std::string>{"--" + lng},
          std::vector<std::string>{"--headless", "--screen", lng, "/s"}}) {
        TempDir dir;
        Result r = RunNubo(args, At(dir.path, dir.path));
        EXPECT_NE(r.exitCode, 0);
        ASSERT_EQ(Lines(r.err).size(), 1u) << r.err.substr(0, 300);
        EXPECT_LT(r.err.size(), 400u) << r.err.substr(0, 300);
        EXPECT_EQ(r.err.rfind("nubo: ", 0), 0u) << r.err.substr(0, 300);
    }
}

// The Clear setting as its leading decimal digits read it (a 16-bit value,
// 0 when the value does not begin with a digit), whatever follows them.
struct ClearCase {
    const char* name;
    std::string value;
    int reads;  // 0 or 1: which plain setting it acts like
};
void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.name; }

class OddClearValue : public ::testing::TestWithParam<ClearCase> {
protected:
    // The trace and the last frame of a short run with this control.ini.
    static void Run(const std::string& ini, std::string* trace, std::string* shot) {
        TempDir dir;
        ASSERT_TRUE(WriteFile(dir.File("control.ini"), ini));
        RunOptions o = At(dir.path, dir.path);
        o.env["NUBO_CHECK_LEAKS"] = "1";
        Result r = RunNubo({"--headless", "--ticks", "4242", "--steps", "60", "--trace", dir.File("t.txt"),
                            "--screenshot", dir.File("s.png"), "/s"},
                           o);
        ASSERT_EQ(r.exitCode, 0) << r.err.substr(0, 2000);
        ASSERT_NE(r.err.find("nubo: live at exit: none\n"), std::string::npos) << r.err.substr(0, 2000);
        *trace = ReadFile(dir.File("t.txt"));
        *shot = ReadFile(dir.File("s.png"));
    }
};

TEST_F(OddClearValue, ThePlainValuesActAndLookDifferent) {
    std::string trace0, shot0, trace1, shot1;
    Run("[Screen Saver.Nubo]\nClear=0\n", &trace0, &shot0);
    Run("[Screen Saver.Nubo]\nClear=1\n", &trace1, &shot1);
    EXPECT_FALSE(shot0 == shot1);
}

TEST_P(OddClearValue, ActsAsThePlainValueItReadsAs) {
    const ClearCase& c = GetParam();
    std::string plainTrace, plainShot, trace, shot;
    Run("[Screen Saver.Nubo]\nClear=" + std::to_string(c.reads) + "\n", &plainTrace, &plainShot);
    // The odd value among other odd lines, which are skipped.
    Run("\x01\x02 \xff\xfe garbage\n[\xc4rger]\n\xe9=\x1b[31m\n[Screen Saver.Nubo]\n\x7f\x7f\nClear=" + c.value +
            "\nPWProtected=\x1b\n",
        &trace, &shot);
    ASSERT_FALSE(plainTrace.empty());
    EXPECT_TRUE(trace == plainTrace) << "acts unlike Clear=" << c.reads;
    EXPECT_TRUE(shot == plainShot) << "looks unlike Clear=" << c.reads;
}

INSTANTIATE_TEST_SUITE_P(
    ControlAndNonAsciiBytes, OddClearValue,
    ::testing::Values(ClearCase{"DigitThenControlCharacters", "1\x01\x02\x1b junk", 1},
                      ClearCase{"ZeroThenDelete", "0\x7f", 0}, ClearCase{"AccentedLetters", "\xe9t\xe9", 0},
                      ClearCase{"DigitThenLatin1", "1\xe9\xa0\xff", 1}, ClearCase{"EscapeSequenceFirst", "\x1b[1m1", 0},
                      ClearCase{"BlanksAround", "   1   ", 1}, ClearCase{"WrapsAt65536", "65536", 0},
                      ClearCase{"Negative", "-1", 0}, ClearCase{"CarriageReturnEnd", "0\r", 0},
                      ClearCase{"AHundredThousandDigits", std::string(kLong, '7'), 1}),
    [](const ::testing::TestParamInfo<ClearCase>& i) { return std::string(i.param.name); });

}  // namespace
