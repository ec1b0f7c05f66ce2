// PNG files as other programs see them: what we write, ImageMagick reads
// pixel for pixel, and what ImageMagick writes in each of its PNG flavours,
// we read pixel for pixel.  Skipped where ImageMagick is not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/gdi/png.h"

namespace fs = std::filesystem;

namespace {

const char* const kConvert = "/usr/bin/convert";

// Each test works in a directory of its own: Spit puts raw samples there, Convert runs ImageMagick
// on them, and Slurp reads raw results back.
class GdiPngInterop : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        // TearDown still runs after this skip; dir is then still empty, which is what its guard
        // tests for.
        if (access(kConvert, X_OK) != 0) GTEST_SKIP() << "ImageMagick is not installed";
        std::string tmpl = (fs::temp_directory_path() / "nubo-pngx-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs the string's own writable buffer; dir is
        // set only once the directory exists.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    int Convert(const std::string& args) const {
        // The shell splits args into words, so one string can carry options, input and output.
        // Error text is dropped; a failed run shows only as a nonzero result.
        std::string cmd = std::string(kConvert) + " " + args + " 2>/dev/null";
        return std::system(cmd.c_str());
    }
    // A file that cannot be opened gives an empty vector, so callers must check the size before
    // indexing.
    static std::vector<uint8_t> Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void Spit(const std::string& path, const std::vector<uint8_t>& bytes) {
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before convert is started.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

// 35 pixels: few enough for a 256-entry palette, and the largest coverage, 34 * 7 = 238, still
// fits a byte.
constexpr int kW = 7, kH = 5;

}  // namespace

TEST_F(GdiPngInterop, ImageMagickReadsWhatWeWrite) {
    std::mt19937 rng(5);
    nubo::Pixmap pm(kW, kH);
    for (uint32_t& p : pm.px) p = static_cast<uint32_t>(rng()) & 0xFFFFFF;
    ASSERT_TRUE(nubo::WritePng(Path("ours.png").c_str(), pm));
    ASSERT_EQ(Convert(Path("ours.png") + " -depth 8 rgb:" + Path("ours.rgb")), 0);
    std::vector<uint8_t> rgb = Slurp(Path("ours.rgb"));
    // Raw RGB has no header, so 7 * 5 * 3 = 105 bytes are due. This must stop the test on a
    // mismatch, as the loop below indexes by pixel.
    ASSERT_EQ(rgb.size(), static_cast<std::size_t>(kW * kH * 3));
    for (std::size_t i = 0; i < pm.px.size(); ++i) {
        uint32_t p = pm.px[i];
        EXPECT_EQ(rgb[3 * i], static_cast<uint8_t>(p >> 16)) << i;
        EXPECT_EQ(rgb[3 * i + 1], static_cast<uint8_t>(p >> 8)) << i;
        EXPECT_EQ(rgb[3 * i + 2], static_cast<uint8_t>(p)) << i;
    }
}

TEST_F(GdiPngInterop, WeReadEveryFlavourImageMagickWrites) {
    // A picture of few colours (so that a palette holds it) with grey and
    // coloured pixels, and a coverage per pixel for the flavours with alpha.
    std::vector<uint8_t> rgba;
    // Pixel 7, for example: 7 * 37 = 259 wraps to 3, and 7 % 3 is not 0, so it is (3, 252, 7) with
    // coverage 49. Pixel 0 is fully transparent.
    for (int i = 0; i < kW * kH; ++i) {
        uint8_t v = static_cast<uint8_t>(i * 37);
        bool grey = i % 3 == 0;
        rgba.insert(rgba.end(), {v, static_cast<uint8_t>(grey ? v : 255 - v), static_cast<uint8_t>(grey ? v : i),
                                 static_cast<uint8_t>(i * 7)});
    }
    std::vector<uint8_t> rgb, grey;
    for (int i = 0; i < kW * kH; ++i) {
        rgb.insert(rgb.end(), rgba.begin() + 4 * i, rgba.begin() + 4 * i + 3);
        // The grey file holds the red samples, which is why grey rows expect q[0] in all three
        // channels.
        grey.push_back(rgba[static_cast<std::size_t>(4 * i)]);
    }
    Spit(Path("in.rgb"), rgb);
    Spit(Path("in.rgba"), rgba);
    Spit(Path("in.gray"), grey);
    // Raw input does not state its dimensions or depth, so these options have to come before the
    // input name.
    std::string size = "-size " + std::to_string(kW) + "x" + std::to_string(kH) + " -depth 8 ";

    struct Row {
        const char* what;
        std::string args;  // input and output of convert
        bool alpha, isGrey;
    } rows[] = {
        {"8-bit RGB", size + "rgb:" + Path("in.rgb") + " PNG24:" + Path("a.png"), false, false},
        {"palette", size + "rgb:" + Path("in.rgb") + " PNG8:" + Path("a.png"), false, false},
        {"16-bit RGB", size + "rgb:" + Path("in.rgb") + " PNG48:" + Path("a.png"), false, false},
        // No colour-space chunk at all: 16-bit samples are still sRGB, not linear light.
        {"16-bit RGB, no gamma",
         size + "rgb:" + Path("in.rgb") + " -define png:exclude-chunk=gAMA,sRGB,cHRM,iCCP PNG48:" + Path("a.png"),
         false, false},
        {"grey", size + "gray:" + Path("in.gray") + " -define png:color-type=0 PNG:" + Path("a.png"), false, true},
        {"RGBA", size + "rgba:" + Path("in.rgba") + " PNG32:" + Path("a.png"), true, false},
        {"16-bit RGBA", size + "rgba:" + Path("in.rgba") + " PNG64:" + Path("a.png"), true, false},
    };
    for (const Row& r : rows) {
        // All rows write the same a.png, so a failed convert must end the test here, or the
        // previous row's picture could be read instead.
        ASSERT_EQ(Convert(r.args), 0) << r.what;
        nubo::Pixmap pm;
        ASSERT_TRUE(nubo::ReadPng(Path("a.png").c_str(), &pm)) << r.what;
        ASSERT_EQ(pm.cx, kW);
        ASSERT_EQ(pm.cy, kH);
        for (int i = 0; i < kW * kH; ++i) {
            const uint8_t* q = &rgba[static_cast<std::size_t>(4 * i)];
            unsigned c[3] = {q[0], r.isGrey ? q[0] : q[1], r.isGrey ? q[0] : q[2]};
            // Pictures with alpha are expected blended onto black, rounded to nearest: pixel 7
            // gives (3 * 49 + 127) / 255 = 1, then 48 and 1, so want is 0x013001.
            if (r.alpha)
                for (unsigned& v : c) v = (v * q[3] + 127) / 255;
            uint32_t want = c[0] << 16 | c[1] << 8 | c[2];
            ASSERT_EQ(pm.px[static_cast<std::size_t>(i)], want) << r.what << ", pixel " << i;
        }
    }
}
