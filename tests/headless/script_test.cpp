// The input script: what each line produces, and every kind of bad line.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backend/headless/script.h"

#include <windows.h>

namespace nubo {
namespace {

using T = InputEvent::Type;

// A compact picture of an event, so that expectations read as a list.
std::string Show(const ScriptEvent& s) {
    // Each picture starts with the time in milliseconds. Keys and characters are in hexadecimal,
    // as the Windows key codes are usually written, and coordinates and buttons in decimal.
    const InputEvent& e = s.event;
    // The longest picture, a moved window with every number at full 32-bit width, takes 54
    // characters, and snprintf cuts off anything past the end.
    char buf[80];
    // buf is filled only inside a case, so a new event type needs its own line here.
    switch (e.type) {
    case T::KeyDown: std::snprintf(buf, sizeof buf, "%u down %02X%s", s.ms, e.vk, e.alt ? " alt" : ""); break;
    case T::KeyUp: std::snprintf(buf, sizeof buf, "%u up %02X%s", s.ms, e.vk, e.alt ? " alt" : ""); break;
    // Through uint8_t first: a signed char holding E9 would widen to FFFFFFE9 and not print as two
    // digits.
    case T::Char: std::snprintf(buf, sizeof buf, "%u char %02X", s.ms, unsigned(uint8_t(e.ch))); break;
    case T::MouseMove: std::snprintf(buf, sizeof buf, "%u move %d,%d", s.ms, e.x, e.y); break;
    // Buttons show as their numbers: 0 is left, 1 is right and 2 is middle, as row 9 of the first
    // table has them.
    case T::ButtonDown: std::snprintf(buf, sizeof buf, "%u bdown %d", s.ms, e.button); break;
    case T::ButtonUp: std::snprintf(buf, sizeof buf, "%u bup %d", s.ms, e.button); break;
    case T::WindowMoved: std::snprintf(buf, sizeof buf, "%u moved %u to %d,%d", s.ms, e.window, e.x, e.y); break;
    case T::WindowClose: std::snprintf(buf, sizeof buf, "%u close %u", s.ms, e.window); break;
    case T::WindowActivated: std::snprintf(buf, sizeof buf, "%u activated %u", s.ms, e.window); break;
    }
    // Returned as a std::string, which copies the text out of the local array.
    return buf;
}

// Parses a script that has to be good and gives its events as pictures. The screen is 640x480, so
// 639,479 is the last point a script may name.
std::vector<std::string> Parse(const std::string& text) {
    std::vector<ScriptEvent> events;
    ScriptError err;
    // EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns one. The failure shows the script and the parser's own line and reason.
    EXPECT_TRUE(ParseInputScript(text, 640, 480, &events, &err)) << text << " -> line " << err.line << ": " << err.what;
    std::vector<std::string> out;
    for (const ScriptEvent& e : events) out.push_back(Show(e));
    return out;
}

// Each row is a script and the complete list of its events. In row 3, alt+F4 becomes VK_MENU (12)
// down, F4 (73) down, then both up in reverse, all four marked alt. In row 8 the bytes C3 A9 turn
// into the single character E9, and E2 82 AC into 80. One line may give several events, and they
// share its time: the click in row 10 gives three at 7 ms.
TEST(InputScript, EachEventKind) {
    struct Case {
        const char* text;
        std::vector<std::string> events;
    } cases[] = {
        // 1: a key press is a down and an up at the same time
        {"1000 key SPACE", {"1000 down 20", "1000 up 20"}},
        // 2: letters, digits, F-keys and names ignore case
        {"0 key a\n0 key 7\n0 key f12\n0 key Return",
         {"0 down 41", "0 up 41", "0 down 37", "0 up 37", "0 down 7B", "0 up 7B", "0 down 0D", "0 up 0D"}},
        // 3: alt+ wraps the key in VK_MENU and makes all of it a system key
        {"5 key alt+F4", {"5 down 12 alt", "5 down 73 alt", "5 up 73 alt", "5 up 12 alt"}},
        // 4: modifiers nest: pressed in order, released in reverse
        {"5 key ctrl+shift+TAB", {"5 down 11", "5 down 10", "5 down 09", "5 up 09", "5 up 10", "5 up 11"}},
        // 5: keydown and keyup are halves of a press
        {"1 keydown shift+A\n2 keyup shift+A", {"1 down 10", "1 down 41", "2 up 41", "2 up 10"}},
        // 6: type gives characters only (no key events, so nothing is typed twice)
        {"10 type Hi!", {"10 char 48", "10 char 69", "10 char 21"}},
        // 7: type keeps blanks after the one that separates it from the verb
        {"10 type  a b ", {"10 char 20", "10 char 61", "10 char 20", "10 char 62", "10 char 20"}},
        // 8: UTF-8 text becomes Windows-1252 (e-acute E9, euro sign 80)
        {"10 type \xC3\xA9\xE2\x82\xAC", {"10 char E9", "10 char 80"}},
        // 9: mouse moves and buttons
        {"1 move 10 20\n2 down left\n3 up left\n4 down right\n5 up middle",
         {"1 move 10,20", "2 bdown 0", "3 bup 0", "4 bdown 1", "5 bup 2"}},
        // 10: click moves first, then presses and releases the left button
        {"7 click 639 479", {"7 move 639,479", "7 bdown 0", "7 bup 0"}},
        // 11: comments, blank lines, CRLF and extra blanks between words
        {"# a comment\r\n\r\n   \n  3   key   ESCAPE  \r\n", {"3 down 1B", "3 up 1B"}},
        // 12: equal times are fine and keep their order
        {"4 key A\n4 key B", {"4 down 41", "4 up 41", "4 down 42", "4 up 42"}},
        // 13: the largest time
        {"4294967295 key A", {"4294967295 down 41", "4294967295 up 41"}},
        // 14: an empty script
        {"", {}},
    };
    // Comparing the vectors checks the number of events and their order along with their contents.
    for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.events) << c.text;
}

// Lines count from 1. Row 14 goes back in time, from 2 to 1, which is an error, while equal times
// are accepted in the table above. Row 23 names x = 640 on a screen whose last column is 639. Row
// 17 is valid UTF-8, E4 B8 AD for U+4E2D, but Windows-1252 has no such character; row 19 is not
// valid, since C0 AF spells the one-byte character 2F in two bytes.
TEST(InputScript, BadLinesNameTheirLineAndFault) {
    struct Case {
        const char* text;
        int line;
        const char* what;
    } cases[] = {
        {"x key A", 1, "expected a time in milliseconds, found 'x'"},                               // 1
        {"-5 key A", 1, "expected a time in milliseconds, found '-5'"},                             // 2
        {"4294967296 key A", 1, "expected a time in milliseconds, found '4294967296'"},             // 3
        {"10", 1, "missing event after the time"},                                                  // 4
        {"10 jump", 1, "unknown event 'jump' (key, keydown, keyup, type, move, down, up, click)"},  // 5
        {"1 key A\n\n2 key VK_RETURN", 3, "unknown key 'VK_RETURN'"},             // 6: line numbers count blank lines
        {"1 key", 1, "missing key name"},                                         // 7
        {"1 key alt+", 1, "missing key name"},                                    // 8
        {"1 key meta+A", 1, "unknown modifier 'meta+' (alt+, shift+ or ctrl+)"},  // 9
        {"1 key alt+alt+A", 1, "modifier 'alt+' given twice"},                    // 10
        {"1 key A B", 1, "unexpected 'B' at the end of the line"},                // 11
        {"1 key F25", 1, "unknown key 'F25'"},                                    // 12
        {"1 key F0", 1, "unknown key 'F0'"},                                      // 13
        {"2 key A\n1 key B", 2, "time 1 is before the line above (2)"},           // 14
        {"1 type", 1, "missing text to type"},                                    // 15
        {"1 type ", 1, "missing text to type"},                                   // 16
        {"1 type \xE4\xB8\xAD", 1, "character U+4E2D is not in the ANSI character set"},  // 17
        {"1 type \xC3", 1, "text is not valid UTF-8"},                                    // 18: cut short
        {"1 type \xC0\xAF", 1, "text is not valid UTF-8"},                                // 19: overlong
        {"1 move 10", 1, "expected X Y"},                                                 // 20
        {"1 move a b", 1, "bad coordinates 'a b'"},                                       // 21
        {"1 move -1 0", 1, "bad coordinates '-1 0'"},                                     // 22
        {"1 move 640 0", 1, "point 640,0 is outside the 640x480 screen"},                 // 23
        {"1 click 0 480", 1, "point 0,480 is outside the 640x480 screen"},                // 24
        {"1 move 1 2 3", 1, "unexpected '3' at the end of the line"},                     // 25
        {"1 down", 1, "missing button (left, right or middle)"},                          // 26
        {"1 up both", 1, "unknown button 'both' (left, right or middle)"},                // 27
        {"1 down left now", 1, "unexpected 'now' at the end of the line"},                // 28
    };
    for (const Case& c : cases) {
        std::vector<ScriptEvent> events;
        ScriptError err;
        EXPECT_FALSE(ParseInputScript(c.text, 640, 480, &events, &err)) << c.text;
        // Both the place and the reason are checked, because a script can fail on the right line
        // for the wrong reason.
        EXPECT_EQ(err.line, c.line) << c.text;
        EXPECT_EQ(err.what, c.what) << c.text;
    }
    // A NUL inside a line is refused, not silently cut off.
    std::vector<ScriptEvent> events;
    ScriptError err;
    // The length is given because a string made from the pointer alone would end at the NUL, after
    // 16 characters. 18 takes in the NUL and the b after it and leaves out the last newline.
    EXPECT_FALSE(ParseInputScript(std::string("1 key A\n2 type a\0b\n", 18), 640, 480, &events, &err));
    EXPECT_EQ(err.line, 2);
}

// Names are those of the VK_ constants without the prefix, in any case, so RETURN is known and
// ENTER is not. A single letter or digit is its own key, which makes "F" the letter. Function keys
// count on from F1 (70 hexadecimal), so F24 is 70 + 17 = 87, and a leading zero as in F01 is
// refused.
TEST(InputScript, KeyNames) {
    struct Case {
        const char* name;
        int vk;  // -1: unknown
    } cases[] = {
        {"RETURN", VK_RETURN},
        {"ESCAPE", VK_ESCAPE},
        {"TAB", VK_TAB},
        {"SPACE", VK_SPACE},
        {"BACK", VK_BACK},
        {"DELETE", VK_DELETE},
        {"F1", VK_F1},
        {"F10", VK_F10},
        {"F24", 0x87},
        {"Z", 'Z'},
        {"z", 'Z'},
        {"0", '0'},
        {"NUMPAD9", VK_NUMPAD9},
        {"MENU", VK_MENU},
        {"escape", VK_ESCAPE},
        {"", -1},
        {"F", 'F'},
        {"F01", -1},
        {"AB", -1},
        {"NUMPAD10", -1},
        {"ENTER", -1},
        {"!", -1},
    };
    for (const Case& c : cases) {
        std::optional<WORD> vk = VirtualKeyFromName(c.name);
        if (c.vk < 0)
            EXPECT_FALSE(vk.has_value()) << c.name;
        else
            EXPECT_EQ(vk.value_or(0), c.vk) << c.name;
    }
}

TEST(InputScript, LoadReadsTheFileAndReportsAMissingOne) {
    // An array and not a pointer to a literal, because mkstemp writes the name it chose over the
    // X's.
    char path[] = "/tmp/nubo-script-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const char text[] = "100 key RETURN\n200 bogus\n";
    // sizeof counts the NUL that ends the literal; one less keeps it out of the file.
    ASSERT_EQ(write(fd, text, sizeof text - 1), ssize_t(sizeof text - 1));
    close(fd);
    std::vector<ScriptEvent> events;
    ScriptError err;
    EXPECT_FALSE(LoadInputScript(path, 640, 480, &events, &err));
    EXPECT_EQ(err.line, 2);
    // With the file gone, the same path serves for the case of a missing one.
    unlink(path);
    EXPECT_FALSE(LoadInputScript(path, 640, 480, &events, &err));
    EXPECT_EQ(err.line, 0);
    EXPECT_EQ(err.what, "cannot read: No such file or directory");
}

// Both limits are tried from each side: exactly at or just under it passes, just past it fails.
// events is used again from call to call, yet its exact size is expected, so what an earlier call
// left there must not be added to.
TEST(InputScript, ALineOrAScriptPastItsLimitIsAnError) {
    std::vector<ScriptEvent> events;
    ScriptError err;
    // "100 type " has 9 characters, so the line comes to exactly kMaxScriptLine, and each x
    // becomes one event.
    std::string longest = "100 type " + std::string(kMaxScriptLine - 9, 'x');
    // The CR and the newline are not counted, or this line would be over the limit.
    EXPECT_TRUE(ParseInputScript(longest + "\r\n", 640, 480, &events, &err)) << err.what;
    EXPECT_EQ(events.size(), kMaxScriptLine - 9);
    // Comments count too: a line is read whole before it is looked at.
    EXPECT_FALSE(ParseInputScript("100 key A\n#" + std::string(kMaxScriptLine, ' ') + "\n", 640, 480, &events, &err));
    EXPECT_EQ(err.line, 2);
    EXPECT_EQ(err.what, "line longer than 4096 characters");

    char path[] = "/tmp/nubo-script-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // 13 bytes and one event, so the events can be counted from the size of the text. Repeating
    // the same time is allowed.
    std::string line = "100 move 1 1\n";
    std::string text;
    while (text.size() + line.size() <= kMaxScriptBytes) text += line;
    // 1 MiB is 1048576 bytes, which holds 80659 such lines, 1048567 bytes; one more would not fit.
    ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
    EXPECT_TRUE(LoadInputScript(path, 640, 480, &events, &err)) << err.what;
    EXPECT_EQ(events.size(), text.size() / line.size());
    // The file is still open and positioned at its end, so this adds one line and brings it to
    // 1048580 bytes, past the limit.
    ASSERT_EQ(write(fd, line.data(), line.size()), ssize_t(line.size()));
    close(fd);
    EXPECT_FALSE(LoadInputScript(path, 640, 480, &events, &err));
    EXPECT_EQ(err.line, 0);
    EXPECT_EQ(err.what, "larger than 1 MiB, the most a script may hold");
    unlink(path);
}

}  // namespace
}  // namespace nubo
