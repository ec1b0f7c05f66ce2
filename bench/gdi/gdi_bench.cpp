// The raster engine's rates: pictures converted onto 32-bit bitmaps
// (StretchDIBits, 1:1) and bitmap copies (BitBlt), in megapixels per second.
// The second argument of each case is 1 with the fast paths, 0 without.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"

#include <windows.h>

namespace {

// A packed DIB in one buffer: header, colour table, then pixel rows. Info() and Bits() point into
// that buffer, so the pointers they return last only as long as the object does.
struct Dib {
    std::vector<uint8_t> mem;
    int w, h;
    Dib(int width, int height, int bpp) : w(width), h(height) {
        int colors = 1 << bpp;
        // DIB rows are padded to a multiple of four bytes: 150 pixels at 4 bits make 600 bits,
        // rounded up to 19 words, or 76 bytes.
        std::size_t stride = (static_cast<std::size_t>(bpp) * static_cast<std::size_t>(w) + 31) / 32 * 4;
        // The zero fill also sets the header fields not assigned below, so biCompression is BI_RGB
        // and biClrUsed is 0, which at up to 8 bits means a full table.
        mem.assign(
            sizeof(BITMAPINFOHEADER) + 4 * static_cast<std::size_t>(colors) + stride * static_cast<std::size_t>(h), 0);
        auto* bh = reinterpret_cast<BITMAPINFOHEADER*>(mem.data());
        bh->biSize = sizeof(BITMAPINFOHEADER);
        bh->biWidth = w;
        bh->biHeight = h;
        bh->biPlanes = 1;
        bh->biBitCount = static_cast<WORD>(bpp);
        auto* q = reinterpret_cast<RGBQUAD*>(mem.data() + sizeof(BITMAPINFOHEADER));
        for (int i = 0; i < colors; ++i)
            q[i] = RGBQUAD{static_cast<BYTE>(i * 17), static_cast<BYTE>(i * 5), static_cast<BYTE>(255 - i), 0};
        uint8_t* bits = mem.data() + sizeof(BITMAPINFOHEADER) + 4 * static_cast<std::size_t>(colors);
        // The cast keeps the low byte, so the values run 11, 48, 85 and wrap at i = 7 (270 becomes
        // 14). As 37 is odd, 256 bytes pass before the pattern repeats.
        for (std::size_t i = 0; i < stride * static_cast<std::size_t>(h); ++i)
            bits[i] = static_cast<uint8_t>(i * 37 + 11);
        bitsOffset = sizeof(BITMAPINFOHEADER) + 4 * static_cast<std::size_t>(colors);
    }
    std::size_t bitsOffset;
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(mem.data()); }
    const void* Bits() const { return mem.data() + bitsOffset; }
};

struct Mem {
    HDC hdc;
    HBITMAP hbm, old;
    Mem(int cx, int cy) {
        hdc = CreateCompatibleDC(NULL);
        hbm = CreateCompatibleBitmap(hdc, cx, cy);
        old = static_cast<HBITMAP>(SelectObject(hdc, hbm));
    }
    ~Mem() {
        // The bitmap must leave the DC before it is deleted, because GDI does not delete a bitmap
        // that is still selected.
        SelectObject(hdc, old);
        DeleteObject(hbm);
        DeleteDC(hdc);
    }
};

// Call it after the timing loop, when iterations() is final. The counter holds total megapixels
// and kIsRate divides them by the measured time: 1000 passes over 150 x 200 count as 30.
void Rate(benchmark::State& state, int64_t pixelsPerIteration) {
    state.counters["Mpx/s"] =
        benchmark::Counter(static_cast<double>(pixelsPerIteration) * static_cast<double>(state.iterations()) / 1e6,
                           benchmark::Counter::kIsRate);
}

// StretchDIBits 1:1 of a w x h picture at bpp bits per pixel with one raster operation.
void BM_StretchDIBits(benchmark::State& state, int bpp, DWORD rop) {
    int w = static_cast<int>(state.range(0));
    int h = w * 4 / 3;
    nubo::GdiSetFastPaths(state.range(1) != 0);
    Dib dib(w, h, bpp);
    // The 16 spare columns leave room for drawing from x = 3, so the picture is not clipped and
    // all w * h pixels count.
    Mem dst(w + 16, h);
    for (auto _ : state) {
        StretchDIBits(dst.hdc, 3, 0, w, h, 0, 0, w, h, dib.Bits(), dib.Info(), DIB_RGB_COLORS, rop);
        benchmark::ClobberMemory();
    }
    Rate(state, int64_t{w} * h);
    // The switch outlasts this function, so it is put back on for whatever runs next.
    nubo::GdiSetFastPaths(true);
}

void BM_BitBlt(benchmark::State& state) {
    int w = static_cast<int>(state.range(0));
    int h = w * 9 / 16;
    nubo::GdiSetFastPaths(state.range(1) != 0);
    Mem src(w, h), dst(w, h);
    for (auto _ : state) {
        BitBlt(dst.hdc, 0, 0, w, h, src.hdc, 0, 0, SRCCOPY);
        benchmark::ClobberMemory();
    }
    Rate(state, int64_t{w} * h);
    nubo::GdiSetFastPaths(true);
}

// One step of the saver's sprite engine, composed the way it does it: a work
// surface 166 x 200 saved from the screen, the old place restored, the new
// background saved, mask and picture drawn, the work surface copied back.
void BM_SpriteStep(benchmark::State& state) {
    // The fast-path flag is the only argument here, not the second.
    nubo::GdiSetFastPaths(state.range(0) != 0);
    Mem screen(1920, 1080), back(150, 200);
    Dib mask(150, 200, 1), image(150, 200, 4);
    int x = 100;
    for (auto _ : state) {
        // Both surfaces are made and freed within the timed step, as ShowCell does, so their cost
        // is part of the result.
        Mem work(166, 200), next(150, 200);
        BitBlt(work.hdc, 0, 0, 166, 200, screen.hdc, x, 300, SRCCOPY);
        BitBlt(work.hdc, 0, 0, 150, 200, back.hdc, 0, 0, SRCCOPY);
        // The new background must be taken before the mask and picture are drawn, or it would
        // contain them.
        BitBlt(next.hdc, 0, 0, 150, 200, work.hdc, 16, 0, SRCCOPY);
        StretchDIBits(work.hdc, 16, 0, 150, 200, 0, 0, 150, 200, mask.Bits(), mask.Info(), DIB_RGB_COLORS, SRCAND);
        StretchDIBits(work.hdc, 16, 0, 150, 200, 0, 0, 150, 200, image.Bits(), image.Info(), DIB_RGB_COLORS, SRCPAINT);
        BitBlt(screen.hdc, x, 300, 166, 200, work.hdc, 0, 0, SRCCOPY);
        // x climbs from 100 to 1604 and then starts over; 1604 + 166 = 1770 stays inside the
        // 1920-pixel screen.
        x = x >= 1600 ? 100 : x + 16;
        benchmark::ClobberMemory();
    }
    nubo::GdiSetFastPaths(true);
}

}  // namespace

BENCHMARK_CAPTURE(BM_StretchDIBits, 4bpp_SRCCOPY, 4, SRCCOPY)->ArgsProduct({{150, 640}, {1, 0}});
BENCHMARK_CAPTURE(BM_StretchDIBits, 4bpp_SRCAND, 4, SRCAND)->ArgsProduct({{150, 640}, {1, 0}});
BENCHMARK_CAPTURE(BM_StretchDIBits, 4bpp_SRCPAINT, 4, SRCPAINT)->ArgsProduct({{150, 640}, {1, 0}});
BENCHMARK_CAPTURE(BM_StretchDIBits, 1bpp_SRCAND, 1, SRCAND)->ArgsProduct({{150, 640}, {1, 0}});
BENCHMARK_CAPTURE(BM_StretchDIBits, 1bpp_DSNA, 1, DSNA)->ArgsProduct({{150}, {1, 0}});
// The 8-bit and 24-bit cases run with the fast paths only.
BENCHMARK_CAPTURE(BM_StretchDIBits, 8bpp_SRCCOPY, 8, SRCCOPY)->ArgsProduct({{150}, {1}});
BENCHMARK_CAPTURE(BM_StretchDIBits, 24bpp_SRCCOPY, 24, SRCCOPY)->ArgsProduct({{150}, {1}});
BENCHMARK(BM_BitBlt)->ArgsProduct({{160, 1920}, {1, 0}});
BENCHMARK(BM_SpriteStep)->Arg(1)->Arg(0);
