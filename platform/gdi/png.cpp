// PNG through libpng's simplified interface, which reports errors by result
// (no longjmp across C++ frames) and converts every colour type for us.
#include "platform/gdi/png.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <png.h>

namespace nubo {

bool WritePng(const char* path, const Pixmap& pm) {
    if (!path || pm.cx <= 0 || pm.cy <= 0 || !pm.Valid()) return false;
    std::vector<uint8_t> rgb(static_cast<std::size_t>(pm.cx) * static_cast<std::size_t>(pm.cy) * 3);
    uint8_t* q = rgb.data();
    for (uint32_t p : pm.px) {
        *q++ = static_cast<uint8_t>(p >> 16);
        *q++ = static_cast<uint8_t>(p >> 8);
        *q++ = static_cast<uint8_t>(p);
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(pm.cx);
    image.height = static_cast<png_uint_32>(pm.cy);
    image.format = PNG_FORMAT_RGB;
    bool ok = png_image_write_to_file(&image, path, 0, rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    if (!ok) std::remove(path);
    return ok;
}

bool ReadPng(const char* path, Pixmap* out) {
    if (!path || !out) return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) {
        png_image_free(&image);
        return false;
    }
    if (image.width == 0 || image.height == 0 || image.width > kPngMaxSide || image.height > kPngMaxSide) {
        png_image_free(&image);
        return false;
    }
    // A 16-bit file that does not say otherwise is taken as sRGB like every
    // other picture, not as linear light (which would brighten it).
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    Pixmap pm(static_cast<int>(image.width), static_cast<int>(image.height));
    const uint8_t* p = rgba.data();
    for (uint32_t& px : pm.px) {
        // Over black: each channel scaled by the coverage, rounded.
        unsigned a = p[3];
        unsigned r = (p[0] * a + 127) / 255, g = (p[1] * a + 127) / 255, b = (p[2] * a + 127) / 255;
        px = r << 16 | g << 8 | b;
        p += 4;
    }
    png_image_free(&image);
    *out = std::move(pm);
    return true;
}

}  // namespace nubo
