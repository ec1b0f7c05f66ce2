// nubo under the real hosts: the xscreensaver daemon told to run only Nubo,
// and xsecurelock with Nubo as its saver.  Both run as an unprivileged user
// (xscreensaver refuses to start hacks as root), on a copy of nubo that user
// can run.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "runner.h"
#include "xserver.h"
#include "tests/support/skip.h"

using namespace x11e2e;

namespace {

// Each test has a real host start a copy of nubo on the fixture's own X server and judges it from
// outside: by the processes of the copied path, by grabs of the screen and by the host's log. A
// test writes the host's files, then calls GiveHome, StartHost and ExpectNuboAnimates in that
// order, ends the saver and waits for its process to go. TearDown kills what is left.
constexpr int kCx = 640, kCy = 480;
constexpr uint32_t kDesktop = 0x336699;

bool OnPath(const char* name) {
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

class Host : public ::testing::Test {
protected:
    void SetUp() override {
        if (!x_.ok()) NUBO_SKIP_WITHOUT(x_.why());
        if (geteuid() != 0) NUBO_SKIP_WITHOUT("needs root to run the host as user nobody");
        for (const char* tool : {"setpriv", "xdotool"})
            if (!OnPath(tool)) NUBO_SKIP_WITHOUT(std::string(tool) + " is not installed (.ci/deps installs it)");
        x_.PaintRoot(kDesktop);
        // Everything the host's user needs is its own or readable by it.
        chmod(dir_.path.c_str(), 0755);
        home_ = dir_.File("home");
        mkdir(home_.c_str(), 0700);
        exe_ = dir_.File("nubo");
        ASSERT_EQ(std::system((std::string("cp ") + NUBO_EXE + " " + exe_ + " && chmod 0755 " + exe_).c_str()), 0);
    }
    void TearDown() override {
        if (host_ > 0) {
            kill(-host_, SIGKILL);
            waitpid(host_, nullptr, 0);
        }
        for (pid_t p : ProcessesOf(exe_)) kill(p, SIGKILL);
    }
    void GiveHome() { std::system(("chown -R nobody:nogroup " + home_).c_str()); }
    // Starts argv as user nobody in a process group of its own.
    void StartHost(const std::vector<std::string>& env, const std::vector<std::string>& argv) {
        host_ = e2e::StartAsNobody(home_, x_.Name(), env, argv, dir_.File("host.log"));
    }
    std::string HostLog() { return e2e::ReadFile(dir_.File("host.log")); }
    // Nubo runs, draws (some of the screen is no longer the desktop, some is
    // not black) and animates (two looks differ).
    void ExpectNuboAnimates() {
        ASSERT_TRUE(WaitFor([&] { return !ProcessesOf(exe_).empty(); }, 10000)) << "nubo never started\n" << HostLog();
        auto drawn = [&] {
            std::vector<uint32_t> s = x_.Grab(0, 0, kCx, kCy);
            size_t creature = 0;
            for (uint32_t p : s) creature += p != 0 && p != kDesktop;
            return creature > 20 && s[size_t(kCy / 2) * kCx + 10] != kDesktop;
        };
        EXPECT_TRUE(WaitFor(drawn, 5000)) << "nothing drawn";
        std::vector<uint32_t> a = x_.Grab(0, 0, kCx, kCy);
        EXPECT_TRUE(WaitFor([&] { return x_.Grab(0, 0, kCx, kCy) != a; }, 3000)) << "no animation";
    }

    XServer x_{kCx, kCy};
    e2e::TempDir dir_;
    std::string home_, exe_;
    pid_t host_ = -1;
};

TEST_F(Host, XscreensaverActivatesNuboAndDeactivationEndsIt) {
    if (!OnPath("xscreensaver") || !OnPath("xscreensaver-command"))
        NUBO_SKIP_WITHOUT("xscreensaver is not installed (.ci/deps installs it)");
    e2e::WriteFile(home_ + "/.xscreensaver",
                   "mode: one\nselected: 0\nlock: False\nfade: False\nunfade: False\nsplash: False\n"
                   "timeout: 1:00:00\nprograms: " +
                       exe_ + " -root\n");
    GiveHome();
    StartHost({"NUBO_WINDIR=" + home_ + "/windows"}, {"xscreensaver", "-no-splash"});
    ASSERT_TRUE(WaitFor([&] { return x_.Run("xscreensaver-command -version >/dev/null 2>&1") == 0; }, 10000))
        << HostLog();
    ASSERT_EQ(x_.Run("xscreensaver-command -activate >/dev/null 2>&1"), 0);
    ExpectNuboAnimates();
    ASSERT_EQ(x_.Run("xscreensaver-command -deactivate >/dev/null 2>&1"), 0);
    int64_t t0 = NowMs();
    EXPECT_TRUE(WaitFor([&] { return ProcessesOf(exe_).empty(); }, 3000));
    EXPECT_LT(NowMs() - t0, 1000) << "nubo outlived the deactivation";
    EXPECT_EQ(HostLog().find("nubo:"), std::string::npos) << HostLog();
}

TEST_F(Host, XsecurelockRunsNuboAndAnUnlockEndsIt) {
    if (!OnPath("xsecurelock")) NUBO_SKIP_WITHOUT("xsecurelock is not installed (.ci/deps installs it)");
    std::string service = "nubo-test-" + std::to_string(getpid());
    std::string pam = "/etc/pam.d/" + service;
    ASSERT_TRUE(e2e::WriteFile(pam, "auth required pam_permit.so\naccount required pam_permit.so\n"));
    struct RemovePam {
        std::string path;
        ~RemovePam() { unlink(path.c_str()); }
    } removePam{pam};
    std::string wrapper = dir_.File("nubo-wrapper");
    e2e::WriteFile(wrapper, "#!/bin/sh\nexec " + exe_ + " \"$@\"\n");
    chmod(wrapper.c_str(), 0755);
    GiveHome();
    StartHost(
        {"XSECURELOCK_SAVER=" + wrapper, "XSECURELOCK_PAM_SERVICE=" + service, "NUBO_WINDIR=" + home_ + "/windows"},
        {"xsecurelock"});
    ExpectNuboAnimates();
    // Wake the prompt, answer it; pam_permit takes anything.
    x_.Run("xdotool key space");
    usleep(500 * 1000);
    x_.Run("xdotool type anything");
    x_.Run("xdotool key Return");
    int code = WaitExit(host_, 10000);
    host_ = -1;
    EXPECT_EQ(code, 0) << HostLog();
    EXPECT_TRUE(WaitFor([&] { return ProcessesOf(exe_).empty(); }, 1000)) << "nubo outlived the unlock";
}

}  // namespace
