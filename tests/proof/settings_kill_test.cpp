// control.ini under writers killed with SIGKILL at random moments, and under
// two writers at once: after every kill the file is whole, each key holds its
// old or its new value, every other byte is kept, and the mode is 0600.
//
// The same with the real program: scripted configure runs (`nubo /c --input`:
// both boxes toggled, a password set, OK) killed at random moments, and two
// such runs at once.
//
// NUBO_PROOF_KILLS sets the number of kills of the writer (200 by default),
// NUBO_PROOF_CONFIGURE_KILLS those of configure runs (100 by default);
// bench/soak/README.md gives the runs of 1000.  NUBO_PROOF_SEED seeds the
// random moments.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runner.h"

extern char** environ;

namespace {

using e2e::ReadFile;
using e2e::TempDir;
using e2e::WriteFile;

// Everything but the writers' keys is kept byte for byte: comments, blank
// lines, odd spacing, a second section of the same name (never written: the
// first match wins), bytes beyond ASCII, a last line without its end.
std::string Settings(const std::string& aInt, const std::string& aText, const std::string& bInt = "0",
                     const std::string& bText = "text 0") {
    return "; control.ini of a test machine\n"
           "[Desktop]\n"
           "Pattern=(None)\n"
           "Wallpaper = c:\\windows\\leaves.bmp   \n"
           "\n"
           "[Screen Saver.Nubo]\n"
           "  ; a comment in the section\n"
           "AInt=" +
           aInt +
           "\n"
           "PasswordProtected=0\n"
           "AText=" +
           aText +
           "\n"
           "Clear =  1 \r\n"
           "BInt=" +
           bInt +
           "\n"
           "BText=" +
           bText +
           "\n"
           "\n"
           "[screen saver.nubo]\n"
           "AInt=99\n"
           "[Other]\n"
           "Name=caf\xe9 \xa7 \x01\x7f\n"
           "Last=no line end";
}

std::string Env(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

// One writer (settings_writer.cpp), its standard output a pipe.
struct Writer {
    pid_t pid = -1;
    int out = -1;
    std::string acks;

    Writer(const std::string& windir, const std::string& name, long first, long count = -1) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        std::vector<std::string> args = {PROOF_WRITER, name, std::to_string(first)};
        if (count >= 0) args.push_back(std::to_string(count));
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envs = {"NUBO_WINDIR=" + windir};
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("NUBO_WINDIR=", 0) != 0) envs.push_back(*e);
        std::vector<char*> envp;
        for (std::string& e : envs) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        if (posix_spawn(&pid, PROOF_WRITER, &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        close(fds[1]);
        out = fds[0];
    }
    ~Writer() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0) close(out);
    }
    // Waits up to ms for the first acknowledgement.
    bool FirstAck(int ms) {
        pollfd p{out, POLLIN, 0};
        if (poll(&p, 1, ms) != 1) return false;
        Drain();
        return !acks.empty();
    }
    void Drain() {
        char buf[4096];
        for (;;) {
            pollfd p{out, POLLIN, 0};
            if (poll(&p, 1, 0) != 1) return;
            ssize_t n = read(out, buf, sizeof buf);
            if (n <= 0) return;
            acks.append(buf, size_t(n));
        }
    }
    // Kills it and returns how it ended (the wait status).
    int Kill() {
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        Drain();
        return status;
    }
    int Wait() {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        Drain();
        return status;
    }
    // The last round acknowledged for "int" or "text"; -1 for none.
    long LastAck(const std::string& what) const {
        long last = -1;
        for (const std::string& l : e2e::Lines(acks))
            if (l.rfind(what + " ", 0) == 0) last = std::strtol(l.c_str() + what.size() + 1, nullptr, 10);
        return last;
    }
};

std::string IntOf(long round) { return std::to_string(round % 60000); }
std::string TextOf(long round) { return "text " + std::to_string(round); }

mode_t ModeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(SettingsSurvive, AKillAtAnyMomentLeavesTheFileWholeWithEachKeyOldOrNew) {
    const long kills = std::strtol(Env("NUBO_PROOF_KILLS", "200").c_str(), nullptr, 10);
    const unsigned seed = unsigned(std::strtoul(Env("NUBO_PROOF_SEED", "13").c_str(), nullptr, 10));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pauseUs(0, 15000);  // about two rounds
    TempDir dir;
    const std::string ini = dir.File("control.ini");
    ASSERT_TRUE(WriteFile(ini, Settings("0", "text 0")));
    chmod(ini.c_str(), 0644);

    long intRound = 0, textRound = 0;  // what the file holds
    long mid = 0;                      // kills that left the two keys from different rounds
    const auto start = std::chrono::steady_clock::now();
    for (long k = 0; k < kills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k + 1) + " of " + std::to_string(kills) + ", seed " +
                     std::to_string(seed));
        const long first = std::max(intRound, textRound);
        Writer w(dir.path, "A", first);
        ASSERT_GT(w.pid, 0);
        ASSERT_TRUE(w.FirstAck(5000)) << "the writer wrote nothing";
        struct timespec ts {
            0, long(pauseUs(rng)) * 1000
        };
        nanosleep(&ts, nullptr);
        int status = w.Kill();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended by itself: " << status;

        // Old or new: the last value acknowledged, or the one being written.
        const long ackInt = w.LastAck("int"), ackText = w.LastAck("text");
        std::vector<long> ints = {ackInt, ackInt + 1},
                          texts = {ackText < 0 ? textRound : ackText, ackText < 0 ? first + 1 : ackText + 1};
        const std::string now = ReadFile(ini);
        bool found = false;
        for (long i : ints)
            for (long t : texts)
                if (!found && now == Settings(IntOf(i), TextOf(t))) {
                    found = true;
                    intRound = i;
                    textRound = t;
                }
        ASSERT_TRUE(found) << "acknowledged int " << ackInt << ", text " << ackText << "; the file:\n" << now;
        mid += intRound != textRound;
        ASSERT_EQ(ModeOf(ini), 0600u);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%ld kills in %.1f s; %ld between the two keys' writes; the keys reached round %ld\n", kills, seconds,
                mid, std::max(intRound, textRound));
    // The temporary files of writers killed before their rename stay behind,
    // beside the settings and never in their place.
    long leftovers = 0;
    for (const std::string& name : e2e::ListDir(dir.path))
        if (name != "control.ini" && name != "control.ini.lock") {
            ++leftovers;
            EXPECT_EQ(name.rfind("control.ini.", 0), 0u) << name;
        }
    std::printf("%ld temporary files left by the kills\n", leftovers);
}

TEST(SettingsSurvive, TwoWritersAtOnceLoseNoKey) {
    constexpr long kRounds = 150;
    TempDir dir;
    const std::string ini = dir.File("control.ini");
    ASSERT_TRUE(WriteFile(ini, Settings("0", "text 0")));
    Writer a(dir.path, "A", 0, kRounds), b(dir.path, "B", 0, kRounds);
    ASSERT_GT(a.pid, 0);
    ASSERT_GT(b.pid, 0);
    int sa = a.Wait(), sb = b.Wait();
    EXPECT_TRUE(WIFEXITED(sa) && WEXITSTATUS(sa) == 0) << "writer A: " << sa;
    EXPECT_TRUE(WIFEXITED(sb) && WEXITSTATUS(sb) == 0) << "writer B: " << sb;
    EXPECT_EQ(a.LastAck("text"), kRounds);
    EXPECT_EQ(b.LastAck("text"), kRounds);
    EXPECT_EQ(ReadFile(ini), Settings(IntOf(kRounds), TextOf(kRounds), IntOf(kRounds), TextOf(kRounds)));
    EXPECT_EQ(ModeOf(ini), 0600u);
}

// ---- configure runs of the real program ----

// control.ini as a configure run may leave it: Clear and PWProtected each 0
// or 1, the password section added or not, every other byte kept.
std::string ConfigureIni(int clear, int protect, const std::string& password) {
    std::string s =
        "; my settings\r\n"
        "[Desktop]\r\n"
        "Wallpaper = leaves.bmp\r\n"
        "\r\n"
        "[Screen Saver.Nubo]\r\n"
        "Clear=" +
        std::to_string(clear) +
        "\r\n"
        "Other = kept\r\n"
        "PWProtected=" +
        std::to_string(protect) +
        "\r\n"
        "\r\n"
        "[Other]\r\n"
        "Name=caf\xe9\r\n";
    if (!password.empty()) s += "\r\n[ScreenSaver]\r\nPassword=" + password + "\r\n";
    return s;
}

// From Clear=1 and PWProtected=0: both boxes toggled, a password set, OK.
constexpr const char* kConfigure =
    "100 key alt+c\n"
    "150 key alt+p\n"
    "200 key alt+s\n"
    "300 type Hunter2\n"
    "350 key TAB\n"
    "400 type Hunter2\n"
    "450 key RETURN\n"
    "600 key RETURN\n";

struct ConfigureRun {
    std::string dir, script;
    std::vector<std::string> Args() const { return {"--input", script, "/c"}; }
};

// The scrambled "Hunter2", as a clean run stores it.
std::string StoredHunter2() {
    TempDir d;
    WriteFile(d.File("control.ini"), ConfigureIni(1, 0, ""));
    WriteFile(d.File("in.txt"), kConfigure);
    e2e::Result r = e2e::RunNubo({"--input", d.File("in.txt"), "/c"}, e2e::At(d.path, d.path));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    std::string ini = ReadFile(d.File("control.ini"));
    const std::string key = "Password=";
    size_t at = ini.find(key);
    if (at == std::string::npos) return "";
    at += key.size();
    return ini.substr(at, ini.find("\r\n", at) - at);
}

TEST(SettingsSurvive, AConfigureRunKilledAtAnyMomentLeavesTheFileWhole) {
    const long kills = std::strtol(Env("NUBO_PROOF_CONFIGURE_KILLS", "100").c_str(), nullptr, 10);
    const unsigned seed = unsigned(std::strtoul(Env("NUBO_PROOF_SEED", "13").c_str(), nullptr, 10));
    const std::string stored = StoredHunter2();
    ASSERT_EQ(stored.size(), 7u);

    // How long a whole run takes here, to spread the kills over it.
    TempDir dir;
    const std::string ini = dir.File("control.ini");
    WriteFile(dir.File("in.txt"), kConfigure);
    WriteFile(ini, ConfigureIni(1, 0, ""));
    auto t0 = std::chrono::steady_clock::now();
    e2e::Result clean = e2e::RunNubo({"--input", dir.File("in.txt"), "/c"}, e2e::At(dir.path, dir.path));
    const long runUs = long(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    ASSERT_EQ(clean.exitCode, 1) << clean.err;
    ASSERT_EQ(ReadFile(ini), ConfigureIni(0, 1, stored));

    std::mt19937 rng(seed);
    std::uniform_int_distribution<long> pauseUs(0, runUs + runUs / 2);
    long changed = 0, finished = 0, whole = 0;
    const auto start = std::chrono::steady_clock::now();
    for (long k = 0; k < kills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k + 1) + " of " + std::to_string(kills) + ", seed " +
                     std::to_string(seed));
        // Each run starts from the same settings, so that each one writes.
        ASSERT_TRUE(WriteFile(dir.File("next.ini"), ConfigureIni(1, 0, "")));
        chmod(dir.File("next.ini").c_str(), 0600);
        ASSERT_EQ(rename(dir.File("next.ini").c_str(), ini.c_str()), 0);
        e2e::Running run = e2e::StartNubo({"--input", dir.File("in.txt"), "/c"}, e2e::At(dir.path, dir.path));
        ASSERT_GT(run.pid, 0) << run.err;
        struct timespec ts {
            0, pauseUs(rng) * 1000
        };
        nanosleep(&ts, nullptr);
        kill(run.pid, SIGKILL);
        e2e::Result r = e2e::FinishNubo(run);
        finished += r.exitCode == 1;
        // Each key old or new: its three writes made or not.
        const std::string now = ReadFile(ini);
        bool found = false;
        for (int c : {1, 0})
            for (int p : {0, 1})
                for (const std::string& pw : {std::string(), stored})
                    if (!found && now == ConfigureIni(c, p, pw)) {
                        found = true;
                        changed += c != 1 || p != 0 || !pw.empty();
                        whole += c == 0 && p == 1 && !pw.empty();
                    }
        ASSERT_TRUE(found) << "the file:\n" << now;
        ASSERT_EQ(ModeOf(ini), 0600u);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "%ld configure runs killed in %.1f s (a whole run %.1f ms): %ld had written a key, %ld all three, "
        "%ld had ended\n",
        kills, seconds, runUs / 1000.0, changed, whole, finished);
}

TEST(SettingsSurvive, TwoConfigureRunsAtOnceLoseNoKey) {
    const std::string stored = StoredHunter2();
    ASSERT_EQ(stored.size(), 7u);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        TempDir dir;
        WriteFile(dir.File("control.ini"), ConfigureIni(1, 0, ""));
        WriteFile(dir.File("in.txt"), kConfigure);
        e2e::Running a = e2e::StartNubo({"--input", dir.File("in.txt"), "/c"}, e2e::At(dir.path, dir.path));
        e2e::Running b = e2e::StartNubo({"--input", dir.File("in.txt"), "/c"}, e2e::At(dir.path, dir.path));
        e2e::Result ra = e2e::FinishNubo(a), rb = e2e::FinishNubo(b);
        EXPECT_EQ(ra.exitCode, 1) << ra.err;
        EXPECT_EQ(rb.exitCode, 1) << rb.err;
        // Each run toggles the boxes as it read them, and a run that starts
        // late reads the other's; but no key, line or password is lost to
        // the other's write.
        const std::string now = ReadFile(dir.File("control.ini"));
        bool found = false;
        for (int c : {0, 1})
            for (int p : {0, 1}) found = found || now == ConfigureIni(c, p, stored);
        ASSERT_TRUE(found) << "the file:\n" << now;
        EXPECT_EQ(ModeOf(dir.File("control.ini")), 0600u);
    }
}

}  // namespace
