// What the program writes, under a careless or hostile hand: outputs are put
// in place whole or not at all, never where something else than a file is,
// follow links to files, take the umask, and survive a signal to stop.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/png.h"
#include "runner.h"

namespace e2e {
namespace {

// Uses lstat, so a link is reported as a link and not as what it points to; a path that cannot be
// looked up gives 0, which matches no file type.
mode_t TypeOf(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

// Uses stat, so a link gives the mode of its target. The mask keeps the set-id and sticky bits
// besides the permissions, so a stray one would fail a comparison.
mode_t ModeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

void Sleep(int ms) {
    // nanosleep wants less than a full second in its nanosecond field, so 1300 ms becomes 1 second
    // and 300000000 ns.
    timespec ts{ms / 1000, long(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

// The make functions all return the path x in a fresh folder, and the loop compares that folder
// and the type of x before and after the run. A refusal has to come before any output is opened,
// so a file left by another option fails the case too.
TEST(NuboOutputs, APathThatIsNotARegularFileIsRefusedBeforeAnythingRunsAndKept) {
    struct Case {
        const char* name;
        const char* option;
        std::string (*make)(const TempDir&);  // makes the thing, returns its path
        const char* why;
    } cases[] = {
        {"screenshot to an empty folder", "--screenshot",  // 1: removed by a failed screenshot before
         [](const TempDir& d) {
             mkdir(d.File("x").c_str(), 0700);
             return d.File("x");
         },
         "a directory, not a regular file"},
        {"recording to an empty folder", "--record",  // 2
         [](const TempDir& d) {
             mkdir(d.File("x").c_str(), 0700);
             return d.File("x");
         },
         "a directory, not a regular file"},
        {"screenshot to a pipe", "--screenshot",  // 3: would wait for a reader for ever
         [](const TempDir& d) {
             mkfifo(d.File("x").c_str(), 0600);
             return d.File("x");
         },
         "not a regular file"},
        {"screenshot to a link to a folder", "--screenshot",  // 4
         [](const TempDir& d) {
             mkdir(d.File("sub").c_str(), 0700);
             symlink("sub", d.File("x").c_str());
             return d.File("x");
         },
         "a directory, not a regular file"},
        {"recording to a link to nothing", "--record",  // 5
         [](const TempDir& d) {
             // If the program wrote through this link, nowhere.gif would appear in the folder and
             // the two listings would differ.
             symlink("nowhere.gif", d.File("x").c_str());
             return d.File("x");
         },
         "a symbolic link to nothing"},
        {"trace to a folder", "--trace",  // 6
         [](const TempDir& d) {
             mkdir(d.File("x").c_str(), 0700);
             return d.File("x");
         },
         "a directory, not a regular file"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string path = c.make(dir);
        // Taken without following links, so a link that was replaced by a file or folder is
        // noticed afterwards.
        mode_t type = TypeOf(path);
        std::vector<std::string> before = ListDir(dir.path);
        std::vector<std::string> args{c.option, path, "--steps", "3", "/s"};
        // A trace is asked for next to the output under test, and t.txt is not in the listing
        // taken above, so a trace begun before the refusal would show. The --trace case is left
        // out because it would give the option twice.
        if (std::string(c.option) != "--trace") args.insert(args.begin(), {"--trace", dir.File("t.txt")});
        RunOptions o = At(dir.path);
        // Opening a pipe for writing waits for a reader, and there is none here, so the wait for
        // the run is bounded.
        o.timeoutSeconds = 30;
        Result r = RunNubo(args, o);
        EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.err;
        EXPECT_EQ(r.err, "nubo: cannot write '" + path + "': " + c.why + "\n") << c.name;
        EXPECT_EQ(TypeOf(path), type) << c.name << ": still there, as it was";
        EXPECT_EQ(ListDir(dir.path), before) << c.name << ": nothing made, nothing removed";
    }
    // A trace may go where a stream goes.
    TempDir dir;
    Result r = RunNubo({"--trace", "/dev/null", "--steps", "3", "/s"}, At(dir.path));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Putting a finished file in place by renaming would leave a regular file here; the device has
    // to remain a character device.
    EXPECT_EQ(TypeOf("/dev/null"), mode_t(S_IFCHR));
    // The trace arrives in the captured standard output, one line for each of the three steps.
    r = RunNubo({"--trace", "/dev/stdout", "--steps", "3", "/s"}, At(dir.path));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Lines(r.out).size(), 3u) << "the descriptor it was given, whatever is behind it";
}

// A picture of noise, so that what is written of it does not compress.
std::string NoisyDesktop(const TempDir& dir) {
    nubo::Pixmap noise(320, 240);
    // The fixed seed makes the same picture on every run, so the size of the outputs made from it
    // does not vary by chance.
    std::mt19937 rng(7);
    for (uint32_t& p : noise.px) p = rng() & 0xFFFFFF;
    std::string path = dir.File("noise.png");
    // The ASSERT macros return without a value and cannot be used in a function that returns a
    // string, so a failure is only recorded here.
    EXPECT_TRUE(nubo::WritePng(path.c_str(), noise));
    return path;
}

// The same command runs twice on the same output path, first freely and then under a limit on file
// size. The second run must fail, leave the bytes of the first in place and remove whatever it had
// begun to write.
TEST(NuboOutputs, AWriteThatFailsKeepsTheEarlierFileAndLeavesNothingBehind) {
    TempDir windir;
    WriteFile(windir.File("control.ini"), "[Screen Saver.Nubo]\r\nClear=0\r\n");  // the noise stays on the screen
    for (const char* option : {"--screenshot", "--record"}) {
        TempDir dir;
        std::string desk = NoisyDesktop(dir), out = dir.File("out");
        std::vector<std::string> args{"--desktop", desk, option, out, "--steps", "3", "/s"};
        Result good = RunNubo(args, At(dir.path, windir.path));
        ASSERT_EQ(good.exitCode, 0) << good.err;
        std::string earlier = ReadFile(out);
        // More than twice the 32768 bytes allowed below, so the second run, which writes the same
        // picture, is sure to reach the limit.
        ASSERT_GT(earlier.size(), 65536u) << option;

        // As on a full disk: no file may grow past 32 KB.
        RunOptions full = At(dir.path, windir.path);
        full.fileSizeLimit = 32768;
        Result r = RunNubo(args, full);
        EXPECT_EQ(r.exitCode, 2) << option << ": " << r.err;
        // Searching backwards from position 0 can match only at the start, so this tests the
        // beginning of the message and leaves the system's reason open.
        EXPECT_EQ(r.err.rfind("nubo: cannot write '" + out + "'", 0), 0u) << r.err;
        EXPECT_EQ(ReadFile(out), earlier) << option << ": the good earlier output is kept";
        EXPECT_EQ(ListDir(dir.path), (std::vector<std::string>{"noise.png", "out"})) << option;
    }
}

// The links live in one folder and their targets in another, so a file put in the wrong place, or
// a link replaced by a file, shows in the type checks and the listings of both.
TEST(NuboOutputs, ALinkToAFileWritesTheFileInItsFolderAndKeepsTheLink) {
    TempDir dir;
    mkdir(dir.File("real").c_str(), 0700);
    mkdir(dir.File("links").c_str(), 0700);
    WriteFile(dir.File("real/shot.png"), "old");
    WriteFile(dir.File("real/run.gif"), "old");
    WriteFile(dir.File("real/t.txt"), "old");
    // chmod sets the modes whatever the umask is. The three differ, so no single default mode
    // could match them all.
    chmod(dir.File("real/shot.png").c_str(), 0640);
    chmod(dir.File("real/run.gif").c_str(), 0604);
    chmod(dir.File("real/t.txt").c_str(), 0660);
    // This target counts from the links folder. Taken from the run's own folder, ../real would lie
    // outside dir, so the program has to resolve it against the place of the link.
    symlink("../real/shot.png", dir.File("links/s.png").c_str());
    symlink(dir.File("real/run.gif").c_str(), dir.File("links/r.gif").c_str());
    symlink("../real/t.txt", dir.File("links/t.txt").c_str());
    Result r = RunNubo({"--screenshot", dir.File("links/s.png"), "--record", dir.File("links/r.gif"), "--trace",
                        dir.File("links/t.txt"), "--steps", "3", "/s"},
                       At(dir.path));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* link : {"links/s.png", "links/r.gif", "links/t.txt"})
        EXPECT_EQ(TypeOf(dir.File(link)), mode_t(S_IFLNK)) << link;
    // readlink adds no terminating zero; the cleared array and the size less one make sure that
    // there is one.
    char target[256] = {};
    ASSERT_GT(readlink(dir.File("links/s.png").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "../real/shot.png");
    nubo::Pixmap shot;
    // The target held only "old" before, so a picture that can be read proves the new output went
    // through the link.
    EXPECT_TRUE(nubo::ReadPng(dir.File("real/shot.png").c_str(), &shot));
    EXPECT_TRUE(ReadGif(dir.File("real/run.gif")).ok);
    EXPECT_EQ(ReadTrace(dir.File("real/t.txt")).size(), 3u);
    // A replaced file keeps its mode; no new file is left in either folder.
    EXPECT_EQ(ModeOf(dir.File("real/shot.png")), 0640u);
    EXPECT_EQ(ModeOf(dir.File("real/run.gif")), 0604u);
    EXPECT_EQ(ModeOf(dir.File("real/t.txt")), 0660u);
    EXPECT_EQ(ListDir(dir.File("real")), (std::vector<std::string>{"run.gif", "shot.png", "t.txt"}));
    EXPECT_EQ(ListDir(dir.File("links")), (std::vector<std::string>{"r.gif", "s.png", "t.txt"}));
}

TEST(NuboOutputs, NewOutputsTakeTheUmask) {
    // Outputs hold nothing secret: they are made as any file the user makes.
    for (int mask : {022, 027, 077}) {
        TempDir dir;
        RunOptions o = At(dir.path);
        // The mask is handed to the run and not set in the test itself, so the files the test
        // makes are not affected.
        o.umask = mask;
        Result r = RunNubo({"--screenshot", dir.File("s.png"), "--record", dir.File("r.gif"), "--trace",
                            dir.File("t.txt"), "--steps", "3", "/s"},
                           o);
        // New files start from 0666 and lose the bits of the mask: 022 gives 0644, 027 gives 0640
        // and 077 gives 0600.
        ASSERT_EQ(r.exitCode, 0) << r.err;
        for (const char* name : {"s.png", "r.gif", "t.txt"})
            EXPECT_EQ(ModeOf(dir.File(name)), mode_t(0666 & ~mask)) << name << " under umask 0" << std::oct << mask;
    }
}

// A short recording is made first and a very long run then writes to the same path. The order
// matters: the old bytes are compared while the run is still going, then the signal is sent, and
// only after the program has ended are the new files examined.
TEST(NuboOutputs, ASignalEndsTheRunAsTheEndKeyWouldWithTheOutputsWhole) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        TempDir dir;
        std::string gif = dir.File("run.gif"), trace = dir.File("t.txt");
        ASSERT_EQ(RunNubo({"--record", gif, "--steps", "2", "/s"}, At(dir.path)).exitCode, 0);
        std::string earlier = ReadFile(gif);
        int earlierFrames = int(ReadGif(gif).delaysCs.size());

        // A run of a million virtual seconds: far longer than the test waits.
        Running run = StartNubo({"--record", gif, "--trace", trace, "--seconds", "1000000", "/s"}, At(dir.path));
        // The folder holds only run.gif at this point, so the loop below waits for two more names.
        // It gives up after 1000 waits of 10 ms, about ten seconds, and the checks that follow
        // then decide.
        ASSERT_GT(run.pid, 0) << run.err;
        // Until the new files are there and the run is well on.
        for (int i = 0; i < 1000 && ListDir(dir.path).size() < 3; ++i) Sleep(10);
        Sleep(300);
        EXPECT_EQ(ReadFile(gif), earlier) << "the earlier recording stays until the new one is whole";
        kill(run.pid, sig);
        Result r = FinishNubo(run);
        // The exit code is 0, as after a key press, and not the 124 of a saver that is stopped
        // when its --seconds are over.
        EXPECT_EQ(r.exitCode, 0) << strsignal(sig) << ": " << r.err;
        EXPECT_EQ(r.err, "") << strsignal(sig);

        GifInfo g = ReadGif(gif);
        EXPECT_TRUE(g.ok) << strsignal(sig);
        // The earlier recording has the frames of two steps only, so a larger count shows that the
        // new one has taken its place.
        EXPECT_GT(int(g.delaysCs.size()), earlierFrames) << strsignal(sig);
        std::string bytes = ReadFile(gif);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.back(), '\x3B') << "the GIF trailer";
        std::string text = ReadFile(trace);
        ASSERT_FALSE(text.empty()) << strsignal(sig);
        EXPECT_EQ(text.back(), '\n') << "the trace ends with a whole line";
        // The counts agree only if each line of the file is read as one trace entry, so a line cut
        // short in the middle of the trace's text is not passed over.
        EXPECT_EQ(ReadTrace(trace).size(), Lines(text).size());
        // The third name seen during the run must be gone, which shows that no unfinished file
        // stays behind.
        EXPECT_EQ(ListDir(dir.path), (std::vector<std::string>{"run.gif", "t.txt"})) << strsignal(sig);
    }
}

}  // namespace
}  // namespace e2e
