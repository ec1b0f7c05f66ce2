// Password scrambling: the single step, the two passes, case folding, and
// the promises a stored value keeps (same length, no NUL, only accepted
// characters where anything changed).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <windows.h>

#include "scrnsave/scrnsave.h"

namespace {

// The characters a scrambling step may produce, written out from the ranges.
bool Accepted(unsigned ch) {
    if (ch <= 0x20) return false;
    if (ch <= 0x7E) return ch != 0x3D && ch != 0x5B && ch != 0x5D;
    if (ch <= 0x90) return false;
    if (ch <= 0x92) return true;
    if (ch <= 0x9F) return false;
    return ch <= 0xFF;
}

std::string Scrambled(std::string s) {
    std::vector<char> buf(s.begin(), s.end());
    buf.push_back('\0');
    ConvertString(buf.data());
    return std::string(buf.data());
}

std::string Encrypted(std::string s) {
    std::vector<char> buf(s.begin(), s.end());
    buf.push_back('\0');
    Encrypt(buf.data());
    return std::string(buf.data(), s.size());
}

TEST(PasswordTwiddle, TakesOnlyAcceptedCandidates) {
    // From 0, the candidate is the mask itself: all 256 bytes in turn.
    for (unsigned v = 0; v < 256; ++v) {
        char c = 0;
        BOOL r = TwiddleBits(&c, static_cast<int>(v));
        EXPECT_EQ(r != 0, Accepted(v)) << "candidate " << v;
        EXPECT_EQ(static_cast<unsigned char>(c), Accepted(v) ? v : 0u) << "candidate " << v;
    }
}

TEST(PasswordTwiddle, UsesTheLowByteOfTheMask) {
    struct {
        int mask;
        unsigned char in, out;
    } rows[] = {
        {0x141, 'A', 'A'},                    // 0x41: 'A' ^ 0x41 = 0 is refused
        {0x101, 'A', '@'},                    // 1: 'A' -> '@'
        {-1, 'A', 0xBE},                      // 0xFF
        {256, 'Z', 'Z'},                      // 0: no change, and accepted
        {0x20, 'A', 'a'},  {0x7C, 'A', 'A'},  // 0x3D '=' refused
        {0x1A, 'A', 'A'},                     // 0x5B '[' refused
        {0x1C, 'A', 'A'},                     // 0x5D ']' refused
        {0xD0, 'A', 0x91},                    // 0x91 accepted
        {0xD2, 'A', 'A'},                     // 0x93 refused
    };
    for (const auto& r : rows) {
        char c = static_cast<char>(r.in);
        TwiddleBits(&c, r.mask);
        EXPECT_EQ(static_cast<unsigned char>(c), r.out) << "mask " << r.mask;
    }
}

TEST(PasswordEncrypt, EmptyTextIsLeftAlone) {
    char buf[4] = {'\0', 'x', 'y', 'z'};
    Encrypt(buf);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(std::string(buf + 1, 3), "xyz") << "nothing past the end is touched";
}

TEST(PasswordEncrypt, OneAndTwoCharactersByHand) {
    // "A": one pass; 'A' ^ 1 = '@', then '@' ^ 0x8D = 0xCD.
    EXPECT_EQ(Scrambled("a"), "\xCD");
    // " " (0x20): ^1 = 0x21 '!', ^0x8D = 0xAC.
    EXPECT_EQ(Scrambled(" "), "\xAC");
    // "AB", pass 1: [0] 'A'^2 = 'C', ^0x8D = 0xCE;
    //               [1] 'B'^2 = '@', ^1 = 'A', ^0xCE = 0x8F refused: 'A'.
    //       pass 2: [1] 'A'^2 = 'C', ^0x8D = 0xCE;
    //               [0] 0xCE^2 = 0xCC, ^0 no change, ^0xCE = 0x02 refused: 0xCC.
    EXPECT_EQ(Scrambled("ab"), "\xCC\xCE");
    EXPECT_EQ(Scrambled("AB"), "\xCC\xCE");
}

TEST(PasswordEncrypt, UnchangedCharactersKeepTheirUpperCase) {
    // A byte outside the accepted set may itself be changed into it:
    // DEL (0x7F) ^ 1 = '~', ^ 0x8D = 0xF3.
    EXPECT_EQ(Scrambled("\x7F"), "\xF3");
    // ... or refused by every step and kept: 0x8C ^ 1 = 0x8D and
    // 0x8C ^ 0x8D = 0x01 are both refused.
    EXPECT_EQ(Scrambled("\x8C"), "\x8C");
}

TEST(PasswordConvert, IgnoresCase) {
    const char* pairs[][2] = {
        {"secret", "SECRET"},
        {"MiXeD9!", "mIxEd9!"},
        {"caf\xE9", "CAF\xC9"},                    // e acute
        {"\xE4\xF6\xFC\xF1", "\xC4\xD6\xDC\xD1"},  // a, o, u umlaut; n tilde
        {"abcdefghijklmnopqrst", "ABCDEFGHIJKLMNOPQRST"},
    };
    for (const auto& p : pairs) {
        EXPECT_EQ(Scrambled(p[0]), Scrambled(p[1])) << p[1];
        EXPECT_NE(Scrambled(p[0]), std::string(p[1])) << "scrambled at all: " << p[1];
    }
}

TEST(PasswordConvert, UpperCasesThenScrambles) {
    char buf[21] = "hello";
    ConvertString(buf);
    char expected[21] = "HELLO";
    Encrypt(expected);
    EXPECT_STREQ(buf, expected);
}

// What every stored value promises, over many texts of every length from 1
// to 40 and a few long ones: same length, no NUL, and each character either
// accepted or the input's upper-cased character at that place.
TEST(PasswordConvert, KeepsLengthAndTheAcceptedSet) {
    std::mt19937 gen(20240611);
    std::uniform_int_distribution<int> byte(1, 255);
    std::vector<int> lengths;
    for (int n = 1; n <= 40; ++n) lengths.push_back(n);
    for (int n : {255, 256, 257, 300, 1000}) lengths.push_back(n);
    for (int n : lengths)
        for (int round = 0; round < 50; ++round) {
            std::string in(static_cast<std::size_t>(n), ' ');
            for (auto& ch : in) ch = static_cast<char>(byte(gen));
            std::vector<char> upper(in.begin(), in.end());
            upper.push_back('\0');
            AnsiUpper(upper.data());

            std::vector<char> buf(in.begin(), in.end());
            buf.push_back('\0');
            ConvertString(buf.data());
            ASSERT_EQ(buf.back(), '\0');
            for (int i = 0; i < n; ++i) {
                unsigned out = static_cast<unsigned char>(buf[static_cast<std::size_t>(i)]);
                ASSERT_NE(out, 0u) << "length " << n << " at " << i;
                if (out != static_cast<unsigned char>(upper[static_cast<std::size_t>(i)])) {
                    ASSERT_TRUE(Accepted(out)) << "length " << n << " at " << i << ": " << out;
                }
            }
        }
}

// An independent model of the two passes, for texts longer than a byte can
// count: lengths and positions enter the steps by their low 8 bits.
std::string ModelEncrypt(std::string s, unsigned mix) {
    auto step = [](unsigned char& c, unsigned k) {
        unsigned cand = c ^ (k & 0xFF);
        if (Accepted(cand)) c = static_cast<unsigned char>(cand);
    };
    const std::size_t n = s.size();
    if (n == 0) return s;
    std::vector<unsigned char> t(s.begin(), s.end());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = t[i];
        step(c, static_cast<unsigned>(n));
        if (i == 0) {
            step(c, mix);
        } else {
            step(c, static_cast<unsigned>(i));
            step(c, t[i - 1]);
        }
        t[i] = c;
    }
    if (n >= 2)
        for (std::size_t j = n; j-- > 0;) {
            unsigned char c = t[j];
            step(c, static_cast<unsigned>(n));
            if (j == n - 1) {
                step(c, mix);
            } else {
                step(c, static_cast<unsigned>(j));
                step(c, t[j + 1]);
            }
            t[j] = c;
        }
    return std::string(t.begin(), t.end());
}

TEST(PasswordEncrypt, LongTextsFollowTheSameRules) {
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> letter('A', 'Z');
    for (int n : {2, 3, 20, 21, 255, 256, 257, 511, 512, 1000}) {
        std::string in(static_cast<std::size_t>(n), ' ');
        for (auto& ch : in) ch = static_cast<char>(letter(gen));
        EXPECT_EQ(Encrypted(in), ModelEncrypt(in, 0x8D)) << "length " << n;
    }
}

}  // namespace
