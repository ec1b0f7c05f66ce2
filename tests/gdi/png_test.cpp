// PNG files: a pixmap survives the round trip, every colour type reads as
// XRGB, and bad files and bad pixmaps fail cleanly.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <png.h>
#include <unistd.h>

#include "platform/gdi/png.h"

namespace fs = std::filesystem;

namespace {

// Checks nubo::WritePng and nubo::ReadPng on files in a temporary directory that SetUp makes for
// each case and TearDown removes with its contents. The two are first tested against each other;
// files made straight with libpng through WriteRaw then test the reader alone, so a mistake shared
// by both sides would still show. The last two cases feed in broken files and pixmaps and look at
// what is left behind: the caller's pixmap unchanged, no file on disk.
class GdiPng : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "nubo-png-XXXXXX").string();
        // mkdtemp overwrites the X's in place, so it needs a writable buffer, and dir may be taken
        // from tmpl only afterwards.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Path(const char* name) const { return (dir / name).string(); }

    // Writes a PNG of the given simplified-interface format straight with libpng.
    void WriteRaw(const std::string& path, png_uint_32 format, int w, int h, const void* data,
                  const void* colormap = nullptr, int entries = 0) {
        png_image img;
        // libpng's simplified interface expects the opaque pointer to be null and the version set
        // before the first call.
        std::memset(&img, 0, sizeof img);
        img.version = PNG_IMAGE_VERSION;
        img.width = static_cast<png_uint_32>(w);
        img.height = static_cast<png_uint_32>(h);
        img.format = format;
        img.colormap_entries = static_cast<png_uint_32>(entries);
        // The first 0 keeps linear input at 16 bits per channel, the second means tightly packed
        // rows. A failed ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(png_image_write_to_file(&img, path.c_str(), 0, data, 0, colormap)) << img.message;
    }
};

}  // namespace

TEST_F(GdiPng, RoundTripKeepsEveryPixel) {
    std::mt19937 rng(3);
    nubo::Pixmap pm(37, 23);
    // The X byte must start at 0, since the whole words are compared after reading back.
    for (uint32_t& p : pm.px) p = static_cast<uint32_t>(rng()) & 0xFFFFFF;
    std::string path = Path("a.png");
    ASSERT_TRUE(nubo::WritePng(path.c_str(), pm));
    nubo::Pixmap back;
    ASSERT_TRUE(nubo::ReadPng(path.c_str(), &back));
    EXPECT_EQ(back, pm);
    // The X byte is not written: a pixmap with junk there reads back without it.
    for (uint32_t& p : pm.px) p |= 0xFF000000u;
    ASSERT_TRUE(nubo::WritePng(path.c_str(), pm));
    ASSERT_TRUE(nubo::ReadPng(path.c_str(), &back));
    for (uint32_t& p : pm.px) p &= 0xFFFFFF;
    EXPECT_EQ(back, pm);
}

TEST_F(GdiPng, EveryColourTypeReadsAsXrgb) {
    // Alpha is blended over black: 200, 100, 50 at alpha 128 give 200 * 128 / 255 = 100, then 50
    // and 25, which is 0x643219. The palette row's indices 1, 0 pick the second entry first.
    struct Row {
        const char* what;
        png_uint_32 format;
        std::vector<uint8_t> data;  // 2x1 pixels in that format
        std::vector<uint8_t> colormap;
        int entries;
        uint32_t want[2];
    } rows[] = {
        {"grey", PNG_FORMAT_GRAY, {0x00, 0x9A}, {}, 0, {0x000000, 0x9A9A9A}},
        {"grey and alpha, over black", PNG_FORMAT_GA, {0xFF, 0xFF, 0xFF, 0x00}, {}, 0, {0xFFFFFF, 0x000000}},
        {"RGB", PNG_FORMAT_RGB, {1, 2, 3, 250, 128, 7}, {}, 0, {0x010203, 0xFA8007}},
        {"RGBA, half covered", PNG_FORMAT_RGBA, {200, 100, 50, 128, 10, 20, 30, 255}, {}, 0, {0x643219, 0x0A141E}},
        {"palette", PNG_FORMAT_RGB_COLORMAP, {1, 0}, {9, 8, 7, 0x40, 0x50, 0x60}, 2, {0x405060, 0x090807}},
    };
    for (const Row& r : rows) {
        std::string path = Path("c.png");
        WriteRaw(path, r.format, 2, 1, r.data.data(), r.colormap.empty() ? nullptr : r.colormap.data(), r.entries);
        nubo::Pixmap pm;
        ASSERT_TRUE(nubo::ReadPng(path.c_str(), &pm)) << r.what;
        ASSERT_EQ(pm.cx, 2) << r.what;
        ASSERT_EQ(pm.cy, 1) << r.what;
        EXPECT_EQ(pm.At(0, 0), r.want[0]) << r.what;
        EXPECT_EQ(pm.At(1, 0), r.want[1]) << r.what;
    }
    // 16 bits per channel: the extremes stay exact.
    const uint16_t wide[6] = {0, 65535, 0, 65535, 65535, 65535};
    std::string path = Path("w.png");
    WriteRaw(path, PNG_FORMAT_LINEAR_RGB, 2, 1, wide);
    nubo::Pixmap pm;
    ASSERT_TRUE(nubo::ReadPng(path.c_str(), &pm));
    EXPECT_EQ(pm.At(0, 0), 0x00FF00u);
    EXPECT_EQ(pm.At(1, 0), 0xFFFFFFu);
}

TEST_F(GdiPng, BadFilesFailAndLeaveThePixmapAlone) {
    nubo::Pixmap good(3, 2, 0x123456);
    std::string ok = Path("ok.png");
    ASSERT_TRUE(nubo::WritePng(ok.c_str(), good));
    std::ifstream in(ok, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    // The temporary stream is closed at the end of its statement, so the content is on disk before
    // the path is returned.
    auto write = [this](const char* name, const std::string& content) {
        std::ofstream(Path(name), std::ios::binary) << content;
        return Path(name);
    };
    std::vector<uint8_t> wideRow(20000, 0x80);
    std::string tooWide = Path("wide.png");
    // This file is well formed, so only its width can make the reader refuse it.
    WriteRaw(tooWide, PNG_FORMAT_GRAY, 20000, 1, wideRow.data());
    // The first 8 bytes of a PNG are just its signature, so the last two truncations get past a
    // signature check and must fail later.
    const std::string bad[] = {
        Path("missing.png"),
        write("empty.png", ""),
        write("text.png", "this is not a picture\n"),
        write("cut.png", bytes.substr(0, bytes.size() / 2)),
        write("header-only.png", bytes.substr(0, 8)),
        dir.string(),  // a directory
        tooWide,
    };
    for (const std::string& path : bad) {
        // A fresh, recognisable pixmap each time shows whether a failing read resized or cleared
        // it.
        nubo::Pixmap pm(1, 1, 0xABCDEF);
        EXPECT_FALSE(nubo::ReadPng(path.c_str(), &pm)) << path;
        EXPECT_EQ(pm, nubo::Pixmap(1, 1, 0xABCDEF)) << path;
    }
    nubo::Pixmap pm;
    EXPECT_FALSE(nubo::ReadPng(nullptr, &pm));
    EXPECT_FALSE(nubo::ReadPng(ok.c_str(), nullptr));
}

TEST_F(GdiPng, BadPixmapsAndPathsAreNotWritten) {
    nubo::Pixmap odd(4, 4);
    // Only the pixel vector shrinks; cx and cy still say 4 by 4.
    odd.px.resize(3);  // claims 16 pixels, holds 3
    struct Row {
        const char* what;
        nubo::Pixmap pm;
        std::string path;
    } rows[] = {
        {"empty", nubo::Pixmap(), Path("e.png")},
        {"inconsistent", odd, Path("o.png")},
        {"no such folder", nubo::Pixmap(2, 2), (dir / "no" / "such.png").string()},
    };
    for (const Row& r : rows) {
        EXPECT_FALSE(nubo::WritePng(r.path.c_str(), r.pm)) << r.what;
        // A refused write must not leave even an empty file.
        EXPECT_FALSE(fs::exists(r.path)) << r.what;
    }
    EXPECT_FALSE(nubo::WritePng(nullptr, nubo::Pixmap(1, 1)));
}
