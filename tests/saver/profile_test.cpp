// Writing integer settings: unsigned decimal text in a real profile file in
// a Windows directory of the test's own, and the write's result passed on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/saver/dib_fixture.h"

#include <windows.h>

#include "platform/kernel/fail.h"
#include "util/profile.h"

namespace {

// Each test gets its own fixture object and so its own directory. Settings go in through the call
// under test and come back two ways: through the profile API, and as raw file text, which shows
// the exact digits stored.
class Profile : public ::testing::Test {
protected:
    // The final 1 lets setenv replace the value left by an earlier test in the same process.
    void SetUp() override { ASSERT_EQ(setenv("NUBO_WINDIR", dir_.Path().c_str(), 1), 0); }
    // Runs even when an ASSERT ends the test early, so an armed failure can't leak into the next
    // one.
    void TearDown() override { nubo::FailReset(); }

    // Gives an empty string when the file does not exist.
    std::string File() const {
        std::ifstream in(dir_.Path() + "/control.ini", std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Whether the file has this line exactly (its line end aside).
    bool HasLine(const std::string& line) const {
        // Whole lines are compared, so "Clear=1" does not match "Clear=10".
        std::istringstream in(File());
        for (std::string l; std::getline(in, l);) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            if (l == line) return true;
        }
        return false;
    }

    saver_test::TempDir dir_;
};

TEST_F(Profile, WritesUnsignedDecimal) {
    // From 32768 up, a signed 16-bit conversion would go negative: 40000 would be written as
    // -25536.
    struct {
        WORD value;
        const char* text;
    } rows[] = {
        {0, "0"}, {1, "1"}, {10, "10"}, {32768, "32768"}, {40000, "40000"}, {65535, "65535"},
    };
    for (const auto& r : rows) {
        EXPECT_TRUE(UTL_WRITEPRIVATEPROFILEINT("Screen Saver.Nubo", "Clear", r.value, "control.ini")) << r.text;
        char buf[16] = "";
        // The fallbacks, "none" here and 7 below, match no row, so a missing key cannot pass.
        GetPrivateProfileString("Screen Saver.Nubo", "Clear", "none", buf, sizeof buf, "control.ini");
        EXPECT_STREQ(buf, r.text);
        EXPECT_TRUE(HasLine(std::string("Clear=") + r.text)) << File();
        EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Nubo", "Clear", 7, "control.ini"), r.value);
    }
}

TEST_F(Profile, KeepsTheOtherSettings) {
    ASSERT_TRUE(WritePrivateProfileString("ScreenSaver", "Password", "\xCC\xCE", "control.ini"));
    EXPECT_TRUE(UTL_WRITEPRIVATEPROFILEINT("Screen Saver.Nubo", "PWProtected", 1, "control.ini"));
    EXPECT_TRUE(UTL_WRITEPRIVATEPROFILEINT("Screen Saver.Nubo", "Clear", 0, "control.ini"));
    char buf[21] = "";
    GetPrivateProfileString("ScreenSaver", "Password", "", buf, sizeof buf, "control.ini");
    EXPECT_STREQ(buf, "\xCC\xCE");
    // Each fallback is the opposite of the value written, for the same reason.
    EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Nubo", "PWProtected", 0, "control.ini"), 1);
    EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Nubo", "Clear", 1, "control.ini"), 0);
}

TEST_F(Profile, PassesFailureThrough) {
    ASSERT_TRUE(UTL_WRITEPRIVATEPROFILEINT("Screen Saver.Nubo", "Clear", 1, "control.ini"));
    const std::string before = File();
    nubo::FailNth("ProfileWrite", 1);
    // Writes 0 over the stored 1, so a write that got through would change the text.
    EXPECT_FALSE(UTL_WRITEPRIVATEPROFILEINT("Screen Saver.Nubo", "Clear", 0, "control.ini"));
    // Disarmed here so that the next failure can come only from the missing directory.
    nubo::FailReset();
    EXPECT_EQ(File(), before) << "a failed write leaves the file as it was";

    const std::string nowhere = dir_.Path() + "/missing/dir/control.ini";
    EXPECT_FALSE(UTL_WRITEPRIVATEPROFILEINT("Screen Saver.Nubo", "Clear", 0, nowhere.c_str()));
}

}  // namespace
