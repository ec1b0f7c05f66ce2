// The platform's command line.

#include "platform/run/options.h"

#include <cstring>

#include "platform/backend/headless/decimal.h"
#include "platform/backend/headless/script.h"
#include "platform/kernel/quote.h"

namespace nubo {
namespace {

bool ParseScreen(std::string_view s, int* cx, int* cy) {
    size_t x = s.find_first_of("xX");
    if (x == std::string_view::npos) return false;
    uint64_t w, h;
    if (!ParseDecimal(s.substr(0, x), kMaxScreenSide, &w) || !ParseDecimal(s.substr(x + 1), kMaxScreenSide, &h))
        return false;
    if (w < 1 || h < 1) return false;
    *cx = int(w);
    *cy = int(h);
    return true;
}

// Seconds with up to three decimals, more than 0, at most a million.
bool ParseSeconds(std::string_view s, uint32_t* ms) {
    size_t dot = s.find('.');
    std::string_view whole = s.substr(0, dot), frac = dot == std::string_view::npos ? "" : s.substr(dot + 1);
    if (dot != std::string_view::npos && (frac.empty() || frac.size() > 3)) return false;
    uint64_t w = 0, f = 0;
    if (!whole.empty() && !ParseDecimal(whole, 1000000, &w)) return false;
    if (whole.empty() && frac.empty()) return false;
    if (!frac.empty() && !ParseDecimal(frac, 999, &f)) return false;
    for (size_t i = frac.size(); i < 3; ++i) f *= 10;
    uint64_t total = w * 1000 + f;
    if (total == 0 || total > 1000000000ull) return false;
    *ms = uint32_t(total);
    return true;
}

enum class Opt {
    Help,
    Version,
    Headless,
    Backend,
    Root,
    WindowId,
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
    Scale
};

struct OptionInfo {
    const char* name;
    Opt opt;
    bool takesValue;
    const char* expected;  // for a bad value
    bool isFile = false;   // the value names a file
};

// clang-format off
constexpr OptionInfo kOptions[] = {
    {"--help", Opt::Help, false, nullptr},
    {"--version", Opt::Version, false, nullptr},
    {"--headless", Opt::Headless, false, nullptr},
    {"--backend", Opt::Backend, true, "headless, x11 or wayland"},
    {"--root", Opt::Root, false, nullptr},
    {"--window-id", Opt::WindowId, true, "a window id"},
    {"--screen", Opt::Screen, true, "WxH, each 1 to 8192"},
    {"--desktop", Opt::Desktop, true, "a PNG file", true},
    {"--record", Opt::Record, true, "a GIF file", true},
    {"--screenshot", Opt::Screenshot, true, "a PNG file", true},
    {"--trace", Opt::Trace, true, "a file", true},
    {"--input", Opt::Input, true, "a file", true},
    {"--steps", Opt::Steps, true, "a number of steps, 1 or more"},
    {"--seconds", Opt::Seconds, true, "seconds above 0, up to three decimals"},
    {"--ticks", Opt::Ticks, true, "0 to 4294967295"},
    {"--timer-ms", Opt::TimerMs, true, "milliseconds, 1 to 65535"},
    {"--scale", Opt::Scale, true, "1 to 16 or auto"},
};
// clang-format on

bool Apply(const OptionInfo& o, std::string_view v, PlatformOptions* opts) {
    uint64_t n;
    switch (o.opt) {
    case Opt::Help: opts->help = true; return true;
    case Opt::Version: opts->version = true; return true;
    case Opt::Headless: opts->headless = true; return true;
    case Opt::Backend:
        if (v != "headless" && v != "x11" && v != "wayland") return false;
        opts->backend = v;
        return true;
    case Opt::Root: opts->root = true; return true;
    case Opt::WindowId: opts->windowId = v; return !v.empty();
    case Opt::Screen: return ParseScreen(v, &opts->cxScreen, &opts->cyScreen);
    case Opt::Desktop: opts->desktop = v; return !v.empty();
    case Opt::Record: opts->record = v; return !v.empty();
    case Opt::Screenshot: opts->screenshot = v; return !v.empty();
    case Opt::Trace: opts->trace = v; return !v.empty();
    case Opt::Input: opts->input = v; return !v.empty();
    case Opt::Steps:
        if (!ParseDecimal(v, 0x7FFFFFFF, &n) || n < 1) return false;
        opts->steps = long(n);
        return true;
    case Opt::Seconds: return ParseSeconds(v, &opts->secondsMs);
    case Opt::Ticks:
        if (!ParseDecimal(v, 0xFFFFFFFFu, &n)) return false;
        opts->ticks = uint32_t(n);
        return true;
    case Opt::TimerMs:
        if (!ParseDecimal(v, 65535, &n) || n < 1) return false;
        opts->timerMs = unsigned(n);
        return true;
    case Opt::Scale:
        if (v == "auto") {
            opts->scaleAuto = true;
            opts->scale = 0;
            return true;
        }
        if (!ParseDecimal(v, 16, &n) || n < 1) return false;
        opts->scale = int(n);
        opts->scaleAuto = false;
        return true;
    }
    return false;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

}  // namespace

bool ParsePlatformOptions(int argc, const char* const* argv, PlatformOptions* opts, std::string* err) {
    bool optionsEnded = false;
    int words = 0;
    auto addWord = [&](const char* w) {
        if (words++ > 0) opts->cmdLine += ' ';
        opts->cmdLine += w;
    };
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (optionsEnded) {
            addWord(argv[i]);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        if (a == "-root") {
            opts->root = true;
            continue;
        }
        if (a == "-window-id") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                *err = "option '-window-id' needs a value";
                return false;
            }
            opts->windowId = argv[++i];
            continue;
        }
        if (a.size() < 3 || a.substr(0, 2) != "--") {
            addWord(argv[i]);
            continue;
        }
        size_t eq = a.find('=');
        std::string_view name = a.substr(0, eq);
        const OptionInfo* info = nullptr;
        for (const OptionInfo& o : kOptions)
            if (name == o.name) info = &o;
        if (!info) {
            *err = "unknown option " + Quoted(name);
            return false;
        }
        std::string_view value;
        if (eq != std::string_view::npos) {
            if (!info->takesValue) {
                *err = "option '" + std::string(info->name) + "' takes no value";
                return false;
            }
            value = a.substr(eq + 1);
        } else if (info->takesValue) {
            if (i + 1 >= argc) {
                *err = "option '" + std::string(info->name) + "' needs a value";
                return false;
            }
            value = argv[++i];
        }
        if (info->isFile && value.substr(0, 2) == "--") {
            // "--record --trace t.txt": the file was forgotten, the next option is no file name.
            *err = "option '" + std::string(info->name) + "' needs " + info->expected + ", not " + Quoted(value) +
                   " (write ./ before a file name that begins with --)";
            return false;
        }
        if (!Apply(*info, value, opts)) {
            *err =
                "bad value " + Quoted(value) + " for " + std::string(info->name) + " (expected " + info->expected + ")";
            return false;
        }
    }
    return true;
}

bool IsSaverCommandLine(std::string_view cmd) {
    std::string lower;
    for (char c : cmd) lower += Lower(c);
    return lower == "/s" || lower == "-s" || lower == "s";
}

std::string PlatformUsage(const char* description) {
    std::string u;
    u += "usage: nubo [options] [command line]\n";
    if (description) {
        u += description;
        u += '\n';
    }
    static_assert(kMaxDesktopPixels == 67108864 && kMaxScriptBytes == 1048576 && kMaxScriptLine == 4096,
                  "the text below says so");
    u += "\n"
         "The command line goes to the program: /s runs the saver; /c or nothing\n"
         "opens its settings.\n"
         "\n"
         "Options:\n"
         "  --headless            a screen in memory with a virtual clock (the default\n"
         "                        without a display)\n"
         "  --backend NAME        headless or x11 (default: x11 when $DISPLAY is set)\n"
         "  --screen WxH          the screen's size (default 640x480)\n"
         "  --desktop FILE.png    what the screen shows at the start, centred (default:\n"
         "                        a built-in desktop); at most 67108864 pixels, as\n"
         "                        many as the largest screen (8192x8192) has\n"
         "  --record FILE.gif     the run as an animated GIF\n"
         "  --screenshot FILE.png the last frame of the run (ended by --steps or\n"
         "                        --seconds: the last before the end key)\n"
         "  --trace FILE          one line per animation step\n"
         "  --steps N             end as a key press would after N animation steps\n"
         "  --seconds S           ... after S virtual seconds (30 by default); dialogs\n"
         "                        end as Escape would, pressed until the program ends\n"
         "  --ticks N             the clock's start in milliseconds (default 0); with it\n"
         "                        the saver's random numbers, so a run is repeatable\n"
         "  --timer-ms N          the system timer tick (default 55 ms)\n"
         "  --input FILE          input at virtual times: lines 'MS key NAME',\n"
         "                        'MS keydown NAME', 'MS keyup NAME' (NAME: RETURN,\n"
         "                        ESCAPE, F1, A..., after alt+, shift+ or ctrl+),\n"
         "                        'MS type TEXT', 'MS move X Y', 'MS down BUTTON',\n"
         "                        'MS up BUTTON', 'MS click X Y' (left, right, middle);\n"
         "                        at most 1 MiB, lines of at most 4096 characters\n"
         "  --scale N|auto        each pixel as N x N screen pixels (x11 only; auto: 2\n"
         "                        on screens wider than 2560 or taller than 1600)\n"
         "  -root, --root         draw into the root window, or into\n"
         "                        $XSCREENSAVER_WINDOW when set (x11 only)\n"
         "  -window-id ID         draw into the window ID, 0x... or decimal (x11 only;\n"
         "                        also --window-id)\n"
         "  --help, --version     this text; the version\n"
         "\n"
         "A run stopped because it did not end 5 virtual seconds after its end key\n"
         "exits with code 124.  Without a display or any output option, 'nubo /s'\n"
         "records 30 seconds to nubo.gif.  SIGTERM, SIGINT or SIGHUP end a run as\n"
         "its end key does.  Outputs are written whole or not at all: each goes to\n"
         "a new file beside its target, renamed over it at the end; an output path\n"
         "must be a regular file, a link to one, or new (the trace may also be a\n"
         "pipe, a terminal or a device such as /dev/null).  A file name beginning\n"
         "with -- is written ./--name.\n";
    return u;
}

}  // namespace nubo
