// The profile reader and rewriter on memory: tables of texts.
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/kernel/profile.h"

namespace {

using namespace std::string_literals;
using nubo::profile::Find;
using nubo::profile::Keys;
using nubo::profile::Write;

constexpr const char* kMissing = nullptr;

struct FindCase {
    std::string text;
    const char* section;
    const char* key;
    const char* want;  // kMissing when the lookup finds nothing
};

const FindCase kFindCases[] = {
    /* 1 */ {"[Screen Saver.Nubo]\r\nClear=0\r\n", "Screen Saver.Nubo", "Clear", "0"},
    /* 2 */ {"[screen saver.nubo]\nCLEAR=0\n", "Screen Saver.NUBO", "clear", "0"},  // case
    /* 3 */ {"  [  s  ]  \n  k  =  v w  \n", "s", "k", "v w"},                      // blanks
    /* 4 */ {"[s]\n\tk\t=\tv\t\r\n", "s", "k", "v"},                                // tabs
    /* 5 */ {"[s]\nk=1\nk=2\n", "s", "k", "1"},                                     // first key wins
    /* 6 */ {"[s]\na=1\n[s]\nk=2\n", "s", "k", kMissing},                           // only the first section
    /* 7 */ {"[s]\nk=1\n[S]\nk=2\n", "s", "k", "1"},
    /* 8 */ {"[t]\nk=1\n", "s", "k", kMissing},    // no section
    /* 9 */ {"[s]\nj=1\n", "s", "k", kMissing},    // no key
    /* 10 */ {"k=1\n[s]\n", "s", "k", kMissing},   // before any section
    /* 11 */ {"[s]\nk=\n", "s", "k", ""},          // empty value is a value
    /* 12 */ {"[s]\nk\n", "s", "k", kMissing},     // no '=': no entry
    /* 13 */ {"[s]\nk=a=b\n", "s", "k", "a=b"},    // first '=' splits
    /* 14 */ {"[s]\n;k=1\nk=2\n", "s", "k", "2"},  // comment
    /* 15 */ {"[s]\n;k=1\n", "s", ";k", kMissing},
    /* 16 */ {"[s] trailing words\nk=1\n", "s", "k", "1"},  // text after ']'
    /* 17 */ {"[s\nk=1\n", "s", "k", "1"},                  // no ']'
    /* 18 */ {"[s]\nk=1", "s", "k", "1"},                   // no final newline
    /* 19 */ {"[s]\r\nk=1\r", "s", "k", "1"},
    /* 20 */ {"[s]\nk=\"quoted\"\n", "s", "k", "\"quoted\""},      // quotes are kept
    /* 21 */ {"[\xC9t\xE9]\n\xC9=1\n", "\xE9T\xC9", "\xE9", "1"},  // accented case
    /* 22 */ {"[s]\nk=v\0w\n"s, "s", "k", "v\0w"},                 // NUL is data (cut on copy-out)
    /* 23 */ {"[s]\nk\0=1\n"s, "s", "k", kMissing},                // a NUL in a key is no match
    /* 24 */ {"", "s", "k", kMissing},
    /* 25 */ {"\n\n\n", "s", "k", kMissing},
    /* 26 */ {"[]\nk=1\n", "", "k", "1"},              // empty section name
    /* 27 */ {"[s]\n[t]\nk=1\n", "s", "k", kMissing},  // empty section
    /* 28 */ {"[s]\n=1\n", "s", "", "1"},
    /* 29 */ {"garbage\x01\xff\n[s]\nnoise line\nk=ok\n[[x]]\nk=no\n", "s", "k", "ok"},
    /* 30 */ {"[s]\n  [t]=1\nk=1\n", "s", "k", kMissing},  // a '[' line is a header
    /* 31 */ {"[[x]]\nk=1\n", "[x", "k", "1"},
};

TEST(ProfileFind, NamesMatchTrimmedIgnoringCaseAndTheFirstMatchWins) {
    int row = 0;
    for (const FindCase& c : kFindCases) {
        SCOPED_TRACE(testing::Message() << "row " << ++row);
        std::optional<std::string> got = Find(c.text, c.section, c.key);
        if (c.want == kMissing) {
            EXPECT_FALSE(got.has_value()) << "got \"" << *got << '"';
        } else {
            ASSERT_TRUE(got.has_value());
            // Row 22 holds a NUL: compare up to the value's length in the text.
            std::string want = row == 22 ? "v\0w"s : std::string(c.want);
            EXPECT_EQ(std::string(*got), want);
        }
    }
}

TEST(ProfileFind, HugeLinesAndBinaryNeverOverread) {
    // A 100,000-byte line, then the entry; and a value of 100,000 bytes.
    std::string text = "[s]\n" + std::string(100000, 'x') + "\nk=1\nbig=" + std::string(100000, 'y');
    EXPECT_EQ(Find(text, "s", "k").value_or("-"), "1");
    EXPECT_EQ(Find(text, "s", "big").value_or("").size(), 100000u);
    // All 256 byte values, many times over, with and without line breaks.
    std::string bin;
    for (int i = 0; i < 4096; ++i) bin.push_back(static_cast<char>((i * 37) & 0xFF));
    EXPECT_FALSE(Find(bin, "s", "k").has_value());
    EXPECT_EQ(Find(bin + "\n[s]\nk=2", "s", "k").value_or("-"), "2");
    // A text that is exactly an open bracket, or ends in one.
    EXPECT_FALSE(Find("[", "s", "k").has_value());
    EXPECT_FALSE(Find("[s]\nk", "s", "k").has_value());
    EXPECT_EQ(Find("[", "", "k"), std::nullopt);
}

TEST(ProfileKeys, ListsTheFirstSectionOnceEach) {
    std::string text = "[s]\nb=1\n;c=2\nA=3\nB=4\n=5\nnoeq\nk\0x=6\n[t]\nz=1\n[s]\nlate=1\n"s;
    auto keys = Keys(text, "S");
    ASSERT_TRUE(keys.has_value());
    ASSERT_EQ(keys->size(), 2u);
    EXPECT_EQ((*keys)[0], "b");
    EXPECT_EQ((*keys)[1], "A");
    EXPECT_FALSE(Keys(text, "none").has_value());
    auto empty = Keys("[e]\n", "e");
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
}

// The reader takes a file in pieces of any size: each row of the table,
// fed one byte at a time and in pieces of 3, finds what it finds whole, and
// its 16-bit reading is ReadInt's.
TEST(ProfileReader, PiecesOfAnySizeReadAsTheWhole) {
    int row = 0;
    for (const FindCase& c : kFindCases) {
        SCOPED_TRACE(testing::Message() << "row " << ++row);
        std::optional<std::string> whole = Find(c.text, c.section, c.key);
        for (std::size_t piece : {1u, 3u}) {
            auto r = nubo::profile::Reader::ForValue(c.section, c.key, SIZE_MAX);
            for (std::size_t i = 0; i < c.text.size() && r.Feed(std::string_view(c.text).substr(i, piece));) i += piece;
            r.End();
            ASSERT_EQ(r.ValueFound(), whole.has_value()) << "pieces of " << piece;
            if (whole) {
                EXPECT_EQ(std::string(r.Value()), *whole);
                EXPECT_EQ(r.ValueInt(), nubo::profile::ReadInt(*whole));
            }
        }
    }
}

// What the reader keeps is cut to the caller's buffer, and the cut is the
// start of the value as the whole text gives it (trimmed only at its end).
TEST(ProfileReader, KeepsNoMoreThanItsCap) {
    struct Row {
        std::string text;
        std::size_t cap;
        const char* want;
    } rows[] = {
        /* 1 */ {"[s]\nk=abcdef\n", 3, "abc"},
        /* 2 */ {"[s]\nk=ab   \n", 3, "ab"},   // blanks at the end go
        /* 3 */ {"[s]\nk=ab  c\n", 3, "ab "},  // blanks inside stay
        /* 4 */ {"[s]\nk=   ab\n", 2, "ab"},   // blanks at the start never count
        /* 5 */ {"[s]\nk=ab\n", 0, ""},
        /* 6 */ {"[s]\n k   \t= v\n", 3, "v"},  // a key with blanks after it
        /* 7 */ {"[s    \t]\nk=v\n", 3, "v"},   // a section with blanks after it
    };
    int i = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "row " << ++i);
        auto reader = nubo::profile::Reader::ForValue("s", "k", r.cap);
        reader.Feed(r.text);
        reader.End();
        ASSERT_TRUE(reader.ValueFound());
        EXPECT_EQ(std::string(reader.Value()), r.want);
    }
    // Names longer than the wanted one never match, however the bytes past it look.
    for (const char* text : {"[s]\nkk=1\n", "[s]\nk k=1\n", "[ss]\nk=1\n", "[s s]\nk=1\n"}) {
        auto reader = nubo::profile::Reader::ForValue("s", "k", 8);
        reader.Feed(text);
        reader.End();
        EXPECT_FALSE(reader.ValueFound()) << text;
    }
    // A key list stops at the key that overflows its bytes (each key with its NUL).
    auto keys = nubo::profile::Reader::ForKeys("s", 9);
    EXPECT_FALSE(keys.Feed("[s]\nab=1\ncd=2\nAB=3\nefgh=4\nz=5\n"));
    ASSERT_EQ(keys.KeyList().size(), 3u);
    EXPECT_EQ(keys.KeyList()[2], "efgh");
}

TEST(ProfileReadInt, LeadingDigits) {
    struct Row {
        const char* value;
        unsigned want;
    } rows[] = {
        /* 1 */ {"0", 0},
        /* 2 */ {"1", 1},
        /* 3 */ {"65535", 65535},
        /* 4 */ {"65536", 0},  // wraps as a 16-bit sum
        /* 5 */ {"70000", 4464},
        /* 6 */ {"102abc", 102},
        /* 7 */ {"abc", 0},
        /* 8 */ {"", 0},
        /* 9 */ {"-5", 0},  // below zero reads as zero
        /* 10 */ {"+5", 0},
        /* 11 */ {"007", 7},
        /* 12 */ {"1 2", 1},
        /* 13 */ {"0x10", 0},                      // decimal only
        /* 14 */ {"123456", 57920},                // 123456 - 65536
        /* 15 */ {"99999999999999999999", 65535},  // 10^20 is a multiple of 2^16: no overflow trap
    };
    for (const Row& r : rows) EXPECT_EQ(nubo::profile::ReadInt(r.value), r.want) << '"' << r.value << '"';
}

TEST(ProfileCanWrite, RefusesWhatWouldAddOrHideLines) {
    using nubo::profile::CanWrite;
    const std::optional<std::string_view> none;
    EXPECT_TRUE(CanWrite("Screen Saver.Nubo", "Clear", "1"));
    EXPECT_TRUE(CanWrite("s", "k", ""));
    EXPECT_TRUE(CanWrite("s", "k", "a=b [c] ;d"));  // a value may hold anything but line breaks
    EXPECT_TRUE(CanWrite("s", "k", none));
    EXPECT_TRUE(CanWrite("s", none, none));
    EXPECT_TRUE(CanWrite("", "k", "v"));
    // Line breaks anywhere.
    EXPECT_FALSE(CanWrite("s", "k", "1\r\n[ScreenSaver]\r\nPassword="));
    EXPECT_FALSE(CanWrite("s", "k", "1\n"));
    EXPECT_FALSE(CanWrite("s", "k", "1\r"));
    EXPECT_FALSE(CanWrite("s", "k\n", "1"));
    EXPECT_FALSE(CanWrite("s\r", "k", "1"));
    EXPECT_FALSE(CanWrite("s\n", none, none));
    // Keys and sections that would not read back as themselves.
    EXPECT_FALSE(CanWrite("a]b", "k", "1"));
    EXPECT_FALSE(CanWrite("s", "a=b", "1"));
    EXPECT_FALSE(CanWrite("s", "[t]", "1"));
    EXPECT_FALSE(CanWrite("s", " ;k", "1"));
    EXPECT_FALSE(CanWrite("s", "", "1"));
    EXPECT_FALSE(CanWrite("s", " \t", "1"));
}

struct WriteCase {
    std::string text;
    const char* section;
    const char* key;    // nullptr: delete the section
    const char* value;  // nullptr: delete the key
    std::string want;
};

const WriteCase kWriteCases[] = {
    // Setting a key that exists changes its value only.
    /* 1 */ {"[s]\r\nk=1\r\nj=2\r\n", "s", "k", "0", "[s]\r\nk=0\r\nj=2\r\n"},
    /* 2 */ {"; top\n[S]\n  K = old value  \n", "s", "k", "new", "; top\n[S]\n  K = new\n"},
    /* 3 */ {"[s]\nk=1", "s", "k", "22", "[s]\nk=22"},  // no final newline stays so
    /* 4 */ {"[s]\nk=\n", "s", "k", "v", "[s]\nk=v\n"},
    /* 5 */ {"[s]\nk=1\nk=2\n", "s", "k", "3", "[s]\nk=3\nk=2\n"},  // the visible one
    /* 6 */ {"[s]\nk=1\n", "s", "k", "", "[s]\nk=\n"},
    // A new key goes after the section's last line that is not blank.
    /* 7 */ {"[s]\r\na=1\r\n\r\n[t]\r\nb=2\r\n", "s", "k", "v", "[s]\r\na=1\r\nk=v\r\n\r\n[t]\r\nb=2\r\n"},
    /* 8 */ {"[s]\na=1", "s", "k", "v", "[s]\na=1\nk=v\n"},
    /* 9 */ {"[s]", "s", "k", "v", "[s]\r\nk=v\r\n"},
    /* 10 */ {"[s]\n; note\n", "s", "k", "v", "[s]\n; note\nk=v\n"},
    /* 11 */ {"[s]\na=1\n[s]\nk=9\n", "s", "k", "v", "[s]\na=1\nk=v\n[s]\nk=9\n"},  // first section only
    // A new section goes at the end, after a blank line.
    /* 12 */ {"", "s", "k", "v", "[s]\r\nk=v\r\n"},
    /* 13 */ {"[t]\nb=2\n", "s", "k", "v", "[t]\nb=2\n\n[s]\nk=v\n"},
    /* 14 */ {"[t]\r\nb=2", "s", "k", "v", "[t]\r\nb=2\r\n\r\n[s]\r\nk=v\r\n"},
    /* 15 */ {"[t]\nb=2\n\n", "s", "k", "v", "[t]\nb=2\n\n[s]\nk=v\n"},
    /* 16 */ {"junk\x01\xfe", "s", "k", "v", "junk\x01\xfe\r\n\r\n[s]\r\nk=v\r\n"},
    /* 17 */ {"[t]\n", " s ", " k ", "v", "[t]\n\n[s]\nk=v\n"},  // names are written trimmed
    // Deleting a key removes its lines in the first section of the name.
    /* 18 */ {"[s]\r\nk=1\r\nj=2\r\n", "s", "k", nullptr, "[s]\r\nj=2\r\n"},
    /* 19 */ {"[s]\nK=1\nj=2\nk=3\n[s]\nk=4\n", "s", "k", nullptr, "[s]\nj=2\n[s]\nk=4\n"},
    /* 20 */ {"[s]\nj=2\nk=1", "s", "k", nullptr, "[s]\nj=2\n"},
    /* 21 */ {"[s]\nj=2\n", "s", "k", nullptr, "[s]\nj=2\n"},  // nothing to delete
    /* 22 */ {"[t]\nk=2\n", "s", "k", nullptr, "[t]\nk=2\n"},
    // Deleting a section removes every section of the name.
    /* 23 */ {"a\n[s]\nk=1\n\n[t]\nb=2\n[S]\nz=1\n", "s", nullptr, nullptr, "a\n[t]\nb=2\n"},
    /* 24 */ {"[t]\nb=2\n", "s", nullptr, nullptr, "[t]\nb=2\n"},
    // The rest of the file stays byte for byte: odd lines, garbage, NULs.
    /* 25 */
    {"\xEF\xBB\xBF; c\n\x01\x02\n[s]\nk=1\n\0zz\n"s, "s", "k", "2", "\xEF\xBB\xBF; c\n\x01\x02\n[s]\nk=2\n\0zz\n"s},
    /* 26 */ {"[s]\nk=1\r\r\n", "s", "k", "2", "[s]\nk=2\r\n"},   // stray CRs belong to the old value
    /* 27 */ {"[s]\nk = 1\n", "s", "k", "  2", "[s]\nk =  2\n"},  // blanks of the value replace the old ones
    /* 28 */ {"[s]\nk=  1\n", "s", "k", "\t2", "[s]\nk=\t2\n"},
};

TEST(ProfileWrite, ChangesOnlyItsOwnLinesAndReadsBackAsWritten) {
    int row = 0;
    for (const WriteCase& c : kWriteCases) {
        SCOPED_TRACE(testing::Message() << "row " << ++row);
        std::optional<std::string_view> key, value;
        if (c.key) key = c.key;
        if (c.value) value = c.value;
        std::string got = Write(c.text, c.section, key, value);
        EXPECT_EQ(got, c.want);
        // What was written reads back; what was deleted is gone.
        // Writing the same again changes nothing.
        EXPECT_EQ(Write(got, c.section, key, value), got);
        if (key && value) {
            EXPECT_EQ(Find(got, c.section, *key).value_or("<missing>"), std::string(nubo::profile::Trim(*value)));
        } else if (key) {
            EXPECT_FALSE(Find(got, c.section, *key).has_value());
        } else {
            EXPECT_FALSE(Keys(got, c.section).has_value());
        }
    }
}

TEST(ProfileWrite, OtherSettingsSurviveEveryWrite) {
    // Writes to many keys of two sections, in turn, keep all earlier ones.
    std::string text = "; settings\n[ScreenSaver]\nPassword=XYZ\n";
    for (int i = 0; i < 50; ++i) {
        std::string k = "key" + std::to_string(i % 7);
        text = Write(text, i % 2 ? "Screen Saver.Nubo" : "Other", k, std::to_string(i));
    }
    EXPECT_EQ(Find(text, "ScreenSaver", "Password").value_or(""), "XYZ");
    for (int i = 36; i < 50; ++i) {  // the last write of each key in each section
        std::string k = "key" + std::to_string(i % 7);
        EXPECT_EQ(Find(text, i % 2 ? "Screen Saver.Nubo" : "Other", k).value_or(""), std::to_string(i));
    }
    EXPECT_EQ(text.rfind("; settings\n", 0), 0u);
}

}  // namespace
