// The step trace: debug text cut into lines, step lines counted and written.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/run/trace.h"

namespace nubo {
namespace {

// Flushing pushes out buffered writes, and rewinding makes the read start at byte 0. The position
// ends at end of file, so call this after the last Feed.
std::string Contents(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string s;
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    return s;
}

TEST(StepTrace, StepLinesAreCountedAndWrittenOthersPassedOn) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::vector<long> stepsSeen;
    std::vector<std::string> others;
    // The step callback needs the trace it belongs to, which does not exist until its constructor
    // returns. It captures this pointer by reference, so the pointer must be set before the first
    // Feed.
    StepTrace* self = nullptr;
    StepTrace t(
        f, [&] { stepsSeen.push_back(self->Steps()); }, [&](std::string_view l) { others.emplace_back(l); });
    self = &t;
    t.Feed("1 13 200 96 0 2 0 4 1 -1\r\n");  // CRLF as wsprintf-made text may have
    t.Feed("2 14 184 ");                     // a line in pieces
    t.Feed("97 0 2 1 3 1 -1");
    // The second line has all ten fields by now but no newline, so it is not counted until the
    // next Feed begins with one.
    EXPECT_EQ(t.Steps(), 1);
    t.Feed("\n3 7 100 100 1 6 0 0 0 2\nsomething else\n");
    t.Feed(nullptr);
    t.Feed("");
    EXPECT_EQ(t.Steps(), 3);
    // Steps() already includes the line being reported when the callback runs: the first call sees
    // 1, not 0.
    EXPECT_EQ(stepsSeen, (std::vector<long>{1, 2, 3}));
    EXPECT_EQ(others, (std::vector<std::string>{"something else"}));
    // The first line is written without its CR, and the unmatched line is absent.
    EXPECT_EQ(Contents(f), "1 13 200 96 0 2 0 4 1 -1\n2 14 184 97 0 2 1 3 1 -1\n3 7 100 100 1 6 0 0 0 2\n");
    std::fclose(f);
}

TEST(StepTrace, WhatIsAStepLine) {
    struct Case {
        const char* line;
        bool step;
    } cases[] = {
        {"1 2 3 4 5 6 7 8 9 10", true},            // 1
        {"-1 -2 -3 -4 -5 -6 -7 -8 -9 -10", true},  // 2
        {"1 2 3 4 5 6 7 8 9", false},              // 3: nine fields
        {"1 2 3 4 5 6 7 8 9 10 11", false},        // 4: eleven
        {"1 2 3 4 5 6 7 8 9  10", false},          // 5: a double blank
        {" 1 2 3 4 5 6 7 8 9 10", false},          // 6: a leading blank
        {"1 2 3 4 5 6 7 8 9 10 ", false},          // 7: a trailing blank
        {"1 2 3 4 5 6 7 8 9 x", false},            // 8
        {"1 2 3 4 5 6 7 8 9 -", false},            // 9
        {"1 2 3 4 5 6 7 8 9 1-", false},           // 10
        {"", false},                               // 11
    };
    for (const Case& c : cases) EXPECT_EQ(StepTrace::IsStepLine(c.line), c.step) << c.line;
}

TEST(StepTrace, WithoutAFileStepsAreStillCounted) {
    int n = 0;
    StepTrace t(nullptr, [&] { ++n; });
    for (int i = 0; i < 5; ++i) t.Feed("1 1 1 1 1 1 1 1 1 -1\n");
    t.Feed("not a step\n");  // no handler for others: dropped
    // Five step lines give five callbacks even with a null file; the sixth line adds to neither
    // count.
    EXPECT_EQ(n, 5);
    EXPECT_EQ(t.Steps(), 5);
}

}  // namespace
}  // namespace nubo
