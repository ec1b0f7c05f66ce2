// Cells for tests: an elliptical figure in 16 colours with its mask, made at
// any size, and a model of what a screen shows with the cell on it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gdi/pixmap.h"
#include "tests/saver/dib_fixture.h"

#include <windows.h>

#include "animate/animate.h"
#include "dib/dib.h"

namespace saver_test {

struct Figure {
    int cx = 0, cy = 0;
    std::vector<uint8_t> inside;   // top row first: 1 where the figure is
    std::vector<uint32_t> colour;  // XRGB; 0 outside the figure

    bool In(int i, int j) const { return inside[static_cast<std::size_t>(j * cx + i)] != 0; }
    uint32_t At(int i, int j) const { return colour[static_cast<std::size_t>(j * cx + i)]; }
};

inline uint32_t FigureColour(int k) {  // k 1..15
    return static_cast<uint32_t>(((k * 17) << 16) | ((255 - k * 13) << 8) | (k * 29 % 256));
}

// A figure filling the ellipse inside cx x cy; `tint` varies its colours.
inline Figure MakeFigure(int cx, int cy, int tint = 0) {
    Figure f;
    f.cx = cx;
    f.cy = cy;
    f.inside.resize(static_cast<std::size_t>(cx * cy));
    f.colour.resize(static_cast<std::size_t>(cx * cy));
    const long long w = cx, h = cy;
    for (int j = 0; j < cy; ++j)
        for (int i = 0; i < cx; ++i) {
            long long a = 2 * i + 1 - w, b = 2 * j + 1 - h;
            bool in = a * a * h * h + b * b * w * w < w * w * h * h;
            std::size_t k = static_cast<std::size_t>(j * cx + i);
            f.inside[k] = in;
            f.colour[k] = in ? FigureColour(1 + (i / 3 + j / 5 + tint) % 15) : 0;
        }
    return f;
}

// The figure as a 4-bit image (colours on black) and a 1-bit mask.
inline void FigureDIBs(const Figure& f, HDIB* phImage, HDIB* phMask) {
    std::vector<RGBQUAD> table{Quad(0, 0, 0)};
    for (int k = 1; k < 16; ++k) {
        uint32_t c = FigureColour(k);
        table.push_back(Quad(static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)));
    }
    const std::size_t row4 = static_cast<std::size_t>((4 * f.cx + 31) / 32 * 4);
    const std::size_t row1 = static_cast<std::size_t>((f.cx + 31) / 32 * 4);
    std::vector<uint8_t> img(row4 * static_cast<std::size_t>(f.cy), 0), mask(row1 * static_cast<std::size_t>(f.cy), 0);
    for (int j = 0; j < f.cy; ++j) {
        const std::size_t r = static_cast<std::size_t>(f.cy - 1 - j);  // bottom-up
        for (int i = 0; i < f.cx; ++i) {
            int index = 0;
            if (f.In(i, j))
                for (int k = 1; k < 16; ++k)
                    if (FigureColour(k) == f.At(i, j)) index = k;
            img[r * row4 + static_cast<std::size_t>(i / 2)] |= static_cast<uint8_t>(index << ((i % 2) ? 0 : 4));
            if (!f.In(i, j)) mask[r * row1 + static_cast<std::size_t>(i / 8)] |= static_cast<uint8_t>(0x80 >> (i % 8));
        }
    }
    *phImage = MakeDIB(f.cx, f.cy, 4, table, img);
    *phMask = MakeDIB(f.cx, f.cy, 1, {Quad(0, 0, 0), Quad(255, 255, 255)}, mask);
}

// How the cell is drawn: both pictures, or one of them alone.
enum class Draws { Both, ImageOnly, MaskOnly };

// What the screen shows: `back` everywhere, the figure at (x, y).
inline nubo::Pixmap ModelScreen(const nubo::Pixmap& back, const Figure& f, int x, int y, Draws how = Draws::Both) {
    nubo::Pixmap m = back;
    for (int j = 0; j < f.cy; ++j)
        for (int i = 0; i < f.cx; ++i) {
            int X = x + i, Y = y + j;
            if (X < 0 || Y < 0 || X >= m.cx || Y >= m.cy) continue;
            uint32_t& p = m.At(X, Y);
            switch (how) {
            case Draws::Both:
                if (f.In(i, j)) p = f.At(i, j);
                break;
            case Draws::ImageOnly: p |= f.At(i, j); break;
            case Draws::MaskOnly:
                if (f.In(i, j)) p = 0;
                break;
            }
        }
    return m;
}

// The first place where two screens differ, for a readable failure.
inline std::string FirstDifference(const nubo::Pixmap& a, const nubo::Pixmap& b) {
    if (a.cx != b.cx || a.cy != b.cy) return "sizes differ";
    for (int y = 0; y < a.cy; ++y)
        for (int x = 0; x < a.cx; ++x)
            if (a.At(x, y) != b.At(x, y)) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "at %d,%d: %06X, expected %06X", x, y, a.At(x, y), b.At(x, y));
                return buf;
            }
    return "";
}

// A background with a different value at almost every pixel.
inline nubo::Pixmap Pattern(int cx, int cy) {
    nubo::Pixmap p(cx, cy);
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x)
            p.At(x, y) =
                (static_cast<uint32_t>(x) * 0x9E37u + static_cast<uint32_t>(y) * 0x7F4A7Cu + 0x123456u) & 0x00FFFFFFu;
    return p;
}

}  // namespace saver_test
