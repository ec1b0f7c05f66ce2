// What the program takes from outside, under a careless or hostile hand:
// pictures and scripts of a bounded size, options that swallow the next one,
// a link where the instance lock goes, and messages that echo what came in.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runner.h"

namespace e2e {
namespace {

// A one-bit grey PNG of cx x cy black pixels, a few kilobytes whatever its size.
bool WriteBlackPng(const std::string& path, int cx, int cy) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // With no error callbacks given, libpng reports a fatal error by a long jump to png_jmpbuf, so
    // the setjmp below has to stand before the first call that writes.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(cx), png_uint_32(cy), 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // At one bit per pixel a row is rounded up to whole bytes: 8193 pixels take (8193 + 7) / 8 =
    // 1025 bytes. Zero bits are black in greyscale, and the same row serves for every line.
    std::vector<png_byte> row(size_t(cx + 7) / 8, 0);
    for (int y = 0; y < cy; ++y) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only at fclose, so its result decides whether the picture
    // was written.
    return std::fclose(f) == 0;
}

// The limit is on the product of the sides, not on each side. 8193 x 8192 is 67117056 pixels, one
// column more than the 67108864 of 8192 x 8192, and is refused; 16384 x 16 is only 262144 and is
// taken although it is wider than 8192.
TEST(NuboLimits, ADesktopPictureLargerThanTheLargestScreenIsRefused) {
    TempDir dir;
    struct Case {
        int cx, cy;
    } cases[] = {{16384, 16384}, {8193, 8192}};
    for (const Case& c : cases) {
        std::string pic = dir.File("big.png");
        ASSERT_TRUE(WriteBlackPng(pic, c.cx, c.cy));
        // The trace gives the run an output of its own, and /dev/null keeps that output out of the
        // folder.
        Result r = RunNubo({"--desktop", pic, "--steps", "5", "--trace", "/dev/null", "/s"}, At(dir.path));
        EXPECT_EQ(r.exitCode, 2) << c.cx << "x" << c.cy << ": " << r.err;
        EXPECT_EQ(r.err,
                  "nubo: the desktop picture '" + pic + "' has more pixels than the largest screen (8192x8192)\n");
    }
    // A picture as wide as a PNG may be here, but within the count, is taken.
    std::string pic = dir.File("wide.png");
    ASSERT_TRUE(WriteBlackPng(pic, 16384, 16));
    Result r = RunNubo({"--desktop", pic, "--steps", "2", "--trace", "/dev/null", "/s"}, At(dir.path));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // --help says where the limit is.
    EXPECT_NE(RunNubo({"--help"}).out.find("at most 67108864 pixels"), std::string::npos);
}

// Each limit is tried from both sides. The refused scripts must end with exit code 2 and an exact
// message; the accepted ones end with a SPACE key at 200 ms, which stops the saver with exit code
// 0.
TEST(NuboLimits, AnInputScriptHasASizeAndALineLengthLimit) {
    TempDir dir;
    std::string line = "100 move 10 10\n";
    // The line is 15 bytes long, so the loop stops at 69906 lines or 1048590 bytes, 14 more than 1
    // MiB (1048576).
    std::string big;
    while (big.size() <= (size_t(1) << 20)) big += line;
    WriteFile(dir.File("big.txt"), big);
    const std::string end = "200 key SPACE\n";
    // Dividing and multiplying by the line length cuts at a line end. (1048576 - 14) / 15 gives
    // 69904 whole lines, 1048560 bytes; with the 14 bytes of the closing key line the script is
    // 1048574 bytes, two below the limit.
    std::string justUnder = big.substr(0, ((size_t(1) << 20) - end.size()) / line.size() * line.size());
    WriteFile(dir.File("under.txt"), justUnder + end);
    // The comment in front makes the long line the second one, so the message shows that comment
    // lines are counted too.
    WriteFile(dir.File("long.txt"), "# a comment\n100 type " + std::string(4096, 'x') + "\n");
    // "100 type " is 9 characters, so 4096 - 9 more make a line of exactly 4096, the longest that
    // is accepted.
    WriteFile(dir.File("longest.txt"), "100 type " + std::string(4096 - 9, 'x') + "\n200 key SPACE\n");
    struct Case {
        std::string script, err;  // err "": runs
    } cases[] = {
        {dir.File("big.txt"), "larger than 1 MiB, the most a script may hold"},  // 1
        {"/dev/zero", "larger than 1 MiB, the most a script may hold"},          // 2: reading stops at the limit
        {dir.File("long.txt"), ":2: line longer than 4096 characters"},          // 3
        {dir.File("under.txt"), ""},                                             // 4
        {dir.File("longest.txt"), ""},                                           // 5
    };
    for (const Case& c : cases) {
        RunOptions o = At(dir.path);
        // /dev/zero has no end, so a reader without a limit of its own would not come back; the
        // wait for the run is bounded for that case.
        o.timeoutSeconds = 20;
        Result r = RunNubo({"--input", c.script, "--trace", "/dev/null", "/s"}, o);
        if (c.err.empty()) {
            EXPECT_EQ(r.exitCode, 0) << c.script << ": " << r.err;
        } else {
            EXPECT_EQ(r.exitCode, 2) << c.script;
            // An expected text that begins with a colon carries a line number and follows the
            // closing quote directly, as in 'long.txt':2: and so on. The others need the colon and
            // space put in between.
            std::string sep = c.err[0] == ':' ? "" : ": ";
            EXPECT_EQ(r.err, "nubo: '" + c.script + "'" + sep + c.err + "\n");
        }
    }
}

TEST(NuboLimits, ReadingAScriptFromAPipeStopsAtTheLimit) {
    // The writer keeps the pipe open: a reader that waited for its end would wait for ever.
    TempDir dir;
    std::string fifo = dir.File("in");
    // The pipe has to exist before the program starts, as the program is given its path and opens
    // it itself.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    RunOptions o = At(dir.path);
    o.timeoutSeconds = 20;
    // The program is started without waiting for its end, because this test has to feed the pipe
    // while the program reads from it.
    Running run = StartNubo({"--input", fifo, "--trace", "/dev/null", "/s"}, o);
    ASSERT_GT(run.pid, 0) << run.err;
    // Opening a pipe for writing blocks until somebody opens it for reading, so this line also
    // waits until the program has got to its script.
    int fd = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // A chunk of nothing but line ends keeps every line empty, so the line length limit cannot be
    // what stops the reader. The loop sends 257 chunks, 1052672 bytes, which is one chunk more
    // than 1 MiB.
    std::string chunk(4096, '\n');
    for (size_t sent = 0; sent <= (size_t(1) << 20); sent += chunk.size())
        ASSERT_EQ(write(fd, chunk.data(), chunk.size()), ssize_t(chunk.size()));
    // The result is collected while the descriptor is still open. Closing it first would give the
    // reader an end of file, and a reader that waits for one would pass as well.
    Result r = FinishNubo(run);
    close(fd);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(r.err, "nubo: '" + fifo + "': larger than 1 MiB, the most a script may hold\n");
}

TEST(NuboLimits, AFileOptionDoesNotSwallowTheNextOption) {
    TempDir dir;
    // Both names are relative, so a file made from either of them would turn up in the run's own
    // folder, which must stay empty.
    Result r = RunNubo({"--record", "--trace", "t.txt", "/s"}, At(dir.path));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err,
              "nubo: option '--record' needs a GIF file, not '--trace' (write ./ before a file name that begins "
              "with --)\n");
    EXPECT_TRUE(ListDir(dir.path).empty()) << "no file named --trace, no trace, no recording";
    // Such a name written as a path is a file like any other.
    r = RunNubo({"--record", "./--trace", "--steps", "2", "/s"}, At(dir.path));
    // The run's folder is dir, so ./--trace there is the same file as dir.File("--trace") below.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(ReadGif(dir.File("--trace")).ok);
}

// Each case puts something other than a plain file where the lock belongs, then checks that the
// saver still runs its three steps and that the folder is left as it was. The expected message is
// a function, because it holds the path of a folder that is made anew for each case.
TEST(NuboLimits, AnInstanceLockThatCannotBeHadIsSaidAndTheSaverRunsWithout) {
    struct Case {
        const char* name;
        void (*make)(const TempDir& windir);
        std::string (*said)(const TempDir& windir);  // what standard error says
    } cases[] = {
        {"a link to nothing",  // 1: would make the file it names
         [](const TempDir& w) { symlink(w.File("made-here").c_str(), w.File("nubo-headless.lock").c_str()); },
         [](const TempDir& w) {
             return "nubo: cannot lock '" + w.File("nubo-headless.lock") +
                    "': it is a symbolic link; another Nubo would not be seen\n";
         }},
        {"a link to a file",  // 2: would lock the file it names
         [](const TempDir& w) {
             WriteFile(w.File("someone-elses"), "keep");
             // A relative link target is looked up from the folder of the link, so this names the
             // file written just above.
             symlink("someone-elses", w.File("nubo-headless.lock").c_str());
         },
         [](const TempDir& w) {
             return "nubo: cannot lock '" + w.File("nubo-headless.lock") +
                    "': it is a symbolic link; another Nubo would not be seen\n";
         }},
        {"a folder",  // 3
         [](const TempDir& w) { mkdir(w.File("nubo-headless.lock").c_str(), 0700); },
         [](const TempDir& w) {
             return "nubo: cannot lock '" + w.File("nubo-headless.lock") +
                    "': not a regular file; another Nubo would not be seen\n";
         }},
    };
    for (const Case& c : cases) {
        TempDir windir, dir;
        c.make(windir);
        // Listed after the obstacle is made, so that the obstacle counts as already there and only
        // what the program adds or removes shows.
        std::vector<std::string> before = ListDir(windir.path);
        Result r = RunNubo({"--trace", dir.File("t.txt"), "--steps", "3", "/s"}, At(dir.path, windir.path));
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
        // The message is searched for within standard error, so other text beside it does not fail
        // the case.
        EXPECT_NE(r.err.find(c.said(windir)), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(ReadTrace(dir.File("t.txt")).size(), 3u) << c.name << ": the saver runs";
        EXPECT_EQ(ListDir(windir.path), before) << c.name << ": nothing made through the link";
    }
    // No Windows directory at all (its name is a file).
    TempDir dir;
    // An empty file stands where the folder should be, so opening a path below it fails with "Not
    // a directory".
    WriteFile(dir.File("windows"), "");
    Result r = RunNubo({"--trace", dir.File("t.txt"), "--steps", "3", "/s"}, At(dir.path, dir.File("windows")));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Said once, naming the path: the settings and the lock both need it.
    EXPECT_EQ(r.err, "nubo: cannot use the Windows directory '" + dir.File("windows") +
                         "' (Not a directory); settings take their defaults\n");
    EXPECT_EQ(ReadTrace(dir.File("t.txt")).size(), 3u);
}

// A quoted value is cut after 80 characters, with the dots put outside the closing quote, and
// control bytes come out as visible escapes. For the unknown option the two dashes count, which
// leaves 78 of the K's.
TEST(NuboLimits, MessagesQuoteWhatCameFromOutsideCutAndEscaped) {
    TempDir dir;
    std::string longKey(100000, 'K');  // about the most one argument may be
    // The line is 8 + 4000 = 4008 characters, below the 4096 limit, so it is the key name that is
    // refused and not the length.
    WriteFile(dir.File("long.txt"), "100 key " + std::string(4000, 'K') + "\n");
    // The carriage return here belongs to the line end and is missing from the expected message,
    // while the one inside the --screen value below is quoted as \r.
    WriteFile(dir.File("esc.txt"), "100 key \x1b[2J\r\n200 key SPACE\n");
    const std::string k80(80, 'K');
    // The \x9b in the picture's name stands in a literal of its own, as a hex escape takes in
    // every hex digit after it and would swallow the 31.
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--input", dir.File("long.txt"), "/s"},
         "nubo: '" + dir.File("long.txt") + "':1: unknown key '" + k80 + "'...\n"},
        {{"--input", dir.File("esc.txt"), "/s"}, "nubo: '" + dir.File("esc.txt") + "':1: unknown key '\\x1b[2J'\n"},
        {{"--screen", "\x1b]0;owned\x07\r"},
         "nubo: bad value '\\x1b]0;owned\\x07\\r' for --screen (expected WxH, each 1 to 8192)\n"},
        {{"--" + longKey}, "nubo: unknown option '--" + std::string(78, 'K') + "'...\n"},
        {{"--desktop",
          "/nonexistent/\x9b"
          "31m.png",
          "/s"},
         "nubo: cannot read the desktop picture '/nonexistent/\\x9b31m.png'\n"},
        {{"--screenshot", "/nonexistent/a\nb.png", "/s"},
         "nubo: cannot write '/nonexistent/a\\nb.png': No such file or directory\n"},
    };
    for (const Case& c : cases) {
        Result r = RunNubo(c.args, At(dir.path));
        EXPECT_EQ(r.exitCode, 2) << c.err;
        EXPECT_EQ(r.err, c.err);
    }
}

}  // namespace
}  // namespace e2e
