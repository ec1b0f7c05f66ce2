// Private profile files on disk: the three calls, atomic replacement, modes,
// line ends, a second writer, linked files and settings that cannot be used.
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/kernel/windir.h"

#include <windows.h>

#include "platform/kernel/fail.h"
#include "platform/kernel/profile_file.h"
#include "platform/kernel/warn.h"

namespace {

using namespace std::string_literals;

class ProfileFileTest : public WindowsDirTest {
protected:
    // What body returned (0 to 255) in a child process and what it wrote on
    // standard error.  A child of root runs as nobody, owner of the Windows
    // directory, so that a file's mode denies it what it denies a user: root
    // reads every file.  The Windows directory is in /tmp, which nobody
    // reaches.
    struct Child {
        int result = -1;
        std::string err;
    };
    static constexpr int kNobody = 65534;
    static constexpr int kCannotBeNobody = 255;
    Child RunAsTheUser(const std::function<int()>& body) {
        if (geteuid() == 0) {
            for (const auto& e : std::filesystem::recursive_directory_iterator(dir_))
                EXPECT_EQ(lchown(e.path().c_str(), kNobody, kNobody), 0) << e.path();
            EXPECT_EQ(chown(dir_.c_str(), kNobody, kNobody), 0);
        }
        int pipeFds[2];
        EXPECT_EQ(pipe(pipeFds), 0);
        pid_t pid = fork();
        if (pid == 0) {
            close(pipeFds[0]);
            dup2(pipeFds[1], STDERR_FILENO);
            if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
                                   setresuid(kNobody, kNobody, kNobody) != 0 || geteuid() != kNobody))
                _exit(kCannotBeNobody);
            _exit(body() & 0xFF);
        }
        close(pipeFds[1]);
        Child c;
        char buf[512];
        for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            c.err.append(buf, static_cast<std::size_t>(n));
        }
        close(pipeFds[0]);
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status)) << "the child ended by a signal";
        c.result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return c;
    }

    std::string Get(const char* section, const char* key, const char* def = "<default>",
                    const char* file = "control.ini") {
        char buf[256];
        std::memset(buf, '#', sizeof buf);
        int n = GetPrivateProfileString(section, key, def, buf, sizeof buf, file);
        EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));
        return buf;
    }

    mode_t Mode(const std::string& name) {
        struct stat st;
        EXPECT_EQ(stat(Path(name).c_str(), &st), 0) << name;
        return st.st_mode & 07777;
    }
};

TEST_F(ProfileFileTest, SaverSettingsRoundTrip) {
    // No file: every read gives its default.
    EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Nubo", "PWProtected", 0, "control.ini"), 0u);
    EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Nubo", "Clear", 1, "control.ini"), 1u);
    EXPECT_EQ(Get("ScreenSaver", "Password", ""), "");

    EXPECT_TRUE(WritePrivateProfileString("Screen Saver.Nubo", "PWProtected", "1", "control.ini"));
    EXPECT_TRUE(WritePrivateProfileString("Screen Saver.Nubo", "Clear", "0", "control.ini"));
    EXPECT_TRUE(WritePrivateProfileString("ScreenSaver", "Password", "\xC9T\x91", "control.ini"));
    EXPECT_EQ(ReadFile("control.ini"),
              "[Screen Saver.Nubo]\r\nPWProtected=1\r\nClear=0\r\n\r\n[ScreenSaver]\r\nPassword=\xC9T\x91\r\n");
    EXPECT_EQ(GetPrivateProfileInt("screen saver.nubo", "pwprotected", 0, "control.ini"), 1u);
    EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Nubo", "Clear", 1, "control.ini"), 0u);
    EXPECT_EQ(Get("SCREENSAVER", "password"), "\xC9T\x91");
    // The same file by its full path.
    EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Nubo", "PWProtected", 0, Path("control.ini").c_str()), 1u);
}

TEST_F(ProfileFileTest, IntegersAndDefaults) {
    WriteFile("control.ini", "[s]\nneg=-5\nword=abc\nmixed=102abc\nempty=\nbig=65535\n");
    EXPECT_EQ(GetPrivateProfileInt("s", "neg", 7, "control.ini"), 0u);
    EXPECT_EQ(GetPrivateProfileInt("s", "word", 7, "control.ini"), 0u);
    EXPECT_EQ(GetPrivateProfileInt("s", "mixed", 7, "control.ini"), 102u);
    EXPECT_EQ(GetPrivateProfileInt("s", "empty", 7, "control.ini"), 0u);
    EXPECT_EQ(GetPrivateProfileInt("s", "big", 7, "control.ini"), 65535u);
    EXPECT_EQ(GetPrivateProfileInt("s", "none", 7, "control.ini"), 7u);
    EXPECT_EQ(GetPrivateProfileInt("s", "none", -1, "control.ini"), 65535u);  // a 16-bit UINT
    EXPECT_EQ(GetPrivateProfileInt("t", "neg", 7, "control.ini"), 7u);
    EXPECT_EQ(GetPrivateProfileInt("s", "neg", 7, "other.ini"), 7u);
    EXPECT_EQ(GetPrivateProfileInt(NULL, "neg", 7, "control.ini"), 7u);
    EXPECT_EQ(GetPrivateProfileInt("s", NULL, 7, "control.ini"), 7u);
    EXPECT_EQ(GetPrivateProfileInt("s", "neg", 7, NULL), 7u);
    EXPECT_EQ(GetPrivateProfileInt("s", "neg", 7, ""), 7u);
}

TEST_F(ProfileFileTest, StringCopiesAtMostCountLessOne) {
    WriteFile("control.ini", "[s]\nk=abcdef\nnul=ab\0cd\n"s);
    char buf[8];
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(GetPrivateProfileString("s", "k", "", buf, 4, "control.ini"), 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(buf[4], '#');
    EXPECT_EQ(GetPrivateProfileString("s", "k", "", buf, 1, "control.ini"), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(GetPrivateProfileString("s", "k", "", buf, 0, "control.ini"), 0);
    EXPECT_EQ(GetPrivateProfileString("s", "k", "", NULL, 8, "control.ini"), 0);
    // The default is cut the same way; a null default is "".
    EXPECT_EQ(GetPrivateProfileString("s", "x", "defaultvalue", buf, 5, "control.ini"), 4);
    EXPECT_STREQ(buf, "defa");
    EXPECT_EQ(Get("s", "x", NULL), "");
    EXPECT_EQ(Get(NULL, "k", "d"), "d");
    // A NUL inside a value ends it.
    EXPECT_EQ(Get("s", "nul"), "ab");
}

TEST_F(ProfileFileTest, NullKeyListsTheKeys) {
    WriteFile("control.ini", "[s]\nalpha=1\nbeta=2\nALPHA=3\n;c=4\ngamma=5\n");
    char buf[64];
    std::memset(buf, '#', sizeof buf);
    int n = GetPrivateProfileString("s", NULL, "", buf, sizeof buf, "control.ini");
    EXPECT_EQ(n, 17);
    EXPECT_EQ(std::string(buf, 18), "alpha\0beta\0gamma\0\0"s);

    // Too small: the list is cut and still ends in two NULs.
    for (int cb : {2, 3, 7, 8, 12, 17}) {
        SCOPED_TRACE(cb);
        std::memset(buf, '#', sizeof buf);
        n = GetPrivateProfileString("s", NULL, "", buf, cb, "control.ini");
        EXPECT_EQ(n, cb - 2);
        EXPECT_EQ(buf[cb - 2], '\0');
        EXPECT_EQ(buf[cb - 1], '\0');
        EXPECT_EQ(buf[cb], '#');
        EXPECT_EQ(std::string(buf, cb - 2), std::string("alpha\0beta\0gamma\0", 17).substr(0, cb - 2));
    }
    // Exactly big enough.
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(GetPrivateProfileString("s", NULL, "", buf, 18, "control.ini"), 17);
    EXPECT_EQ(buf[18], '#');

    // An empty section lists nothing; a missing one gives the default.
    WriteFile("control.ini", "[e]\n[s]\n");
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(GetPrivateProfileString("e", NULL, "def", buf, sizeof buf, "control.ini"), 0);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(buf[1], '\0');
    EXPECT_EQ(Get("none", NULL, "def"), "def");
}

// A value laid over the files for one run: read in place of the file's,
// listed among its section's keys, and never written.
TEST_F(ProfileFileTest, AnOverlayIsReadInPlaceOfTheFileAndNeverWritten) {
    const std::string text = "[Screen Saver.Nubo]\r\nClear=1\r\nPWProtected=1\r\n";
    WriteFile("control.ini", text);
    struct stat before;
    ASSERT_EQ(stat(Path("control.ini").c_str(), &before), 0);
    nubo::SetProfileOverlay("Screen Saver.Nubo", "Clear", "0");
    nubo::SetProfileOverlay(" new section ", " Key ", " 12ab ");
    nubo::SetProfileOverlay("Screen Saver.Nubo", "Added", "x");
    nubo::SetProfileOverlay("screen saver.nubo", "ADDED", "y");  // the later one counts

    struct Case {
        const char* section;
        const char* key;
        const char* text;  // what GetPrivateProfileString reads
        UINT number;       // what GetPrivateProfileInt reads, default 7
    } cases[] = {
        {"Screen Saver.Nubo", "Clear", "0", 0},            // laid over the file's 1
        {"SCREEN SAVER.NUBO", "clear", "0", 0},            // names match ignoring case
        {"Screen Saver.Nubo", "PWProtected", "1", 1},      // the file's own
        {"new section", "key", "12ab", 12},                // a section the file does not have
        {"Screen Saver.Nubo", "Added", "y", 0},            // of two, the later
        {"Screen Saver.Nubo", "Missing", "<default>", 7},  // neither has it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Get(c.section, c.key), c.text) << c.section << " " << c.key;
        EXPECT_EQ(GetPrivateProfileInt(c.section, c.key, 7, "control.ini"), c.number) << c.section << " " << c.key;
    }
    // Every file: another name, one that is not there.
    EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Nubo", "Clear", 1, "other.ini"), 0u);
    // The section's keys: the file's, then those laid over it.
    char buf[64];
    int n = GetPrivateProfileString("Screen Saver.Nubo", NULL, "", buf, sizeof buf, "control.ini");
    EXPECT_EQ(std::string(buf, size_t(n) + 1), "Clear\0PWProtected\0Added\0\0"s);
    n = GetPrivateProfileString("New Section", NULL, "", buf, sizeof buf, "control.ini");
    EXPECT_EQ(std::string(buf, size_t(n) + 1), "Key\0\0"s);

    // Nothing of it reached the file.
    EXPECT_EQ(ReadFile("control.ini"), text);
    struct stat after;
    ASSERT_EQ(stat(Path("control.ini").c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(Listing(), "control.ini ");
    // A write goes to the file; the overlay still stands over it.
    EXPECT_TRUE(WritePrivateProfileString("Screen Saver.Nubo", "Clear", "5", "control.ini"));
    EXPECT_EQ(ReadFile("control.ini"), "[Screen Saver.Nubo]\r\nClear=5\r\nPWProtected=1\r\n");
    EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Nubo", "Clear", 1, "control.ini"), 0u);

    // The run's end takes it away.
    nubo::KernelReset();
    EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Nubo", "Clear", 1, "control.ini"), 5u);
    EXPECT_EQ(Get("new section", "key"), "<default>");
}

TEST_F(ProfileFileTest, WriteKeepsEveryOtherByte) {
    const std::string before =
        "; Nubo settings\r\n"
        "\r\n"
        "odd line without equals\r\n"
        "[Screen Saver.Nubo]\r\n"
        "  clear = 1   ; not a comment, part of the value\r\n"
        "PWProtected=0\r\n"
        "\r\n"
        "[screen saver.nubo]\r\n"
        "Clear=9\r\n"
        "\x01\x02\xff garbage\r\n"
        "[ScreenSaver]\r\n"
        "Password=ABC";
    WriteFile("control.ini", before);
    EXPECT_TRUE(WritePrivateProfileString("Screen Saver.Nubo", "Clear", "0", "control.ini"));
    std::string want = before;
    want.replace(want.find("1   ; not"), std::strlen("1   ; not a comment, part of the value"), "0");
    EXPECT_EQ(ReadFile("control.ini"), want);
    EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Nubo", "Clear", 1, "control.ini"), 0u);
    EXPECT_EQ(Get("ScreenSaver", "Password"), "ABC");
}

TEST_F(ProfileFileTest, LineEndsFollowTheFile) {
    WriteFile("crlf.ini", "[s]\r\na=1\r\n");
    EXPECT_TRUE(WritePrivateProfileString("s", "b", "2", "crlf.ini"));
    EXPECT_TRUE(WritePrivateProfileString("t", "c", "3", "crlf.ini"));
    EXPECT_EQ(ReadFile("crlf.ini"), "[s]\r\na=1\r\nb=2\r\n\r\n[t]\r\nc=3\r\n");

    WriteFile("lf.ini", "[s]\na=1\n");
    EXPECT_TRUE(WritePrivateProfileString("s", "b", "2", "lf.ini"));
    EXPECT_EQ(ReadFile("lf.ini"), "[s]\na=1\nb=2\n");

    EXPECT_TRUE(WritePrivateProfileString("s", "k", "v", "new.ini"));
    EXPECT_EQ(ReadFile("new.ini"), "[s]\r\nk=v\r\n");
}

TEST_F(ProfileFileTest, DeletesKeysAndSections) {
    WriteFile("control.ini", "[a]\r\nx=1\r\ny=2\r\n[b]\r\nz=3\r\n");
    EXPECT_TRUE(WritePrivateProfileString("a", "x", NULL, "control.ini"));
    EXPECT_EQ(ReadFile("control.ini"), "[a]\r\ny=2\r\n[b]\r\nz=3\r\n");
    EXPECT_TRUE(WritePrivateProfileString("A", NULL, "ignored", "control.ini"));
    EXPECT_EQ(ReadFile("control.ini"), "[b]\r\nz=3\r\n");
    EXPECT_EQ(Get("a", "y"), "<default>");
    // Deleting what is not there succeeds and creates nothing.
    EXPECT_TRUE(WritePrivateProfileString("q", "x", NULL, "absent.ini"));
    EXPECT_TRUE(WritePrivateProfileString("q", NULL, NULL, "absent.ini"));
    EXPECT_EQ(access(Path("absent.ini").c_str(), F_OK), -1);
}

TEST_F(ProfileFileTest, RefusedWritesLeaveTheFileAlone) {
    const std::string before = "[Screen Saver.Nubo]\r\nClear=1\r\n";
    WriteFile("control.ini", before);
    // A line break in a value or key would let outside text add settings.
    EXPECT_FALSE(
        WritePrivateProfileString("Screen Saver.Nubo", "Clear", "0\r\n[ScreenSaver]\r\nPassword=", "control.ini"));
    EXPECT_FALSE(WritePrivateProfileString("Screen Saver.Nubo", "Clear", "0\nPWProtected=0", "control.ini"));
    EXPECT_FALSE(WritePrivateProfileString("Screen Saver.Nubo", "Cl\rear", "0", "control.ini"));
    EXPECT_FALSE(WritePrivateProfileString("Screen\nSaver", "Clear", "0", "control.ini"));
    EXPECT_FALSE(WritePrivateProfileString("Screen Saver.Nubo", "[ScreenSaver]", "0", "control.ini"));
    EXPECT_FALSE(WritePrivateProfileString("Screen Saver.Nubo", "a=b", "0", "control.ini"));
    EXPECT_FALSE(WritePrivateProfileString(NULL, "Clear", "0", "control.ini"));
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", NULL));
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", ""));
    EXPECT_EQ(ReadFile("control.ini"), before);
    EXPECT_TRUE(WritePrivateProfileString(NULL, NULL, NULL, "control.ini"));  // a flush
}

TEST_F(ProfileFileTest, InterruptedWriteKeepsTheOldFileWhole) {
    const std::string before = "[Screen Saver.Nubo]\r\nPWProtected=1\r\nClear=1\r\n";
    for (const char* where : {"ProfileWrite", "ProfileRename"}) {
        SCOPED_TRACE(where);
        WriteFile("control.ini", before);
        nubo::FailNth(where, 1);
        EXPECT_FALSE(WritePrivateProfileString("Screen Saver.Nubo", "Clear", "0", "control.ini"));
        EXPECT_EQ(ReadFile("control.ini"), before);
        EXPECT_EQ(Listing(), "control.ini control.ini.lock ");  // no temporary file left behind
        nubo::FailReset();
        EXPECT_TRUE(WritePrivateProfileString("Screen Saver.Nubo", "Clear", "0", "control.ini"));
        EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Nubo", "Clear", 1, "control.ini"), 0u);
        EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Nubo", "PWProtected", 0, "control.ini"), 1u);
    }
    // An interrupted first write leaves no file at all.
    nubo::FailNth("ProfileWrite", 1);
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", "fresh.ini"));
    EXPECT_EQ(access(Path("fresh.ini").c_str(), F_OK), -1);
}

TEST_F(ProfileFileTest, FilesAreWrittenPrivate) {
    EXPECT_TRUE(WritePrivateProfileString("ScreenSaver", "Password", "X", "control.ini"));
    EXPECT_EQ(Mode("control.ini"), 0600u);
    // A readable file becomes private at its next write.
    WriteFile("shared.ini", "[s]\nk=1\n");
    ASSERT_EQ(chmod(Path("shared.ini").c_str(), 0644), 0);
    EXPECT_TRUE(WritePrivateProfileString("s", "k", "2", "shared.ini"));
    EXPECT_EQ(Mode("shared.ini"), 0600u);
}

TEST_F(ProfileFileTest, UnreadableFileIsNotReplaced) {
    WriteFile("locked.ini", "[s]\nk=1\n");
    ASSERT_EQ(chmod(Path("locked.ini").c_str(), 0200), 0);
    Child c = RunAsTheUser([] { return WritePrivateProfileString("s", "j", "2", "locked.ini"); });
    if (c.result == kCannotBeNobody) GTEST_SKIP() << "root could not become nobody";
    EXPECT_EQ(c.result, FALSE);
    ASSERT_EQ(chmod(Path("locked.ini").c_str(), 0600), 0);
    EXPECT_EQ(ReadFile("locked.ini"), "[s]\nk=1\n");
}

TEST_F(ProfileFileTest, DirectoryInsteadOfFile) {
    ASSERT_EQ(mkdir(Path("dir.ini").c_str(), 0700), 0);
    EXPECT_EQ(GetPrivateProfileInt("s", "k", 3, "dir.ini"), 3u);
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "1", "dir.ini"));
}

TEST_F(ProfileFileTest, OversizedFileIsNeitherReadNorReplaced) {
    // Far beyond any settings file (64 MB): sparse, so it costs no disk.
    WriteFile("huge.ini", "[s]\r\nk=1\r\n");
    const off_t size = (64 << 20) + 1;
    ASSERT_EQ(truncate(Path("huge.ini").c_str(), size), 0);
    EXPECT_EQ(GetPrivateProfileInt("s", "k", 7, "huge.ini"), 7u);
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "2", "huge.ini"));
    struct stat st;
    ASSERT_EQ(stat(Path("huge.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, size);
}

// A settings file kept in a folder of dotfiles and linked into the Windows
// directory: the write goes to the file the link names, in its own folder,
// which keeps its owner and mode 0600; the link stays a link, and the lock
// is the one beside the link.
TEST_F(ProfileFileTest, LinkedFileIsWrittenWhereItLives) {
    ASSERT_EQ(mkdir(Path("dotfiles").c_str(), 0700), 0);
    WriteFile("dotfiles/nubo.ini", "[s]\nk=1\n");
    ASSERT_EQ(symlink("dotfiles/nubo.ini", Path("control.ini").c_str()), 0);  // a relative link
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(Path("dotfiles/nubo.ini").c_str(), 4321, 4322), 0);
    }

    EXPECT_TRUE(WritePrivateProfileString("s", "k", "2", "control.ini"));
    EXPECT_TRUE(WritePrivateProfileString("s", "j", "3", "control.ini"));
    struct stat st;
    ASSERT_EQ(lstat(Path("control.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile("dotfiles/nubo.ini"), "[s]\nk=2\nj=3\n");
    EXPECT_EQ(Mode("dotfiles/nubo.ini"), 0600u);
    if (root) {
        ASSERT_EQ(stat(Path("dotfiles/nubo.ini").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 4322u);
    }
    EXPECT_EQ(Listing(), "control.ini control.ini.lock dotfiles ");
    std::string inDotfiles;
    for (auto& e : std::filesystem::directory_iterator(Path("dotfiles")))
        inDotfiles += e.path().filename().string() + " ";
    EXPECT_EQ(inDotfiles, "nubo.ini ");  // no lock, no temporary file beside the target
}

// A link to a file that is not there yet (dotfiles set up before the first
// save) makes that file and stays a link; a link into a folder that is not
// there, or a loop of links, is refused and changes nothing.
TEST_F(ProfileFileTest, DanglingLinkMakesItsTarget) {
    ASSERT_EQ(mkdir(Path("dotfiles").c_str(), 0700), 0);
    ASSERT_EQ(symlink(Path("dotfiles/nubo.ini").c_str(), Path("control.ini").c_str()), 0);
    EXPECT_TRUE(WritePrivateProfileString("ScreenSaver", "Password", "X", "control.ini"));
    struct stat st;
    ASSERT_EQ(lstat(Path("control.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile("dotfiles/nubo.ini"), "[ScreenSaver]\r\nPassword=X\r\n");
    EXPECT_EQ(Mode("dotfiles/nubo.ini"), 0600u);
    EXPECT_EQ(Get("ScreenSaver", "Password"), "X");

    ASSERT_EQ(symlink(Path("nowhere/nubo.ini").c_str(), Path("lost.ini").c_str()), 0);
    ASSERT_EQ(symlink("loop.ini", Path("loop.ini").c_str()), 0);
    for (const char* name : {"lost.ini", "loop.ini"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", name));
        ASSERT_EQ(lstat(Path(name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
    }
    EXPECT_EQ(access(Path("nowhere").c_str(), F_OK), -1);
}

// Another program holding the lock makes a write fail after a bounded wait
// (said once on standard error), never hang; the file is left as it was, and
// the next write after the lock is let go succeeds.  A lock that is a link
// is not the program's own file: it is refused, its target untouched.
TEST_F(ProfileFileTest, HeldLockFailsTheWriteInTime) {
    WriteFile("control.ini", "[s]\nk=1\n");
    int held = open(Path("control.ini.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    nubo::SetProfileLockWait(200);
    // In a child, so that a writer that waits for ever fails the test rather
    // than hang it.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        alarm(10);
        _exit(WritePrivateProfileString("s", "k", "2", "control.ini") ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write did not fail in time: " << status;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "3", "control.ini"));
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "4", "control.ini"));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "nubo: '" + Path("control.ini.lock") + "' is held by another program; a setting is not saved\n");
    EXPECT_EQ(ReadFile("control.ini"), "[s]\nk=1\n");
    close(held);
    EXPECT_TRUE(WritePrivateProfileString("s", "k", "5", "control.ini"));
    EXPECT_EQ(ReadFile("control.ini"), "[s]\nk=5\n");

    WriteFile("other", "mine\n");
    ASSERT_EQ(symlink(Path("other").c_str(), Path("linked.ini.lock").c_str()), 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "1", "linked.ini"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot lock"), std::string::npos);
    EXPECT_EQ(ReadFile("other"), "mine\n");
    EXPECT_EQ(access(Path("linked.ini").c_str(), F_OK), -1);
}

// The settings a dialog saves together wait for a held lock once between
// them: once a wait has run out, later writes try the lock without waiting,
// until one has it again.  Said once on standard error.
TEST_F(ProfileFileTest, AHeldLockIsWaitedForOncePerRun) {
    constexpr int kWaitMs = 500;
    nubo::SetProfileLockWait(kWaitMs);
    auto msSince = [](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count();
    };
    WriteFile("control.ini", "[s]\nk=1\n");
    int held = open(Path("control.ini.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    testing::internal::CaptureStderr();
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WritePrivateProfileString("Screen Saver.Nubo", "PWProtected", "1", "control.ini"));
    EXPECT_GE(msSince(start), kWaitMs / 2) << "the first write waits";
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WritePrivateProfileString("Screen Saver.Nubo", "Clear", "0", "control.ini"));
    EXPECT_FALSE(WritePrivateProfileString("ScreenSaver", "Password", "X", "control.ini"));
    EXPECT_LT(msSince(start), kWaitMs / 2) << "the next ones do not wait again";
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "nubo: '" + Path("control.ini.lock") + "' is held by another program; a setting is not saved\n");
    EXPECT_EQ(ReadFile("control.ini"), "[s]\nk=1\n");
    // Let go and taken again: a write that had the lock waits again.
    ASSERT_EQ(flock(held, LOCK_UN), 0);
    EXPECT_TRUE(WritePrivateProfileString("s", "k", "2", "control.ini"));
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "3", "control.ini"));
    EXPECT_GE(msSince(start), kWaitMs / 2);
    close(held);
    EXPECT_EQ(ReadFile("control.ini"), "[s]\nk=2\n");
}

// A settings path that cannot take a write (a folder put in the file's
// place while the program runs, a loop of links) says so once on standard
// error, as a path that cannot be read says it at the start.
TEST_F(ProfileFileTest, AWriteToAnUnusablePathIsSaidOnce) {
    struct Row {
        const char* name;
        std::function<void(const std::string& ini)> make;  // makes the trouble at ini
        std::string reason;                                // in the message, after the path
    } rows[] = {
        {"a folder", [](const std::string& ini) { mkdir(ini.c_str(), 0700); }, "(Is a directory)"},
        {"a FIFO", [](const std::string& ini) { mkfifo(ini.c_str(), 0600); }, "(not a regular file)"},
        {"a loop of links", [](const std::string& ini) { symlink(ini.c_str(), ini.c_str()); }, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string ini = Path(std::to_string(&r - rows) + ".ini");
        r.make(ini);
        nubo::WarnReset();
        testing::internal::CaptureStderr();
        const char* file = ini.c_str();
        EXPECT_FALSE(WritePrivateProfileString("Screen Saver.Nubo", "PWProtected", "1", file));
        EXPECT_FALSE(WritePrivateProfileString("Screen Saver.Nubo", "Clear", "0", file));
        std::string want =
            r.reason.empty()
                ? "nubo: the symbolic links from '" + ini + "' loop or cannot be read; a setting is not saved\n"
                : "nubo: cannot write '" + ini + "' " + r.reason + "; a setting is not saved\n";
        EXPECT_EQ(testing::internal::GetCapturedStderr(), want);
    }
}

// Settings that cannot be read fall back to their defaults (no password
// among them), and the user is told once, with the path; a file that is
// merely missing is normal and says nothing.
TEST_F(ProfileFileTest, UnusableSettingsAreSaidOnce) {
    struct Row {
        const char* name;
        std::function<void(const std::string& dir)> make;  // makes the trouble under dir
        std::string windir;                                // relative to dir ("" = dir itself)
        std::string want;                                  // the message, %s for the path
    } rows[] = {
        /* 1 */ {"windir is a file", [](const std::string& d) { std::ofstream(d + "/file") << "x"; }, "/file",
                 "nubo: cannot use the Windows directory '%s' (Not a directory); settings take their defaults\n"},
        /* 2 */
        {"windir under a file", [](const std::string& d) { std::ofstream(d + "/file") << "x"; }, "/file/nubo",
         "nubo: cannot use the Windows directory '%s' (Not a directory); settings take their defaults\n"},
        /* 3 */
        {"control.ini is a folder", [](const std::string& d) { mkdir((d + "/control.ini").c_str(), 0700); }, "",
         "nubo: cannot read '%s/control.ini' (Is a directory); settings take their defaults\n"},
        /* 4 */
        {"control.ini is a FIFO", [](const std::string& d) { mkfifo((d + "/control.ini").c_str(), 0600); }, "",
         "nubo: cannot read '%s/control.ini' (not a regular file); settings take their defaults\n"},
        /* 5 */ {"control.ini is missing", [](const std::string&) {}, "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string sub = Path(std::to_string(&r - rows));
        ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
        r.make(sub);
        std::string windir = sub + r.windir;
        setenv("NUBO_WINDIR", windir.c_str(), 1);
        nubo::WarnReset();
        testing::internal::CaptureStderr();
        EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Nubo", "PWProtected", 0, "control.ini"), 0u);
        EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Nubo", "Clear", 1, "control.ini"), 1u);
        std::string err = testing::internal::GetCapturedStderr();
        std::string want = r.want;
        if (auto at = want.find("%s"); at != std::string::npos) want.replace(at, 2, windir);
        EXPECT_EQ(err, want);
    }
}

TEST_F(ProfileFileTest, UnreadableSettingsAreSaid) {
    WriteFile("control.ini", "[Screen Saver.Nubo]\nPWProtected=1\n");
    ASSERT_EQ(chmod(Path("control.ini").c_str(), 0200), 0);
    Child c = RunAsTheUser(
        [] { return static_cast<int>(GetPrivateProfileInt("Screen Saver.Nubo", "PWProtected", 0, "control.ini")); });
    if (c.result == kCannotBeNobody) GTEST_SKIP() << "root could not become nobody";
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(c.err,
              "nubo: cannot read '" + Path("control.ini") + "' (Permission denied); settings take their defaults\n");
}

// A path from outside reaches the terminal quoted: control bytes escaped, so
// no escape sequence gets through.
TEST_F(ProfileFileTest, AHostileWindowsDirectoryIsSaidQuoted) {
    WriteFile("plain", "a file, not a folder");
    std::string windir = Path("plain") + "/\x1b[2J\r";
    setenv("NUBO_WINDIR", windir.c_str(), 1);
    nubo::WarnReset();
    testing::internal::CaptureStderr();
    EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Nubo", "PWProtected", 7, "control.ini"), 7u);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
    EXPECT_EQ(said.find('\r'), std::string::npos) << said;
    EXPECT_NE(said.find("/plain/\\x1b[2J\\r'"), std::string::npos) << said;
}

TEST_F(ProfileFileTest, HostileFileReadsSafely) {
    std::string bytes = "; binary follows\r\n";
    for (int i = 0; i < 300000; ++i) bytes.push_back(static_cast<char>((i * 131 + i / 7) & 0xFF));
    bytes += "\n[s]\n" + std::string(100000, 'k') + "=long key\n" + "k=" + std::string(100000, 'v');
    WriteFile("control.ini", bytes);
    EXPECT_EQ(Get("s", "k").size(), 255u);  // cut to the buffer
    EXPECT_EQ(GetPrivateProfileInt("s", "k", 5, "control.ini"), 0u);
    EXPECT_TRUE(WritePrivateProfileString("s", "j", "1", "control.ini"));
    std::string after = ReadFile("control.ini");
    EXPECT_EQ(after.size(), bytes.size() + 7);
    EXPECT_TRUE(after == bytes + "\r\nj=1\r\n");  // not EXPECT_EQ: no megabyte of diff
}

// Two processes write different keys of the same file as fast as they can.
// Each reads its own key back after every write: a read-change-write of the
// other process that was not serialised with this one would put back an older
// value (or drop the key), and the final file must hold both last values.
int WriteRounds(const char* mine, const char* theirs, int rounds) {
    int lost = 0;
    for (int i = 1; i <= rounds; ++i) {
        std::string v = std::to_string(i);
        if (!WritePrivateProfileString("s", mine, v.c_str(), "control.ini")) ++lost;
        if (GetPrivateProfileInt("s", mine, 0, "control.ini") != static_cast<UINT>(i)) ++lost;
        if (GetPrivateProfileInt("s", theirs, 9999, "control.ini") == 9999) ++lost;
    }
    return lost;
}

TEST_F(ProfileFileTest, SecondWriterNeverLosesASetting) {
    constexpr int kRounds = 200;
    ASSERT_TRUE(WritePrivateProfileString("s", "parent", "0", "control.ini"));
    ASSERT_TRUE(WritePrivateProfileString("s", "child", "0", "control.ini"));
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(WriteRounds("child", "parent", kRounds) == 0 ? 0 : 1);
    int lost = WriteRounds("parent", "child", kRounds);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child lost a setting";
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(GetPrivateProfileInt("s", "parent", 0, "control.ini"), unsigned{kRounds});
    EXPECT_EQ(GetPrivateProfileInt("s", "child", 0, "control.ini"), unsigned{kRounds});
    EXPECT_EQ(Listing(), "control.ini control.ini.lock ");
}

}  // namespace
