// The headless backend's start-up picture and frames.  A run that keeps no
// frames never holds a screen of its own: the built-in desktop is drawn
// straight into the platform's capture; every other run sees the picture
// exactly as before, whenever it asks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend/headless/desktop.h"
#include "platform/backend/headless/headless.h"

namespace {

using nubo::HeadlessBackend;

std::vector<uint32_t> Builtin(int cx, int cy) {
    std::vector<uint32_t> px(size_t(cx) * size_t(cy));
    nubo::DrawBuiltinDesktop(px.data(), cx, cy);
    return px;
}

TEST(HeadlessFrames, TheBuiltinDesktopReachesEveryCaptureTheSame) {
    const int cx = 96, cy = 70;
    const std::vector<uint32_t> want = Builtin(cx, cy);
    struct Case {
        const char* what;
        bool keep;   // KeepFrames
        int stride;  // of the capture buffer
    } cases[] = {
        {"1: frames kept", true, cx},
        {"2: no frames, the screen's own stride", false, cx},
        {"3: no frames, a wider buffer", false, cx + 5},
    };
    for (const Case& c : cases) {
        HeadlessBackend b(cx, cy);
        b.KeepFrames(c.keep);
        std::vector<uint32_t> got(size_t(c.stride) * size_t(cy), 0xABCDEF);
        b.CaptureScreen(got.data(), c.stride);
        for (int y = 0; y < cy; ++y) {
            for (int x = 0; x < cx; ++x)
                ASSERT_EQ(got[size_t(y * c.stride + x)], want[size_t(y * cx + x)]) << c.what << " at " << x << "," << y;
            for (int x = cx; x < c.stride; ++x) ASSERT_EQ(got[size_t(y * c.stride + x)], 0xABCDEFu) << c.what;
        }
        // Kept, the frame is the picture; let go, there is none, and a
        // second capture gives nothing more.
        EXPECT_EQ(b.Frame().empty(), !c.keep) << c.what;
        if (c.keep) {
            EXPECT_EQ(b.Frame(), want) << c.what;
        }
        std::vector<uint32_t> again(size_t(c.stride) * size_t(cy), 0x123456);
        b.CaptureScreen(again.data(), c.stride);
        EXPECT_EQ(again[0], c.keep ? want[0] : 0x123456u) << c.what;
    }
}

TEST(HeadlessFrames, TheStartUpPictureIsThereBeforeAnythingAsksForIt) {
    // Read before the platform starts, the screen is the start-up picture,
    // drawn on first need; a recording starts from it.
    HeadlessBackend b(40, 30);
    EXPECT_EQ(b.Pixel(0, 0), Builtin(40, 30)[0]);
    EXPECT_EQ(b.Frame(), Builtin(40, 30));
    // A picture set, then the built-in one again.
    const uint32_t pic[] = {7, 8, 9, 10};
    b.SetDesktop(pic, 2, 2);
    EXPECT_EQ(b.Pixel(19, 14), 7u);
    b.UseBuiltinDesktop();
    EXPECT_EQ(b.Frame(), Builtin(40, 30));
    // Never drawn at all: switching back and forth costs nothing and still shows right.
    HeadlessBackend c(40, 30);
    c.SetDesktop(pic, 2, 2);
    c.UseBuiltinDesktop();
    c.KeepFrames(false);
    std::vector<uint32_t> got(40 * 30);
    c.CaptureScreen(got.data(), 40);
    EXPECT_EQ(got, Builtin(40, 30));
    std::string err;
    EXPECT_FALSE(c.Record("/tmp/never.gif", &err)) << "no frames to record once let go";
}

}  // namespace
