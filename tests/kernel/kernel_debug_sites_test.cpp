// The kernel's refusals a caller cannot see, and what it does not implement,
// say so on the kernel debug channel: once per call site, naming the call
// and the reason, never a value a program wrote (it may be a password).
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>

#include "platform/kernel/debug_channel.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/kernel.h"

namespace {

class KernelDebugSites : public ::testing::Test {
protected:
    void SetUp() override { Listen(); }
    void TearDown() override { nubo::KernelReset(); }
    // A fresh run with the kernel channel on and its lines kept here.
    void Listen() {
        nubo::KernelReset();
        nubo::DebugChannelsSet("kernel");
        nubo::DebugChannelsSink([this](const char* line) { lines.emplace_back(line); });
    }
    std::vector<std::string> lines;
};

std::string Hex(unsigned h) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", h);
    return buf;
}

struct Row {
    const char* what;
    std::function<void()> call;
    std::string line;
};

TEST_F(KernelDebugSites, RefusalsAndUnfinishedPathsNameTheCallAndTheReason) {
    HGLOBAL hFreed = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_EQ(GlobalFree(hFreed), 0);
    HGLOBAL hUnlocked = GlobalAlloc(GMEM_MOVEABLE, 16);
    HGLOBAL hLive = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_TRUE(hUnlocked && hLive);
    uint16_t hStock = nubo::HandleAlloc(nubo::Kind::Brush, std::make_unique<nubo::Object>());
    nubo::HandleMarkPermanent(hStock);
    char out[64];
    Row rows[] = {
        {"1: a freed block locked", [&] { EXPECT_EQ(GlobalLock(hFreed), nullptr); },
         "nubo:kernel:warn: GlobalLock: 0x" + Hex(hFreed) + " is not a live global (freed, or never made)"},
        {"2: a block of another kind sized", [&] { EXPECT_EQ(GlobalSize(hStock), 0u); },
         "nubo:kernel:warn: GlobalSize: 0x" + Hex(hStock) + " is a brush, not a global"},
        {"3: an unlocked block unlocked", [&] { EXPECT_FALSE(GlobalUnlock(hUnlocked)); },
         "nubo:kernel:warn: GlobalUnlock: block 0x" + Hex(hUnlocked) + " is not locked"},
        {"4: a block grown past the largest", [&] { EXPECT_EQ(GlobalReAlloc(hLive, 0x01000001, 0), 0); },
         "nubo:kernel:warn: ResizeBlock: 16777217 bytes is more than a block holds (16777216)"},
        {"5: a stock object freed", [&] { EXPECT_FALSE(nubo::HandleFree(hStock, nubo::Kind::Brush)); },
         "nubo:kernel:warn: HandleFree: brush 0x" + Hex(hStock) + " is a stock object: it is never freed"},
        {"6: a made-up HFILE read", [&] { EXPECT_EQ(_lread(200, out, 1), static_cast<UINT>(HFILE_ERROR)); },
         "nubo:kernel:warn: _lread: HFILE 200 is not open (closed, or never opened)"},
        {"7: a procedure instance never made freed", [&] { FreeProcInstance(reinterpret_cast<FARPROC>(&std::abort)); },
         "nubo:kernel:warn: FreeProcInstance: a procedure instance that was never made, or is freed already"},
        {"8: an integer that is no instance", [&] { EXPECT_EQ(GetModuleHandle(MAKEINTRESOURCE(hLive)), 0); },
         "nubo:kernel:warn: GetModuleHandle: 0x" + Hex(hLive) + " is a global, not a module"},
        {"9: an unknown wvsprintf conversion", [&] { EXPECT_EQ(wsprintf(out, "%q"), 1); },
         "nubo:kernel:fixme: wvsprintf: conversion %q is not implemented: the character is printed"},
        {"10: a line break in a value, which is never quoted",
         [&] { EXPECT_FALSE(WritePrivateProfileString("Screen Saver", "Password", "AB\r\nCD", "x.ini")); },
         "nubo:kernel:warn: WriteProfile: a line break in the value: not written (section [Screen Saver])"},
        {"11: a ']' in a section, which is not repeated",
         [&] { EXPECT_FALSE(WritePrivateProfileString("a]b", "k", "1", "x.ini")); },
         "nubo:kernel:warn: WriteProfile: a ']' in the section name: not written"},
    };
    for (const Row& r : rows) {
        Listen();  // each row from silence: 10 and 11 share a site
        lines.clear();
        r.call();
        r.call();  // the same call site: said already
        ASSERT_EQ(lines.size(), 1u) << r.what;
        EXPECT_EQ(lines[0], r.line) << r.what;
    }
    GlobalFree(hUnlocked);
    GlobalFree(hLive);
}

TEST_F(KernelDebugSites, AValidCallSaysNothing) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_NE(GlobalLock(h), nullptr);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GlobalSize(h), 16u);
    EXPECT_EQ(GlobalFree(h), 0);
    EXPECT_EQ(GlobalFree(0), 0);  // 0 is the caller's to see
    char out[16];
    EXPECT_EQ(wsprintf(out, "%d%%", 5), 2);
    EXPECT_TRUE(lines.empty()) << lines[0];
}

// The reset that every PlatformStop does takes the channels back to what
// NUBO_DEBUG said (nothing, in these tests), lets every site speak again
// and sends lines to standard error again.
TEST_F(KernelDebugSites, KernelResetGoesBackToTheEnvironment) {
    ASSERT_EQ(std::getenv("NUBO_DEBUG"), nullptr) << "run without NUBO_DEBUG";
    char out[4];
    wsprintf(out, "%q");
    ASSERT_EQ(lines.size(), 1u);
    nubo::KernelReset();
    EXPECT_FALSE(nubo::DebugChannelOn(nubo::DebugChannel::kernel));
    nubo::DebugChannelsSet("kernel");
    ::testing::internal::CaptureStderr();
    wsprintf(out, "%q");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "nubo:kernel:fixme: wvsprintf: conversion %q is not implemented: the character is printed\n");
    EXPECT_EQ(lines.size(), 1u) << "the test's sink went with the reset";
}

}  // namespace
