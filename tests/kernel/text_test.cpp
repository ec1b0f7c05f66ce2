// ANSI text over Windows-1252: comparisons, copies, case and classes.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include <windows.h>

#include "platform/kernel/text.h"

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

struct CasePair {
    unsigned char upper;
    unsigned char lower;
};

// Every cased pair of Windows-1252 outside ASCII.
const CasePair kAccentedPairs[] = {
    {0x8A, 0x9A},  // S caron
    {0x8C, 0x9C},  // OE
    {0x8E, 0x9E},  // Z caron
    {0x9F, 0xFF},  // Y diaeresis
    {0xC0, 0xE0}, {0xC9, 0xE9}, {0xD1, 0xF1}, {0xD6, 0xF6}, {0xD8, 0xF8}, {0xDE, 0xFE},
};

TEST(AnsiCase, AccentedPairsConvertBothWays) {
    for (const CasePair& p : kAccentedPairs) {
        SCOPED_TRACE(testing::Message() << std::hex << int(p.upper));
        EXPECT_EQ(nubo::AnsiToUpper(p.lower), p.upper);
        EXPECT_EQ(nubo::AnsiToLower(p.upper), p.lower);
        EXPECT_TRUE(IsCharUpper(static_cast<char>(p.upper)));
        EXPECT_TRUE(IsCharLower(static_cast<char>(p.lower)));
        EXPECT_TRUE(IsCharAlpha(static_cast<char>(p.upper)));
        EXPECT_TRUE(IsCharAlpha(static_cast<char>(p.lower)));
    }
}

TEST(AnsiCase, WholeTableIsConsistent) {
    int pairs = 0;
    for (int c = 0; c < 256; ++c) {
        auto ch = static_cast<unsigned char>(c);
        unsigned char up = nubo::AnsiToUpper(ch);
        unsigned char low = nubo::AnsiToLower(ch);
        SCOPED_TRACE(c);
        // Conversion is idempotent and round-trips through the partner.
        EXPECT_EQ(nubo::AnsiToUpper(up), up);
        EXPECT_EQ(nubo::AnsiToLower(low), low);
        if (up != ch) {
            EXPECT_EQ(nubo::AnsiToLower(up), ch);
            EXPECT_TRUE(IsCharLower(static_cast<char>(c)));
            ++pairs;
        }
        // Nothing is both upper and lower; everything cased is a letter.
        EXPECT_FALSE(IsCharUpper(static_cast<char>(c)) && IsCharLower(static_cast<char>(c)));
        if (IsCharUpper(static_cast<char>(c)) || IsCharLower(static_cast<char>(c))) {
            EXPECT_TRUE(IsCharAlpha(static_cast<char>(c)));
        }
    }
    EXPECT_EQ(pairs, 26 + 4 + 30);  // ASCII, the four from 0x8A-0x9F, 0xC0-0xDE without 0xD7
}

TEST(AnsiCase, NonLetters) {
    // Multiplication and division signs, digits, punctuation and controls
    // have no case and are no letters; sharp s is lower case with no upper.
    for (int c :
         {0xD7, 0xF7, int{'0'}, int{'9'}, int{'@'}, int{'['}, int{'`'}, int{'{'}, int{' '}, 0x00, 0x80, 0xA0, 0xBF}) {
        SCOPED_TRACE(c);
        auto ch = static_cast<unsigned char>(c);
        EXPECT_EQ(nubo::AnsiToUpper(ch), ch);
        EXPECT_EQ(nubo::AnsiToLower(ch), ch);
        EXPECT_FALSE(IsCharAlpha(static_cast<char>(c)));
    }
    EXPECT_EQ(nubo::AnsiToUpper(0xDF), 0xDF);
    EXPECT_TRUE(IsCharLower(static_cast<char>(0xDF)));
    EXPECT_FALSE(IsCharUpper(static_cast<char>(0xDF)));
}

TEST(AnsiUpperLower, StringInPlace) {
    char s[] = "caf\xE9 \x9a\x9c\x9e\xff \xDF\xF7 x1!";
    EXPECT_EQ(AnsiUpper(s), s);
    EXPECT_STREQ(s, "CAF\xC9 \x8a\x8c\x8e\x9f \xDF\xF7 X1!");
    EXPECT_EQ(AnsiLower(s), s);
    EXPECT_STREQ(s, "caf\xE9 \x9a\x9c\x9e\xff \xDF\xF7 x1!");
}

TEST(AnsiUpperLower, SingleCharacterForm) {
    // A pointer value that fits in 16 bits carries one character in its low byte.
    auto ch = [](LPSTR p) { return static_cast<int>(reinterpret_cast<uintptr_t>(p)); };
    EXPECT_EQ(ch(AnsiUpper(reinterpret_cast<LPSTR>(uintptr_t{'a'}))), 'A');
    EXPECT_EQ(ch(AnsiUpper(reinterpret_cast<LPSTR>(uintptr_t{0xE9}))), 0xC9);
    EXPECT_EQ(ch(AnsiLower(reinterpret_cast<LPSTR>(uintptr_t{0x9F}))), 0xFF);
    EXPECT_EQ(ch(AnsiLower(reinterpret_cast<LPSTR>(uintptr_t{'7'}))), '7');
    EXPECT_EQ(AnsiUpper(NULL), nullptr);  // the character 0, not a crash
}

struct CompareCase {
    const char* a;
    const char* b;
    int cmp;   // sign of lstrcmp
    int cmpi;  // sign of lstrcmpi
};

const CompareCase kCompare[] = {
    /* 1 */ {"", "", 0, 0},
    /* 2 */ {"abc", "abc", 0, 0},
    /* 3 */ {"abc", "ABC", 1, 0},
    /* 4 */ {"abc", "abd", -1, -1},
    /* 5 */ {"ab", "abc", -1, -1},
    /* 6 */ {"abc", "ab", 1, 1},
    /* 7 */ {"/S", "/s", -1, 0},
    /* 8 */ {"caf\xE9", "CAF\xC9", 1, 0},  // e acute
    /* 9 */ {"\xFF", "\x9F", 1, 0},        // y diaeresis
    /* 10 */ {"\x9A\x9C\x9E", "\x8A\x8C\x8E", 1, 0},
    /* 11 */ {"\xD7", "\xF7", -1, -1},  // multiply and divide are no case pair
    /* 12 */ {"\xDF", "SS", 1, 1},      // sharp s has no upper case
    /* 13 */ {"_", "a", -1, -1},        // punctuation before letters, either way
    /* 14 */ {"\x80", "a", 1, 1},       // high bytes compare unsigned
};

TEST(Lstrcmp, SignsWithAndWithoutCaseInWindows1252) {
    for (const CompareCase& c : kCompare) {
        SCOPED_TRACE(testing::Message() << '"' << c.a << "\" vs \"" << c.b << '"');
        EXPECT_EQ(Sign(lstrcmp(c.a, c.b)), c.cmp);
        EXPECT_EQ(Sign(lstrcmpi(c.a, c.b)), c.cmpi);
        // Both are antisymmetric.
        EXPECT_EQ(Sign(lstrcmp(c.b, c.a)), -c.cmp);
        EXPECT_EQ(Sign(lstrcmpi(c.b, c.a)), -c.cmpi);
    }
}

TEST(Lstrcmp, NullSortsFirst) {
    EXPECT_EQ(lstrcmp(NULL, NULL), 0);
    EXPECT_LT(lstrcmp(NULL, ""), 0);
    EXPECT_GT(lstrcmpi("", NULL), 0);
}

TEST(Lstr, CopyConcatLength) {
    char buf[32] = "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";
    EXPECT_EQ(lstrcpy(buf, "Nubo"), buf);
    EXPECT_STREQ(buf, "Nubo");
    EXPECT_EQ(lstrcat(buf, " saver"), buf);
    EXPECT_STREQ(buf, "Nubo saver");
    EXPECT_EQ(lstrlen(buf), 10);
    EXPECT_EQ(lstrlen(""), 0);
    EXPECT_EQ(lstrlen(NULL), 0);
    EXPECT_EQ(lstrcpy(NULL, "x"), nullptr);
    EXPECT_EQ(lstrcpy(buf, NULL), nullptr);
    EXPECT_EQ(lstrcat(buf, NULL), nullptr);
    EXPECT_STREQ(buf, "Nubo saver");
}

TEST(AnsiEqualNoCase, WholeViews) {
    using namespace std::string_literals;
    EXPECT_TRUE(nubo::AnsiEqualNoCase("Screen Saver.NUBO", "screen saver.nubo"));
    EXPECT_TRUE(nubo::AnsiEqualNoCase("\xC9t\xC9", "\xE9T\xE9"));
    EXPECT_FALSE(nubo::AnsiEqualNoCase("Clear", "Clea"));
    EXPECT_FALSE(nubo::AnsiEqualNoCase("a\0b"s, "a\0c"s));
    EXPECT_FALSE(nubo::AnsiEqualNoCase("a\0b"s, "a"));
}

}  // namespace
