// wsprintf with the Win16 rules.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include <windows.h>

namespace {

// Checks the text and the return value of wsprintf and wvsprintf. Most tests go through Format,
// which fills a buffer with '#', formats into it and requires the returned count to equal the
// length of the resulting string, terminator excluded. The fill makes a missing terminator show up
// as stray '#' characters. Tests of the size limit and of null arguments call the functions
// directly, because they inspect the buffer itself.
template <class... Args>
std::string Format(const char* fmt, Args... args) {
    char buf[1100];
    std::memset(buf, '#', sizeof buf);
    int n = wsprintf(buf, fmt, args...);
    std::string s(buf);
    EXPECT_EQ(n, static_cast<int>(s.size())) << fmt;
    return s;
}

TEST(Wsprintf, Integers) {
    EXPECT_EQ(Format("%u", 0), "0");
    EXPECT_EQ(Format("%u", 65535), "65535");
    EXPECT_EQ(Format("%d", -1), "-1");
    EXPECT_EQ(Format("%i", 32767), "32767");
    EXPECT_EQ(Format("%x %X", 0xBEEF, 0xBEEF), "beef BEEF");
    EXPECT_EQ(Format("%#x %#X %#x", 255, 255, 0), "0xff 0XFF 0");
    // A WORD promotes to int and prints as itself.
    WORD w = 40000;
    EXPECT_EQ(Format("%u", w), "40000");
    BOOL b = TRUE;
    EXPECT_EQ(Format("%d", b), "1");
}

// The value is cut to its low 16 bits, then read as signed or unsigned: 40000 under %d gives 40000
// - 65536 = -25536, and 0x12345 keeps 0x2345.
TEST(Wsprintf, PlainConversionsAreSixteenBits) {
    EXPECT_EQ(Format("%u", -1), "65535");
    EXPECT_EQ(Format("%d", 40000), "-25536");
    EXPECT_EQ(Format("%x", 0x12345), "2345");
    EXPECT_EQ(Format("%hd", 65535), "-1");
}

TEST(Wsprintf, LongConversionsAreThirtyTwoBits) {
    // Written as a subtraction because 2147483648 does not fit in an int, so negating it would not
    // give an int constant.
    EXPECT_EQ(Format("%ld", LONG{-2147483647 - 1}), "-2147483648");
    EXPECT_EQ(Format("%lu", DWORD{4294967295u}), "4294967295");
    EXPECT_EQ(Format("%lx", DWORD{0xDEADBEEF}), "deadbeef");
    EXPECT_EQ(Format("%li", LONG{100000}), "100000");
    EXPECT_EQ(Format("%ld %d", LONG{70000}, 5), "70000 5");  // arguments stay in step
}

TEST(Wsprintf, FlagsWidthPrecision) {
    struct Row {
        const char* fmt;
        int value;
        const char* want;
    } rows[] = {
        /* 1 */ {"[%5d]", 42, "[   42]"},
        /* 2 */ {"[%-5d]", 42, "[42   ]"},
        /* 3 */ {"[%05d]", 42, "[00042]"},
        /* 4 */ {"[%05d]", -42, "[-0042]"},
        /* 5 */ {"[%-05d]", 42, "[42   ]"},  // '-' wins over '0'
        /* 6 */ {"[%.3d]", 7, "[007]"},
        /* 7 */ {"[%6.3d]", -7, "[  -007]"},
        /* 8 */ {"[%1d]", 12345, "[12345]"},  // width is a minimum
        /* 9 */ {"[%#06x]", 255, "[0x00ff]"},
        /* 10 */ {"[%.0d]", 0, "[]"},
    };
    // Sign and prefix count towards the width: row 7 makes -007, four characters, then pads to
    // six; row 9 leaves four digits after 0x.
    for (const Row& r : rows) EXPECT_EQ(Format(r.fmt, r.value), r.want) << r.fmt;
}

TEST(Wsprintf, StringsAndCharacters) {
    EXPECT_EQ(Format("%s=%s", "Clear", "1"), "Clear=1");
    EXPECT_EQ(Format("[%8s]", "ab"), "[      ab]");
    EXPECT_EQ(Format("[%-8s]", "ab"), "[ab      ]");
    EXPECT_EQ(Format("[%.3s]", "abcdef"), "[abc]");
    // Precision cuts the string to two characters before the width pads it to five.
    EXPECT_EQ(Format("[%5.2s]", "abcdef"), "[   ab]");
    // The cast fixes the deduced argument type as a string pointer; a bare NULL could deduce an
    // integer.
    EXPECT_EQ(Format("[%s]", static_cast<const char*>(nullptr)), "[(null)]");
    EXPECT_EQ(Format("%c%c%c", 'N', 'u', '\xE9'), "Nu\xE9");
    EXPECT_EQ(Format("[%3c]", 'x'), "[  x]");
    EXPECT_EQ(Format("100%%"), "100%");
    EXPECT_EQ(Format("%q"), "q");  // unknown conversions print their letter
    EXPECT_EQ(Format("end%"), "end");
}

TEST(Wsprintf, OutputStopsAt1024Bytes) {
    std::string big(3000, 'z');
    char buf[1100];
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(wsprintf(buf, "%s", big.c_str()), 1023);
    EXPECT_EQ(buf[1023], '\0');
    EXPECT_EQ(buf[1024], '#');  // nothing past the limit is touched

    std::memset(buf, '#', sizeof buf);
    // Here padding alone passes the limit, so the digit and the bar are never reached.
    EXPECT_EQ(wsprintf(buf, "%99999d|", 1), 1023);
    EXPECT_EQ(buf[1024], '#');

    std::string fmt(2000, 'a');
    std::memset(buf, '#', sizeof buf);
    // Literal text in the format counts against the same limit.
    EXPECT_EQ(wsprintf(buf, fmt.c_str()), 1023);
    EXPECT_EQ(buf[1024], '#');
}

// Turns variable arguments into the va_list that wvsprintf takes.
int CallV(char* out, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = wvsprintf(out, fmt, ap);
    va_end(ap);
    return n;
}

TEST(Wvsprintf, TakesAnArgumentList) {
    char buf[64];
    EXPECT_EQ(CallV(buf, "%s:%u:%lx", "k", 7, DWORD{0x10000}), 9);
    EXPECT_STREQ(buf, "k:7:10000");
    EXPECT_EQ(CallV(NULL, "%d", 1), 0);
    // A null format still writes a terminator, replacing the text left by the first call.
    EXPECT_EQ(CallV(buf, NULL), 0);
    EXPECT_STREQ(buf, "");
}

}  // namespace
