// The object table and failure injection.
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>

#include "platform/kernel/fail.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/kernel.h"

namespace {

using nubo::Kind;

struct Probe : nubo::Object {
    explicit Probe(int* alive) : alive_(alive) { ++*alive_; }
    ~Probe() override { --*alive_; }
    int* alive_;
};

// An object that frees another handle when it is destroyed, as a DC frees
// what it owns.
struct Owner : nubo::Object {
    uint16_t child = 0;
    ~Owner() override { nubo::HandleFree(child, Kind::Bitmap); }
};

TEST(Handles, NullStaleAndWrongKindAreRefused) {
    int alive = 0;
    uint16_t h = nubo::HandleAlloc(Kind::Brush, std::make_unique<Probe>(&alive));
    ASSERT_NE(h, 0);
    EXPECT_NE(nubo::HandleGet(h, Kind::Brush), nullptr);
    EXPECT_EQ(nubo::HandleKind(h), Kind::Brush);
    // Wrong kind.
    EXPECT_EQ(nubo::HandleGet(h, Kind::Pen), nullptr);
    EXPECT_FALSE(nubo::HandleFree(h, Kind::Pen));
    EXPECT_EQ(alive, 1);
    // Null and made-up values.
    for (uint16_t bad : {uint16_t{0}, uint16_t(h + 1), uint16_t{0x7FFF}, uint16_t{0xFFFF}}) {
        EXPECT_EQ(nubo::HandleGet(bad, Kind::Brush), nullptr) << bad;
        EXPECT_EQ(nubo::HandleKind(bad), Kind::None) << bad;
        EXPECT_FALSE(nubo::HandleFree(bad, Kind::Brush)) << bad;
    }
    // Freed: the object is destroyed and the handle is stale.
    EXPECT_TRUE(nubo::HandleFree(h, Kind::Brush));
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(nubo::HandleGet(h, Kind::Brush), nullptr);
    EXPECT_FALSE(nubo::HandleFree(h, Kind::Brush));
    // A free slot is of no kind, and "no kind" frees nothing.
    EXPECT_FALSE(nubo::HandleFree(h, Kind::None));
    EXPECT_FALSE(nubo::HandleFree(0, Kind::None));
    EXPECT_EQ(nubo::HandleLiveCount(Kind::None), 0u);
}

TEST(Handles, LiveCountsByKind) {
    int alive = 0;
    std::vector<uint16_t> pens;
    for (int i = 0; i < 5; ++i) pens.push_back(nubo::HandleAlloc(Kind::Pen, std::make_unique<Probe>(&alive)));
    uint16_t font = nubo::HandleAlloc(Kind::Font, std::make_unique<Probe>(&alive));
    EXPECT_EQ(nubo::HandleLiveCount(Kind::Pen), 5u);
    EXPECT_EQ(nubo::HandleLiveCount(Kind::Font), 1u);
    EXPECT_EQ(nubo::HandleLiveCount(Kind::Brush), 0u);
    EXPECT_EQ(nubo::HandleLiveTotal(), 6u);
    // Permanent (stock) objects are not counted and cannot be freed.
    nubo::HandleMarkPermanent(font);
    nubo::HandleMarkPermanent(font);  // twice changes nothing
    EXPECT_TRUE(nubo::HandleIsPermanent(font));
    EXPECT_EQ(nubo::HandleLiveCount(Kind::Font), 0u);
    EXPECT_FALSE(nubo::HandleFree(font, Kind::Font));
    EXPECT_NE(nubo::HandleGet(font, Kind::Font), nullptr);
    for (uint16_t h : pens) EXPECT_TRUE(nubo::HandleFree(h, Kind::Pen));
    EXPECT_EQ(nubo::HandleLiveTotal(), 0u);
    EXPECT_EQ(alive, 1);
}

TEST(Handles, DestructorMayFreeOtherHandles) {
    int alive = 0;
    auto owner = std::make_unique<Owner>();
    owner->child = nubo::HandleAlloc(Kind::Bitmap, std::make_unique<Probe>(&alive));
    uint16_t h = nubo::HandleAlloc(Kind::Dc, std::move(owner));
    EXPECT_EQ(nubo::HandleLiveTotal(), 2u);
    EXPECT_TRUE(nubo::HandleFree(h, Kind::Dc));
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(nubo::HandleLiveTotal(), 0u);
}

TEST(Handles, FreedHandlesAreReusedLate) {
    int alive = 0;
    uint16_t h = nubo::HandleAlloc(Kind::Menu, std::make_unique<Probe>(&alive));
    ASSERT_TRUE(nubo::HandleFree(h, Kind::Menu));
    // Many allocations later the old value is still not handed out again.
    std::vector<uint16_t> live;
    for (int i = 0; i < 2000; ++i) {
        uint16_t n = nubo::HandleAlloc(Kind::Menu, std::make_unique<Probe>(&alive));
        EXPECT_NE(n, h);
        live.push_back(n);
    }
    for (uint16_t n : live) nubo::HandleFree(n, Kind::Menu);
}

TEST(Handles, NeverTheSpecialWindowValues) {
    // HWND_BOTTOM (1), HWND_NOTOPMOST (0xFFFE) and HWND_TOPMOST (0xFFFF) mean
    // something to SetWindowPos, so no object may have them as its handle.
    int alive = 0;
    // A slot freed once, then "freed" again as no kind, must come back once only.
    uint16_t once = nubo::HandleAlloc(Kind::Window, std::make_unique<Probe>(&alive));
    ASSERT_TRUE(nubo::HandleFree(once, Kind::Window));
    EXPECT_FALSE(nubo::HandleFree(once, Kind::None));
    std::set<uint16_t> seen;
    for (;;) {
        uint16_t h = nubo::HandleAlloc(Kind::Window, std::make_unique<Probe>(&alive));
        if (h == 0) break;
        ASSERT_TRUE(seen.insert(h).second) << "handed out twice: " << h;
        ASSERT_LT(seen.size(), 70000u);
    }
    EXPECT_EQ(seen.count(HWND_BOTTOM), 0u);
    EXPECT_EQ(seen.count(HWND_NOTOPMOST), 0u);
    EXPECT_EQ(seen.count(HWND_TOPMOST), 0u);
    EXPECT_GT(seen.size(), 65000u);
    // A full table refuses, and frees make room again.
    EXPECT_EQ(nubo::HandleAlloc(Kind::Window, std::make_unique<Probe>(&alive)), 0);
    uint16_t some = *seen.begin();
    ASSERT_TRUE(nubo::HandleFree(some, Kind::Window));
    EXPECT_EQ(nubo::HandleAlloc(Kind::Window, std::make_unique<Probe>(&alive)), some);
    for (uint16_t h : seen) nubo::HandleFree(h, Kind::Window);
    EXPECT_EQ(alive, 0);
}

TEST(Handles, KindNames) {
    EXPECT_STREQ(nubo::KindName(Kind::Global), "global");
    EXPECT_STREQ(nubo::KindName(Kind::Menu), "menu");
    EXPECT_STREQ(nubo::KindName(Kind::Count), "?");
}

class FailTest : public ::testing::Test {
protected:
    void TearDown() override { nubo::KernelReset(); }

    // Which of the next n calls of service fail, as a string of 0 and 1.
    static std::string Pattern(const char* service, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += nubo::FailHere(service) ? '1' : '0';
        return s;
    }
};

TEST_F(FailTest, NthCountAndForever) {
    struct Row {
        int nth, count;
        const char* want;
    } rows[] = {
        /* 1 */ {1, 1, "10000000"},
        /* 2 */ {3, 1, "00100000"},
        /* 3 */ {3, 2, "00110000"},
        /* 4 */ {2, -1, "01111111"},
        /* 5 */ {1, 0, "00000000"},
    };
    for (const Row& r : rows) {
        nubo::FailNth("GlobalAlloc", r.nth, r.count);
        EXPECT_EQ(Pattern("GlobalAlloc", 8), r.want) << r.nth << "," << r.count;
        EXPECT_EQ(nubo::FailCalls("GlobalAlloc"), 8);
    }
}

TEST_F(FailTest, ServicesAreIndependentAndResettable) {
    EXPECT_EQ(Pattern("GlobalLock", 3), "000");  // nothing armed: nothing fails or counts
    EXPECT_EQ(nubo::FailCalls("GlobalLock"), 0);
    nubo::FailNth("GlobalLock", 2);
    EXPECT_EQ(Pattern("GlobalAlloc", 3), "000");
    EXPECT_EQ(nubo::FailCalls("GlobalAlloc"), 0);
    EXPECT_EQ(Pattern("GlobalLock", 3), "010");
    // Arming again starts counting afresh.
    nubo::FailNth("GlobalLock", 1);
    EXPECT_EQ(Pattern("GlobalLock", 2), "10");
    nubo::FailReset();
    EXPECT_EQ(Pattern("GlobalLock", 3), "000");
    EXPECT_EQ(nubo::FailCalls("GlobalLock"), 0);
}

TEST_F(FailTest, AllocationFailsTheDocumentedWay) {
    nubo::FailNth("GlobalAlloc", 1);
    EXPECT_EQ(GlobalAlloc(GHND, 10), NULL);
    HGLOBAL h = GlobalAlloc(GHND, 10);
    ASSERT_NE(h, NULL);
    nubo::FailNth("GlobalLock", 1);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalFlags(h) & 0xFF, 0u);  // a failed lock does not count
    nubo::FailNth("GlobalReAlloc", 1);
    EXPECT_EQ(GlobalReAlloc(h, 100, GMEM_MOVEABLE), NULL);
    EXPECT_EQ(GlobalSize(h), 16u);  // the block is as it was
    EXPECT_EQ(GlobalFree(h), NULL);
}

}  // namespace
