// The window system's debug channel: with NUBO_DEBUG naming "user", a call
// refused for a reason the caller cannot see, or one not done yet, says so
// on standard error, once per site; otherwise nothing is written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/user/user.h"
#include "tests/support/fake_backend.h"

#include <windows.h>

namespace nubo::test {
namespace {

// Runs `calls` on a fresh window system with NUBO_DEBUG set to `setting`
// (nullptr: unset) and returns what went to standard error.
template <class F>
std::string StderrOf(const char* setting, F calls) {
    if (setting)
        setenv("NUBO_DEBUG", setting, 1);
    else
        unsetenv("NUBO_DEBUG");
    FakeBackend backend;
    PlatformStart(backend);  // the channel's setting is read afresh after a reset
    ::testing::internal::CaptureStderr();
    calls();
    std::string out = ::testing::internal::GetCapturedStderr();
    PlatformStop();
    unsetenv("NUBO_DEBUG");
    return out;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

void RefusedAndUnfinishedCalls() {
    EXPECT_EQ(DialogBox(0, MAKEINTRESOURCE(1), 0, nullptr), -1);
    EXPECT_EQ(MessageBox(0, "secret text", "title", MB_OK), 0);
    EXPECT_FALSE(ShowWindow(0x4321, SW_SHOW));              // no such handle
    EXPECT_FALSE(ShowWindow(GetStockObject(BLACK_BRUSH), SW_SHOW));  // a brush
    EXPECT_FALSE(ShowWindow(0x4321, SW_HIDE));              // the same site again
}

TEST(UserDebugChannel, IsSilentUnlessNamed) {
    EXPECT_EQ(StderrOf(nullptr, RefusedAndUnfinishedCalls), "");
    EXPECT_EQ(StderrOf("gdi", RefusedAndUnfinishedCalls), "");
    EXPECT_EQ(StderrOf("users", RefusedAndUnfinishedCalls), "") << "a whole name of the list, not a prefix";
}

TEST(UserDebugChannel, SaysEachRefusalOncePerSite) {
    for (const char* setting : {"user", "gdi,user", "user,kernel"}) {
        SCOPED_TRACE(setting);
        std::string out = StderrOf(setting, RefusedAndUnfinishedCalls);
        EXPECT_EQ(Count(out, "nubo:user: DialogBox: no template:"), 1) << out;
        EXPECT_EQ(Count(out, "nubo:user: MessageBox: no dialog manager:"), 1) << out;
        EXPECT_EQ(Count(out, "nubo:user: ShowWindow:"), 1) << "once per site:\n" << out;
        EXPECT_NE(out.find("0x4321 is no live window"), std::string::npos) << out;
        EXPECT_EQ(out.find("secret text"), std::string::npos) << "texts a program passes are never written";
    }
}

TEST(UserDebugChannel, NamesTheKindOfAWrongHandle) {
    std::string out = StderrOf("user", [] {
        HGDIOBJ brush = GetStockObject(BLACK_BRUSH);
        EXPECT_EQ(GetParent(brush), 0);
        EXPECT_FALSE(DrawIcon(GetDC(0), 0, 0, brush));
    });
    EXPECT_NE(out.find("GetParent: handle"), std::string::npos) << out;
    EXPECT_NE(out.find("is a brush, not a window"), std::string::npos) << out;
    EXPECT_NE(out.find("DrawIcon: not an icon"), std::string::npos) << out;
}

TEST(UserDebugChannel, ASiteSpeaksAgainAfterAReset) {
    auto once = [] { EXPECT_EQ(DialogBox(0, MAKEINTRESOURCE(1), 0, nullptr), -1); };
    EXPECT_EQ(Count(StderrOf("user", once), "DialogBox"), 1);
    EXPECT_EQ(Count(StderrOf("user", once), "DialogBox"), 1);
}

}  // namespace
}  // namespace nubo::test
