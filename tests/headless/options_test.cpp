// The platform's command line: options, their values and errors, and the
// program's own command line made of the rest.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "platform/kernel/quote.h"
#include "platform/run/options.h"

namespace nubo {
namespace {

// Puts a program name in front of args and hands the list to ParsePlatformOptions in the form main
// receives it. args is taken by value, so the insertion changes a copy and a row of a test table
// stays as written. The vector has no null pointer after its last word, as main's argv has, so the
// count passed along is the only end of the list.
bool Parse(std::vector<const char*> args, PlatformOptions* o, std::string* err) {
    // Slot 0 is the program's own name; without it the first word of a test would stand there. No
    // expected cmdLine below contains "nubo", and an empty args still gives a count of 1.
    args.insert(args.begin(), "nubo");
    return ParsePlatformOptions(int(args.size()), args.data(), o, err);
}

// One long line mixes both ways to give a value, as the next word and after '=', and puts program
// words before, between and after options. Each value has to land in its own field, and no option
// or value may be left in cmdLine.
TEST(PlatformOptions, ValuesAndTheRestOfTheLine) {
    PlatformOptions o;
    std::string err;
    // ASSERT, not EXPECT: after a failed parse the field checks below would only add noise to the
    // message in err.
    ASSERT_TRUE(Parse({"--screen",     "1920x1080",
                       "/s",           "--ticks=4294967295",
                       "--trace",      "t.txt",
                       "--steps",      "10000",
                       "--seconds",    "2.5",
                       "--timer-ms",   "10",
                       "--headless",   "--record=a.gif",
                       "--screenshot", "s.png",
                       "--desktop",    "d.png",
                       "--input",      "in.txt",
                       "--scale",      "auto",
                       "extra",        "words"},
                      &o, &err))
        << err;
    EXPECT_EQ(o.cxScreen, 1920);
    EXPECT_EQ(o.cyScreen, 1080);
    // The largest value a 32-bit count holds, 2^32 - 1; the table of errors below has 4294967296,
    // one more, as refused.
    EXPECT_EQ(o.ticks, 4294967295u);
    EXPECT_EQ(o.trace, "t.txt");
    EXPECT_EQ(o.steps, 10000);
    // Seconds are kept as whole milliseconds, so 2.5 becomes 2500 and the fraction needs no
    // floating-point comparison.
    EXPECT_EQ(o.secondsMs, 2500u);
    EXPECT_EQ(o.timerMs, 10u);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.record, "a.gif");
    EXPECT_EQ(o.screenshot, "s.png");
    EXPECT_EQ(o.desktop, "d.png");
    EXPECT_EQ(o.input, "in.txt");
    // The word auto sets a flag of its own; a number goes to o.scale, as the end of the next test
    // checks with 3.
    EXPECT_TRUE(o.scaleAuto);
    // The words that are not options are joined in their order with one blank, although "/s" stood
    // third from the front and the other two came last.
    EXPECT_EQ(o.cmdLine, "/s extra words");
}

// What is left for the program once the platform has taken its options. Row 4 joins "/c", "" and
// "x" with one blank each, which puts two blanks side by side. In row 5 the "--" itself is dropped
// and --screen after it is plain text. Rows 3, 7 and 8 show that a single dash is passed on,
// except in the two spellings -root and -window-id.
TEST(PlatformOptions, CommandLines) {
    struct Case {
        std::vector<const char*> args;
        const char* cmdLine;
    } cases[] = {
        {{}, ""},                                     // 1: a bare nubo configures
        {{"/s"}, "/s"},                               // 2
        {{"-s"}, "-s"},                               // 3: one dash is not an option
        {{"/c", "", "x"}, "/c  x"},                   // 4: empty words are kept, single blanks
        {{"--", "--screen", "1x1"}, "--screen 1x1"},  // 5: after "--" everything is the program's
        {{"-"}, "-"},                                 // 6
        {{"-root"}, ""},                              // 7
        {{"-window-id", "0x1234", "/s"}, "/s"},       // 8
    };
    for (const Case& c : cases) {
        // Fresh options for each row, so nothing set by one row can make the next one pass.
        PlatformOptions o;
        std::string err;
        ASSERT_TRUE(Parse(c.args, &o, &err)) << err;
        EXPECT_EQ(o.cmdLine, c.cmdLine);
    }
    // The rows above look only at cmdLine; this call checks that the single-dash spellings also
    // store what they were given.
    PlatformOptions o;
    std::string err;
    ASSERT_TRUE(Parse({"-window-id", "77", "-root", "--scale", "3"}, &o, &err));
    // The window id stays text and is compared as text; row 8 above passes one in hexadecimal, so
    // both notations get through the parser.
    EXPECT_EQ(o.windowId, "77");
    EXPECT_TRUE(o.root);
    EXPECT_EQ(o.scale, 3);
}

// Each row gives a line that must be refused and the full message for it. An unknown option is
// named without its value, so "--foo=1" reports '--foo'. The limits are tried one step outside:
// 8193 for a side of the screen, 17 for the scale, 4294967296 for the ticks. A missing value (row
// 4) and an empty one (rows 21 and 22) are different errors: the first "needs a value", the second
// is a bad value ''.
TEST(PlatformOptions, ErrorsAreOneLineNamingTheOption) {
    struct Case {
        std::vector<const char*> args;
        // Compared whole, so a change to the wording of a message has to be made here too.
        const char* err;
    } cases[] = {
        {{"--foo"}, "unknown option '--foo'"},                                                     // 1
        {{"--foo=1"}, "unknown option '--foo'"},                                                   // 2
        {{"/s", "--Screen", "1x1"}, "unknown option '--Screen'"},                                  // 3: case matters
        {{"--screen"}, "option '--screen' needs a value"},                                         // 4
        {{"--headless=yes"}, "option '--headless' takes no value"},                                // 5
        {{"-window-id"}, "option '-window-id' needs a value"},                                     // 6
        {{"--screen", "640"}, "bad value '640' for --screen (expected WxH, each 1 to 8192)"},      // 7
        {{"--screen", "0x480"}, "bad value '0x480' for --screen (expected WxH, each 1 to 8192)"},  // 8
        {{"--screen", "8193x10"}, "bad value '8193x10' for --screen (expected WxH, each 1 to 8192)"},          // 9
        {{"--screen", "-640x480"}, "bad value '-640x480' for --screen (expected WxH, each 1 to 8192)"},        // 10
        {{"--screen", "64x"}, "bad value '64x' for --screen (expected WxH, each 1 to 8192)"},                  // 11
        {{"--steps", "0"}, "bad value '0' for --steps (expected a number of steps, 1 or more)"},               // 12
        {{"--steps", "1e3"}, "bad value '1e3' for --steps (expected a number of steps, 1 or more)"},           // 13
        {{"--seconds", "0"}, "bad value '0' for --seconds (expected seconds above 0, up to three decimals)"},  // 14
        {{"--seconds", "1.2345"},
         "bad value '1.2345' for --seconds (expected seconds above 0, up to three decimals)"},                   // 15
        {{"--seconds", "."}, "bad value '.' for --seconds (expected seconds above 0, up to three decimals)"},    // 16
        {{"--seconds", "-1"}, "bad value '-1' for --seconds (expected seconds above 0, up to three decimals)"},  // 17
        {{"--ticks", "4294967296"}, "bad value '4294967296' for --ticks (expected 0 to 4294967295)"},            // 18
        {{"--timer-ms", "0"}, "bad value '0' for --timer-ms (expected milliseconds, 1 to 65535)"},               // 19
        {{"--scale", "17"}, "bad value '17' for --scale (expected 1 to 16 or auto)"},                            // 20
        {{"--trace="}, "bad value '' for --trace (expected a file)"},                                            // 21
        {{"--record", ""}, "bad value '' for --record (expected a GIF file)"},                                   // 22
    };
    for (const Case& c : cases) {
        PlatformOptions o;
        std::string err;
        // EXPECT lets the message check and the remaining rows run after a failure; the expected
        // text is printed to tell which row it was.
        EXPECT_FALSE(Parse(c.args, &o, &err)) << c.err;
        EXPECT_EQ(err, c.err);
    }
}

// The accepted forms of --seconds and their milliseconds: 1.25 gives 1250, ".5" needs no digit
// before the point, and 0.001 is the smallest step, 1 ms. With a fourth decimal or a value of 0
// the option is refused, as rows 14 and 15 of the errors show.
TEST(PlatformOptions, SecondsAndTheirDecimals) {
    struct Case {
        const char* value;
        // Milliseconds in 32 bits end at 4294967295, a little under 4294968 seconds; the row with
        // 1000000 seconds uses 1000000000 of them and still fits.
        uint32_t ms;
    } cases[] = {{"30", 30000}, {"0.001", 1}, {".5", 500}, {"1.25", 1250}, {"1000000", 1000000000}};
    for (const Case& c : cases) {
        PlatformOptions o;
        std::string err;
        ASSERT_TRUE(Parse({"--seconds", c.value}, &o, &err)) << c.value << ": " << err;
        EXPECT_EQ(o.secondsMs, c.ms) << c.value;
    }
}

// The whole command line has to be the letter s in either case, with at most one '/' or '-' before
// it. Blanks are not trimmed and nothing may follow, so " /s", "/s " and "/s x" are all refused,
// and so is a doubled slash.
TEST(PlatformOptions, TheSaverSwitches) {
    for (const char* s : {"/s", "-s", "s", "/S", "-S", "S"}) EXPECT_TRUE(IsSaverCommandLine(s)) << s;
    for (const char* s : {"", "/c", "c", " /s", "/s ", "/s x", "/ss", "//s"}) EXPECT_FALSE(IsSaverCommandLine(s)) << s;
}

TEST(PlatformOptions, UsageShowsEveryOptionButNotTheModuleDescription) {
    std::string u = PlatformUsage();
    // The module's description is the program's, not the platform's.
    EXPECT_EQ(u.find("SCRNSAVE :Nubo"), std::string::npos);
    // A plain search for the name anywhere in the text; the next test checks the exact line each
    // row of the table gets.
    for (const char* o : {"--headless", "--screen", "--desktop", "--record", "--screenshot", "--trace", "--steps",
                          "--seconds", "--ticks", "--timer-ms", "--input", "--scale", "-root", "-window-id", "--help"})
        EXPECT_NE(u.find(o), std::string::npos) << o;
}

// Each row of the table is one line of --help, "  --name ARG   what it does",
// under the heading of its backends; a row added to the table shows there.
TEST(PlatformOptions, UsageHasALineForEachRowOfTheTable) {
    const std::string u = PlatformUsage();
    size_t count = 0;
    // The table comes back as a pointer to its first row, with the number of rows stored through
    // the argument.
    const OptionRow* rows = PlatformOptionTable(&count);
    // One row for each value of Option before Count. A new option without a row stops the test
    // here, before the rows are walked.
    ASSERT_EQ(count, size_t(Option::Count));
    // The order matters: the index of a heading is compared with the number of the row's scope
    // below, so this list has to follow OptionScope. The comma in "For x11," keeps it from
    // matching the heading "For x11 and wayland:".
    const char* headings[] = {"Options for every backend:", "For the headless backend",
                              "For x11 and wayland:", "For x11,"};
    for (size_t i = 0; i < count; ++i) {
        const OptionRow& r = rows[i];
        // The newline ties the match to the start of a line. A row whose arg is null shows its
        // name alone, without a blank for an argument.
        std::string head = std::string("\n  ") + r.name + (r.arg ? std::string(" ") + r.arg : std::string());
        // The two blanks after the head keep a name from matching the start of a longer one.
        size_t at = u.find(head + "  ");
        // Has to stop the test on a miss, because the positions below are counted from at.
        ASSERT_NE(at, std::string::npos) << r.name;
        size_t text = u.find_first_not_of(' ', at + head.size());
        EXPECT_GE(text - (at + head.size()), 3u) << r.name << ": at least three blanks before the text";
        // The text runs up to the end of the line, so a help text with a newline in it would not
        // compare equal.
        EXPECT_EQ(u.substr(text, u.find('\n', text) - text), r.help) << r.name;
        // Under its heading: the last heading before the line is the scope's.
        size_t heading = std::string::npos, best = 0;
        // rfind gives the last place at or before the row's line where a heading starts. Of the
        // headings found, the one furthest down is the one the line stands under; if none is
        // found, heading keeps npos and matches no scope.
        for (size_t h = 0; h < std::size(headings); ++h) {
            size_t p = u.rfind(headings[h], at);
            if (p != std::string::npos && (heading == std::string::npos || p > best)) heading = h, best = p;
        }
        EXPECT_EQ(heading, size_t(r.scope)) << r.name;
        // Addresses are compared, not contents: looking a row up by its option has to lead back to
        // this very row, so two rows for the same option could not both pass.
        EXPECT_EQ(&OptionRowOf(r.option), &r) << r.name;
    }
    // The backends, all three, where the choice is explained.
    const OptionRow& backend = OptionRowOf(Option::Backend);
    // The help text of the backend option has to name each one, so a backend renamed there without
    // this list fails here.
    for (const char* name : {"headless", "x11", "wayland"})
        EXPECT_NE(std::string(backend.help).find(name), std::string::npos) << name;
    // Every line under a heading is an option's: one option a line.
    size_t first = u.find("\nOptions for every backend:\n"), notes = u.find("\nA desktop picture");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(notes, std::string::npos);
    // From the first heading, without the newline before it, up to the notes that follow the
    // options.
    std::string table = u.substr(first + 1, notes - first - 1);
    size_t lines = 0;
    for (size_t p = 0; p < table.size();) {
        size_t e = table.find('\n', p);
        std::string line = table.substr(p, e - p);
        p = e + 1;
        // Blank lines and headings are no options; a heading is known by the colon at its end. The
        // test for an empty line comes first because back() needs a character.
        if (line.empty() || line.back() == ':') continue;
        EXPECT_EQ(line.substr(0, 4), "  --") << line;
        ++lines;
    }
    // With the check of each line's start, this rules out a help text wrapped onto a second line
    // and a line without a row in the table.
    EXPECT_EQ(lines, count);
}

// What the command line named is recorded, whatever its value: a value that
// happens to be the default still counts as given.
TEST(PlatformOptions, GivenIsWhatTheCommandLineNamedNotWhatItsValueIs) {
    struct Case {
        const char* name;
        std::vector<const char*> args;
        // The complete set: an option not listed here must report false.
        std::vector<Option> given;
        const char* headlessOnly;  // FirstGivenOf(Headless)
    } cases[] = {
        {"nothing", {"/s"}, {}, nullptr},
        {"the default screen", {"--screen", "640x480", "/s"}, {Option::Screen}, "--screen"},
        {"another screen", {"--screen=800x600"}, {Option::Screen}, "--screen"},
        {"the clock's default start", {"--ticks", "0"}, {Option::Ticks}, "--ticks"},
        {"for every backend", {"--trace", "t", "--timer-ms", "55"}, {Option::Trace, Option::TimerMs}, nullptr},
        {"in the table's order", {"--ticks", "1", "--record", "r.gif"}, {Option::Ticks, Option::Record}, "--record"},
        {"a real display's", {"--scale", "auto"}, {Option::Scale}, nullptr},
        {"xscreensaver's spellings", {"-root", "-window-id", "7"}, {Option::Root, Option::WindowId}, nullptr},
        {"the long spellings", {"--root", "--window-id=7"}, {Option::Root, Option::WindowId}, nullptr},
        {"twice", {"--profile", "a:b=1", "--profile", "a:c=2"}, {Option::Profile}, nullptr},
        {"after --", {"--", "--screen", "640x480"}, {}, nullptr},
    };
    for (const Case& c : cases) {
        PlatformOptions o;
        std::string err;
        ASSERT_TRUE(Parse(c.args, &o, &err)) << c.name << ": " << err;
        // Walks all options rather than the listed ones, so a mark set by mistake fails as well as
        // one that is missing.
        for (size_t k = 0; k < size_t(Option::Count); ++k) {
            bool expected = std::find(c.given.begin(), c.given.end(), Option(k)) != c.given.end();
            EXPECT_EQ(o.Given(Option(k)), expected) << c.name << ": " << OptionRowOf(Option(k)).name;
        }
        // Yields the first given option of that scope in table order, or null when there is none.
        // "--ticks 1 --record r.gif" gives --record, although --ticks was named first and is of
        // the same scope.
        const OptionRow* first = FirstGivenOf(o, OptionScope::Headless);
        // STREQ compares the characters and takes two null pointers as equal, which is what the
        // rows without a headless option expect.
        EXPECT_STREQ(first ? first->name : nullptr, c.headlessOnly) << c.name;
    }
}

// The section ends at the first ':', the key at the first '=' after it, and the rest is the value.
// So "s:k=a=b:c" gives s, k and "a=b:c", while "k=v" has no ':' and is refused. Blanks are trimmed
// at the ends only: " s : k = v w " keeps the one inside "v w".
TEST(PlatformOptions, ProfileValuesAreSectionKeyAndValue) {
    struct Case {
        const char* arg;
        const char* section;  // nullptr: refused
        const char* key;
        const char* value;
    } cases[] = {
        {"Screen Saver.Nubo:Clear=0", "Screen Saver.Nubo", "Clear", "0"},
        {" s : k = v w ", "s", "k", "v w"},              // blanks around names and values do not count
        {"s:k=", "s", "k", ""},                          // an empty value is a value
        {"s:k=a=b:c", "s", "k", "a=b:c"},                // the first ':' and the first '=' after it
        {"s:k", nullptr, nullptr, nullptr},              // no value
        {"k=v", nullptr, nullptr, nullptr},              // no section
        {":k=v", nullptr, nullptr, nullptr},             // a blank section
        {"s: =v", nullptr, nullptr, nullptr},            // a blank key
        {"s]:k=v", nullptr, nullptr, nullptr},           // no file has such a section
        {"s:;k=v", nullptr, nullptr, nullptr},           // a key a file takes for a comment
        {"s:k=line\nbreak", nullptr, nullptr, nullptr},  // no file holds it on one line
    };
    for (const Case& c : cases) {
        PlatformOptions o;
        std::string err;
        // Kept in a variable because the table holds both accepted and refused values.
        bool ok = Parse({"--profile", c.arg}, &o, &err);
        if (!c.section) {
            EXPECT_FALSE(ok) << c.arg;
            // Quoted builds the expected text from the argument, so a row such as the one with a
            // line break needs no hand-written spelling.
            EXPECT_EQ(err, "bad value " + Quoted(c.arg) + " for --profile (expected SECTION:KEY=VALUE)") << c.arg;
            continue;
        }
        ASSERT_TRUE(ok) << c.arg << ": " << err;
        // Stops the test before profile[0] is read from an empty list.
        ASSERT_EQ(o.profile.size(), 1u);
        EXPECT_EQ(o.profile[0].section, c.section);
        EXPECT_EQ(o.profile[0].key, c.key);
        EXPECT_EQ(o.profile[0].value, c.value);
    }
    // Repeating the option adds an entry even for the same section and key: both a:b values are
    // kept, 1 before 2, and the "/s" between them still goes to the program.
    PlatformOptions o;
    std::string err;
    ASSERT_TRUE(Parse({"--profile", "a:b=1", "/s", "--profile=a:b=2"}, &o, &err)) << err;
    ASSERT_EQ(o.profile.size(), 2u);
    EXPECT_EQ(o.profile[1].value, "2") << "in the order given";
    EXPECT_EQ(o.cmdLine, "/s");
}

// The rule holds for a value in the next word and for one after '=' (row 2), and also for a bare
// "--" (row 3). Without it, row 1 would record to a file called --trace and leave "t.txt /s" as
// the program's command line.
TEST(PlatformOptions, AFileNameThatLooksLikeAnOptionIsRefused) {
    // A forgotten file name must not take the next option for one.
    struct Case {
        std::vector<const char*> args;
        const char* err;  // nullptr: taken
    } cases[] = {
        {{"--record", "--trace", "t.txt", "/s"},
         "option '--record' needs a GIF file, not '--trace' (write ./ before a file name that begins with --)"},  // 1
        {{"--screenshot=--steps"},
         "option '--screenshot' needs a PNG file, not '--steps' (write ./ before a file name that begins with --)"},  // 2
        {{"--trace", "--"},
         "option '--trace' needs a file, not '--' (write ./ before a file name that begins with --)"},  // 3
        {{"--desktop", "--x.png"},
         "option '--desktop' needs a PNG file, not '--x.png' (write ./ before a file name that begins with --)"},  // 4
        {{"--input", "--in"},
         "option '--input' needs a file, not '--in' (write ./ before a file name that begins with --)"},  // 5
        {{"--record", "./--trace"}, nullptr},                                                             // 6
        {{"--record", "-r.gif"}, nullptr},  // 7: one dash is a name
    };
    for (const Case& c : cases) {
        PlatformOptions o;
        std::string err;
        bool ok = Parse(c.args, &o, &err);
        // A null err marks a row that has to be accepted; there the parser's own message is
        // printed if it refuses.
        if (c.err) {
            EXPECT_FALSE(ok) << c.args[0];
            EXPECT_EQ(err, c.err);
        } else {
            EXPECT_TRUE(ok) << err;
        }
    }
}

}  // namespace
}  // namespace nubo
