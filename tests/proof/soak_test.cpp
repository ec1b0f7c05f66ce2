// Long runs of the headless saver at 1920 x 1080, with the screen cleared
// and not: nothing is left alive, memory stays flat from the first hour to
// the last, and the same start gives the same trace.  Two hours of virtual
// time here; bench/soak/soak.sh runs the full day.  Under AddressSanitizer,
// some twenty times slower, two periods of five minutes, and no bound on
// memory: its quarantine keeps what is freed.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "runner.h"

namespace {

using namespace e2e;

#if defined(__SANITIZE_ADDRESS__)
constexpr long kPeriodS = 300;
constexpr bool kBoundMemory = false;
#else
constexpr long kPeriodS = 3600;  // an hour
constexpr bool kBoundMemory = true;
#endif
constexpr long kPeriods = 2;
constexpr long kKbLimit = 1024;  // peak growth allowed from the first period to the last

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

TEST_P(Soak, At1920x1080NothingIsLeftMemoryStaysFlatAndTheTraceRepeats) {
    TempDir dir;
    ASSERT_TRUE(
        WriteFile(dir.File("control.ini"), "[Screen Saver.Nubo]\nClear=" + std::to_string(GetParam().clear) + "\n"));
    std::string traces[2];
    for (int run = 0; run < 2; ++run) {
        RunOptions o = At(dir.path, dir.path);
        o.env["NUBO_CHECK_LEAKS"] = "1";
        o.env["NUBO_MEMORY_EVERY"] = std::to_string(kPeriodS);
        const std::string trace = dir.File("trace" + std::to_string(run) + ".txt");
        // One second more, for the last period's report to come.
        Result r = RunNubo({"--headless", "--screen", "1920x1080", "--ticks", "987654", "--seconds",
                            std::to_string(kPeriods * kPeriodS + 1), "--trace", trace, "/s"},
                           o);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find("nubo: live when WinMain returned: none\n"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("nubo: live at exit: none\n"), std::string::npos) << r.err;
        std::map<long, long> peak = PeakBySecond(r.err);
        const long first = kPeriodS, last = kPeriods * kPeriodS;
        ASSERT_TRUE(peak.count(first) && peak.count(last)) << r.err;
        if (kBoundMemory) {
            EXPECT_LT(peak[last] - peak[first], kKbLimit) << r.err;
        }
        std::printf("run %d: peak %ld kB at %ld s, %ld kB at %ld s\n", run + 1, peak[first], first, peak[last], last);
        traces[run] = ReadFile(trace);
    }
    // About 6.07 steps a second at the 55 ms tick, every one of them the same.
    const size_t steps = Lines(traces[0]).size();
    EXPECT_GT(steps, size_t(kPeriods * kPeriodS * 6));
    EXPECT_LT(steps, size_t(kPeriods * kPeriodS * 6.2));
    EXPECT_TRUE(traces[0] == traces[1]) << "the two runs' traces differ";
}

INSTANTIATE_TEST_SUITE_P(ClearOnAndOff, Soak, ::testing::Values(SoakCase{"Cleared", 1}, SoakCase{"OverTheDesktop", 0}),
                         [](const ::testing::TestParamInfo<SoakCase>& i) { return std::string(i.param.name); });

}  // namespace
