// The GIF recorder, read back with giflib's decoder: frames, rectangles,
// delays that add up to the run, exact sprite colours.

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backend/headless/gifrec.h"
#include "platform/backend/headless/headless.h"

#include <windows.h>

namespace nubo {
namespace {

struct TempDir {
    std::string path;
    TempDir() {
        char t[] = "/tmp/nubo-gif-XXXXXX";
        path = mkdtemp(t);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string File(const char* name) const { return path + "/" + name; }
};

struct Decoded {
    int cx = 0, cy = 0;
    bool loops = false;
    struct Frame {
        int left, top, width, height, delayCs, disposal;
    };
    std::vector<Frame> frames;
    std::vector<uint32_t> canvas;  // every frame laid over the previous ones
    std::vector<uint32_t> palette;
};

Decoded Decode(const std::string& path) {
    Decoded d;
    int err = 0;
    GifFileType* g = DGifOpenFileName(path.c_str(), &err);
    EXPECT_NE(g, nullptr) << GifErrorString(err);
    if (!g) return d;
    EXPECT_EQ(DGifSlurp(g), GIF_OK) << GifErrorString(g->Error);
    d.cx = g->SWidth;
    d.cy = g->SHeight;
    d.canvas.assign(size_t(d.cx) * size_t(d.cy), 0xDEADBEEF);
    ColorMapObject* map = g->SColorMap;
    EXPECT_NE(map, nullptr);
    if (map)
        for (int i = 0; i < map->ColorCount; ++i)
            d.palette.push_back(uint32_t(map->Colors[i].Red) << 16 | uint32_t(map->Colors[i].Green) << 8 |
                                map->Colors[i].Blue);
    for (int i = 0; i < g->ImageCount; ++i) {
        const SavedImage& im = g->SavedImages[i];
        for (int k = 0; k < im.ExtensionBlockCount; ++k) {
            const ExtensionBlock& eb = im.ExtensionBlocks[k];
            if (eb.Function == APPLICATION_EXT_FUNC_CODE && eb.ByteCount == 11 &&
                std::string(reinterpret_cast<const char*>(eb.Bytes), 11) == "NETSCAPE2.0")
                d.loops = true;
        }
        GraphicsControlBlock gcb{};
        EXPECT_EQ(DGifSavedExtensionToGCB(g, i, &gcb), GIF_OK);
        const GifImageDesc& id = im.ImageDesc;
        d.frames.push_back({id.Left, id.Top, id.Width, id.Height, gcb.DelayTime, gcb.DisposalMode});
        for (int y = 0; y < id.Height; ++y)
            for (int x = 0; x < id.Width; ++x)
                d.canvas[size_t(id.Top + y) * size_t(d.cx) + size_t(id.Left + x)] =
                    d.palette[im.RasterBits[size_t(y) * size_t(id.Width) + size_t(x)]];
    }
    int e2;
    DGifCloseFile(g, &e2);
    return d;
}

constexpr uint32_t kStandard16[16] = {
    0x000000, 0xBF0000, 0x00BF00, 0xBFBF00, 0x0000BF, 0xBF00BF, 0x00BFBF, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

TEST(GifPalette, HoldsTheSpriteAndWindowsColoursExactly) {
    const uint32_t* pal = GifRecorder::Palette();
    for (uint32_t c : kStandard16) EXPECT_EQ(pal[GifRecorder::NearestIndex(c)], c) << std::hex << c;
    for (uint32_t c : {0x000080u, 0x008080u, 0x800000u, 0x008000u, 0x808000u, 0x800080u})
        EXPECT_EQ(pal[GifRecorder::NearestIndex(c)], c) << std::hex << c;
    // The X byte is not a colour.
    EXPECT_EQ(GifRecorder::NearestIndex(0xFF00BF00u), GifRecorder::NearestIndex(0x0000BF00u));
    // Any other colour lands close by.
    for (uint32_t c : {0x123456u, 0xFEDCBAu, 0x7F7F7Fu, 0x00FF80u, 0x3C1E5Au}) {
        uint32_t p = pal[GifRecorder::NearestIndex(c)];
        for (int shift : {0, 8, 16}) {
            int d = int(c >> shift & 255) - int(p >> shift & 255);
            EXPECT_LE(std::abs(d), 32) << std::hex << c << " -> " << p;
        }
    }
}

// A run of the backend with a recorder: a square moves every `period` ms.
TEST(GifRecording, FramesAreTheChangedRectanglesAndDelaysAddUpToTheRun) {
    TempDir dir;
    std::string path = dir.File("run.gif");
    const int cx = 96, cy = 64;
    HeadlessBackend b(cx, cy, 12345);
    std::string err;
    ASSERT_TRUE(b.Record(path.c_str(), &err)) << err;

    std::vector<uint32_t> screen = b.Frame();
    const DWORD period = 55;  // not a whole number of centiseconds: the error must not add up
    const int steps = 40;
    InputEvent e;
    for (int i = 0; i < steps; ++i) {
        ASSERT_EQ(b.Wait(b.Now() + period, &e), WaitResult::Timeout);
        // Two presents before one wait make one frame of their bounding box.
        int x = (i * 3) % (cx - 8);
        for (int y = 10; y < 18; ++y)
            for (int k = 0; k < 8; ++k) screen[size_t(y * cx + x + k)] = kStandard16[size_t(i % 16)];
        b.Present(screen.data(), cx, RECT{x, 10, x + 8, 14});
        b.Present(screen.data(), cx, RECT{x, 14, x + 8, 18});
        screen[size_t(40 * cx + 90)] = kStandard16[size_t((i + 5) % 16)];
        b.Present(screen.data(), cx, RECT{90, 40, 91, 41});
    }
    // A last change, then the run ends 1234 ms later.
    b.AdvanceClock(1234);
    ASSERT_TRUE(b.FinishRecording(&err)) << err;

    Decoded d = Decode(path);
    EXPECT_EQ(d.cx, cx);
    EXPECT_EQ(d.cy, cy);
    EXPECT_TRUE(d.loops);
    ASSERT_EQ(d.frames.size(), size_t(steps) + 1);
    // The first frame is the whole start-up screen, each later one the box of
    // the square and the dot.
    EXPECT_EQ(d.frames[0].width, cx);
    EXPECT_EQ(d.frames[0].height, cy);
    for (size_t i = 1; i < d.frames.size(); ++i) {
        int x = int((i - 1) * 3) % (cx - 8);
        EXPECT_EQ(d.frames[i].left, x);
        EXPECT_EQ(d.frames[i].top, 10);
        EXPECT_EQ(d.frames[i].width, std::max(x + 8, 91) - x);
        EXPECT_EQ(d.frames[i].height, 31);
        EXPECT_EQ(d.frames[i].disposal, DISPOSE_DO_NOT);
    }
    // Delays: the start-up screen is shown until the first change (one
    // period); 55 ms periods alternate 5 and 6 centiseconds; the total is the
    // run's length to the centisecond.
    int total = 0;
    for (const auto& f : d.frames) {
        total += f.delayCs;
        EXPECT_GE(f.delayCs, 1);
    }
    uint64_t runMs = uint64_t(steps) * period + 1234;
    EXPECT_LE(std::abs(total * 10 - int(runMs)), 5) << total;
    for (size_t i = 1; i + 1 < d.frames.size(); ++i) EXPECT_TRUE(d.frames[i].delayCs == 5 || d.frames[i].delayCs == 6);
    // The standard colours came through exactly: the decoded picture is the screen.
    EXPECT_EQ(d.canvas.size(), b.Frame().size());
    size_t differ = 0;
    for (size_t i = 0; i < d.canvas.size(); ++i) differ += d.canvas[i] != b.Frame()[i];
    EXPECT_EQ(differ, 0u);
}

TEST(GifRecording, ChangesTooCloseToSeeApartBecomeOneFrameAndLongPausesSplit) {
    TempDir dir;
    std::string path = dir.File("close.gif");
    GifRecorder r;
    std::string err;
    ASSERT_TRUE(r.Open(path.c_str(), 20, 10, &err)) << err;
    std::vector<uint32_t> px(200, 0);
    r.Change(px.data(), 20, RECT{0, 0, 20, 10}, 0);
    px[0] = 0xFFFFFF;
    r.Change(px.data(), 20, RECT{0, 0, 1, 1}, 100);
    px[19] = 0xFF0000;
    r.Change(px.data(), 20, RECT{19, 0, 20, 1}, 103);  // 3 ms later: merged into the one before
    px[199] = 0x00FF00;
    r.Change(px.data(), 20, RECT{19, 9, 20, 10}, 100 + 700000);  // 700 s later: more than 16 bits of cs
    ASSERT_TRUE(r.Finish(100 + 700000 + 500, &err)) << err;
    Decoded d = Decode(path);
    ASSERT_EQ(d.frames.size(), 4u);
    EXPECT_EQ(d.frames[0].delayCs, 10);
    EXPECT_EQ(d.frames[1].width, 20);  // both changes of the top row
    EXPECT_EQ(d.frames[1].height, 1);
    EXPECT_EQ(d.frames[1].delayCs, 65535);
    EXPECT_EQ(d.frames[2].width, 1);  // the pause goes on
    EXPECT_EQ(d.frames[2].delayCs, 70000 - 65535);
    EXPECT_EQ(d.frames[3].delayCs, 50);
    EXPECT_EQ(d.canvas[0], 0xFFFFFFu);
    EXPECT_EQ(d.canvas[19], 0xFF0000u);
    EXPECT_EQ(d.canvas[199], 0x00FF00u);
}

TEST(GifRecording, ARunWithoutChangesIsOneFrameForTheWholeRun) {
    TempDir dir;
    std::string path = dir.File("still.gif");
    HeadlessBackend b(30, 20);
    std::string err;
    ASSERT_TRUE(b.Record(path.c_str(), &err)) << err;
    InputEvent e;
    ASSERT_EQ(b.Wait(b.Now() + 2000, &e), WaitResult::Timeout);
    ASSERT_TRUE(b.FinishRecording(&err));
    Decoded d = Decode(path);
    ASSERT_EQ(d.frames.size(), 1u);
    EXPECT_EQ(d.frames[0].delayCs, 200);
}

TEST(GifRecording, AFileThatCannotBeMadeIsReported) {
    HeadlessBackend b(30, 20);
    std::string err;
    EXPECT_FALSE(b.Record("/nonexistent-dir/x.gif", &err));
    EXPECT_NE(err.find("cannot write '/nonexistent-dir/x.gif'"), std::string::npos) << err;
    // Finishing a recording never started is no error.
    EXPECT_TRUE(b.FinishRecording(&err));
}

}  // namespace
}  // namespace nubo
