// Long runs of the headless saver at 1920 x 1080, with the screen cleared
// and not: nothing is left alive, memory stays flat from the first hour to
// the last, and the same start gives the same trace.  Two hours of virtual
// time here; bench/soak/soak.sh runs the full day.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "runner.h"

namespace {

using namespace e2e;

constexpr int kHours = 2;
constexpr long kKbLimit = 1024;  // peak growth allowed from the first hour to the last

struct SoakCase {
    const char* name;
    int clear;
};
void PrintTo(const SoakCase& c, std::ostream* os) { *os << c.name; }

// "nubo: memory at 3600 s: rss 10240 kB, peak 12288 kB" -> seconds: peak kB.
std::map<long, long> PeakBySecond(const std::string& err) {
    std::map<long, long> peak;
    for (const std::string& l : Lines(err)) {
        long s, rss, hwm;
        if (std::sscanf(l.c_str(), "nubo: memory at %ld s: rss %ld kB, peak %ld kB", &s, &rss, &hwm) == 3)
            peak[s] = hwm;
    }
    return peak;
}

class Soak : public ::testing::TestWithParam<SoakCase> {};

TEST_P(Soak, HoursAt1920x1080LeaveNothingStayFlatAndRepeatExactly) {
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.File("control.ini"),
                          "[Screen Saver.Nubo]\nClear=" + std::to_string(GetParam().clear) + "\n"));
    std::string traces[2];
    for (int run = 0; run < 2; ++run) {
        RunOptions o = At(dir.path, dir.path);
        o.env["NUBO_CHECK_LEAKS"] = "1";
        o.env["NUBO_MEMORY_EVERY"] = "3600";
        const std::string trace = dir.File("trace" + std::to_string(run) + ".txt");
        // One second more, for the last hour's report to come.
        Result r = RunNubo({"--headless", "--screen", "1920x1080", "--ticks", "987654", "--seconds",
                            std::to_string(kHours * 3600 + 1), "--trace", trace, "/s"},
                           o);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find("nubo: live when WinMain returned: none\n"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("nubo: live at exit: none\n"), std::string::npos) << r.err;
        std::map<long, long> peak = PeakBySecond(r.err);
        ASSERT_TRUE(peak.count(3600) && peak.count(kHours * 3600)) << r.err;
        EXPECT_LT(peak[kHours * 3600] - peak[3600], kKbLimit) << r.err;
        std::printf("run %d: peak %ld kB after the first hour, %ld kB after hour %d\n", run + 1, peak[3600],
                    peak[kHours * 3600], kHours);
        traces[run] = ReadFile(trace);
    }
    // About 6.07 steps a second at the 55 ms tick, every one of them the same.
    const size_t steps = Lines(traces[0]).size();
    EXPECT_GT(steps, size_t(kHours * 3600 * 6));
    EXPECT_LT(steps, size_t(kHours * 3600 * 6.2));
    EXPECT_TRUE(traces[0] == traces[1]) << "the two runs' traces differ";
}

INSTANTIATE_TEST_SUITE_P(ClearOnAndOff, Soak,
                         ::testing::Values(SoakCase{"Cleared", 1}, SoakCase{"OverTheDesktop", 0}),
                         [](const ::testing::TestParamInfo<SoakCase>& i) { return std::string(i.param.name); });

}  // namespace
