// The C runtime's rand/srand, the tick count and the debug output sink.
#include <dlfcn.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>

#include "platform/kernel/clock.h"
#include "platform/kernel/debug.h"

namespace {

TEST(Rand, SixteenBitRuntimeSequence) {
    // Without srand the runtime behaves as if seeded with 1.
    const int first[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int want : first) EXPECT_EQ(rand(), want);
    srand(1);
    for (int want : first) EXPECT_EQ(rand(), want);
}

TEST(Rand, SeedsAndRange) {
    // The recurrence by hand, from a 16-bit tick seed, over many draws.
    srand(0xBEEF);
    uint32_t state = 0xBEEF;
    for (int i = 0; i < 100000; ++i) {
        state = state * 214013u + 2531011u;
        int r = rand();
        ASSERT_EQ(r, static_cast<int>((state >> 16) & 0x7FFF)) << "draw " << i;
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
    }
    srand(0);
    EXPECT_EQ(rand(), 38);  // (2531011 >> 16) & 0x7FFF
    static_assert(RAND_MAX == 32767, "the 16-bit runtime's range");
}

TEST(Rand, OursReplaceTheCLibrarys) {
    // What any code in the process finds under the name is this runtime's.
    using Fn = int (*)();
    auto found = reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, "rand"));
    ASSERT_NE(found, nullptr);
    srand(1);
    EXPECT_EQ(found(), 41);
    EXPECT_EQ(found, static_cast<Fn>(&rand));
}

TEST(TickCount, FollowsTheInstalledSource) {
    DWORD now = 1000;
    nubo::SetTickSource([&] { return now; });
    EXPECT_EQ(GetTickCount(), 1000u);
    now = 0xFFFFFFFFu;
    EXPECT_EQ(GetCurrentTime(), 0xFFFFFFFFu);
    now = 5;  // wraps like the real count
    EXPECT_EQ(GetTickCount(), 5u);
    nubo::SetTickSource(nullptr);
    // The default counts milliseconds from the start of the process, monotonic.
    DWORD a = GetTickCount();
    EXPECT_LT(a, 60u * 60u * 1000u);
    DWORD b = GetTickCount();
    EXPECT_GE(b, a);
}

TEST(DebugOutput, GoesToTheSinkOnly) {
    EXPECT_FALSE(nubo::DebugSinkSet());
    OutputDebugString("nobody hears this");  // no sink: nothing, no crash
    std::vector<std::string> seen;
    nubo::SetDebugSink([&](const char* s) { seen.emplace_back(s); });
    EXPECT_TRUE(nubo::DebugSinkSet());
    OutputDebugString("one\r\n");
    OutputDebugString(NULL);
    OutputDebugString("");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "one\r\n");
    EXPECT_EQ(seen[1], "");
    nubo::SetDebugSink(nullptr);
    EXPECT_FALSE(nubo::DebugSinkSet());
    OutputDebugString("gone");
    EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
