// What may hold a secret and what may not: control.ini (the scrambled
// password lives there) is 0600 after every write whatever the umask and
// whatever mode it had, while the outputs (recording, screenshot, trace)
// follow the umask like any file the user makes.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runner.h"

extern char** environ;

namespace {

using namespace e2e;

mode_t ModeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// One round of the settings writer (settings_writer.cpp) under a umask.
int WriteSettingsOnce(const std::string& windir, mode_t mask) {
    std::string a0 = PROOF_WRITER, a1 = "A", a2 = "0", a3 = "1";
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
    std::vector<std::string> envs = {"NUBO_WINDIR=" + windir};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("NUBO_WINDIR=", 0) != 0) envs.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    const mode_t old = umask(mask);  // inherited by the writer
    pid_t pid = -1;
    int rc = posix_spawn(&pid, PROOF_WRITER, &fa, nullptr, argv, envp.data());
    umask(old);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Modes, SettingsAre0600AfterEveryWriteAndOutputsFollowTheUmask) {
    for (mode_t mask : {mode_t(022), mode_t(077)}) {
        SCOPED_TRACE("umask 0" + std::to_string(mask >> 3) + std::to_string(mask & 7));
        TempDir dir;
        const std::string ini = dir.File("control.ini");
        // Made by the writer, then one the user made world-readable.
        ASSERT_EQ(WriteSettingsOnce(dir.path, mask), 0);
        EXPECT_EQ(ModeOf(ini), 0600u);
        ASSERT_EQ(chmod(ini.c_str(), 0666), 0);
        ASSERT_EQ(WriteSettingsOnce(dir.path, mask), 0);
        EXPECT_EQ(ModeOf(ini), 0600u);
        EXPECT_EQ(ModeOf(ini + ".lock") & 0077, 0u);

        RunOptions o = At(dir.path, dir.path);
        o.umask = int(mask);
        Result r = RunNubo({"--headless", "--screenshot", dir.File("s.png"), "--record", dir.File("r.gif"), "--trace",
                            dir.File("t.txt"), "--steps", "5", "/s"},
                           o);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        for (const char* name : {"s.png", "r.gif", "t.txt"}) EXPECT_EQ(ModeOf(dir.File(name)), 0666 & ~mask) << name;
        // Reading the settings leaves their mode alone.
        EXPECT_EQ(ModeOf(ini), 0600u);
    }
}

}  // namespace
