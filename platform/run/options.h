// The platform's command line: options for our Windows and its backend, and
// the rest, which is the program's own command line (lpszCmdLine).
//
// Platform options begin with "--" (a value follows as the next argument or
// after '='), plus xscreensaver's "-root" and "-window-id ID" (also written
// "--root" and "--window-id ID").  A lone "--"
// ends the options.  Every other argument, in order and joined by single
// blanks, is the program's command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nubo {

// The largest screen, on a side; a desktop picture may have as many pixels as
// the largest screen has.
constexpr int kMaxScreenSide = 8192;
constexpr size_t kMaxDesktopPixels = size_t(kMaxScreenSide) * size_t(kMaxScreenSide);

struct PlatformOptions {
    bool help = false;
    bool version = false;
    bool headless = false;
    std::string backend;  // --backend NAME: headless, x11 or wayland; "": chosen from the environment
    int cxScreen = 640, cyScreen = 480;
    std::string desktop;     // --desktop FILE.png
    std::string record;      // --record FILE.gif
    std::string screenshot;  // --screenshot FILE.png
    std::string trace;       // --trace FILE
    std::string input;       // --input FILE
    long steps = 0;          // --steps N; 0: not given
    uint32_t secondsMs = 0;  // --seconds S in ms; 0: not given
    uint32_t ticks = 0;      // --ticks N: the clock's start
    unsigned timerMs = 0;    // --timer-ms N; 0: the platform's default tick
    int scale = 0;           // --scale N; 0: not given
    bool scaleAuto = false;  // --scale auto
    bool root = false;       // -root, --root
    std::string windowId;    // -window-id ID, --window-id ID
    std::string cmdLine;     // the program's own command line
};

// Parses argv[1..argc-1].  On error returns false with a one-line message
// (without the program name), e.g. "unknown option '--foo'".  A file name
// that begins with "--" is taken for a forgotten value followed by the next
// option, and refused ("./--name" names such a file).
bool ParsePlatformOptions(int argc, const char* const* argv, PlatformOptions* opts, std::string* err);

// The --help text; `description` is the module's description.
std::string PlatformUsage(const char* description);

// True when the program's command line asks for the saver: "/s", "-s" or
// "s", ignoring case, exactly as the saver itself decides.
bool IsSaverCommandLine(std::string_view cmdLine);

}  // namespace nubo
