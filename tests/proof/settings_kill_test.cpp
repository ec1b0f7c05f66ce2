// control.ini under writers killed with SIGKILL at random moments, and under
// two writers at once: after every kill the file is whole, each key holds its
// old or its new value, every other byte is kept, and the mode is 0600.
//
// NUBO_PROOF_KILLS sets the number of kills (200 by default; bench/soak/README.md
// gives the run of 1000), NUBO_PROOF_SEED the random moments' seed.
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

}  // namespace
