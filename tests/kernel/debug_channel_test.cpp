// Debug channels: off unless named, one line per call site, plain names.
#include "platform/kernel/debug_channel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks that a message reaches the sink only when its channel is on, and only once from each call
// site. The fixture resets the channels and installs a sink that collects lines in a vector;
// RefuseSomething and NotDone each hold one call site, which the tests can hit again and again.
// The tear-down resets too, because the sink captures the fixture and must not be called after it
// is gone.
class DebugChannels : public ::testing::Test {
protected:
    void SetUp() override {
        nubo::DebugChannelsReset();
        nubo::DebugChannelsSink([this](const char* line) { lines.emplace_back(line); });
    }
    void TearDown() override { nubo::DebugChannelsReset(); }
    std::vector<std::string> lines;
};

// The site and the function name in the message belong to the place where the macro stands, so
// calls with different values of h still share one site.
void RefuseSomething(int h) { NUBO_WARN(gdi, "0x%04X is not a live DC", h); }
void NotDone() { NUBO_FIXME(user, "style %d not implemented", 7); }

TEST_F(DebugChannels, NamedChannelsSpeakOncePerSiteWithTheFunctionsName) {
    nubo::DebugChannelsSet("kernel,gdi");
    RefuseSomething(0x42);
    RefuseSomething(0x43);  // the same site: said already
    NotDone();              // user is off
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "nubo:gdi:warn: RefuseSomething: 0x0042 is not a live DC");
    EXPECT_TRUE(nubo::DebugChannelOn(nubo::DebugChannel::kernel));
    EXPECT_FALSE(nubo::DebugChannelOn(nubo::DebugChannel::user));
}

TEST_F(DebugChannels, AllTurnsOnEveryChannelAndNothingNamedNone) {
    nubo::DebugChannelsSet("all");
    NotDone();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "nubo:user:fixme: NotDone: style 7 not implemented");
    nubo::DebugChannelsSet("");
    for (auto ch : {nubo::DebugChannel::kernel, nubo::DebugChannel::gdi, nubo::DebugChannel::user})
        EXPECT_FALSE(nubo::DebugChannelOn(ch));
    // Empty and unknown names in the list are passed over and do not keep gdi from being turned
    // on.
    nubo::DebugChannelsSet("gdi,,bogus,");
    EXPECT_TRUE(nubo::DebugChannelOn(nubo::DebugChannel::gdi));
    EXPECT_FALSE(nubo::DebugChannelOn(nubo::DebugChannel::user));
}

TEST_F(DebugChannels, ResetLetsASiteSpeakAgain) {
    nubo::DebugChannelsSet("gdi");
    RefuseSomething(1);
    nubo::DebugChannelsReset();
    nubo::DebugChannelsSink([this](const char* line) { lines.emplace_back(line); });
    nubo::DebugChannelsSet("gdi");
    RefuseSomething(2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("0x0002"), std::string::npos);
}

}  // namespace
