// One animation step of the sprite engine: a 150 x 200 cell (4-bit image,
// 1-bit mask, each drawn through its own palette) moving 16 pixels on a
// 1920 x 1080 screen.  Two baselines do the same step's work:
//   Memcpy  -- only the copies: screen to work, old background into work,
//              new background out of work, mask and image into work, work
//              back to the screen (row by row, as the rectangles lie);
//   Pixman  -- the same step composed with pixman: four SRC copies and the
//              4-bit image (PIXMAN_c4) through the 1-bit mask (PIXMAN_a1).
// The cell walks left and right across the screen, so every step moves.
// ShowCellSprites walks the saver's own pictures the same way.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <pixman.h>

#include "platform/gdi/gdi.h"
#include "platform/gdi/pixmap.h"

#include <windows.h>

#include "animate/animate.h"
#include "dib/dib.h"

namespace {

constexpr int kScreenW = 1920, kScreenH = 1080;
constexpr int kCellW = 150, kCellH = 200, kStep = 16;
constexpr int kRow4 = (4 * kCellW + 31) / 32 * 4;  // 76 bytes
constexpr int kRow1 = (kCellW + 31) / 32 * 4;      // 20 bytes

// The figure: an ellipse in 15 colours; black around it in the image, white in the mask.
bool Inside(int i, int j) {
    long long a = 2 * i + 1 - kCellW, b = 2 * j + 1 - kCellH;
    return a * a * kCellH * kCellH + b * b * kCellW * kCellW < 1LL * kCellW * kCellW * kCellH * kCellH;
}

HDIB MakeDIB(uint16_t bits, const std::vector<RGBQUAD>& table, const std::vector<uint8_t>& image) {
    HGLOBAL h = GlobalAlloc(GHND, static_cast<DWORD>(40 + 4 * table.size() + image.size()));
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    BITMAPINFOHEADER bi{};
    bi.biSize = 40;
    bi.biWidth = kCellW;
    bi.biHeight = kCellH;
    bi.biPlanes = 1;
    bi.biBitCount = bits;
    bi.biSizeImage = static_cast<DWORD>(image.size());
    bi.biClrUsed = static_cast<DWORD>(table.size());
    std::memcpy(p, &bi, 40);
    std::memcpy(p + 40, table.data(), 4 * table.size());
    std::memcpy(p + 40 + 4 * table.size(), image.data(), image.size());
    GlobalUnlock(h);
    return h;
}

std::vector<RGBQUAD> Colours() {
    std::vector<RGBQUAD> t(16);
    for (int k = 1; k < 16; ++k)
        t[k] = RGBQUAD{static_cast<BYTE>(k * 29), static_cast<BYTE>(255 - k * 13), static_cast<BYTE>(k * 17), 0};
    return t;
}

// Bits of the 4-bit image and the 1-bit mask, rows top-down (DIBs store them
// the other way round; pixman takes them as they are).
void FigureBits(std::vector<uint8_t>& img, std::vector<uint8_t>& mask) {
    img.assign(kRow4 * kCellH, 0);
    mask.assign(kRow1 * kCellH, 0);
    for (int j = 0; j < kCellH; ++j)
        for (int i = 0; i < kCellW; ++i) {
            int index = Inside(i, j) ? 1 + (i / 3 + j / 5) % 15 : 0;
            img[j * kRow4 + i / 2] |= static_cast<uint8_t>(index << ((i % 2) ? 0 : 4));
            if (!Inside(i, j)) mask[j * kRow1 + i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
        }
}

nubo::Pixmap Desktop() {
    nubo::Pixmap p(kScreenW, kScreenH);
    for (int y = 0; y < kScreenH; ++y)
        for (int x = 0; x < kScreenW; ++x) p.At(x, y) = (x * 0x9E37u + y * 0x7F4A7Cu) & 0x00FFFFFFu;
    return p;
}

// The walk: 16 pixels a step, turning at the edges.
struct Walk {
    int x = 100, y = 400, dir = 1;
    void Next() {
        if (x + kStep + kCellW > kScreenW - 100 || x - kStep < 100) dir = -dir;
        x += dir * kStep;
    }
};

// The screen as the window system keeps a window's store: written only
// through DCs, so that the GDI may put off copies out of it.
HDC ScreenDC(nubo::Pixmap* screen) {
    nubo::GdiTrackPixmap(screen);
    return nubo::GdiCreateSurfaceDC(screen, POINT{0, 0}, RECT{0, 0, kScreenW, kScreenH});
}

void BM_ShowCell(benchmark::State& state) {
    nubo::Pixmap screen = Desktop();
    HDC hdc = ScreenDC(&screen);
    std::vector<uint8_t> img, mask;
    FigureBits(img, mask);
    // Bottom-up rows for the DIBs.
    std::vector<uint8_t> imgUp(img.size()), maskUp(mask.size());
    for (int j = 0; j < kCellH; ++j) {
        std::memcpy(&imgUp[j * kRow4], &img[(kCellH - 1 - j) * kRow4], kRow4);
        std::memcpy(&maskUp[j * kRow1], &mask[(kCellH - 1 - j) * kRow1], kRow1);
    }
    HDIB hImage = MakeDIB(4, Colours(), imgUp);
    HDIB hMask = MakeDIB(1, {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}}, maskUp);
    HCELL hCell = CreateCell(hImage, hMask, MAKELONG(kCellW, kCellH), FALSE);
    Walk w;
    HSURFACE hSurface = ShowCell(hdc, hCell, static_cast<short>(w.x), static_cast<short>(w.y), 0);
    for (auto _ : state) {
        w.Next();
        hSurface = ShowCell(hdc, hCell, static_cast<short>(w.x), static_cast<short>(w.y), hSurface);
        benchmark::DoNotOptimize(hSurface);
    }
    if (!hSurface) state.SkipWithError("ShowCell failed");
    DeleteSurface(hSurface);
    DeleteCell(hCell);
    nubo::GdiDeleteSurfaceDC(hdc);
    nubo::GdiUntrackPixmap(&screen);
}
BENCHMARK(BM_ShowCell);

// The same walk with the saver's own pictures (frames 300-303 and their
// masks 400-403, read from the resource files), whose outlines, runs of
// black and white and colours are what the raster engine meets in a run.
void BM_ShowCellSprites(benchmark::State& state) {
    nubo::Pixmap screen = Desktop();
    HDC hdc = ScreenDC(&screen);
    std::vector<HCELL> cells;
    for (int k = 0; k < 4; ++k) {
        std::string image = std::string(NUBO_DIB_DIR) + "/" + std::to_string(300 + k) + ".bmp";
        std::string mask = std::string(NUBO_DIB_DIR) + "/" + std::to_string(400 + k) + ".bmp";
        HDIB hImage = LoadDIBFile(image.c_str()), hMask = LoadDIBFile(mask.c_str());
        HCELL h = CreateCell(hImage, hMask, GetDIBSize(hImage), FALSE);
        if (!h) {
            state.SkipWithError("cannot load the saver's pictures");
            nubo::GdiDeleteSurfaceDC(hdc);
            nubo::GdiUntrackPixmap(&screen);
            return;
        }
        cells.push_back(h);
    }
    Walk w;
    HSURFACE hSurface = 0;
    std::size_t frame = 0;
    for (auto _ : state) {
        w.Next();
        frame = (frame + 1) % cells.size();
        hSurface = ShowCell(hdc, cells[frame], static_cast<short>(w.x), static_cast<short>(w.y), hSurface);
        benchmark::DoNotOptimize(hSurface);
    }
    DeleteSurface(hSurface);
    for (HCELL h : cells) DeleteCell(h);
    nubo::GdiDeleteSurfaceDC(hdc);
    nubo::GdiUntrackPixmap(&screen);
}
BENCHMARK(BM_ShowCellSprites);

// Copies a w x h rectangle of pixels between two buffers with their strides.
inline void CopyRect(uint32_t* dst, int dstStride, const uint32_t* src, int srcStride, int w, int h) {
    for (int j = 0; j < h; ++j) std::memcpy(dst + j * dstStride, src + j * srcStride, static_cast<size_t>(w) * 4);
}

void BM_Memcpy(benchmark::State& state) {
    nubo::Pixmap screen = Desktop();
    const int workW = kCellW + kStep;
    std::vector<uint32_t> work(workW * kCellH), prev(kCellW * kCellH), next(kCellW * kCellH),
        image(kCellW * kCellH, 0x123456), maskPx(kCellW * kCellH, 0xFFFFFF);
    Walk w;
    for (auto _ : state) {
        int x0 = w.x;
        w.Next();
        int org = x0 < w.x ? x0 : w.x, dx = w.x - org, ox = x0 - org;
        uint32_t* s = screen.Row(w.y) + org;
        CopyRect(work.data(), workW, s, kScreenW, workW, kCellH);                  // save the work rectangle
        CopyRect(work.data() + ox, workW, prev.data(), kCellW, kCellW, kCellH);    // restore the old place
        CopyRect(next.data(), kCellW, work.data() + dx, workW, kCellW, kCellH);    // save the new background
        CopyRect(work.data() + dx, workW, maskPx.data(), kCellW, kCellW, kCellH);  // the mask ...
        CopyRect(work.data() + dx, workW, image.data(), kCellW, kCellW, kCellH);   // ... and the image
        CopyRect(s, kScreenW, work.data(), workW, workW, kCellH);                  // one write to the screen
        prev.swap(next);
        benchmark::DoNotOptimize(screen.px.data());
    }
    state.SetBytesProcessed(state.iterations() * 4LL * (2LL * workW * kCellH + 4LL * kCellW * kCellH));
}
BENCHMARK(BM_Memcpy);

void BM_Pixman(benchmark::State& state) {
    nubo::Pixmap screen = Desktop();
    std::vector<uint8_t> img, mask;
    FigureBits(img, mask);
    pixman_indexed_t indexed{};
    std::vector<RGBQUAD> colours = Colours();
    for (int k = 0; k < 16; ++k)
        indexed.rgba[k] = 0xFF000000u | (colours[k].rgbRed << 16) | (colours[k].rgbGreen << 8) | colours[k].rgbBlue;
    pixman_image_t* pScreen =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, kScreenW, kScreenH, screen.px.data(), kScreenW * 4);
    pixman_image_t* pImage =
        pixman_image_create_bits(PIXMAN_c4, kCellW, kCellH, reinterpret_cast<uint32_t*>(img.data()), kRow4);
    pixman_image_set_indexed(pImage, &indexed);
    // The figure's coverage: set where the DIB mask is black.
    std::vector<uint8_t> cover(mask.size());
    for (size_t i = 0; i < mask.size(); ++i) cover[i] = static_cast<uint8_t>(~mask[i]);
    pixman_image_t* pMask =
        pixman_image_create_bits(PIXMAN_a1, kCellW, kCellH, reinterpret_cast<uint32_t*>(cover.data()), kRow1);
    const int workW = kCellW + kStep;
    Walk w;
    pixman_image_t* pPrev = pixman_image_create_bits(PIXMAN_x8r8g8b8, kCellW, kCellH, nullptr, 0);
    for (auto _ : state) {
        int x0 = w.x;
        w.Next();
        int org = x0 < w.x ? x0 : w.x, dx = w.x - org, ox = x0 - org;
        // A fresh work and background image each step, as ShowCell makes its surfaces.
        pixman_image_t* pWork = pixman_image_create_bits(PIXMAN_x8r8g8b8, workW, kCellH, nullptr, 0);
        pixman_image_t* pNext = pixman_image_create_bits(PIXMAN_x8r8g8b8, kCellW, kCellH, nullptr, 0);
        pixman_image_composite32(PIXMAN_OP_SRC, pScreen, nullptr, pWork, org, w.y, 0, 0, 0, 0, workW, kCellH);
        pixman_image_composite32(PIXMAN_OP_SRC, pPrev, nullptr, pWork, 0, 0, 0, 0, ox, 0, kCellW, kCellH);
        pixman_image_composite32(PIXMAN_OP_SRC, pWork, nullptr, pNext, dx, 0, 0, 0, 0, 0, kCellW, kCellH);
        // OVER with an opaque source is the masked copy; pixman runs it faster than SRC.
        pixman_image_composite32(PIXMAN_OP_OVER, pImage, pMask, pWork, 0, 0, 0, 0, dx, 0, kCellW, kCellH);
        pixman_image_composite32(PIXMAN_OP_SRC, pWork, nullptr, pScreen, 0, 0, 0, 0, org, w.y, workW, kCellH);
        pixman_image_unref(pWork);
        pixman_image_unref(pPrev);
        pPrev = pNext;
        benchmark::DoNotOptimize(screen.px.data());
    }
    pixman_image_unref(pPrev);
    pixman_image_unref(pMask);
    pixman_image_unref(pImage);
    pixman_image_unref(pScreen);
}
BENCHMARK(BM_Pixman);

}  // namespace
