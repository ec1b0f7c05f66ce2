// The C runtime's rand/srand, the tick count, the debug output sink, and the
// reset that makes all of them afresh.
#include <dlfcn.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>

#include "platform/kernel/clock.h"
#include "platform/kernel/debug.h"
#include "platform/kernel/fail.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/warn.h"

namespace {

// Every test starts from a kernel as a program finds it, whatever ran before.
class Runtime : public ::testing::Test {
protected:
    void SetUp() override { nubo::KernelReset(); }
    void TearDown() override { nubo::KernelReset(); }
};

using Rand = Runtime;
using TickCount = Runtime;
using DebugOutput = Runtime;
using KernelReset = Runtime;

TEST_F(Rand, SixteenBitRuntimeSequence) {
    // Without srand the runtime behaves as if seeded with 1.
    const int first[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int want : first) EXPECT_EQ(rand(), want);
    srand(1);
    for (int want : first) EXPECT_EQ(rand(), want);
}

TEST_F(Rand, SeedsAndRange) {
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

TEST_F(Rand, OursReplaceTheCLibrarys) {
    // What any code in the process finds under the name is this runtime's.
    using Fn = int (*)();
    auto found = reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, "rand"));
    ASSERT_NE(found, nullptr);
    srand(1);
    EXPECT_EQ(found(), 41);
    EXPECT_EQ(found, static_cast<Fn>(&rand));
}

TEST_F(TickCount, FollowsTheInstalledSource) {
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

TEST_F(DebugOutput, GoesToTheSinkOnly) {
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

TEST_F(KernelReset, MakesTheRunStateAfreshAndKeepsTheObjects) {
    srand(0xBEEF);
    rand();
    nubo::SetTickSource([] { return DWORD(1234); });
    nubo::SetDebugSink([](const char*) {});
    nubo::FailNth("GlobalAlloc", 1, -1);
    testing::internal::CaptureStderr();
    nubo::WarnOnce(nubo::Warning::ProfileRead, "first");
    uint16_t h = nubo::HandleAlloc(nubo::Kind::Global, std::make_unique<nubo::Object>());
    ASSERT_NE(h, 0);

    nubo::KernelReset();

    EXPECT_EQ(rand(), 41) << "rand starts again as if srand(1) had been called";
    EXPECT_NE(GetTickCount(), 1234u) << "the tick source is gone";
    EXPECT_FALSE(nubo::DebugSinkSet());
    EXPECT_EQ(nubo::FailCalls("GlobalAlloc"), 0) << "the failure is disarmed";
    HGLOBAL hg = GlobalAlloc(GMEM_MOVEABLE, 16);
    EXPECT_NE(hg, 0);
    GlobalFree(hg);
    nubo::WarnOnce(nubo::Warning::ProfileRead, "again");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "nubo: first\nnubo: again\n") << "a warning may be said again";
    EXPECT_EQ(nubo::HandleKind(h), nubo::Kind::Global) << "the objects a program made outlive the reset";
    EXPECT_TRUE(nubo::HandleFree(h, nubo::Kind::Global));
}

}  // namespace
