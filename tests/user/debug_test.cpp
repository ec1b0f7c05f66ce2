// The window system's debug channel: with the user channel on (NUBO_DEBUG
// naming "user"), a call refused for a reason the caller cannot see, or one
// not done yet, says so once per site, in the one channel's line format;
// otherwise nothing is written.
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/debug_channel.h"
#include "platform/user/user.h"
#include "tests/support/fake_backend.h"

#include <windows.h>

namespace nubo::test {
namespace {

// Runs `calls` on a fresh window system with the channels on as NUBO_DEBUG
// set to `setting` would turn them on (nullptr: none) and returns the lines
// said, one per line of text.  PlatformStop resets the channels.
template <class F>
std::string LinesOf(const char* setting, F calls) {
    FakeBackend backend;
    PlatformStart(backend);
    std::string out;
    DebugChannelsSet(setting ? setting : "");
    DebugChannelsSink([&out](const char* line) { out += line + std::string("\n"); });
    calls();
    PlatformStop();
    return out;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

void RefusedAndUnfinishedCalls() {
    EXPECT_EQ(DialogBox(0, MAKEINTRESOURCE(1), 0, nullptr), -1);
    SetWindowText(0x4321, "secret text");                            // its text is never written
    EXPECT_FALSE(ShowWindow(0x4321, SW_SHOW));                       // no such handle
    EXPECT_FALSE(ShowWindow(GetStockObject(BLACK_BRUSH), SW_SHOW));  // a brush
    EXPECT_FALSE(ShowWindow(0x4321, SW_HIDE));                       // the same site again
}

TEST(UserDebugChannel, IsSilentUnlessNamed) {
    EXPECT_EQ(LinesOf(nullptr, RefusedAndUnfinishedCalls), "");
    EXPECT_EQ(LinesOf("gdi", RefusedAndUnfinishedCalls), "");
    EXPECT_EQ(LinesOf("users", RefusedAndUnfinishedCalls), "") << "a whole name of the list, not a prefix";
}

TEST(UserDebugChannel, SaysEachRefusalOncePerSite) {
    for (const char* setting : {"user", "gdi,user", "user,kernel"}) {
        SCOPED_TRACE(setting);
        std::string out = LinesOf(setting, RefusedAndUnfinishedCalls);
        EXPECT_EQ(Count(out, "nubo:user:warn: DialogBox: no template: "), 1) << out;
        EXPECT_EQ(Count(out, "nubo:user:warn: SetWindowText: "), 1) << out;
        EXPECT_EQ(Count(out, "nubo:user:warn: ShowWindow: "), 1) << "once per site:\n" << out;
        EXPECT_NE(out.find("0x4321 is no live window"), std::string::npos) << out;
        EXPECT_EQ(out.find("secret text"), std::string::npos) << "texts a program passes are never written";
    }
}

TEST(UserDebugChannel, NamesTheKindOfAWrongHandle) {
    std::string out = LinesOf("user", [] {
        HGDIOBJ brush = GetStockObject(BLACK_BRUSH);
        EXPECT_EQ(GetParent(brush), 0);
        EXPECT_FALSE(DrawIcon(GetDC(0), 0, 0, brush));
    });
    EXPECT_NE(out.find("nubo:user:warn: GetParent: handle"), std::string::npos) << out;
    EXPECT_NE(out.find("is a brush, not a window"), std::string::npos) << out;
    EXPECT_NE(out.find("nubo:user:warn: DrawIcon: not an icon: "), std::string::npos) << out;
}

TEST(UserDebugChannel, WritesWholeLinesOnStandardErrorWithoutASink) {
    FakeBackend backend;
    PlatformStart(backend);
    DebugChannelsSet("user");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(DialogBox(0, MAKEINTRESOURCE(1), 0, nullptr), -1);
    std::string out = ::testing::internal::GetCapturedStderr();
    PlatformStop();
    // The channel's line, then what every run says of a dialog that cannot be made.
    EXPECT_EQ(out,
              "nubo:user:warn: DialogBox: no template: the module has no such dialog template\n"
              "nubo: cannot show dialog 1: the module has no such dialog template\n");
}

TEST(UserDebugChannel, ASiteSpeaksAgainAfterAReset) {
    auto once = [] { EXPECT_EQ(DialogBox(0, MAKEINTRESOURCE(1), 0, nullptr), -1); };
    EXPECT_EQ(Count(LinesOf("user", once), "DialogBox"), 1);
    EXPECT_EQ(Count(LinesOf("user", once), "DialogBox"), 1);
}

}  // namespace
}  // namespace nubo::test
