// A typed password leaves no copy behind: once the saver's dialogs have
// compared or stored it, neither the module's statics nor the dead stack
// where their procedures kept their buffers hold it, typed, upper-cased or
// (when it was never stored) scrambled.  The dead stack is scanned after WinMain has returned, so every
// frame the dialogs ran in lies below the scan.
#include <cstdint>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/dialog/saver_fixture.h"

#include "res/resource.h"
#include "scrnsave/scrnsave.h"

#include <windows.h>

using namespace dlgtest;

namespace {

// The lowest address of the main thread's stack as mapped now.
uintptr_t StackLow() {
    uintptr_t lo = 0, hi = 0;
    char line[512];
    if (FILE* f = std::fopen("/proc/self/maps", "r")) {
        while (std::fgets(line, sizeof line, f))
            if (std::strstr(line, "[stack]") && std::sscanf(line, "%lx-%lx", &lo, &hi) == 2) break;
        std::fclose(f);
    }
    return lo;
}

// Whether the bytes of `what` lie anywhere in the stack below this call.
__attribute__((noinline, no_sanitize_address)) bool OnTheDeadStack(const std::string& what) {
    char here;
    uintptr_t top = reinterpret_cast<uintptr_t>(&here) - 256;  // below this frame
    uintptr_t lo = StackLow();
    if (!lo || lo >= top || what.empty()) return false;
    const volatile unsigned char* p = reinterpret_cast<const volatile unsigned char*>(lo);
    std::size_t n = top - lo, m = what.size();
    for (std::size_t i = 0; i + m <= n; ++i) {
        std::size_t j = 0;
        while (j < m && p[i + j] == static_cast<unsigned char>(what[j])) ++j;
        if (j == m) return true;
    }
    return false;
}

bool AllZero(const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

class Secrets : public SaverDialogTest {
protected:
    // Passwords that were typed: none as typed or as ConvertString upper-cases
    // it; `neverStored` ones not scrambled either.  A stored password's
    // scrambled form is in control.ini and goes through the settings file's
    // own reading and writing, so it is not looked for.
    void ExpectNoCopyOf(std::initializer_list<const char*> stored, std::initializer_list<const char*> neverStored) {
        auto look = [](const char* pw, bool scrambledToo) {
            std::string upper = pw;
            for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_FALSE(OnTheDeadStack(pw)) << pw;
            EXPECT_FALSE(OnTheDeadStack(upper)) << upper;
            if (scrambledToo) {
                EXPECT_FALSE(OnTheDeadStack(Scrambled(pw))) << pw << ", scrambled";
            }
        };
        for (const char* pw : stored) look(pw, false);
        for (const char* pw : neverStored) look(pw, true);
        EXPECT_TRUE(AllZero(szStoredPW, sizeof szStoredPW));
    }
};

}  // namespace

// The scan finds what it looks for: a frame, deeper than the scan's own,
// that leaves a buffer as it was.
__attribute__((noinline)) void LeaveOnTheStack(const char* s, int depth) {
    volatile char buf[1024];
    buf[0] = 0;
    if (depth > 0) {
        LeaveOnTheStack(s, depth - 1);
        if (buf[0]) std::abort();  // not a tail call: each level keeps its frame
        return;
    }
    for (std::size_t i = 0; i <= std::strlen(s); ++i) buf[i] = s[i];
}

TEST(DeadStack, TheScanFindsABufferLeftThere) {
    LeaveOnTheStack("q8Vw-left-behind", 4);
    EXPECT_TRUE(OnTheDeadStack("q8Vw-left-behind"));
    EXPECT_FALSE(OnTheDeadStack("q8Vw-never-written"));
}

TEST_F(Secrets, SettingAPasswordThroughTheDialogsLeavesNoCopy) {
    WriteIni("[Screen Saver.Nubo]\nPWProtected=1\n[ScreenSaver]\nPassword=" + Scrambled("Old9pw") + "\n");
    Key('S', true);
    // A wrong old password first, then a retype mismatch, then the change.
    Type("Wr0ngpw");
    Key(VK_TAB);
    Type("Fresh7x");
    Key(VK_TAB);
    Type("Fresh7x");
    Key(VK_RETURN);
    Key(VK_RETURN);  // the box
    Type("oLD9PW");
    Key(VK_TAB);
    Type("Fresh7x");
    Key(VK_TAB);
    Type("Other5y");
    Key(VK_RETURN);
    Key(VK_RETURN);  // the box
    Type("Fresh7x");
    Key(VK_TAB);
    Type("fRESH7X");
    Key(VK_RETURN);
    Probe([] { EXPECT_TRUE(AllZero(szStoredPW, sizeof szStoredPW)); });
    Key(VK_ESCAPE);
    EXPECT_EQ(Run("/c"), 1);
    EXPECT_EQ(Ini("ScreenSaver", "Password"), Scrambled("Fresh7x"));
    ExpectNoCopyOf({"Old9pw", "Fresh7x"}, {"Wr0ngpw", "Other5y"});
}

TEST_F(Secrets, ACancelledChangeForgetsTheStoredPassword) {
    WriteIni("[Screen Saver.Nubo]\nPWProtected=1\n[ScreenSaver]\nPassword=" + Scrambled("Kept4me") + "\n");
    Key('S', true);
    Probe([] { EXPECT_FALSE(AllZero(szStoredPW, sizeof szStoredPW)); });  // held while it runs
    Type("Kept4");
    Key(VK_ESCAPE);
    Probe([] { EXPECT_TRUE(AllZero(szStoredPW, sizeof szStoredPW)); });
    Key(VK_ESCAPE);
    EXPECT_EQ(Run("/c"), 1);
    ExpectNoCopyOf({"Kept4me"}, {"Kept4"});
}

TEST_F(Secrets, ThePromptLeavesNoCopyOfAWrongOrARightPassword) {
    WriteIni("[Screen Saver.Nubo]\nPWProtected=1\n[ScreenSaver]\nPassword=" + Scrambled("Gate3kp") + "\n");
    Key('A');
    Type("Bad8zz");
    Key(VK_RETURN);  // the notice
    Key(VK_RETURN);
    Later(500);
    Key('B');
    Type("gATE3KP");
    Key(VK_RETURN);
    EXPECT_EQ(Run("/s"), 0);
    ExpectNoCopyOf({"Gate3kp"}, {"Bad8zz"});
}
