// Helpers shared by the GDI suites: memory DCs with a bitmap, DIBs built in
// memory, and the end-of-test check that nothing was left alive.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/pixmap.h"
#include "platform/kernel/debug_channel.h"
#include "platform/kernel/fail.h"
#include "platform/kernel/handles.h"

#include <windows.h>

// Rectangles compare and print in test messages.
inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& os, const RECT& r) {
    return os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

// Pixmaps print as their size and, when small, their pixels in hex.
namespace nubo {
inline void PrintTo(const Pixmap& pm, std::ostream* os) {
    *os << pm.cx << "x" << pm.cy;
    if (!pm.Valid() || pm.cx > 24 || pm.cy > 24) return;
    char buf[16];
    for (int y = 0; y < pm.cy; ++y) {
        *os << "\n ";
        for (int x = 0; x < pm.cx; ++x) {
            std::snprintf(buf, sizeof buf, " %06X", pm.At(x, y));
            *os << buf;
        }
    }
}
}  // namespace nubo

namespace gditest {

// A memory DC holding a new cx x cy bitmap whose pixels nothing has read or
// written yet (MemDC fills its own), for tests of when the GDI clears or
// copies a bitmap's pixels.
struct BareBitmap {
    HDC hdc;
    HBITMAP hbm, hbmOld;
    BareBitmap(int cx, int cy) {
        hdc = CreateCompatibleDC(NULL);
        hbm = CreateCompatibleBitmap(hdc, cx, cy);
        hbmOld = static_cast<HBITMAP>(SelectObject(hdc, hbm));
    }
    ~BareBitmap() {
        SelectObject(hdc, hbmOld);
        DeleteObject(hbm);
        DeleteDC(hdc);
    }
    BareBitmap(const BareBitmap&) = delete;
    BareBitmap& operator=(const BareBitmap&) = delete;
    const nubo::Pixmap& Pixels() const { return *nubo::GdiBitmapPixmap(hbm); }
};

// A memory DC holding a cx x cy bitmap; frees both the Windows way.
struct MemDC {
    HDC hdc = 0;
    HBITMAP hbm = 0;
    HBITMAP hbmOld = 0;

    MemDC(int cx, int cy, uint32_t fill = 0) {
        hdc = CreateCompatibleDC(NULL);
        hbm = CreateCompatibleBitmap(hdc, cx, cy);
        hbmOld = static_cast<HBITMAP>(SelectObject(hdc, hbm));
        Fill(fill);
    }
    ~MemDC() {
        SelectObject(hdc, hbmOld);
        DeleteObject(hbm);
        DeleteDC(hdc);
    }
    MemDC(const MemDC&) = delete;
    MemDC& operator=(const MemDC&) = delete;

    nubo::Pixmap& Pm() const { return *nubo::GdiDCPixmap(hdc); }
    uint32_t At(int x, int y) const { return Pm().At(x, y); }
    void Fill(uint32_t xrgb) const {
        for (uint32_t& p : Pm().px) p = xrgb;
    }
};

// A packed DIB in memory: header, colour table, bits (rows bottom-up unless
// the height is negative).  Pixels are set by top-down row.
struct TestDib {
    std::vector<uint8_t> mem;
    int width, height, bpp, nColors;
    std::size_t stride;

    TestDib(int w, int h, int bitCount, int colors = -1)
        : width(w), height(h), bpp(bitCount), nColors(colors >= 0 ? colors : (bitCount <= 8 ? 1 << bitCount : 0)) {
        stride = (static_cast<std::size_t>(bpp) * static_cast<std::size_t>(w) + 31) / 32 * 4;
        std::size_t rows = static_cast<std::size_t>(h < 0 ? -h : h);
        mem.assign(sizeof(BITMAPINFOHEADER) + 4 * static_cast<std::size_t>(nColors) + stride * rows, 0);
        BITMAPINFOHEADER& bh = Header();
        bh.biSize = sizeof(BITMAPINFOHEADER);
        bh.biWidth = w;
        bh.biHeight = h;
        bh.biPlanes = 1;
        bh.biBitCount = static_cast<WORD>(bpp);
        bh.biCompression = BI_RGB;
        bh.biClrUsed = colors >= 0 ? static_cast<DWORD>(colors) : 0;
    }
    BITMAPINFOHEADER& Header() { return *reinterpret_cast<BITMAPINFOHEADER*>(mem.data()); }
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(mem.data()); }
    RGBQUAD* Colors() { return reinterpret_cast<RGBQUAD*>(mem.data() + sizeof(BITMAPINFOHEADER)); }
    WORD* PalIndices() { return reinterpret_cast<WORD*>(mem.data() + sizeof(BITMAPINFOHEADER)); }
    uint8_t* Bits() { return mem.data() + sizeof(BITMAPINFOHEADER) + 4 * static_cast<std::size_t>(nColors); }
    const void* BitsC() const { return mem.data() + sizeof(BITMAPINFOHEADER) + 4 * static_cast<std::size_t>(nColors); }

    void SetColor(int i, uint32_t xrgb) {
        Colors()[i] = RGBQUAD{static_cast<BYTE>(xrgb), static_cast<BYTE>(xrgb >> 8), static_cast<BYTE>(xrgb >> 16), 0};
    }
    uint8_t* RowTopDown(int y) {
        int rows = height < 0 ? -height : height;
        int r = height < 0 ? y : rows - 1 - y;
        return Bits() + static_cast<std::size_t>(r) * stride;
    }
    // v: a colour index (bpp <= 8) or an XRGB value (16: 5-5-5 from XRGB's top bits; 24, 32).
    void Set(int x, int y, uint32_t v) {
        uint8_t* row = RowTopDown(y);
        switch (bpp) {
        case 1: row[x / 8] = static_cast<uint8_t>((row[x / 8] & ~(0x80 >> (x % 8))) | ((v & 1) << (7 - x % 8))); break;
        case 4:
            if (x % 2 == 0)
                row[x / 2] = static_cast<uint8_t>((row[x / 2] & 0x0F) | (v & 15) << 4);
            else
                row[x / 2] = static_cast<uint8_t>((row[x / 2] & 0xF0) | (v & 15));
            break;
        case 8: row[x] = static_cast<uint8_t>(v); break;
        case 16: {
            unsigned r = (v >> 19) & 31, g = (v >> 11) & 31, b = (v >> 3) & 31;
            unsigned w = r << 10 | g << 5 | b;
            row[2 * x] = static_cast<uint8_t>(w);
            row[2 * x + 1] = static_cast<uint8_t>(w >> 8);
            break;
        }
        case 24:
            row[3 * x] = static_cast<uint8_t>(v);
            row[3 * x + 1] = static_cast<uint8_t>(v >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(v >> 16);
            break;
        case 32:
            row[4 * x] = static_cast<uint8_t>(v);
            row[4 * x + 1] = static_cast<uint8_t>(v >> 8);
            row[4 * x + 2] = static_cast<uint8_t>(v >> 16);
            row[4 * x + 3] = 0xAB;  // the unused byte must not show
            break;
        }
    }

    int Draw(HDC hdc, int x, int y, DWORD rop) const {
        int rows = height < 0 ? -height : height;
        return StretchDIBits(hdc, x, y, width, rows, 0, 0, width, rows, BitsC(), Info(), DIB_RGB_COLORS, rop);
    }
};

// The raster-operation rule as Windows defines it, bit by bit: result bit =
// bit (p << 2 | s << 1 | d) of the operation's code.
inline uint32_t ExpectedRop(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
    uint32_t r = 0;
    for (int bit = 0; bit < 24; ++bit) {
        int idx = static_cast<int>(((p >> bit) & 1) << 2 | ((s >> bit) & 1) << 1 | ((d >> bit) & 1));
        r |= static_cast<uint32_t>((code >> idx) & 1) << bit;
    }
    return r;
}

inline uint32_t Expand5(uint32_t c) { return (c << 3) | (c >> 2); }

// A picture of w x h whose pixel (x, y) (top-down) has a colour of its own
// (as far as the depth allows); Colour() says which.
struct Picture {
    TestDib dib;
    std::vector<uint32_t> colour;  // top-down, what each pixel must show
    int w, h;

    Picture(int width, int height, int bpp, bool topDown)
        : dib(width, topDown ? -height : height, bpp), w(width), h(height) {
        colour.resize(static_cast<std::size_t>(w * h));
        int n = dib.nColors;
        for (int i = 0; i < n; ++i) dib.SetColor(i, 0x010203u * static_cast<uint32_t>(i + 1) + 0x400000u * (i & 1));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t want;
                if (bpp <= 8) {
                    int idx = (x * 3 + y * 7) % n;
                    dib.Set(x, y, static_cast<uint32_t>(idx));
                    const RGBQUAD& q = dib.Colors()[idx];
                    want = uint32_t{q.rgbRed} << 16 | uint32_t{q.rgbGreen} << 8 | q.rgbBlue;
                } else if (bpp == 16) {
                    uint32_t r = static_cast<uint32_t>(x * 5 % 32), g = static_cast<uint32_t>(y * 9 % 32),
                             b = static_cast<uint32_t>((x + y) % 32);
                    dib.Set(x, y, r << 19 | g << 11 | b << 3);
                    want = Expand5(r) << 16 | Expand5(g) << 8 | Expand5(b);
                } else {
                    want = static_cast<uint32_t>(0x100000 * (x + 1) + 0x1000 * (y + 1) + 0x11 * (x ^ y));
                    dib.Set(x, y, want);
                }
                colour[static_cast<std::size_t>(y * w + x)] = want;
            }
    }
    uint32_t Colour(int x, int y) const { return colour[static_cast<std::size_t>(y * w + x)]; }
};

// The base of the GDI's suites: checks at the end of a test that every GDI
// object made was freed again, then sets the GDI and the settings a test may
// have changed back, so that no case depends on those run before it.
class GdiCleanTest : public ::testing::Test {
protected:
    void TearDown() override {
        nubo::FailReset();
        nubo::GdiSetFastPaths(true);
        for (nubo::Kind k : {nubo::Kind::Dc, nubo::Kind::Bitmap, nubo::Kind::Brush, nubo::Kind::Palette,
                             nubo::Kind::Pen, nubo::Kind::Font})
            EXPECT_EQ(nubo::HandleLiveCount(k), 0u) << "leaked " << nubo::KindName(k);
        nubo::GdiReset();
        nubo::DebugChannelsReset();
    }
};

}  // namespace gditest
