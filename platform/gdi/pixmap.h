// The one pixel store of the platform: every compatible bitmap, every
// window's backing store and the screen are a Pixmap.
//
// Pixels are 32-bit XRGB (0x00RRGGBB), top row first, cx pixels per row.  The
// platform keeps the X byte 0 in everything it writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nubo {

struct Pixmap {
    int cx = 0;
    int cy = 0;
    std::vector<uint32_t> px;  // cx * cy pixels, row after row

    Pixmap() = default;
    Pixmap(int width, int height, uint32_t fill = 0)
        : cx(width > 0 && height > 0 ? width : 0), cy(width > 0 && height > 0 ? height : 0) {
        Allocate(fill);
    }

    uint32_t* Row(int y) { return px.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(cx); }
    const uint32_t* Row(int y) const { return px.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(cx); }
    uint32_t& At(int x, int y) { return Row(y)[x]; }
    uint32_t At(int x, int y) const { return Row(y)[x]; }

    // Whether px really holds cx * cy pixels (a hand-made value may not).
    bool Valid() const {
        return cx >= 0 && cy >= 0 && px.size() == static_cast<std::size_t>(cx) * static_cast<std::size_t>(cy);
    }

    bool operator==(const Pixmap&) const = default;

private:
    // cx * cy pixels of fill.  A screen-sized pixmap asks for large pages
    // first: its first touch then costs a few faults instead of thousands,
    // and rows far apart share a TLB entry.
    void Allocate(uint32_t fill);
};

// Colour conversions between XRGB and a COLORREF (0x00BBGGRR).
constexpr uint32_t kXrgbMask = 0x00FFFFFFu;

constexpr uint32_t XrgbFromColorref(uint32_t cr) {
    return ((cr & 0xFFu) << 16) | (cr & 0xFF00u) | ((cr >> 16) & 0xFFu);
}

constexpr uint32_t ColorrefFromXrgb(uint32_t px) {
    return ((px & 0xFFu) << 16) | (px & 0xFF00u) | ((px >> 16) & 0xFFu);
}

}  // namespace nubo
