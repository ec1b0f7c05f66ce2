// Every failable platform call of two whole runs, failed one at a time:
// NUBO_FAIL_NTH=N fails the Nth call of any service (platform/kernel/fail.h)
// and the run must still end, within its time, without a crash, a sanitizer
// report or an object left alive (NUBO_CHECK_LEAKS=1), with the exit code
// and the settings that the failure gives.
//
//   the saver:     /s with protection on and a password stored; 200 steps,
//                  then a key, the password and Enter (and again, for a
//                  first prompt that could not be shown or was refused)
//   configuration: /c; both boxes toggled, a password set through the
//                  change-password dialog, OK
//
// A run with NUBO_FAIL_COUNT=1 and nothing failed gives the number of
// points; the saver's sweep is split into slices, one test case each, so
// that ctest runs them side by side.  Under AddressSanitizer a slice runs a
// fixed sample of its points (the first and the last calls of the run, where
// the program starts and ends, and every 53rd between, dealt out over the
// slices); NUBO_PROOF_SWEEP=full
// runs them all there too, NUBO_PROOF_SWEEP=sample samples in any build.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runner.h"

namespace {

using e2e::ReadFile;
using e2e::TempDir;
using e2e::WriteFile;

constexpr const char* kPassword = "Hunter2";

// A settings file with more than the saver's keys, for the configure run.
constexpr const char* kIni =
    "; my settings\r\n"
    "[Desktop]\r\n"
    "Wallpaper = leaves.bmp\r\n"
    "\r\n"
    "[Screen Saver.Nubo]\r\n"
    "Clear=1\r\n"
    "Other = kept\r\n"
    "PWProtected=0\r\n"
    "\r\n"
    "[Other]\r\n"
    "Name=caf\xe9\r\n";

// Clear off, protection on, Set Password..., the new one twice, OK, then OK.
constexpr const char* kConfigureScript =
    "300 key alt+c\n"
    "400 key alt+p\n"
    "500 key alt+s\n"
    "700 type Hunter2\n"
    "800 key TAB\n"
    "900 type Hunter2\n"
    "1000 key RETURN\n"
    "1300 key RETURN\n";

// 200 steps of 155 ms, then the close.  A first prompt that fails leaves the
// saver running; Enter then starts a second attempt, a refused one shows the
// notice, which Enter closes: each later round moves the run one state on,
// so that whatever one failure did, the saver ends before --seconds.
constexpr const char* kSaverScript =
    "31000 key A\n"
    "32000 type Hunter2\n"
    "33000 key RETURN\n"
    "40000 type Hunter2\n"
    "41000 key RETURN\n"
    "44000 type Hunter2\n"
    "45000 key RETURN\n"
    "48000 type Hunter2\n"
    "49000 key RETURN\n"
    "52000 type Hunter2\n"
    "53000 key RETURN\n";

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

bool Sampled() {
    const char* v = std::getenv("NUBO_PROOF_SWEEP");
    std::string s = v ? v : "";
    if (s == "full") return false;
    if (s == "sample") return true;
    return kSanitized;
}

struct Outcome {
    long nth = 0;
    int exitCode = -1;
    std::string err, ini;
    long calls = -1;     // failable calls the run made
    std::string failed;  // the service whose call failed ("" for none)
};

enum class Mode { Saver, Configure };

// The settings both runs start from: the configure run's kIni, and for the
// saver the file a clean configure run left, with its scrambled password.
struct Start {
    std::string ini;
    std::vector<std::string> args;
    std::string script;
};

// Runs nubo for each N in ns, a few at a time.
std::vector<Outcome> RunAll(const Start& start, const std::vector<long>& ns) {
    const unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
    const size_t parallel = std::clamp<size_t>(cpus / 3, 2, 8);
    std::vector<Outcome> out;
    struct Live {
        std::unique_ptr<TempDir> dir;
        e2e::Running run;
        long nth;
    };
    std::vector<Live> live;
    const std::regex count(R"(^nubo: (\d+) failable calls(; call (\d+) \((\w+)\) failed)?$)");
    auto finish = [&](Live& l) {
        e2e::Result r = e2e::FinishNubo(l.run);
        Outcome o;
        o.nth = l.nth;
        o.exitCode = r.exitCode;
        o.ini = ReadFile(l.dir->File("control.ini"));
        for (const std::string& line : e2e::Lines(r.err)) {
            std::smatch m;
            if (std::regex_match(line, m, count)) {
                o.calls = std::stol(m[1]);
                o.failed = m[4];
            } else {
                o.err += line + "\n";
            }
        }
        out.push_back(std::move(o));
    };
    for (long n : ns) {
        Live l{std::make_unique<TempDir>(), {}, n};
        if (!start.ini.empty()) WriteFile(l.dir->File("control.ini"), start.ini);
        WriteFile(l.dir->File("in.txt"), start.script);
        std::vector<std::string> args = {"--input", l.dir->File("in.txt"), "--trace", l.dir->File("trace")};
        args.insert(args.end(), start.args.begin(), start.args.end());
        e2e::RunOptions o = e2e::At(l.dir->path, l.dir->path);
        o.timeoutSeconds = 60;
        o.env = {{"NUBO_FAIL_NTH", std::to_string(n)}, {"NUBO_FAIL_COUNT", "1"}, {"NUBO_CHECK_LEAKS", "1"}};
        l.run = e2e::StartNubo(args, o);
        live.push_back(std::move(l));
        if (live.size() == parallel) {
            for (Live& x : live) finish(x);
            live.clear();
        }
    }
    for (Live& x : live) finish(x);
    return out;
}

std::string Describe(const Outcome& o) {
    return "call " + std::to_string(o.nth) + (o.failed.empty() ? "" : " (" + o.failed + ")") + " failed: exit " +
           std::to_string(o.exitCode) + "; standard error:\n" + o.err;
}

constexpr const char* kClean = "nubo: live when WinMain returned: none\nnubo: live at exit: none\n";

// A dialog that cannot be made is said, once, naming it and why; the rest of
// standard error is left.
std::string WithoutTheDialogNotMade(const std::string& err) {
    const std::regex notMade("nubo: cannot show (dialog 200[0-3]|the message box)( \\('[^']*'\\))?: [^\n]+\n");
    std::string rest = std::regex_replace(err, notMade, "", std::regex_constants::format_first_only);
    EXPECT_FALSE(std::regex_search(rest, notMade)) << "said twice:\n" << err;
    return rest;
}

// The settings a clean configure run leaves, for the saver's start.
const Outcome& CleanConfigure() {
    static const Outcome o = RunAll({kIni, {"/c"}, kConfigureScript}, {0}).at(0);
    return o;
}

Start SaverStart() { return {CleanConfigure().ini, {"--seconds", "60", "/s"}, kSaverScript}; }

// The number of failable calls of a run in which none fails.
long PointsOf(const Start& s) {
    Outcome o = RunAll(s, {0}).at(0);
    EXPECT_EQ(o.exitCode, s.args.back() == "/s" ? 0 : 1) << o.err;
    EXPECT_EQ(o.err, kClean);
    return o.calls;
}

long SaverPoints() {
    static const long n = PointsOf(SaverStart());
    return n;
}

// ---- the saver -------------------------------------------------------------

constexpr int kSlices = 16;

class SaverSweep : public ::testing::TestWithParam<int> {};

// Every failure ends the run cleanly: exit code 0, nothing left alive.
bool Clean(const Outcome& o) { return WithoutTheDialogNotMade(o.err) == kClean && o.exitCode == 0; }

TEST_P(SaverSweep, EveryFailureEndsTheRunWithNothingLeft) {
    const long points = SaverPoints();
    ASSERT_GT(points, 1000);
    const int slice = GetParam();
    const bool sample = Sampled();
    // All: a range each.  A sample: its points dealt out in turn.
    long first = points * slice / kSlices + 1, last = points * (slice + 1) / kSlices;
    std::vector<long> ns;
    if (sample) {
        first = 1;
        last = points;
        long i = 0;
        for (long n = 1; n <= points; ++n)
            if (n <= 200 || n > points - 300 || n % 53 == 0)
                if (i++ % kSlices == slice) ns.push_back(n);
    } else {
        for (long n = first; n <= last; ++n) ns.push_back(n);
    }
    if (slice == kSlices - 1) ns.push_back(points + 1);  // beyond the last: nothing fails

    const std::string ini = SaverStart().ini;
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<Outcome> runs = RunAll(SaverStart(), ns);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    long clean = 0;
    for (const Outcome& o : runs) {
        clean += Clean(o);
        EXPECT_TRUE(Clean(o)) << Describe(o);
        EXPECT_EQ(o.ini, ini) << "the saver changed its settings; " << Describe(o);
        if (o.nth <= points) {
            EXPECT_EQ(o.failed.empty(), false) << Describe(o);
        } else {
            EXPECT_EQ(o.calls, points) << "the run is not the same each time";
        }
    }
    std::printf("calls %ld to %ld of %ld (%s): %zu runs in %.1f s; %ld clean\n", first, last, points,
                sample ? "sampled" : "all", runs.size(), s, clean);
}

INSTANTIATE_TEST_SUITE_P(Calls, SaverSweep, ::testing::Range(0, kSlices), [](const ::testing::TestParamInfo<int>& i) {
    return "Slice" + std::to_string(i.param + 1) + "Of" + std::to_string(kSlices);
});

// ---- configure mode --------------------------------------------------------

// Settings the configure run may leave: any of its three writes made or not,
// each key old or new, every other byte kept.
std::set<std::string> ConfigureVariants(const std::string& password) {
    std::set<std::string> out;
    for (int mask = 0; mask < 8; ++mask) {
        std::string s = kIni;
        if (mask & 1) s.replace(s.find("Clear=1"), 7, "Clear=0");
        if (mask & 2) s.replace(s.find("PWProtected=0"), 13, "PWProtected=1");
        if (mask & 4) s += "\r\n[ScreenSaver]\r\nPassword=" + password + "\r\n";
        out.insert(s);
    }
    return out;
}

TEST(ConfigureSweep, EveryFailureEndsTheDialogWithTheSettingsOldOrNewAndNothingLeft) {
    const Start start{kIni, {"/c"}, kConfigureScript};
    const long points = PointsOf(start);
    ASSERT_GT(points, 10);
    // The clean run: all three written, the password scrambled.
    const std::string clean = CleanConfigure().ini;
    const std::string key = "[ScreenSaver]\r\nPassword=";
    ASSERT_NE(clean.find(key), std::string::npos) << clean;
    const std::string stored = clean.substr(clean.find(key) + key.size(), 7);
    EXPECT_EQ(stored.find(kPassword), std::string::npos);
    const std::set<std::string> variants = ConfigureVariants(stored);
    ASSERT_EQ(variants.count(clean), 1u) << clean;

    std::vector<long> ns;
    for (long n = 1; n <= points + 1; ++n) ns.push_back(n);
    std::set<std::string> seen;
    long unsaved = 0;
    for (const Outcome& o : RunAll(start, ns)) {
        SCOPED_TRACE(Describe(o));
        // 0 only when no procedure instance could be made for the dialog.
        EXPECT_TRUE(o.exitCode == 1 || (o.exitCode == 0 && o.failed == "MakeProcInstance"));
        std::string err = o.err;
        // A write that fails is said, once, and the dialog closes as after one that worked.
        const std::regex notSaved("nubo: cannot write '[^']*control.ini' \\([^)]*\\); a setting is not saved\n");
        if (std::regex_search(err, notSaved)) {
            ++unsaved;
            EXPECT_TRUE(o.failed == "ProfileWrite" || o.failed == "ProfileRename");
            err = std::regex_replace(err, notSaved, "");
        }
        EXPECT_EQ(WithoutTheDialogNotMade(err), kClean);
        EXPECT_EQ(variants.count(o.ini), 1u) << "control.ini:\n" << o.ini;
        if (o.nth > points) {
            EXPECT_EQ(o.ini, clean);
        }
        seen.insert(o.ini);
    }
    std::printf("%ld failure points; %zu different settings files left, %ld runs said a setting was not saved\n",
                points, seen.size(), unsaved);
}

}  // namespace
