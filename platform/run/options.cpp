// The platform's command line.

#include "platform/run/options.h"

#include <cstring>
#include <iterator>
#include <utility>

#include "platform/backend/headless/decimal.h"
#include "platform/backend/headless/script.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/quote.h"

namespace nubo {
namespace {

// Splits at the first x of either case and writes the outputs only once both halves have passed,
// so a refused value leaves the previous size in place. "800x600" splits at index 3 and gives 800
// and 600.
bool ParseScreen(std::string_view s, int* cx, int* cy) {
    size_t x = s.find_first_of("xX");
    if (x == std::string_view::npos) return false;
    uint64_t w, h;
    if (!ParseDecimal(s.substr(0, x), kMaxScreenSide, &w) || !ParseDecimal(s.substr(x + 1), kMaxScreenSide, &h))
        return false;
    // The limit passed to ParseDecimal bounds each side from above; zero has to be refused here.
    if (w < 1 || h < 1) return false;
    *cx = int(w);
    *cy = int(h);
    return true;
}

// Seconds with up to three decimals, more than 0, at most a million.
bool ParseSeconds(std::string_view s, uint32_t* ms) {
    // Without a dot, find gives npos, so whole takes the entire string and frac stays empty.
    size_t dot = s.find('.');
    std::string_view whole = s.substr(0, dot), frac = dot == std::string_view::npos ? "" : s.substr(dot + 1);
    // A dot must be followed by one to three digits: "5." and "1.2345" are refused, while ".5"
    // goes on with an empty whole part that counts as 0.
    if (dot != std::string_view::npos && (frac.empty() || frac.size() > 3)) return false;
    uint64_t w = 0, f = 0;
    if (!whole.empty() && !ParseDecimal(whole, 1000000, &w)) return false;
    // Catches the empty string, which has no dot and so passes the check above.
    if (whole.empty() && frac.empty()) return false;
    if (!frac.empty() && !ParseDecimal(frac, 999, &f)) return false;
    // Scales the fraction to thousandths by the number of digits written. For "1.5", f goes 5, 50,
    // 500 and the total is 1500 ms; for "1.005" there is nothing to scale and f stays 5.
    for (size_t i = frac.size(); i < 3; ++i) f *= 10;
    uint64_t total = w * 1000 + f;
    // Zero is refused because secondsMs == 0 means that the option was not given. The upper bound
    // is tested on the total, so "1000000" passes and "1000000.001" does not; it also keeps the
    // value within the 32 bits of the result.
    if (total == 0 || total > 1000000000ull) return false;
    *ms = uint32_t(total);
    return true;
}

// One string serves as both the help text and the expected text of --backend. The names that are
// really accepted are compared in Apply, so a new backend has to be added in both places.
constexpr const char* kBackendNames = "headless, x11 or wayland";

// SECTION:KEY=VALUE, split at the first ':' and the first '=' after it; the
// names must be ones a profile file can hold.
bool ParseProfileValue(std::string_view s, ProfileValue* out) {
    size_t colon = s.find(':');
    if (colon == std::string_view::npos) return false;
    // The search starts after the colon, so an '=' inside the section name does not split there,
    // and later ones stay in the value: "A:b=c=d" gives section "A", key "b" and value "c=d".
    size_t eq = s.find('=', colon + 1);
    if (eq == std::string_view::npos) return false;
    std::string_view section = s.substr(0, colon), key = s.substr(colon + 1, eq - colon - 1), value = s.substr(eq + 1);
    // The section is tested after trimming, so one made of blanks counts as empty. What gets
    // stored below is the trimmed form of all three parts.
    if (profile::Trim(section).empty() || !profile::CanWrite(section, key, value)) return false;
    *out = ProfileValue{std::string(profile::Trim(section)), std::string(profile::Trim(key)),
                        std::string(profile::Trim(value))};
    return true;
}

// Row order matters twice: it is the order within each --help group, and it decides which option
// FirstGivenOf reports. A row with an arg also needs an expected text, since the parser puts that
// text into its error message. A new option takes an enumerator, a row here and a case in Apply.
constexpr OptionRow kOptions[] = {
    {.option = Option::Backend,
     .name = "--backend",
     .arg = "NAME",
     .scope = OptionScope::Every,
     .help = kBackendNames,
     .expected = kBackendNames},
    {.option = Option::Headless,
     .name = "--headless",
     .scope = OptionScope::Every,
     .help = "the same as --backend headless"},
    {.option = Option::Trace,
     .name = "--trace",
     .arg = "FILE",
     .scope = OptionScope::Every,
     .help = "one line per animation step",
     .expected = "a file",
     .isFile = true},
    {.option = Option::TimerMs,
     .name = "--timer-ms",
     .arg = "N",
     .scope = OptionScope::Every,
     .help = "the system timer's tick in milliseconds (default 55)",
     .expected = "milliseconds, 1 to 65535"},
    {.option = Option::Profile,
     .name = "--profile",
     .arg = "SECTION:KEY=VALUE",
     .scope = OptionScope::Every,
     .help = "a profile value read in place of the file's, for this run only; nothing is written "
             "(repeatable)",
     .expected = "SECTION:KEY=VALUE"},
    {.option = Option::Help, .name = "--help", .scope = OptionScope::Every, .help = "this text"},
    {.option = Option::Version, .name = "--version", .scope = OptionScope::Every, .help = "the version"},
    {.option = Option::Screen,
     .name = "--screen",
     .arg = "WxH",
     .scope = OptionScope::Headless,
     .help = "the screen's size (default 640x480)",
     .expected = "WxH, each 1 to 8192"},
    {.option = Option::Desktop,
     .name = "--desktop",
     .arg = "FILE.png",
     .scope = OptionScope::Headless,
     .help = "what the screen shows at the start, centred (default: a built-in desktop)",
     .expected = "a PNG file",
     .isFile = true},
    {.option = Option::Record,
     .name = "--record",
     .arg = "FILE.gif",
     .scope = OptionScope::Headless,
     .help = "the run as an animated GIF",
     .expected = "a GIF file",
     .isFile = true},
    {.option = Option::Screenshot,
     .name = "--screenshot",
     .arg = "FILE.png",
     .scope = OptionScope::Headless,
     .help = "the last frame of the run (ended by --steps or --seconds: the last before the end key)",
     .expected = "a PNG file",
     .isFile = true},
    {.option = Option::Input,
     .name = "--input",
     .arg = "FILE",
     .scope = OptionScope::Headless,
     .help = "input at virtual times (see below)",
     .expected = "a file",
     .isFile = true},
    {.option = Option::Steps,
     .name = "--steps",
     .arg = "N",
     .scope = OptionScope::Headless,
     .help = "end as a key press would after N animation steps",
     .expected = "a number of steps, 1 or more"},
    {.option = Option::Seconds,
     .name = "--seconds",
     .arg = "S",
     .scope = OptionScope::Headless,
     .help = "end after S virtual seconds (default 30) as a key press would; dialogs end as Escape would",
     .expected = "seconds above 0, up to three decimals"},
    {.option = Option::Ticks,
     .name = "--ticks",
     .arg = "N",
     .scope = OptionScope::Headless,
     .help = "the clock's start in milliseconds (default 0), and with it the saver's random numbers",
     .expected = "0 to 4294967295"},
    {.option = Option::Scale,
     .name = "--scale",
     .arg = "N|auto",
     .scope = OptionScope::RealDisplay,
     .help = "each pixel as N x N pixels (default auto: 2 on X screens beyond 2560x1600, 1 logical pixel "
             "on Wayland)",
     .expected = "1 to 16 or auto"},
    {.option = Option::Root,
     .name = "--root",
     .alias = "-root",
     .scope = OptionScope::X11,
     .help = "draw into the root window, or into $XSCREENSAVER_WINDOW when set (also -root)"},
    {.option = Option::WindowId,
     .name = "--window-id",
     .alias = "-window-id",
     .arg = "ID",
     .scope = OptionScope::X11,
     .help = "draw into the window ID, 0x... or decimal (also -window-id)",
     .expected = "a window id"},
};
// Evaluated at compile time, so a forgotten or doubled row stops the build. OptionRowOf relies on
// this when it looks a row up without reporting failure.
constexpr bool EachOptionHasOneRow() {
    for (size_t k = 0; k < size_t(Option::Count); ++k) {
        int rows = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const OptionRow& o : kOptions) rows += size_t(o.option) == k;
        if (rows != 1) return false;
    }
    return true;
}
static_assert(EachOptionHasOneRow(), "one row for each option");

// Stores one parsed value and returns false when it is not acceptable; the caller then writes the
// message. Options without a value ignore v and cannot fail, which is why their rows may leave
// expected null. When an option is repeated the later value replaces the earlier one, except for
// --profile, which collects them.
bool Apply(const OptionRow& o, std::string_view v, PlatformOptions* opts) {
    uint64_t n;
    switch (o.option) {
    case Option::Help: opts->help = true; return true;
    case Option::Version: opts->version = true; return true;
    case Option::Headless: opts->headless = true; return true;
    case Option::Backend:
        // The comparison is exact, so "X11" is refused.
        if (v != "headless" && v != "x11" && v != "wayland") return false;
        opts->backend = v;
        return true;
    case Option::Root: opts->root = true; return true;
    // Here and for the file names below, an empty value such as that of "--trace=" is refused,
    // because an empty string in these fields stands for an option that was not given.
    case Option::WindowId: opts->windowId = v; return !v.empty();
    case Option::Screen: return ParseScreen(v, &opts->cxScreen, &opts->cyScreen);
    case Option::Desktop: opts->desktop = v; return !v.empty();
    case Option::Record: opts->record = v; return !v.empty();
    case Option::Screenshot: opts->screenshot = v; return !v.empty();
    case Option::Trace: opts->trace = v; return !v.empty();
    case Option::Input: opts->input = v; return !v.empty();
    case Option::Steps:
        // The limit is the largest value of a 32-bit long, so the cast fits wherever long is that
        // narrow. n is read only after ParseDecimal has succeeded, and 0 is refused because it
        // means no step limit was given.
        if (!ParseDecimal(v, 0x7FFFFFFF, &n) || n < 1) return false;
        opts->steps = long(n);
        return true;
    case Option::Seconds: return ParseSeconds(v, &opts->secondsMs);
    case Option::Ticks:
        // Zero is allowed here, unlike for --steps and --timer-ms. It equals the default, so only
        // the given bit tells "--ticks 0" from no --ticks at all.
        if (!ParseDecimal(v, 0xFFFFFFFFu, &n)) return false;
        opts->ticks = uint32_t(n);
        return true;
    case Option::TimerMs:
        // Zero is kept out because timerMs == 0 selects the platform's default tick.
        if (!ParseDecimal(v, 65535, &n) || n < 1) return false;
        opts->timerMs = unsigned(n);
        return true;
    case Option::Scale:
        // Both branches set scale and scaleAuto together, so the last --scale wins completely:
        // "--scale 3 --scale auto" ends with scale 0 and scaleAuto true.
        if (v == "auto") {
            opts->scaleAuto = true;
            opts->scale = 0;
            return true;
        }
        if (!ParseDecimal(v, 16, &n) || n < 1) return false;
        opts->scale = int(n);
        opts->scaleAuto = false;
        return true;
    case Option::Profile: {
        ProfileValue pv;
        if (!ParseProfileValue(v, &pv)) return false;
        // Appended only after a full parse, so the list holds the values in command line order,
        // duplicates included.
        opts->profile.push_back(std::move(pv));
        return true;
    }
    // Count is no option. Naming it in place of a default label lets the compiler warn when a new
    // enumerator has no case.
    case Option::Count: break;
    }
    return false;
}

// Matches the main name or the alias without telling which one hit; the parser compares again
// where the spelling matters. The result points into the static table and stays valid for the
// whole run.
const OptionRow* RowNamed(std::string_view name) {
    for (const OptionRow& o : kOptions)
        if (name == o.name || (o.alias && name == o.alias)) return &o;
    return nullptr;
}

// Changes ASCII letters alone and does not depend on the locale; other bytes pass through.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

}  // namespace

// Sorts each argument into an option or a word of the program's command line and stops at the
// first error. It appends to cmdLine and profile without clearing them, so opts should come in
// freshly constructed. For "--steps 5 /c x", steps becomes 5 and cmdLine "/c x".
bool ParsePlatformOptions(int argc, const char* const* argv, PlatformOptions* opts, std::string* err) {
    bool optionsEnded = false;
    // Counting words, rather than testing whether cmdLine is empty, keeps the separator after an
    // empty first argument: "" followed by "/s" gives " /s".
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
        // Only the first "--" is dropped. After it everything is a word, so "-- --help" passes
        // "--help" to the program.
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        const OptionRow* info = nullptr;
        std::string_view value;
        // RowNamed finds this row under "--root" as well, so the alias is compared again; the
        // double-dash spelling goes to the general branch, which also accepts '='.
        if (const OptionRow* row = RowNamed(a); row && row->alias && a == row->alias) {
            // xscreensaver's spelling: one dash, the value always the next word.
            info = row;
            if (info->arg) {
                if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                    *err = "option '" + std::string(a) + "' needs a value";
                    return false;
                }
                value = argv[++i];
            }
        } else if (a.size() < 3 || a.substr(0, 2) != "--") {
            // Words such as "/s", "-s" or "-" land here, and so does "-window-id=5", since an
            // alias is matched as a whole argument.
            addWord(argv[i]);
            continue;
        } else {
            // Cutting at the first '=' leaves later ones in the value: "--profile=A:b=c" gives the
            // name "--profile" and the value "A:b=c".
            size_t eq = a.find('=');
            std::string_view name = a.substr(0, eq);
            info = RowNamed(name);
            if (!info || name != info->name) {
                *err = "unknown option " + Quoted(name);
                return false;
            }
            if (eq != std::string_view::npos) {
                if (!info->arg) {
                    *err = "option '" + std::string(info->name) + "' takes no value";
                    return false;
                }
                value = a.substr(eq + 1);
            } else if (info->arg) {
                if (i + 1 >= argc) {
                    *err = "option '" + std::string(info->name) + "' needs a value";
                    return false;
                }
                // Advancing i consumes the value, so it is not looked at again as an option or a
                // word.
                value = argv[++i];
            }
            // Covers both ways of passing the value, so "--record=--x" is refused too.
            if (info->isFile && value.substr(0, 2) == "--") {
                // "--record --trace t.txt": the file was forgotten, the next option is no file name.
                *err = "option '" + std::string(info->name) + "' needs " + info->expected + ", not " + Quoted(value) +
                       " (write ./ before a file name that begins with --)";
                return false;
            }
        }
        if (!Apply(*info, value, opts)) {
            *err =
                "bad value " + Quoted(value) + " for " + std::string(info->name) + " (expected " + info->expected + ")";
            return false;
        }
        // Set only after the value was accepted. Because it records the option rather than its
        // value, an option given with its default still counts in FirstGivenOf.
        opts->given.set(size_t(info->option));
    }
    return true;
}

const OptionRow* PlatformOptionTable(size_t* count) {
    *count = std::size(kOptions);
    return kOptions;
}

// Returns a reference into the static table, so callers may keep it.
const OptionRow& OptionRowOf(Option option) {
    for (const OptionRow& o : kOptions)
        if (o.option == option) return o;
    return kOptions[0];  // every option has its row (the static_assert above)
}

// Goes by table order, not command line order: with "--steps 5 --screen 800x600" and the Headless
// scope it returns the row of --screen. The scope must match exactly, so asking for X11 does not
// find --scale, which is RealDisplay.
const OptionRow* FirstGivenOf(const PlatformOptions& opts, OptionScope scope) {
    for (const OptionRow& o : kOptions)
        if (o.scope == scope && opts.Given(o.option)) return &o;
    return nullptr;
}

bool IsSaverCommandLine(std::string_view cmd) {
    std::string lower;
    for (char c : cmd) lower += Lower(c);
    // The whole string must match, so "/s" followed by another word, or with a blank before it, is
    // not the saver's command line.
    return lower == "/s" || lower == "-s" || lower == "s";
}

std::string PlatformUsage() {
    std::string u;
    u += "usage: nubo [options] [command line]\n"
         "\n"
         "The command line goes to the program: /s runs the saver; /c or nothing\n"
         "opens its settings.  The backend is headless, x11 or wayland: --backend\n"
         "names it; else -root, -window-id or $XSCREENSAVER_WINDOW with $DISPLAY\n"
         "pick x11, then $WAYLAND_DISPLAY picks wayland, $DISPLAY x11, and no\n"
         "display headless.\n";
    // clang-format off
    constexpr struct { OptionScope scope; const char* heading; } kGroups[] = {
        {OptionScope::Every, "Options for every backend:"},
        {OptionScope::Headless, "For the headless backend, a screen in memory with a virtual clock:"},
        {OptionScope::RealDisplay, "For x11 and wayland:"},
        {OptionScope::X11, "For x11, as xscreensaver's hacks take them:"},
    };
    // clang-format on
    constexpr size_t kTextColumn = 26;  // after "  --screenshot FILE.png   "
    // Each group walks the whole table and picks its own rows. A new OptionScope needs an entry in
    // kGroups, or its options would not appear in the text.
    for (const auto& g : kGroups) {
        u += "\n";
        u += g.heading;
        u += '\n';
        for (const OptionRow& o : kOptions) {
            if (o.scope != g.scope) continue;
            std::string line = std::string("  ") + o.name;
            if (o.arg) line += std::string(" ") + o.arg;
            // Pads to the text column but leaves at least three blanks. "  --headless" is 12
            // characters long and gets 14; "  --profile SECTION:KEY=VALUE" is 29 long and gets 3,
            // so its text starts further right. Testing first also keeps the unsigned subtraction
            // from wrapping on long names.
            line.append(line.size() + 3 > kTextColumn ? 3 : kTextColumn - line.size(), ' ');
            u += line + o.help + '\n';
        }
    }
    // The notes below spell these limits out as plain digits, so changing a constant stops the
    // build until the text is brought into line.
    static_assert(kMaxDesktopPixels == 67108864 && kMaxScriptBytes == 1048576 && kMaxScriptLine == 4096,
                  "the text below says so");
    u += "\n"
         "A desktop picture has at most 67108864 pixels, as many as the largest\n"
         "screen (8192x8192) has.  An input file has lines 'MS key NAME',\n"
         "'MS keydown NAME', 'MS keyup NAME' (NAME: RETURN, ESCAPE, F1, A..., after\n"
         "alt+, shift+ or ctrl+), 'MS type TEXT', 'MS move X Y', 'MS down BUTTON',\n"
         "'MS up BUTTON', 'MS click X Y' (left, right, middle), MS its virtual time\n"
         "in milliseconds; at most 1 MiB, lines of at most 4096 characters.\n"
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
