// The platform's command line: options for our Windows and its backend, and
// the rest, which is the program's own command line (lpszCmdLine).
//
// Platform options begin with "--" (a value follows as the next argument or
// after '='), plus xscreensaver's "-root" and "-window-id ID" (also written
// "--root" and "--window-id ID").  A lone "--" ends the options.  Every other
// argument, in order and joined by single blanks, is the program's command
// line.  One table (options.cpp) holds every option: its spellings, its
// value, its backends and its line of --help; the parser, --help and the
// runs' checks all read it, and the parser records which options were given.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nubo {

// The largest screen, on a side; a desktop picture may have as many pixels as
// the largest screen has.
constexpr int kMaxScreenSide = 8192;
constexpr size_t kMaxDesktopPixels = size_t(kMaxScreenSide) * size_t(kMaxScreenSide);

// Each platform option, as the option table (PlatformOptionTable) lists it.
enum class Option : uint8_t {
    Headless,
    Backend,
    Screen,
    Desktop,
    Record,
    Screenshot,
    Trace,
    Input,
    Steps,
    Seconds,
    Ticks,
    TimerMs,
    Scale,
    Profile,
    Root,
    WindowId,
    Help,
    Version,
    Count
};

// Which backends an option is for; a run on another one refuses it or takes
// no notice of it.
enum class OptionScope : uint8_t { Every, Headless, RealDisplay, X11 };

// One row of the option table: the parser, --help and the backends' checks
// all read it.
struct OptionRow {
    Option option = Option::Count;
    const char* name = nullptr;   // "--screen"
    const char* alias = nullptr;  // another spelling ("-root"), or nullptr
    const char* arg = nullptr;    // the value's name in --help ("WxH"); nullptr: the option takes none
    OptionScope scope = OptionScope::Every;
    const char* help = nullptr;      // one line
    const char* expected = nullptr;  // what a bad value should have been
    bool isFile = false;             // the value names a file
};

// The table, in --help's order.
const OptionRow* PlatformOptionTable(size_t* count);

// The row of an option.
const OptionRow& OptionRowOf(Option option);

// --profile SECTION:KEY=VALUE: a value read in place of the profile file's.
struct ProfileValue {
    std::string section, key, value;
};

struct PlatformOptions {
    std::bitset<size_t(Option::Count)> given;  // what the command line named, whatever the value
    bool Given(Option o) const { return given[size_t(o)]; }

    bool help = false;
    bool version = false;
    bool headless = false;
    std::string backend;  // --backend NAME: headless, x11 or wayland; "": chosen from the environment
    int cxScreen = 640, cyScreen = 480;
    std::string desktop;                // --desktop FILE.png
    std::string record;                 // --record FILE.gif
    std::string screenshot;             // --screenshot FILE.png
    std::string trace;                  // --trace FILE
    std::string input;                  // --input FILE
    long steps = 0;                     // --steps N; 0: not given
    uint32_t secondsMs = 0;             // --seconds S in ms; 0: not given
    uint32_t ticks = 0;                 // --ticks N: the clock's start
    unsigned timerMs = 0;               // --timer-ms N; 0: the platform's default tick
    int scale = 0;                      // --scale N; 0: not given
    bool scaleAuto = false;             // --scale auto
    std::vector<ProfileValue> profile;  // --profile, in the order given
    bool root = false;                  // -root, --root
    std::string windowId;               // -window-id ID, --window-id ID
    std::string cmdLine;                // the program's own command line
};

// The first option of the table with that scope that the command line gave,
// or nullptr.
const OptionRow* FirstGivenOf(const PlatformOptions& opts, OptionScope scope);

// Parses argv[1..argc-1].  On error returns false with a one-line message
// (without the program name), e.g. "unknown option '--foo'".  A file name
// that begins with "--" is taken for a forgotten value followed by the next
// option, and refused ("./--name" names such a file).
bool ParsePlatformOptions(int argc, const char* const* argv, PlatformOptions* opts, std::string* err);

// The --help text: the usage, then the rows of the option table under a
// heading for their backends, each one line ("  --name ARG   what it does",
// the text at least three blanks on), then notes.
std::string PlatformUsage();

// True when the program's command line asks for the saver: "/s", "-s" or
// "s", ignoring case, exactly as the saver itself decides.
bool IsSaverCommandLine(std::string_view cmdLine);

}  // namespace nubo
