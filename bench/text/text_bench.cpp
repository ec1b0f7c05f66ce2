// Text output rates: a short dialog string drawn again and again with its
// glyphs cached, DrawText with word breaks, and the first use of a face
// (loading its file and rendering its glyphs) for comparison.
#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/gdi/text.h"

#include <windows.h>

namespace {

struct Target {
    HDC hdc;
    HBITMAP hbm, hbmOld;
    HFONT hf;
    HGDIOBJ hfOld;
    Target() {
        hdc = CreateCompatibleDC(0);
        hbm = CreateCompatibleBitmap(hdc, 320, 200);
        hbmOld = static_cast<HBITMAP>(SelectObject(hdc, hbm));
        hf = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, "Helv");
        hfOld = SelectObject(hdc, hf);
    }
    ~Target() {
        SelectObject(hdc, hfOld);
        DeleteObject(hf);
        SelectObject(hdc, hbmOld);
        DeleteObject(hbm);
        DeleteDC(hdc);
    }
};

void BM_TextOutShort(benchmark::State& state) {
    Target t;
    SetBkMode(t.hdc, state.range(0) ? OPAQUE : TRANSPARENT);
    const char* s = "Password Protected";
    int n = static_cast<int>(std::strlen(s));
    for (auto _ : state) benchmark::DoNotOptimize(TextOut(t.hdc, 10, 10, s, n));
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TextOutShort)->Arg(0)->Arg(1);

void BM_DrawTextWordBreak(benchmark::State& state) {
    Target t;
    const char* s = "The passwords you typed do not match. Type the new password in both boxes again.";
    for (auto _ : state) {
        RECT rc{10, 10, 200, 190};
        benchmark::DoNotOptimize(DrawText(t.hdc, s, -1, &rc, DT_WORDBREAK | DT_CENTER));
    }
}
BENCHMARK(BM_DrawTextWordBreak);

void BM_FirstUseOfTheFont(benchmark::State& state) {
    Target t;
    for (auto _ : state) {
        nubo::GdiFontReset();
        benchmark::DoNotOptimize(TextOut(t.hdc, 10, 10, "Password Protected", 18));
    }
}
BENCHMARK(BM_FirstUseOfTheFont);

}  // namespace
