// The kernel under a heap that runs out: this program replaces operator new
// with one that counts the bytes it holds and can be told to fail.  Every
// kernel call that allocates must then fail the way Windows reports it (NULL,
// 0, FALSE, the default), never throw, and leave nothing half done; and the
// profile reader must cost the same small memory for a file of any length.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "tests/kernel/windir.h"

#include <windows.h>

#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/warn.h"

// ---- The counting heap -----------------------------------------------------
//
// Each block carries its size in a header, so that the bytes held are known at
// every moment.  While armed, allocation number failFrom (1 = the next one)
// and every one after it fail.

namespace {

constexpr std::size_t kHeader = 16;  // keeps the block aligned for anything new gives

struct Heap {
    std::size_t held = 0;
    std::size_t peak = 0;
    long calls = 0;
    long failFrom = 0;  // 0: never fail
};

Heap g_heap;

void* Allocate(std::size_t n) noexcept {
    ++g_heap.calls;
    if (g_heap.failFrom > 0 && g_heap.calls >= g_heap.failFrom) return nullptr;
    auto* p = static_cast<unsigned char*>(std::malloc(n + kHeader));
    if (!p) return nullptr;
    *reinterpret_cast<std::size_t*>(p) = n;
    g_heap.held += n;
    if (g_heap.held > g_heap.peak) g_heap.peak = g_heap.held;
    return p + kHeader;
}

void Release(void* q) noexcept {
    if (!q) return;
    auto* p = static_cast<unsigned char*>(q) - kHeader;
    g_heap.held -= *reinterpret_cast<std::size_t*>(p);
    std::free(p);
}

}  // namespace

void* operator new(std::size_t n) {
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace {

// Runs fn with allocations failing from the nth on; true when fn made fewer
// than n allocations (so nothing failed and the sweep is complete).
bool RunFailingFrom(long n, const std::function<void()>& fn) {
    g_heap.calls = 0;
    g_heap.failFrom = n;
    fn();
    g_heap.failFrom = 0;
    return g_heap.calls < n;
}

// The most bytes held at once while fn ran, beyond what was held before.
std::size_t PeakOf(const std::function<void()>& fn) {
    std::size_t base = g_heap.held;
    g_heap.peak = base;
    fn();
    return g_heap.peak - base;
}

class AllocTest : public WindowsDirTest {
protected:
    void TearDown() override {
        g_heap.failFrom = 0;
        EXPECT_EQ(nubo::HandleLiveTotal(), 0u) << "a handle leaked";
        EXPECT_EQ(nubo::OpenFileCount(), 0) << "a file was left open";
        WindowsDirTest::TearDown();
    }

    // Calls call with allocations failing from the 1st, 2nd, ... on, until
    // one run allocates no more than it was allowed.  call returns whether it
    // succeeded, and only it runs with the heap armed; prepare and check run
    // before and after each call.
    void Sweep(
        const char* what, const std::function<bool()>& call, const std::function<void(bool ok)>& check,
        const std::function<void()>& prepare = [] {}) {
        SCOPED_TRACE(what);
        for (long n = 1; n < 100000; ++n) {
            prepare();
            bool ok = false, complete = false;
            try {
                complete = RunFailingFrom(n, [&] { ok = call(); });
            } catch (const std::bad_alloc&) {
                g_heap.failFrom = 0;
                FAIL() << "std::bad_alloc escaped when allocation " << n << " failed";
            }
            SCOPED_TRACE(testing::Message() << "failing from allocation " << n);
            check(ok);
            if (complete) {
                EXPECT_TRUE(ok) << "with no allocation failing, the call still failed";
                return;
            }
        }
        FAIL() << "the call never completed";
    }
};

TEST_F(AllocTest, GlobalMemoryFailsWithNull) {
    HGLOBAL h = NULL;
    Sweep(
        "GlobalAlloc", [&] { return (h = GlobalAlloc(GHND, 100)) != NULL; },
        [&](bool ok) {
            if (ok) {
                EXPECT_EQ(GlobalSize(h), 112u);
            }
            GlobalFree(h);
        });
    h = GlobalAlloc(GHND, 16);
    ASSERT_NE(h, NULL);
    Sweep(
        "GlobalReAlloc", [&] { return GlobalReAlloc(h, 100000, GMEM_MOVEABLE | GMEM_ZEROINIT) != NULL; },
        [&](bool ok) {
            // A failed reallocation leaves the block as it was.
            EXPECT_EQ(GlobalSize(h), ok ? 100000u : 16u);
            GlobalReAlloc(h, 16, GMEM_MOVEABLE);
        });
    GlobalFree(h);
}

TEST_F(AllocTest, ProfileCallsFailWithTheDefault) {
    const std::string before = "[Screen Saver.Nubo]\r\nPWProtected=1\r\nClear=0\r\n[ScreenSaver]\r\nPassword=AB\r\n";
    WriteFile("control.ini", before);
    UINT v = 0;
    Sweep(
        "GetPrivateProfileInt",
        [&] { return (v = GetPrivateProfileInt("Screen Saver.Nubo", "PWProtected", 7, "control.ini")) == 1; },
        [&](bool ok) { EXPECT_EQ(v, ok ? 1u : 7u); });
    char buf[64];
    int n = 0;
    Sweep(
        "GetPrivateProfileString",
        [&] {
            n = GetPrivateProfileString("ScreenSaver", "Password", "def", buf, sizeof buf, "control.ini");
            return n == 2;
        },
        [&](bool ok) {
            EXPECT_EQ(std::string(buf), ok ? "AB" : "def");
            EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));
        });
    Sweep(
        "GetPrivateProfileString keys",
        [&] {
            return (n = GetPrivateProfileString("Screen Saver.Nubo", NULL, "d", buf, sizeof buf, "control.ini")) == 18;
        },
        [&](bool ok) {
            if (ok)
                EXPECT_EQ(std::string(buf, 18), std::string("PWProtected\0Clear\0", 18));
            else
                EXPECT_EQ(std::string(buf), "d");
        });
    std::string after = before;
    after.replace(after.find("Clear=0"), 7, "Clear=1");
    Sweep(
        "WritePrivateProfileString",
        [&] { return WritePrivateProfileString("Screen Saver.Nubo", "Clear", "1", "control.ini") != FALSE; },
        [&](bool ok) {
            // The file is the old one or the new one, whole, and no temporary
            // file is left beside it.
            EXPECT_EQ(ReadFile("control.ini"), ok ? after : before);
            std::string names = Listing();
            EXPECT_TRUE(names == "control.ini control.ini.lock " || names == "control.ini ") << names;
        },
        [&] { WriteFile("control.ini", before); });
}

TEST_F(AllocTest, FileCallsFailWithAnError) {
    WriteFile("data.bin", "abc");
    OFSTRUCT of;
    HFILE hf = HFILE_ERROR;
    auto close = [&](bool ok) {
        if (ok) _lclose(hf);
    };
    Sweep(
        "OpenFile", [&] { return (hf = OpenFile("data.bin", &of, OF_READ)) != HFILE_ERROR; },
        [&](bool ok) {
            if (!ok) {
                EXPECT_NE(of.nErrCode, 0);
            }
            close(ok);
        });
    Sweep(
        "_lopen", [&] { return (hf = _lopen("data.bin", OF_READ)) != HFILE_ERROR; }, close);
    Sweep(
        "_lcreat", [&] { return (hf = _lcreat("new.bin", 0)) != HFILE_ERROR; }, close);
    char dir[512];
    Sweep(
        "GetWindowsDirectory", [&] { return GetWindowsDirectory(dir, sizeof dir) != 0; },
        [&](bool ok) {
            if (ok) {
                EXPECT_EQ(std::string(dir), dir_);
            }
        });
}

TEST_F(AllocTest, ProfileReadsCostTheSameForAFileOfAnyLength) {
    // One section of 8 MiB of blank lines, then the settings; and a second
    // file whose section is one 8 MiB line.  A reader that keeps the lines
    // (or the file) holds megabytes; one that scans holds a few kilobytes.
    constexpr std::size_t kBig = 8u << 20;
    {
        std::ofstream f(Path("blank.ini"), std::ios::binary);
        f << "[Screen Saver.Nubo]\n" << std::string(kBig, '\n') << "PWProtected=1\nClear=0\n";
        std::ofstream g(Path("long.ini"), std::ios::binary);
        g << "[s]\n" << std::string(kBig, 'x') << "\nk=" << std::string(kBig, '7') << " v\n";
    }
    constexpr std::size_t kSmall = 256 * 1024;
    char buf[64];
    UINT pw = 0, clear = 1, k = 0;
    int n = 0, keys = 0;
    EXPECT_LT(PeakOf([&] { pw = GetPrivateProfileInt("Screen Saver.Nubo", "PWProtected", 0, "blank.ini"); }), kSmall);
    EXPECT_LT(PeakOf([&] { clear = GetPrivateProfileInt("Screen Saver.Nubo", "Clear", 1, "blank.ini"); }), kSmall);
    EXPECT_LT(
        PeakOf([&] { keys = GetPrivateProfileString("Screen Saver.Nubo", NULL, "", buf, sizeof buf, "blank.ini"); }),
        kSmall);
    EXPECT_LT(PeakOf([&] { k = GetPrivateProfileInt("s", "k", 0, "long.ini"); }), kSmall);
    EXPECT_LT(PeakOf([&] { n = GetPrivateProfileString("s", "k", "", buf, sizeof buf, "long.ini"); }), kSmall);
    EXPECT_EQ(pw, 1u);
    EXPECT_EQ(clear, 0u);
    EXPECT_EQ(keys, 18);  // "PWProtected\0Clear\0"
    // 8 Mi sevens read as a 16-bit number: only the last 16 digits count.
    EXPECT_EQ(k, nubo::profile::ReadInt("7777777777777777"));
    EXPECT_EQ(n, 63);
    EXPECT_EQ(std::string(buf), std::string(63, '7'));
}

}  // namespace
