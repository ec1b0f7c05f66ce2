// The saver across the wrap of the tick count, from 0xFFFFFFFF to 0, as on a
// machine that has been up for 49.7 days: the same steps at the same pace as
// a run far from it.  Only the low 16 bits of --ticks seed the creature, so a
// run that starts at 0xFFFF0000 + n is the run that starts at n, moved next
// to the wrap.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runner.h"

namespace e2e {
namespace {

constexpr uint32_t kLastTick = 0xFFFFFFFFu;
constexpr int kSteps = 200;

struct WrapRun {
    int exitCode;
    std::string err, trace, gif;
};

WrapRun RunFrom(uint32_t ticks, const std::string& timerMs, const std::vector<std::string>& end) {
    TempDir dir;
    std::vector<std::string> args{"--ticks", std::to_string(ticks), "--screen", "160x120",
                                  "--trace", dir.File("t.txt"),     "--record", dir.File("r.gif")};
    if (!timerMs.empty()) args.insert(args.end(), {"--timer-ms", timerMs});
    args.insert(args.end(), end.begin(), end.end());
    args.push_back("/s");
    RunOptions o = At(dir.path);
    o.timeoutSeconds = 15;  // a run that hangs at the wrap is killed: exit code -1
    Result r = RunNubo(args, o);
    return {r.exitCode, r.err, ReadFile(dir.File("t.txt")), ReadFile(dir.File("r.gif"))};
}

// The first line where two traces differ, or -1.
long FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (size_t i = 0; i < a.size() || i < b.size(); ++i)
        if (i >= a.size() || i >= b.size() || a[i] != b[i]) return long(i);
    return -1;
}

TEST(NuboWrap, TheSaverCrossesTheWrapOfTheTickCountAsFarFromIt) {
    struct Case {
        const char* timerMs;  // "": the default 55 ms tick
        uint32_t period;      // of the saver's timer at that tick
        uint32_t start;
        const char* what;
    } cases[] = {
        {"", 55, kLastTick - 150 * 55, "the 150th tick (the 50th step) due at 0xFFFFFFFF"},
        {"", 55, kLastTick - 55, "the first tick due at 0xFFFFFFFF"},
        {"", 55, kLastTick, "the clock starts at 0xFFFFFFFF"},
        {"", 55, kLastTick - 100 * 55 - 20, "the wrap between two ticks"},
        {"10", 10, kLastTick - 150 * 10, "--timer-ms 10, a tick due at 0xFFFFFFFF"},
        {"10", 10, kLastTick - 95 * 10 - 3, "--timer-ms 10, the wrap between two ticks"},
        {"33", 33, kLastTick - 150 * 33, "--timer-ms 33, a tick due at 0xFFFFFFFF"},
        {"33", 33, kLastTick - 200 * 33 - 7, "--timer-ms 33, the wrap between two ticks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t far = c.start - 0xFFFF0000u;  // the same low 16 bits
        ASSERT_LT(far, 0x10000u);
        // The run spans the wrap.
        ASSERT_GT(uint64_t(c.start) + uint64_t(3 * kSteps) * c.period, uint64_t(kLastTick));
        const std::vector<std::string> end{"--steps", std::to_string(kSteps)};
        WrapRun ref = RunFrom(far, c.timerMs, end);
        WrapRun wrap = RunFrom(c.start, c.timerMs, end);
        ASSERT_EQ(ref.exitCode, 0) << ref.err;
        EXPECT_EQ(wrap.exitCode, 0) << "from " << c.start << ": " << wrap.err;
        const auto refLines = Lines(ref.trace), wrapLines = Lines(wrap.trace);
        EXPECT_EQ(refLines.size(), size_t(kSteps));
        EXPECT_EQ(wrapLines.size(), refLines.size());
        EXPECT_EQ(FirstDifference(refLines, wrapLines), -1) << "the traces differ from this line on";
        // The same pictures at the same times: the recordings are the same.
        EXPECT_FALSE(ref.gif.empty());
        EXPECT_TRUE(wrap.gif == ref.gif) << "the recording of the run across the wrap differs";
    }
}

TEST(NuboWrap, AnEndAtAVirtualTimeComesAcrossTheWrap) {
    // The end key of --seconds and of the saver's own default run counts time
    // since the start, not ticks: it comes after the wrap as far from it.
    for (uint32_t start : {kLastTick - 55, kLastTick}) {
        SCOPED_TRACE(testing::Message() << "start " << start);
        for (const std::vector<std::string>& end :
             {std::vector<std::string>{"--seconds", "3"}, std::vector<std::string>{}}) {
            WrapRun ref = RunFrom(start - 0xFFFF0000u, "", end);
            WrapRun wrap = RunFrom(start, "", end);
            ASSERT_EQ(ref.exitCode, 0) << ref.err;
            EXPECT_EQ(wrap.exitCode, 0) << wrap.err;
            EXPECT_GT(Lines(ref.trace).size(), 10u);
            EXPECT_TRUE(wrap.trace == ref.trace) << end.size();
            EXPECT_TRUE(wrap.gif == ref.gif) << end.size();
        }
    }
}

}  // namespace
}  // namespace e2e
