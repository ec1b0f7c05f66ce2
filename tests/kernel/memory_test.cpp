// Global memory: movable blocks by handle.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>

#include "platform/kernel/handles.h"
#include "platform/kernel/memory.h"

namespace {

// An n of 0 gives true without reading p, so the result says something only about a block known to
// have bytes.
bool AllBytes(const void* p, std::size_t n, uint8_t v) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (std::size_t i = 0; i < n; ++i) {
        if (b[i] != v) return false;
    }
    return true;
}

class MemoryTest : public ::testing::Test {
protected:
    // Runs after each test. It doesn't reset the handle table, so a block left behind would be
    // counted again after the tests that follow in the same process. Only globals are counted;
    // handles of other kinds are for the test to free.
    void TearDown() override { EXPECT_EQ(nubo::HandleLiveCount(nubo::Kind::Global), 0u) << "a block leaked"; }
};

TEST_F(MemoryTest, GhndZeroFills) {
    // Dirty the heap first so that zeros are not an accident.
    HGLOBAL dirty = GlobalAlloc(GMEM_MOVEABLE, 4096);
    // The dirty block is larger than the 4000 bytes asked for next, so the heap may well hand the
    // same memory back.
    std::memset(GlobalLock(dirty), 0xEE, 4096);
    GlobalUnlock(dirty);
    GlobalFree(dirty);

    HGLOBAL h = GlobalAlloc(GHND, 4000);
    ASSERT_NE(h, NULL);
    EXPECT_TRUE(AllBytes(GlobalLock(h), GlobalSize(h), 0));
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), NULL);
}

TEST_F(MemoryTest, SizesRoundUpToSixteen) {
    struct Row {
        // A size is the request rounded up to a multiple of 16: 40 needs three units, 48 bytes,
        // and 100001 needs 6251, 100016 bytes. The rows around 65536 would show a size cut to 16
        // bits.
        DWORD ask, size;
    } rows[] = {{1, 16}, {15, 16}, {16, 16}, {17, 32}, {40, 48}, {65535, 65536}, {65536, 65536}, {100001, 100016}};
    for (const Row& r : rows) {
        HGLOBAL h = GlobalAlloc(GHND, r.ask);
        ASSERT_NE(h, NULL) << r.ask;
        EXPECT_EQ(GlobalSize(h), r.size) << r.ask;
        GlobalFree(h);
    }
    EXPECT_EQ(GlobalAlloc(GHND, nubo::kGlobalMaxBlock + 1), NULL);
    // Rounding this up in 32 bits would wrap: 0xFFFFFFFF + 15 is 14, which rounds to a size of 0.
    // It must be refused, not turned into a tiny block.
    EXPECT_EQ(GlobalAlloc(GHND, 0xFFFFFFFFu), NULL);
}

TEST_F(MemoryTest, BlocksAboveSixtyFourKilobytes) {
    const DWORD n = 300000;
    HGLOBAL h = GlobalAlloc(GHND, n);
    ASSERT_NE(h, NULL);
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    for (DWORD i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(i * 13);
    GlobalUnlock(h);
    // The contents must survive a time with no lock held, and the pointer is taken afresh because
    // the old one ended with the unlock.
    p = static_cast<uint8_t*>(GlobalLock(h));
    EXPECT_EQ(p[0x10000], static_cast<uint8_t>(0x10000 * 13));
    EXPECT_EQ(p[n - 1], static_cast<uint8_t>((n - 1) * 13));
    GlobalUnlock(h);
    GlobalFree(h);
}

TEST_F(MemoryTest, ReAllocZeroInitKeepsOldBytesAndZeroesNewOnes) {
    HGLOBAL h = GlobalAlloc(GHND, 40);
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    // Values 1 to 40, none of them zero, so a kept byte can't be mistaken for a cleared one.
    for (int i = 0; i < 40; ++i) p[i] = static_cast<uint8_t>(i + 1);
    GlobalUnlock(h);
    ASSERT_EQ(GlobalReAlloc(h, 100000, GMEM_MOVEABLE | GMEM_ZEROINIT), h);  // the handle stays
    EXPECT_GE(GlobalSize(h), 100000u);
    p = static_cast<uint8_t*>(GlobalLock(h));
    for (int i = 0; i < 40; ++i) ASSERT_EQ(p[i], i + 1) << i;
    EXPECT_TRUE(AllBytes(p + 40, GlobalSize(h) - 40, 0));
    GlobalUnlock(h);

    // Shrink, then grow again: the bytes that come back are zero too.
    ASSERT_EQ(GlobalReAlloc(h, 20, GMEM_MOVEABLE), h);
    EXPECT_EQ(GlobalSize(h), 32u);
    p = static_cast<uint8_t*>(GlobalLock(h));
    for (int i = 0; i < 20; ++i) ASSERT_EQ(p[i], i + 1) << i;
    // A request for 20 gives a block of 32, so bytes 20 to 31 are still the program's to write.
    std::memset(p + 20, 0x77, 12);
    GlobalUnlock(h);
    ASSERT_EQ(GlobalReAlloc(h, 64, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
    p = static_cast<uint8_t*>(GlobalLock(h));
    for (int i = 0; i < 20; ++i) ASSERT_EQ(p[i], i + 1) << i;
    // Only bytes 32 to 63 are new. Of these, 32 to 39 held 33 to 40 before the shrink, so stale
    // contents would show here. Bytes 20 to 31 were inside the old block, and nothing is asserted
    // about them.
    EXPECT_TRUE(AllBytes(p + 32, 32, 0));
    GlobalUnlock(h);
    GlobalFree(h);
}

TEST_F(MemoryTest, LockCounts) {
    HGLOBAL h = GlobalAlloc(GHND, 10);
    EXPECT_EQ(nubo::GlobalLockCount(h), 0u);
    void* a = GlobalLock(h);
    void* b = GlobalLock(h);
    EXPECT_EQ(a, b);
    EXPECT_EQ(nubo::GlobalLockCount(h), 2u);
    // The low byte of the flags is the lock count.
    EXPECT_EQ(GlobalFlags(h) & 0xFF, 2u);
    EXPECT_TRUE(GlobalUnlock(h));   // still locked once
    EXPECT_FALSE(GlobalUnlock(h));  // now unlocked
    // The count stops at 0; one unlock too many must not wrap it round.
    EXPECT_FALSE(GlobalUnlock(h));  // not locked at all
    EXPECT_EQ(nubo::GlobalLockCount(h), 0u);
    GlobalFree(h);
}

TEST_F(MemoryTest, LockedBlockNeverMoves) {
    // A pointer from GlobalLock stays valid until GlobalUnlock, whatever
    // GlobalReAlloc is asked in between.
    HGLOBAL h = GlobalAlloc(GHND, 1000);
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    p[0] = 42;
    // Shrinking keeps the block in place.
    EXPECT_EQ(GlobalReAlloc(h, 100, 0), h);
    EXPECT_EQ(GlobalReAlloc(h, 100, GMEM_MOVEABLE), h);
    // This second lock only reads the address again; the unlock after it brings the count back to
    // one, so the block is still locked for the growth below.
    EXPECT_EQ(GlobalLock(h), p);
    GlobalUnlock(h);
    // Growing a locked block cannot keep it in place: refused.
    EXPECT_EQ(GlobalReAlloc(h, 100000, 0), NULL);
    EXPECT_EQ(GlobalReAlloc(h, 100000, GMEM_MOVEABLE | GMEM_ZEROINIT), NULL);
    p[99] = 7;  // still writable (ASan would object otherwise)
    EXPECT_EQ(p[0], 42);
    // 100 rounded up to 16s: the shrink took effect and the two refused growths changed nothing.
    EXPECT_EQ(GlobalSize(h), 112u);
    GlobalUnlock(h);
    // Unlocked, it grows.
    EXPECT_EQ(GlobalReAlloc(h, 100000, GMEM_MOVEABLE), h);
    // Without a lock the block was free to move, so the old p can't be used any more.
    p = static_cast<uint8_t*>(GlobalLock(h));
    EXPECT_EQ(p[0], 42);
    EXPECT_EQ(p[99], 7);
    GlobalUnlock(h);
    GlobalFree(h);
}

TEST_F(MemoryTest, ModifyChangesFlagsOnly) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 10);
    // With GMEM_MODIFY the size argument is ignored: 99999 is asked, yet the block keeps the 16
    // bytes that its first request for 10 gave it.
    EXPECT_EQ(GlobalReAlloc(h, 99999, GMEM_MODIFY | GMEM_DISCARDABLE | GMEM_MOVEABLE), h);
    EXPECT_EQ(GlobalSize(h), 16u);
    EXPECT_EQ(GlobalFlags(h) & GMEM_DISCARDABLE, unsigned{GMEM_DISCARDABLE});
    GlobalFree(h);
}

TEST_F(MemoryTest, FreeResult) {
    HGLOBAL h = GlobalAlloc(GHND, 10);
    EXPECT_EQ(GlobalFree(h), NULL);  // success
    EXPECT_EQ(GlobalFree(h), h);     // stale: failure gives the handle back
    EXPECT_EQ(GlobalFree(NULL), NULL);
}

TEST_F(MemoryTest, EveryCallRefusesBadHandles) {
    int dummy = 0;
    struct Brush : nubo::Object {};
    uint16_t brush = nubo::HandleAlloc(nubo::Kind::Brush, std::make_unique<Brush>());
    HGLOBAL stale = GlobalAlloc(GHND, 10);
    GlobalFree(stale);
    // Null, a freed block, a live handle of another kind, and a number that no call here returned.
    for (HGLOBAL bad : {HGLOBAL{0}, stale, HGLOBAL{brush}, HGLOBAL{0xFFF0}}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(GlobalLock(bad), nullptr);
        EXPECT_FALSE(GlobalUnlock(bad));
        EXPECT_EQ(GlobalSize(bad), 0u);
        EXPECT_EQ(GlobalFlags(bad), 0u);
        EXPECT_EQ(GlobalReAlloc(bad, 100, GMEM_MOVEABLE), NULL);
        EXPECT_EQ(GlobalReAlloc(bad, 100, GMEM_MODIFY), NULL);
        EXPECT_EQ(nubo::GlobalLockCount(bad), 0u);
        // For 0 the result is 0 on success and failure alike, so it would prove nothing.
        if (bad) {
            EXPECT_EQ(GlobalFree(bad), bad);
        }
    }
    EXPECT_NE(nubo::HandleGet(brush, nubo::Kind::Brush), nullptr);  // untouched
    nubo::HandleFree(brush, nubo::Kind::Brush);
    (void)dummy;
}

TEST_F(MemoryTest, HmemcpyAcrossSixtyFourKilobytes) {
    const long n = 200000;
    // One spare byte at each end of dst stays 0xCC unless the copy strays outside its n bytes.
    std::vector<uint8_t> src(n), dst(n + 2, 0xCC);
    // Mixing in the second byte makes neighbouring stretches of 256 bytes differ: byte 0 is 0,
    // byte 256 is 1.
    for (long i = 0; i < n; ++i) src[i] = static_cast<uint8_t>(i ^ (i >> 8));
    hmemcpy(dst.data() + 1, src.data(), n);
    EXPECT_EQ(dst[0], 0xCC);
    EXPECT_EQ(dst[n + 1], 0xCC);
    EXPECT_TRUE(std::equal(src.begin(), src.end(), dst.begin() + 1));
    // Overlapping copies move like memmove.
    hmemcpy(dst.data() + 2, dst.data() + 1, 70000);
    EXPECT_TRUE(std::equal(src.begin(), src.begin() + 70000, dst.begin() + 2));
    // Nothing for no bytes, a negative count or a null pointer.
    hmemcpy(dst.data(), src.data(), 0);
    hmemcpy(dst.data(), src.data(), -5);
    hmemcpy(nullptr, src.data(), 10);
    EXPECT_EQ(dst[0], 0xCC);
}

TEST_F(MemoryTest, PlainAllocationIsNotZeroed) {
    // Without GMEM_ZEROINIT the bytes are a pattern, so that a program that
    // forgets to ask for zeros is noticed.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 64);
    EXPECT_FALSE(AllBytes(GlobalLock(h), 64, 0));
    GlobalUnlock(h);
    GlobalFree(h);
}

}  // namespace
