// Files: OpenFile and the _l/_h calls, and where bare names live.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/kernel/windir.h"

#include <windows.h>

#include "platform/kernel/fail.h"
#include "platform/kernel/files.h"

namespace {

// Runs the HFILE calls against real files in the directory that WindowsDirTest works in, and
// checks the returned values, the error codes and what ends up on disk. A typical test writes a
// file, opens it by bare name or path, works through the handle and closes it. The tear-down
// expects no file to be open, so a test must close each handle that stays live, even when its
// subject is a failure. The last tests turn to how the directory itself is found from the
// environment.
class FileTest : public WindowsDirTest {
protected:
    void TearDown() override {
        EXPECT_EQ(nubo::OpenFileCount(), 0) << "a test left a file open";
        WindowsDirTest::TearDown();
    }
};

// The i / 251 term keeps the bytes from repeating every 256: index 0 gives 0, index 256 gives 1793
// & 0xFF = 1, and index 65536 gives 5. Data that lands a whole 64 KiB block off therefore fails
// the comparison.
std::string Pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

TEST_F(FileTest, BareNameOpensInTheWindowsDirectory) {
    WriteFile("pic.bmp", "BMhello");
    OFSTRUCT of;
    // Junk in the record first, so that the zero error code and the size checked below must come
    // from OpenFile.
    std::memset(&of, 0x55, sizeof of);
    HFILE hf = OpenFile("pic.bmp", &of, OF_READ);
    ASSERT_NE(hf, HFILE_ERROR);
    EXPECT_GE(hf, 5);  // never one of the DOS standard devices
    EXPECT_EQ(of.nErrCode, 0);
    EXPECT_EQ(of.cBytes, sizeof(OFSTRUCT));
    EXPECT_STREQ(of.szPathName, Path("pic.bmp").c_str());
    char buf[16] = {};
    EXPECT_EQ(_lread(hf, buf, sizeof buf), 7u);
    EXPECT_STREQ(buf, "BMhello");
    EXPECT_EQ(_lclose(hf), 0);
}

TEST_F(FileTest, PathWithSlashIsUsedAsGiven) {
    WriteFile("a.bin", "abc");
    HFILE hf = OpenFile(Path("a.bin").c_str(), nullptr, OF_READ);
    ASSERT_NE(hf, HFILE_ERROR);
    EXPECT_EQ(_lclose(hf), 0);
    // A relative path with a slash is relative to the working directory,
    // not to the Windows directory.
    OFSTRUCT of;
    EXPECT_EQ(OpenFile("./a.bin", &of, OF_READ), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, 2);
}

TEST_F(FileTest, OpenFailuresFillTheErrorCode) {
    // The codes are the DOS ones: 2 is file not found, 3 is path not found. A missing directory on
    // the way gives 3, and an empty name counts as a missing file.
    struct Row {
        const char* name;
        UINT mode;
        UINT err;
    } rows[] = {
        /* 1 */ {"missing.bmp", OF_READ, 2},
        /* 2 */ {"/nonexistent-dir-nubo/x.bmp", OF_READ, 3},
        /* 3 */ {"", OF_READ, 2},
    };
    for (const Row& r : rows) {
        OFSTRUCT of;
        of.nErrCode = 0;
        EXPECT_EQ(OpenFile(r.name, &of, r.mode), HFILE_ERROR) << r.name;
        EXPECT_EQ(of.nErrCode, r.err) << r.name;
    }
    OFSTRUCT of;
    EXPECT_EQ(OpenFile(NULL, &of, OF_READ), HFILE_ERROR);
    // A directory does not open as a file.
    ASSERT_EQ(mkdir(Path("sub").c_str(), 0700), 0);
    EXPECT_EQ(OpenFile("sub", &of, OF_READ), HFILE_ERROR);
    // DOS error 5, access denied: the name exists, so it is not reported as missing.
    EXPECT_EQ(of.nErrCode, 5);
    EXPECT_EQ(_lopen(Path("sub").c_str(), READ), HFILE_ERROR);
}

TEST_F(FileTest, CreateWriteSeekRead) {
    OFSTRUCT of;
    HFILE hf = OpenFile("new.dat", &of, OF_CREATE | OF_READWRITE);
    ASSERT_NE(hf, HFILE_ERROR);
    EXPECT_EQ(_lwrite(hf, "0123456789", 10), 10u);
    // Origin 0 is the start, 1 the current position and 2 the end, so moving by 0 from origin 1
    // just reports the position.
    EXPECT_EQ(_llseek(hf, 0, 1), 10);
    EXPECT_EQ(_llseek(hf, 2, 0), 2);
    char buf[4] = {};
    EXPECT_EQ(_lread(hf, buf, 3), 3u);
    EXPECT_STREQ(buf, "234");
    // Three bytes read from offset 2 leave the position at 5, so -1 gives 4; -3 from the end of
    // ten bytes gives 7.
    EXPECT_EQ(_llseek(hf, -1, 1), 4);
    EXPECT_EQ(_llseek(hf, -3, 2), 7);
    EXPECT_EQ(_lread(hf, buf, 3), 3u);
    EXPECT_STREQ(buf, "789");
    EXPECT_EQ(_lread(hf, buf, 3), 0u);  // at the end
    // Bad origin and a position before the start fail and leave the file where it was.
    EXPECT_EQ(_llseek(hf, 0, 3), -1);
    EXPECT_EQ(_llseek(hf, -100, 0), -1);
    // Still 10, where the read from 7 ended: neither the empty read nor the two refused seeks
    // moved it.
    EXPECT_EQ(_llseek(hf, 0, 1), 10);
    EXPECT_EQ(_lclose(hf), 0);
    EXPECT_EQ(ReadFile("new.dat"), "0123456789");

    // OF_CREATE on an existing file empties it.
    hf = OpenFile("new.dat", &of, OF_CREATE | OF_WRITE);
    ASSERT_NE(hf, HFILE_ERROR);
    EXPECT_EQ(_lclose(hf), 0);
    EXPECT_EQ(ReadFile("new.dat"), "");
}

TEST_F(FileTest, AccessModesAreEnforced) {
    WriteFile("ro.dat", "abc");
    HFILE hf = OpenFile("ro.dat", nullptr, OF_READ);
    ASSERT_NE(hf, HFILE_ERROR);
    // _lread and _lwrite return a UINT, so their failure value is HFILE_ERROR cast to unsigned;
    // _hread and _hwrite return a plain -1.
    EXPECT_EQ(_lwrite(hf, "x", 1), static_cast<UINT>(HFILE_ERROR));
    EXPECT_EQ(_lclose(hf), 0);
    // OF_WRITE without OF_CREATE keeps the contents, so writing one byte turns "abc" into "Xbc".
    hf = OpenFile("ro.dat", nullptr, OF_WRITE);
    ASSERT_NE(hf, HFILE_ERROR);
    char c;
    EXPECT_EQ(_lread(hf, &c, 1), static_cast<UINT>(HFILE_ERROR));
    EXPECT_EQ(_lwrite(hf, "X", 1), 1u);
    EXPECT_EQ(_lclose(hf), 0);
    EXPECT_EQ(ReadFile("ro.dat"), "Xbc");
}

TEST_F(FileTest, ZeroLengthWriteSetsTheEndOfFile) {
    WriteFile("t.dat", "0123456789");
    HFILE hf = _lopen("t.dat", READ_WRITE);
    ASSERT_NE(hf, HFILE_ERROR);
    EXPECT_EQ(_llseek(hf, 4, 0), 4);
    // Writing no bytes cuts the file at the current position, 4, so the end is found there next.
    // The same call at position 6 then lengthens it by two zero bytes.
    EXPECT_EQ(_lwrite(hf, "", 0), 0u);
    EXPECT_EQ(_llseek(hf, 0, 2), 4);
    EXPECT_EQ(_llseek(hf, 6, 0), 6);
    EXPECT_EQ(_hwrite(hf, "", 0), 0);  // extends with zeros
    EXPECT_EQ(_lclose(hf), 0);
    EXPECT_EQ(ReadFile("t.dat"), std::string("0123\0\0", 6));
}

TEST_F(FileTest, HugeReadsAndWritesCrossSixtyFourKilobytes) {
    // More than three times 65536, so the transfer crosses that boundary three times.
    const std::size_t n = 200000;
    std::string data = Pattern(n);
    HFILE hf = _lcreat("big.dat", 0);
    ASSERT_NE(hf, HFILE_ERROR);
    EXPECT_EQ(_hwrite(hf, data.data(), static_cast<long>(n)), static_cast<long>(n));
    EXPECT_EQ(_llseek(hf, 0, 0), 0);
    // Room for 100 bytes more than the file holds; the 'q' just past the data must survive the
    // short read.
    std::vector<char> back(n + 100, 'q');
    EXPECT_EQ(_hread(hf, back.data(), static_cast<long>(n + 100)), static_cast<long>(n));  // short at the end
    EXPECT_EQ(std::string(back.data(), n), data);
    EXPECT_EQ(back[n], 'q');
    EXPECT_EQ(_hread(hf, back.data(), -1), -1);
    EXPECT_EQ(_lclose(hf), 0);
}

TEST_F(FileTest, StaleAndUnknownHandlesAreRefused) {
    WriteFile("x.dat", "abc");
    HFILE hf = _lopen("x.dat", READ);
    ASSERT_NE(hf, HFILE_ERROR);
    ASSERT_EQ(_lclose(hf), 0);
    char buf[4];
    // Neither the closed HFILE nor numbers that happen to be open descriptors
    // of this process (0, 1, 2, and whatever the closed one mapped to) work.
    for (HFILE bad : {hf, 0, 1, 2, 3, 4, 1000, -1, HFILE_ERROR}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(_lread(bad, buf, 1), static_cast<UINT>(HFILE_ERROR));
        EXPECT_EQ(_hread(bad, buf, 1), -1);
        EXPECT_EQ(_lwrite(bad, "a", 1), static_cast<UINT>(HFILE_ERROR));
        EXPECT_EQ(_hwrite(bad, "a", 1), -1);
        EXPECT_EQ(_llseek(bad, 0, 0), -1);
        EXPECT_EQ(_lclose(bad), HFILE_ERROR);
    }
    // A new open does not get the number just closed.
    HFILE again = _lopen("x.dat", READ);
    // If the number were reused at once, a stale copy of hf would silently reach the newly opened
    // file.
    EXPECT_NE(again, hf);
    EXPECT_EQ(_lclose(again), 0);
}

TEST_F(FileTest, ManyOpensAreBoundedAndRecover) {
    WriteFile("x.dat", "abc");
    std::vector<HFILE> open;
    // Opens until refused. The limit of 1000 only ends the loop should no refusal ever come.
    for (;;) {
        HFILE hf = _lopen("x.dat", READ);
        if (hf == HFILE_ERROR) break;
        open.push_back(hf);
        ASSERT_LT(open.size(), 1000u);
    }
    EXPECT_EQ(open.size(), 255u);
    OFSTRUCT of;
    EXPECT_EQ(OpenFile("x.dat", &of, OF_READ), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, 4);  // too many open files
    // One close must free one place, which the next open then takes.
    EXPECT_EQ(_lclose(open.back()), 0);
    open.pop_back();
    HFILE hf = _lopen("x.dat", READ);
    EXPECT_NE(hf, HFILE_ERROR);
    open.push_back(hf);
    for (HFILE h : open) EXPECT_EQ(_lclose(h), 0);
}

TEST_F(FileTest, ExistDeleteParseReopen) {
    WriteFile("e.dat", "abc");
    OFSTRUCT of;
    // The value returned only says that the file exists: it is not a live handle, so reading from
    // it fails and it needs no _lclose.
    HFILE hf = OpenFile("e.dat", &of, OF_EXIST);
    EXPECT_NE(hf, HFILE_ERROR);
    EXPECT_EQ(nubo::OpenFileCount(), 0);  // closed again
    EXPECT_EQ(_lread(hf, &of, 1), static_cast<UINT>(HFILE_ERROR));
    EXPECT_EQ(OpenFile("none.dat", &of, OF_EXIST), HFILE_ERROR);

    // OF_PARSE only fills the record.
    EXPECT_EQ(OpenFile("later.dat", &of, OF_PARSE), 0);
    EXPECT_STREQ(of.szPathName, Path("later.dat").c_str());
    EXPECT_EQ(access(Path("later.dat").c_str(), F_OK), -1);

    // OF_REOPEN uses that path again.
    OFSTRUCT of2 = of;
    std::strcpy(of2.szPathName, Path("e.dat").c_str());
    // The path comes from szPathName and the name argument is passed over: no file called
    // "ignored" was written.
    hf = OpenFile("ignored", &of2, OF_REOPEN | OF_READ);
    ASSERT_NE(hf, HFILE_ERROR);
    EXPECT_EQ(_lclose(hf), 0);

    // Success is a positive number but leaves nothing open, so there is no handle to close here.
    EXPECT_GT(OpenFile("e.dat", &of, OF_DELETE), 0);
    EXPECT_EQ(access(Path("e.dat").c_str(), F_OK), -1);
    EXPECT_EQ(OpenFile("e.dat", &of, OF_DELETE), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, 2);
}

TEST_F(FileTest, LongPathIsCutToTheRecord) {
    std::string sub = dir_;
    // mkdir makes only the last part of a path, so the directories are added one at a time until
    // the path is far longer than szPathName can hold.
    while (sub.size() < 200) {
        sub += "/dddddddddddddddddddd";
        ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    }
    std::string path = sub + "/f.dat";
    { std::ofstream(path) << "x"; }
    OFSTRUCT of;
    HFILE hf = OpenFile(path.c_str(), &of, OF_READ);
    // The open works with the whole path; only the copy in the record is cut, to a terminated
    // prefix. Such a record cannot be relied on to find the file again.
    ASSERT_NE(hf, HFILE_ERROR);
    EXPECT_EQ(std::strlen(of.szPathName), sizeof of.szPathName - 1u);
    EXPECT_EQ(path.compare(0, sizeof of.szPathName - 1, of.szPathName), 0);
    EXPECT_EQ(_lclose(hf), 0);
}

TEST_F(FileTest, FailureInjection) {
    WriteFile("f.dat", "abcdef");
    // The count is of calls from here on: the first open succeeds, the second fails, and the
    // failed one must not add to the open files.
    nubo::FailNth("OpenFile", 2);
    OFSTRUCT of;
    HFILE first = OpenFile("f.dat", &of, OF_READ);
    ASSERT_NE(first, HFILE_ERROR);
    EXPECT_EQ(OpenFile("f.dat", &of, OF_READ), HFILE_ERROR);
    EXPECT_NE(of.nErrCode, 0);
    EXPECT_EQ(nubo::OpenFileCount(), 1);

    char buf[8];
    // Each function has its own count, so both can be set together. Each fails once, and the next
    // _lread starts at offset 0 and gets "ab".
    nubo::FailNth("_lread", 1);
    nubo::FailNth("_hread", 1);
    EXPECT_EQ(_lread(first, buf, 2), static_cast<UINT>(HFILE_ERROR));
    EXPECT_EQ(_hread(first, buf, 2), -1);
    // A failed read consumes nothing.
    EXPECT_EQ(_lread(first, buf, 2), 2u);
    EXPECT_EQ(std::string(buf, 2), "ab");
    EXPECT_EQ(_lclose(first), 0);
}

TEST_F(FileTest, GetWindowsDirectory) {
    char buf[512];
    UINT n = GetWindowsDirectory(buf, sizeof buf);
    EXPECT_EQ(n, dir_.size());
    EXPECT_EQ(std::string(buf), dir_);
    // Too small a buffer: nothing written, the size needed returned.
    char small[4] = "abc";
    EXPECT_EQ(GetWindowsDirectory(small, sizeof small), dir_.size() + 1);
    EXPECT_STREQ(small, "abc");
    // A buffer of exactly the path's length has no room for the terminator and is refused; one
    // byte more is the smallest that works. Success returns the length without the terminator,
    // refusal the size with it.
    EXPECT_EQ(GetWindowsDirectory(buf, static_cast<UINT>(dir_.size())), dir_.size() + 1);
    EXPECT_EQ(GetWindowsDirectory(buf, static_cast<UINT>(dir_.size() + 1)), dir_.size());
}

TEST_F(FileTest, WindowsDirectoryIsChosenAndMade) {
    std::string home = dir_ + "/home";
    std::string xdg = dir_ + "/xdg";
    // HOME, like the XDG path, points inside the test's own directory, so the directories made
    // below stay out of the user's real configuration.
    setenv("HOME", home.c_str(), 1);

    // NUBO_WINDIR first, made with its parents.
    setenv("NUBO_WINDIR", (dir_ + "/w/x/").c_str(), 1);
    // The trailing slash is dropped from the result. Each later change to the environment must
    // show in the very next call, so the answer cannot be kept from the first one.
    EXPECT_EQ(nubo::WindowsDirectory(), dir_ + "/w/x");
    struct stat st;
    ASSERT_EQ(stat((dir_ + "/w/x").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Then XDG_CONFIG_HOME, when it is absolute.
    unsetenv("NUBO_WINDIR");
    setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    EXPECT_EQ(nubo::WindowsDirectory(), xdg + "/nubo");
    setenv("XDG_CONFIG_HOME", "relative/dir", 1);
    // A relative value is treated as if the variable were unset, so the search goes on to HOME.
    EXPECT_EQ(nubo::WindowsDirectory(), home + "/.config/nubo");

    // Then ~/.config.
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(nubo::WindowsDirectory(), home + "/.config/nubo");
    ASSERT_EQ(stat((home + "/.config/nubo").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(nubo::ResolveWindowsPath("control.ini"), home + "/.config/nubo/control.ini");
    EXPECT_EQ(nubo::ResolveWindowsPath("/etc/x"), "/etc/x");
    // An empty or null name stays empty and does not turn into the path of the directory itself.
    EXPECT_EQ(nubo::ResolveWindowsPath(""), "");
    EXPECT_EQ(nubo::ResolveWindowsPath(nullptr), "");

    // A place that cannot be a directory gives no Windows directory at all.
    WriteFile("plain", "x");
    setenv("NUBO_WINDIR", Path("plain").c_str(), 1);
    // HOME is still usable here, but a NUBO_WINDIR that is set and fails does not fall back to it.
    // The empty result carries through: names resolve to "", GetWindowsDirectory returns 0 and
    // OpenFile fails.
    EXPECT_EQ(nubo::WindowsDirectory(), "");
    EXPECT_EQ(nubo::ResolveWindowsPath("control.ini"), "");
    char buf[64];
    EXPECT_EQ(GetWindowsDirectory(buf, sizeof buf), 0u);
    EXPECT_EQ(OpenFile("control.ini", nullptr, OF_READ), HFILE_ERROR);
}

}  // namespace
