// PNG through libpng's simplified interface, which reports errors by result
// (no longjmp across C++ frames) and converts every colour type for us.
#include "platform/gdi/png.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <png.h>

namespace nubo {

bool WritePngTo(std::FILE* file, const Pixmap& pm) {
    if (!file || pm.cx <= 0 || pm.cy <= 0 || !pm.Valid()) return false;
    std::vector<uint8_t> rgb;
    try {
        rgb.resize(static_cast<std::size_t>(pm.cx) * static_cast<std::size_t>(pm.cy) * 3);
    } catch (const std::bad_alloc&) {
        return false;
    }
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
    bool ok = png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok && !std::ferror(file);
}

bool WritePng(const char* path, const Pixmap& pm) {
    if (!path || pm.cx <= 0 || pm.cy <= 0 || !pm.Valid()) return false;
    // Only a file made here may be removed again.
    bool made = true;
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        made = false;
        fd = open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
    }
    if (fd < 0) return false;
    std::FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        if (made) unlink(path);
        return false;
    }
    bool ok = WritePngTo(f, pm);
    ok = std::fclose(f) == 0 && ok;
    if (!ok && made) unlink(path);
    return ok;
}

bool ReadPng(const char* path, Pixmap* out, std::size_t maxPixels, PngError* why) {
    PngError dummy;
    if (!why) why = &dummy;
    *why = PngError::Unreadable;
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
    if (std::size_t(image.width) * std::size_t(image.height) > maxPixels) {
        png_image_free(&image);
        *why = PngError::TooLarge;
        return false;
    }
    // A 16-bit file that does not say otherwise is taken as sRGB like every
    // other picture, not as linear light (which would brighten it).
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    image.format = PNG_FORMAT_RGBA;
    // RGBA bytes are as many as XRGB pixels: the picture is read into the
    // pixmap's own memory and converted where it lies.
    static_assert(sizeof(uint32_t) == 4);
    Pixmap pm;
    try {
        pm = Pixmap(static_cast<int>(image.width), static_cast<int>(image.height));
    } catch (const std::bad_alloc&) {
        png_image_free(&image);
        *why = PngError::OutOfMemory;
        return false;
    }
    auto* bytes = reinterpret_cast<uint8_t*>(pm.px.data());
    if (PNG_IMAGE_SIZE(image) != pm.px.size() * 4 || !png_image_finish_read(&image, nullptr, bytes, 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    for (std::size_t i = 0; i < pm.px.size(); ++i) {
        const uint8_t* p = bytes + i * 4;
        // Over black: each channel scaled by the coverage, rounded.
        unsigned a = p[3];
        unsigned r = (p[0] * a + 127) / 255, g = (p[1] * a + 127) / 255, b = (p[2] * a + 127) / 255;
        pm.px[i] = r << 16 | g << 8 | b;
    }
    png_image_free(&image);
    *out = std::move(pm);
    *why = PngError::None;
    return true;
}

}  // namespace nubo
