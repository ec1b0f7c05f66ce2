// The Debian package as a packager makes it and a user meets it: cpack in the
// build folder and lintian; then apt-get install on this machine, the
// program's version, its manual page, the saver on an Xvfb, xscreensaver
// running the installed hack after the README's programs: step (and
// xscreensaver-settings finding it), and apt-get purge, which leaves no file
// behind.  The round trip installs into /usr: every build's run of it takes
// one lock of the machine, and it always purges what it installed.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "runner.h"
#include "shell.h"
#include "tests/support/skip.h"
#include "xserver.h"

using namespace x11e2e;
using pkgtest::Quote;
using pkgtest::Sh;

namespace {

// Builds the package with cpack, checks it as a file, then installs it and uses it on this
// machine. Deb's SetUp makes a fresh package in a temporary folder for the test at hand, and its
// tests read that file through dpkg-deb and lintian. DebInstalled builds on it: SetUp takes the
// machine's lock, notes which paths exist and installs, and TearDown stops the processes, purges
// and gives the lock back, in that order. The long test runs the saver as nobody on its own X
// server and compares the file system with the noted paths after the purge.
constexpr const char* kDeb = "nubo_" NUBO_VERSION "_amd64.deb";
constexpr int kCx = 640, kCy = 480;
// The colour painted on the root window before a saver starts; Animates counts the pixels that
// differ from it.
constexpr uint32_t kDesktop = 0x336699;

// Looks for the full status, so a package that was removed but left its configuration ("deinstall
// ok config-files") does not count as installed.
bool Installed(const std::string& package) {
    return Sh("dpkg-query -W -f='${Status}' " + package).find("install ok installed") != std::string::npos;
}

// The paths of a package's files, from dpkg-deb -c ("./usr/bin/nubo" as
// "/usr/bin/nubo"; a link as "/path -> target"; folders end in "/").
std::vector<std::string> Contents(const std::string& deb) {
    std::vector<std::string> paths;
    for (const std::string& line : e2e::Lines(Sh("dpkg-deb -c " + Quote(deb)))) {
        // The name starts after the listing's other columns. For " ./usr/bin/nubo", at is the
        // space, and at + 2 skips it and the dot, leaving "/usr/bin/nubo". The root folder "./"
        // becomes "/", so no path is empty.
        size_t at = line.find(" ./");
        if (at != std::string::npos) paths.push_back(line.substr(at + 2));
    }
    return paths;
}

class Deb : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps"})
            if (!HaveProgram(tool))
                NUBO_SKIP_WITHOUT(std::string(tool) + " is not installed (.ci/deps --tests installs dpkg-dev)");
        int code = -1;
        // -B puts the package in this test's own folder, so an older package in the build folder
        // cannot be taken for the new one.
        log_ = Sh(CPACK_EXE " --config " NUBO_BUILD_DIR "/CPackConfig.cmake -G DEB -B " + dir_.path, &code);
        ASSERT_EQ(code, 0) << log_;
        deb_ = dir_.File(kDeb);
        ASSERT_TRUE(e2e::Exists(deb_)) << "cpack made no " << kDeb << "\n" << log_;
    }
    std::string Field(const std::string& name) {
        // Asked for one field, dpkg-deb prints the bare value and a newline, which is cut off here
        // so that callers can compare exactly.
        std::string v = Sh("dpkg-deb -f " + Quote(deb_) + " " + name);
        while (!v.empty() && v.back() == '\n') v.pop_back();
        return v;
    }

    e2e::TempDir dir_;
    std::string deb_, log_;
};

TEST_F(Deb, HasItsFieldsItsFilesAndTheLicenceAsCopyright) {
    EXPECT_EQ(Field("Package"), "nubo");
    EXPECT_EQ(Field("Version"), NUBO_VERSION);
    EXPECT_EQ(Field("Architecture"), "amd64");
    EXPECT_EQ(Field("Section"), "x11");
    EXPECT_EQ(Field("Suggests"), "xscreensaver | xsecurelock");
    // dpkg-shlibdeps' work: the libraries the program links, each with its version.
    std::string depends = Field("Depends");
    // The names end in "(>= ", so a library listed without a minimum version fails as well as one
    // not listed.
    for (const char* lib : {"libc6 (>= ", "libpng16-16 (>= ", "libgif7 (>= ", "libfreetype6 (>= ", "libx11-6 (>= ",
                            "libwayland-client0 (>= ", "libxkbcommon0 (>= "})
        EXPECT_NE(depends.find(lib), std::string::npos) << lib << " is not in Depends: " << depends;

    std::set<std::string> files;
    for (const std::string& p : Contents(deb_))
        if (p.back() != '/') files.insert(p);
    // The comparison is exact both ways: a newly packaged file has to be added here. The link's
    // target is part of its entry; from /usr/libexec/xscreensaver, ../../bin/nubo leads to
    // /usr/bin/nubo.
    const std::set<std::string> want = {"/usr/bin/nubo",
                                        "/usr/libexec/xscreensaver/nubo -> ../../bin/nubo",
                                        "/usr/share/applications/screensavers/nubo.desktop",
                                        "/usr/share/doc/nubo/changelog.gz",
                                        "/usr/share/doc/nubo/copyright",
                                        "/usr/share/man/man6/nubo.6.gz",
                                        "/usr/share/xscreensaver/config/nubo.xml"};
    EXPECT_EQ(files, want);
    EXPECT_EQ(Sh("dpkg-deb --fsys-tarfile " + Quote(deb_) + " | tar -xOf - ./usr/share/doc/nubo/copyright"),
              e2e::ReadFile(NUBO_SOURCE_DIR "/LICENSE"));
}

TEST_F(Deb, LintianFindsNoError) {
    if (!HaveProgram("lintian")) NUBO_SKIP_WITHOUT("lintian is not installed (.ci/deps --tests installs it)");
    int code = -1;
    std::string out = Sh("lintian --fail-on error " + Quote(deb_), &code);
    EXPECT_EQ(code, 0) << out;
    // rfind with position 0 matches only at the start of the line, so each error tag is reported
    // as a failure of its own.
    for (const std::string& line : e2e::Lines(out)) EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
}

// The round trip: apt-get install, what a user does with the package, purge.
class DebInstalled : public Deb {
protected:
    void SetUp() override {
        if (geteuid() != 0) NUBO_SKIP_WITHOUT("needs root to install the package");
        if (!HaveProgram("apt-get")) NUBO_SKIP_WITHOUT("apt-get is not here");
        Deb::SetUp();
        // A skip or a fatal failure in Deb::SetUp returns only from that function; without this
        // check the install would go on with no package.
        if (IsSkipped() || HasFatalFailure()) return;
        // One round trip on the machine at a time, whichever build runs it.
        lock_ = open("/tmp/nubo-package-install.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        // flock blocks until the other run closes its descriptor. O_CLOEXEC keeps the programs
        // started later from inheriting this one and holding the lock after the test.
        ASSERT_GE(lock_, 0);
        ASSERT_EQ(flock(lock_, LOCK_EX), 0);
        // Asked only under the lock, since another run's package would otherwise be seen here.
        // installed_ is still false, so TearDown leaves the package found here alone.
        if (Installed("nubo")) GTEST_SKIP() << "a nubo package is installed here already; the test would remove it";
        for (const std::string& p : Contents(deb_)) {
            std::string path = p.substr(0, p.find(" -> "));
            struct stat st;
            // lstat looks at a link itself, so a dangling one counts as present too. Folders are
            // stored with their final slash, as Contents gives them.
            if (lstat(path.c_str(), &st) == 0) before_.insert(path);
        }
        int code = -1;
        // The cd and the "./" make apt-get take the name as a local file instead of looking for a
        // package called that.
        std::string out = Sh("cd " + Quote(dir_.path) +
                                 " && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends"
                                 " -o DPkg::Lock::Timeout=300 ./" +
                                 kDeb,
                             &code);
        // Set before the result is checked: TearDown runs after a failed SetUp too, and then
        // purges a package whose install ended in an error.
        installed_ = true;
        ASSERT_EQ(code, 0) << out;
    }
    void TearDown() override {
        // The guard matters because of the minus sign: with host_ at -1, kill(-host_, ...) would
        // signal process 1, and with 0 the test's own group.
        if (host_ > 0) {
            kill(-host_, SIGKILL);
            waitpid(host_, nullptr, 0);
        }
        for (pid_t p : ProcessesOf("/usr/bin/nubo")) kill(p, SIGKILL);
        // The test body normally purges by itself, so the package is asked for again; this purge
        // is for a test that stopped early.
        if (installed_ && Installed("nubo")) Purge();
        // Closed last, as this releases the lock and a waiting run may start installing at once.
        if (lock_ >= 0) close(lock_);
    }
    std::string Purge() {
        int code = -1;
        std::string out =
            Sh("DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=300 nubo", &code);
        // EXPECT, not ASSERT: the function returns a value, and TearDown must still go on to
        // release the lock.
        EXPECT_EQ(code, 0) << out;
        return out;
    }
    // argv as user nobody (xscreensaver runs no hack as root), in a process
    // group of its own, on `x`, its output in host.log.
    void StartAsNobody(const XServer& x, const std::vector<std::string>& argv) {
        // home_ must be set and belong to nobody before this is called, as the Windows directory
        // is placed below it.
        host_ = e2e::StartAsNobody(home_, x.Name(), {"NUBO_WINDIR=" + home_ + "/windows"}, argv, dir_.File("host.log"));
    }
    void StopHost() {
        // Call only after StartAsNobody. SIGTERM lets the group end by itself; the later SIGKILL
        // takes whatever remains of it, and host_ = -1 keeps TearDown from signalling a number
        // that may be in use again.
        kill(-host_, SIGTERM);
        WaitExit(host_, 5000);
        kill(-host_, SIGKILL);
        host_ = -1;
    }
    // The screen shows something else than the desktop, and it moves.
    bool Animates(XServer& x) {
        auto drawn = [&] {
            size_t other = 0;
            for (uint32_t p : x.Grab(0, 0, kCx, kCy)) other += p != kDesktop;
            // More than half of the screen must differ: over 153600 of the 640 x 480 = 307200
            // pixels, so a small window or a cursor is not enough.
            return other > size_t(kCx) * kCy / 2;
        };
        if (!WaitFor(drawn, 10000)) return false;
        std::vector<uint32_t> a = x.Grab(0, 0, kCx, kCy);
        // Later pictures are compared with this first one, and a single changed pixel is enough.
        return WaitFor([&] { return x.Grab(0, 0, kCx, kCy) != a; }, 5000);
    }

    int lock_ = -1;
    bool installed_ = false;
    // The package's paths that existed before the install, mostly shared folders such as
    // /usr/bin/; the purge must leave these in place.
    std::set<std::string> before_;
    std::string home_;
    pid_t host_ = -1;
};

// The README's command that adds Nubo to ~/.xscreensaver.
std::string ReadmeProgramsStep() {
    std::ifstream in(NUBO_SOURCE_DIR "/README.md");
    std::string line;
    // The line is returned as it stands and run later, so the test follows the README's text. It
    // is empty if the file or the line is not found.
    while (std::getline(in, line))
        if (line.rfind("sed -i '/^programs:/", 0) == 0) return line;
    return "";
}

TEST_F(DebInstalled, RunsAsAUserMeetsItAndPurgesWithoutATrace) {
    int code = -1;
    std::string out = Sh("nubo --version", &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out.substr(0, out.find('\n')), "nubo " NUBO_VERSION);
    if (HaveProgram("man")) {
        out = Sh("MANPAGER=cat MANWIDTH=80 man 6 nubo", &code);
        EXPECT_EQ(code, 0) << out;
        EXPECT_NE(out.find("nubo - a Windows 3.1 screen saver"), std::string::npos) << out;
        EXPECT_NE(out.find("EXIT STATUS"), std::string::npos) << out;
    }

    XServer x(kCx, kCy);
    if (!x.ok()) NUBO_SKIP_WITHOUT(x.why());
    x.PaintRoot(kDesktop);
    home_ = dir_.File("home");
    mkdir(home_.c_str(), 0700);
    // nobody has to pass through this folder to reach home, which is itself closed to others and
    // therefore handed over by the chown below.
    chmod(dir_.path.c_str(), 0755);
    ASSERT_EQ(std::system(("chown nobody:nogroup " + home_).c_str()), 0);

    // nubo /s from the PATH, on its own.
    {
        SCOPED_TRACE("nubo /s");
        StartAsNobody(x, {"nubo", "/s"});
        EXPECT_TRUE(Animates(x)) << e2e::ReadFile(dir_.File("host.log"));
        std::vector<pid_t> running = ProcessesOf("/usr/bin/nubo");
        // The process started from the PATH must itself be the installed program, not another nubo
        // found earlier in the PATH.
        EXPECT_NE(std::find(running.begin(), running.end(), host_), running.end()) << "not /usr/bin/nubo";
        kill(host_, SIGTERM);
        // On SIGTERM the saver must end by itself with exit code 0; a death by the signal would
        // not do.
        EXPECT_EQ(WaitExit(host_, 5000), 0) << e2e::ReadFile(dir_.File("host.log"));
        host_ = -1;
    }

    // ~/.xscreensaver as xscreensaver-settings writes it (the system's list of
    // hacks, one chosen); xscreensaver started, then the README's step.
    std::string list = Sh("sed -n '/^\\*programs:/,/[^\\\\]$/p' /etc/X11/app-defaults/XScreenSaver | sed 's/^\\*//'");
    // The README's sed looks for a line starting with programs:, so without the list it would have
    // nothing to change.
    ASSERT_NE(list.find("programs:"), std::string::npos) << "no programs: in xscreensaver's app-defaults";
    // With a timeout of one hour xscreensaver does not blank by itself during the test; the
    // -select below starts the hack.
    e2e::WriteFile(home_ + "/.xscreensaver",
                   "mode: one\nselected: 0\nlock: False\nfade: False\nunfade: False\nsplash: False\n"
                   "timeout: 1:00:00\n\n" +
                       list);
    // Run again because root has just written .xscreensaver, which the README's step must change
    // as nobody.
    ASSERT_EQ(std::system(("chown -R nobody:nogroup " + home_).c_str()), 0);
    {
        SCOPED_TRACE("xscreensaver");
        // Painted again so that nothing left by the first saver can pass for a drawing of this
        // one.
        x.PaintRoot(kDesktop);
        StartAsNobody(x, {"xscreensaver", "-no-splash"});
        // Commands reach xscreensaver only once it has its window on the display, so this asks
        // until it answers.
        ASSERT_TRUE(WaitFor([&] { return x.Run("xscreensaver-command -version >/dev/null 2>&1") == 0; }, 10000))
            << e2e::ReadFile(dir_.File("host.log"));
        // The step while xscreensaver runs: it reads the file again by itself.
        std::string step = ReadmeProgramsStep();
        ASSERT_FALSE(step.empty()) << "README.md has no line \"sed -i '/^programs:/...\"";
        // env -i drops root's environment, and HOME makes the step's ~ the test's home. Quote
        // hands the whole line to sh -c as one argument.
        out = Sh("setpriv --reuid=nobody --regid=nogroup --clear-groups env -i HOME=" + home_ +
                     " PATH=/usr/bin:/bin sh -c " + Quote(step),
                 &code);
        ASSERT_EQ(code, 0) << step << "\n" << out;
        std::vector<std::string> lines = e2e::Lines(e2e::ReadFile(home_ + "/.xscreensaver"));
        auto programs = std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.rfind("programs:", 0) == 0; });
        // The list's first entry is on the line after programs:, so that line must exist before
        // programs[1] is read.
        ASSERT_TRUE(programs != lines.end() && programs + 1 != lines.end());
        // In the file this reads "  nubo --root \n\": a backslash and an n as text, then the
        // backslash that continues the line.
        EXPECT_EQ(programs[1], "  nubo --root \\n\\") << "the first entry of the list";
        // -select counts from 1, so this is the entry the step put first; it can run only if
        // xscreensaver has read the changed file.
        ASSERT_EQ(x.Run("xscreensaver-command -select 1 >/dev/null 2>&1"), 0);
        EXPECT_TRUE(WaitFor([&] { return !ProcessesOf("/usr/libexec/xscreensaver/nubo").empty(); }, 10000))
            << "xscreensaver did not run the installed hack\n"
            << e2e::ReadFile(dir_.File("host.log"));
        EXPECT_TRUE(Animates(x));
        ASSERT_EQ(x.Run("xscreensaver-command -deactivate >/dev/null 2>&1"), 0);
        EXPECT_TRUE(WaitFor([&] { return ProcessesOf("/usr/bin/nubo").empty(); }, 5000)) << "the hack outlived it";
        StopHost();
    }

    {
        SCOPED_TRACE("xscreensaver-settings");
        StartAsNobody(x, {"xscreensaver-settings", "--debug"});
        EXPECT_TRUE(WaitFor(
            [&] {
                // The log grows while the program runs, so it is read anew at each try.
                std::string log = e2e::ReadFile(dir_.File("host.log"));
                return log.find("(nubo)") != std::string::npos;
            },
            15000))
            << "xscreensaver-settings did not show Nubo\n"
            << e2e::ReadFile(dir_.File("host.log"));
        std::string log = e2e::ReadFile(dir_.File("host.log"));
        EXPECT_NE(log.find("reading /usr/share/xscreensaver/config/nubo.xml"), std::string::npos) << log;
        for (const std::string& line : e2e::Lines(log)) {
            bool aboutNubo = line.find("nubo") != std::string::npos;
            // Only warnings that mention nubo count; those about other hacks depend on what the
            // machine has installed.
            EXPECT_FALSE(aboutNubo && line.find("WARNING") != std::string::npos) << line;
        }
        StopHost();
    }
    std::vector<std::string> contents = Contents(deb_);
    // Purged here and not left to TearDown, so that the checks below can see the result.
    Purge();
    EXPECT_FALSE(Installed("nubo"));
    // Stricter than Installed: dpkg-query -W also succeeds for a package that was removed but
    // still has configuration files.
    EXPECT_NE(std::system("dpkg-query -W nubo >/dev/null 2>&1"), 0) << "dpkg still knows the package";
    for (const std::string& p : contents) {
        std::string path = p.substr(0, p.find(" -> "));
        // Without its slash lstat sees the entry itself. "/" is kept, as cutting it would leave an
        // empty path.
        if (path.size() > 1 && path.back() == '/') path.pop_back();
        struct stat st;
        bool there = lstat(path.c_str(), &st) == 0;
        // Checked both ways: /usr/bin/nubo was not there before and must be gone, while /usr/bin
        // was there and must remain. The second count finds folders, which before_ holds with the
        // slash.
        EXPECT_EQ(there, before_.count(path) > 0 || before_.count(path + "/") > 0) << path;
    }
}

}  // namespace
