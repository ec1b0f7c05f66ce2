// The real program's pictures do not depend on the raster engine's fast
// paths or the window system's shortcuts: a run with NUBO_GDI_NOFAST=1
// (every pixel by the general rule) records the very same frames and ends on
// the very same screenshot, byte for byte, over a black screen and over the
// desktop, the built-in one (kept packed while hidden) and a picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/png.h"
#include "tests/e2e/runner.h"

namespace {

using e2e::TempDir;

TEST(NuboFastPaths, RunsLookTheSameWithAndWithout) {
    TempDir dir;
    // A desktop picture that does not pack into runs: every pixel its own.
    nubo::Pixmap photo(700, 500);
    for (int y = 0; y < photo.cy; ++y)
        for (int x = 0; x < photo.cx; ++x) photo.At(x, y) = (uint32_t(x) * 0x10307u + uint32_t(y) * 0x2911u) & 0xFFFFFF;
    ASSERT_TRUE(nubo::WritePng(dir.File("photo.png").c_str(), photo));
    struct Case {
        const char* what;
        const char* ini;  // the saver's settings
        std::vector<std::string> args;
    } cases[] = {
        {"1: a black screen", "", {"--screen", "640x480", "--steps", "400"}},
        {"2: over the built-in desktop",
         "[Screen Saver.Nubo]\r\nClear=0\r\n",
         {"--screen", "640x480", "--steps", "400"}},
        {"3: over a picture",
         "[Screen Saver.Nubo]\r\nClear=0\r\n",
         {"--screen", "800x600", "--desktop", dir.File("photo.png"), "--steps", "300"}},
    };
    for (const Case& c : cases) {
        std::string out[2];
        for (int fast = 0; fast < 2; ++fast) {
            TempDir windir;
            ASSERT_TRUE(e2e::WriteFile(windir.File("control.ini"), c.ini));
            std::string shot = dir.File("shot" + std::to_string(fast) + ".png");
            std::string gif = dir.File("run" + std::to_string(fast) + ".gif");
            std::vector<std::string> args = c.args;
            for (const char* a : {"--screenshot", shot.c_str(), "--record", gif.c_str(), "/s"}) args.push_back(a);
            e2e::RunOptions o = e2e::WithEnv(e2e::At(dir.path, windir.path), "NUBO_GDI_NOFAST", fast ? "" : "1");
            e2e::Result r = e2e::RunNubo(args, o);
            ASSERT_EQ(r.exitCode, 0) << c.what << ": " << r.err;
            out[fast] = e2e::ReadFile(shot) + e2e::ReadFile(gif);
            ASSERT_GT(out[fast].size(), 1000u) << c.what;
        }
        EXPECT_TRUE(out[0] == out[1]) << c.what << ": the screenshot or a recorded frame differs";
    }
}

}  // namespace
