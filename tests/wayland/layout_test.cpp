// The saver's screen over Wayland outputs, and which buffer pixels show
// which saver pixels.

#include <gtest/gtest.h>

#include "platform/backend/wayland/layout.h"

namespace {

using namespace nubo::wl;

// The box runs from the smallest left and top to the largest right and bottom, divided by n. With
// one output left of the origin, x goes from -1280 to 1920, which is 3200 wide, and y from 0 to
// 200 + 1024 = 1224.
TEST(WaylandSpan, TheBoxAroundTheOutputsInSaverPixels) {
    struct Row {
        const char* name;
        std::vector<Place> places;
        int n;
        Span want;
    } rows[] = {
        {"one", {{0, 0, 1920, 1080}}, 1, {0, 0, 1920, 1080}},
        {"side by side, unequal", {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}, 1, {0, 0, 3200, 1080}},
        {"one left of the origin", {{-1280, 200, 1280, 1024}, {0, 0, 1920, 1080}}, 1, {-1280, 0, 3200, 1224}},
        {"stacked", {{0, 0, 640, 480}, {0, 480, 640, 480}}, 1, {0, 0, 640, 960}},
        {"--scale 2, odd size rounded up", {{0, 0, 1921, 1081}}, 2, {0, 0, 961, 541}},
        {"none", {}, 1, {0, 0, 0, 0}},
    };
    for (const Row& r : rows) {
        Span s = SpanOf(r.places, r.n);
        EXPECT_EQ(s.x0, r.want.x0) << r.name;
        EXPECT_EQ(s.y0, r.want.y0) << r.name;
        EXPECT_EQ(s.cx, r.want.cx) << r.name;
        EXPECT_EQ(s.cy, r.want.cy) << r.name;
    }
}

// The scale counts in 120ths, so 180 is 1.5: 1707 * 180 / 120 = 2560.5 becomes 2561. A side of 0
// still gives a buffer of 1 pixel.
TEST(WaylandSpan, BuffersHaveTheOutputsPixels) {
    struct Row {
        int w, h, scale120, bw, bh;
    } rows[] = {
        {1920, 1080, 120, 1920, 1080},
        {960, 540, 240, 1920, 1080},
        {1280, 720, 180, 1920, 1080},  // 1, 2, 1.5
        {1707, 960, 180, 2561, 1440},  // rounded half up
        {1, 1, 60, 1, 1},
        {0, 0, 120, 1, 1},
        {100, 100, 0, 100, 100},  // never empty; no scale is 1
    };
    for (const Row& r : rows) {
        int bw = 0, bh = 0;
        BufferSize(r.w, r.h, r.scale120, &bw, &bh);
        EXPECT_EQ(bw, r.bw) << r.w << " at " << r.scale120;
        EXPECT_EQ(bh, r.bh) << r.h << " at " << r.scale120;
    }
}

// One output's place and buffer size, the --scale factor n, and the size cx by cy of the saver's
// whole screen, which may reach beyond this output.
struct MapCase {
    const char* name;
    Place place;
    int bw, bh, n, cx, cy;
};

// cx and cy are the screen's far edges divided by n and rounded up: 1000 / 3 gives 334, and (640 +
// 320) / 2 gives 480.
const MapCase kMaps[] = {
    {"one to one", {0, 0, 640, 480}, 640, 480, 1, 640, 480},
    {"HiDPI 2", {0, 0, 960, 540}, 1920, 1080, 1, 960, 540},
    {"fractional 1.5", {0, 0, 1280, 720}, 1920, 1080, 1, 1280, 720},
    {"--scale 3", {0, 0, 1000, 700}, 1000, 700, 3, 334, 234},
    {"second output", {640, 0, 640, 480}, 640, 480, 1, 1280, 480},
    {"second output, HiDPI, --scale 2", {640, 100, 320, 240}, 640, 480, 2, 480, 170},
};

// SaverX and EdgeX must agree: buffer column b lies in the half-open range from EdgeX(s) to
// EdgeX(s + 1) of its own saver column s. Neighbouring saver pixels then meet without a gap or an
// overlap.
TEST(WaylandMapping, EveryBufferPixelLiesBetweenTheEdgesOfItsSaverPixel) {
    for (const MapCase& c : kMaps) {
        Mapping m(c.place, c.bw, c.bh, c.n, c.cx, c.cy);
        for (int b = 0; b < c.bw; ++b) {
            int s = m.SaverX(b);
            ASSERT_LE(m.EdgeX(s), b) << c.name << " column " << b;
            ASSERT_LT(b, m.EdgeX(s + 1)) << c.name << " column " << b;
        }
        for (int b = 0; b < c.bh; ++b) {
            int s = m.SaverY(b);
            ASSERT_LE(m.EdgeY(s), b) << c.name << " row " << b;
            ASSERT_LT(b, m.EdgeY(s + 1)) << c.name << " row " << b;
        }
        // Beyond the surface's place the edges are its borders.
        EXPECT_EQ(m.EdgeX(0), 0) << c.name;
        // With --scale 3 the last edge would be 334 * 3 = 1002, so it has to be cut to the
        // buffer's 1000.
        EXPECT_EQ(m.EdgeX(c.cx), c.bw) << c.name;
        EXPECT_EQ(m.EdgeY(c.cy), c.bh) << c.name;
    }
}

TEST(WaylandMapping, SaverPixelsAsBlocksOfTheBuffer) {
    Mapping hidpi(Place{0, 0, 960, 540}, 1920, 1080, 1, 960, 540);
    EXPECT_EQ(hidpi.EdgeX(1), 2);
    EXPECT_EQ(hidpi.EdgeX(480), 960);
    EXPECT_EQ(hidpi.SaverX(3), 1);
    EXPECT_FALSE(hidpi.OneToOne());
    // Edges fall at multiples of 1.5 and round up: 1.5 becomes 2, and 3 stays 3.
    Mapping fractional(Place{0, 0, 1280, 720}, 1920, 1080, 1, 1280, 720);
    EXPECT_EQ(fractional.EdgeX(1), 2);  // saver column 0 is buffer columns 0 and 1, column 1 is 2
    EXPECT_EQ(fractional.EdgeX(2), 3);
    Mapping second(Place{640, 0, 640, 480}, 640, 480, 1, 1280, 480);
    // One to one concerns the pixel size only; the output's offset of 640 does not matter.
    EXPECT_TRUE(second.OneToOne());
    EXPECT_EQ(second.SaverX(0), 640);
    EXPECT_EQ(second.EdgeX(639), 0);
    // Saver column 700 is 700 - 640 = 60 columns into this output, while 639 lies left of it and
    // is held at 0.
    EXPECT_EQ(second.EdgeX(700), 60);
    // Surface coordinates of the pointer, clamped to the saver's screen.
    EXPECT_EQ(second.SaverXAt(10.5), 650);
    // 640 + 900 = 1540 is past the screen's 1280 columns, so the last one, 1279, is given.
    EXPECT_EQ(second.SaverXAt(900.0), 1279);
    EXPECT_EQ(second.SaverYAt(-3.0), 0);
    Mapping scaled(Place{0, 0, 1000, 700}, 1000, 700, 3, 334, 234);
    // 8.9 / 3 is about 2.97 and is rounded down, since the pointer is still inside column 2.
    EXPECT_EQ(scaled.SaverXAt(8.9), 2);
}

TEST(WaylandMapping, AnOutputThatCameLaterShowsTheWholeScreenStretched) {
    // A 640 x 480 saver's screen on a 1280 x 720 output that came later,
    // at its scale of 2: the whole screen, each saver column two buffer
    // columns, each row three.
    Mapping late(Place{0, 0, 640, 480}, 2560, 1440, 1, 640, 480, 1280, 720);
    EXPECT_FALSE(late.OneToOne());
    EXPECT_EQ(late.EdgeX(1), 4);
    EXPECT_EQ(late.EdgeY(1), 3);
    EXPECT_EQ(late.EdgeX(640), 2560);
    EXPECT_EQ(late.SaverX(2559), 639);
    EXPECT_EQ(late.SaverY(1439), 479);
    // The pointer in proportion: the output's middle is the screen's.
    EXPECT_EQ(late.SaverXAt(640.0), 320);
    EXPECT_EQ(late.SaverYAt(360.0), 240);
    EXPECT_EQ(late.SaverXAt(1279.9), 639);
    EXPECT_EQ(late.SaverXAt(3.0), 1);
    EXPECT_EQ(late.SaverXAt(1.9), 0);
    // The same size as the screen: pixel for pixel.
    Mapping same(Place{0, 0, 640, 480}, 640, 480, 1, 640, 480, 640, 480);
    EXPECT_TRUE(same.OneToOne());
    EXPECT_EQ(same.SaverXAt(10.5), 10);
}

}  // namespace
