// ShowCell on the platform's own screen (headless): a cell walked 100 steps
// over a picture, in and out of the screen and between a portrait and a
// landscape cell, compared with a model after every step and hashed at the
// end.  Once drawing on the screen DC, once on a full-screen window's DC as
// the saver does.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "platform/backend/headless/headless.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"
#include "tests/saver/cell_fixture.h"

#include <windows.h>

#include "animate/animate.h"
#include "dib/dib.h"
#include "platform/kernel/handles.h"

namespace {

using nubo::Kind;
using nubo::Pixmap;
using saver_test::FigureDIBs;
using saver_test::FirstDifference;
using saver_test::MakeFigure;
using saver_test::ModelScreen;

constexpr int kW = 640, kH = 480;

uint64_t Fnv1a(const Pixmap& p) {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t px : p.px)
        for (int i = 0; i < 4; ++i) {
            h ^= (px >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    return h;
}

// Puts a picture onto a DC through a memory bitmap of the same size.
void Paint(HDC hdc, const Pixmap& picture) {
    HDC mem = CreateCompatibleDC(hdc);
    HBITMAP bm = CreateCompatibleBitmap(hdc, picture.cx, picture.cy);
    HGDIOBJ old = SelectObject(mem, bm);
    *nubo::GdiDCPixmap(mem) = picture;
    BitBlt(hdc, 0, 0, picture.cx, picture.cy, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
}

enum class Target { Screen, Window };

class ShowCellScreen : public ::testing::TestWithParam<Target> {};

TEST_P(ShowCellScreen, HundredStepsMatchTheModel) {
    nubo::HeadlessBackend backend(kW, kH);
    nubo::PlatformStart(backend);

    HWND hwnd = 0;
    if (GetParam() == Target::Window) {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = "CellTest";
        ASSERT_TRUE(RegisterClass(&wc));
        hwnd = CreateWindowEx(WS_EX_TOPMOST, "CellTest", "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, 0, 0, 0, nullptr);
        ASSERT_NE(hwnd, 0);
        UpdateWindow(hwnd);
    }
    HDC hdc = GetDC(hwnd);
    ASSERT_NE(hdc, 0);
    const Pixmap back = saver_test::Pattern(kW, kH);
    Paint(hdc, back);
    ASSERT_TRUE(nubo::UserComposedScreen() == back);

    saver_test::Figure portrait = MakeFigure(150, 200), landscape = MakeFigure(200, 150, 5);
    HDIB img, mask;
    FigureDIBs(portrait, &img, &mask);
    HCELL cp = CreateCell(img, mask, MAKELONG(150, 200), FALSE);
    FigureDIBs(landscape, &img, &mask);
    HCELL cl = CreateCell(img, mask, MAKELONG(200, 150), FALSE);
    ASSERT_TRUE(cp && cl);

    // A walk of 16-pixel steps with a drift and runs of 32, crouching now
    // and then, crossing every edge of the screen.
    uint32_t seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<uint32_t>(n));
    };
    int x = 250, y = 140, dir = 1;
    bool crouch = false, leftScreen = false, crouched = false;
    HSURFACE s = 0;
    for (int step = 0; step < 100; ++step) {
        if (next(40) == 0 || x > kW - 40 || x < -110) dir = (x > kW - 40) ? -1 : (x < -110) ? 1 : -dir;
        crouch = next(6) == 0 ? !crouch : crouch;
        int speed = next(8) == 0 ? 32 : 16;
        if (!crouch) x += dir * speed;
        int dy = 8 * (next(3) - 1);
        if (y + dy > -90 && y + dy < kH - 60) y += dy;
        const saver_test::Figure& f = crouch ? landscape : portrait;
        // The crouching frame is shown shifted, as the creature's is.
        int fx = crouch ? x - 25 : x, fy = crouch ? y + 50 : y;
        s = ShowCell(hdc, crouch ? cl : cp, static_cast<short>(fx), static_cast<short>(fy), s);
        ASSERT_NE(s, 0) << "step " << step;
        leftScreen = leftScreen || fx < 0 || fy < 0 || fx + f.cx > kW || fy + f.cy > kH;
        crouched = crouched || crouch;
        const Pixmap& shown = nubo::UserComposedScreen();
        Pixmap want = ModelScreen(back, f, fx, fy);
        ASSERT_TRUE(shown == want) << "step " << step << ": " << FirstDifference(shown, want);
        if (step == 99) {
            // Outside the last box nothing is left of the walk.
            for (int yy = 0; yy < kH; ++yy)
                for (int xx = 0; xx < kW; ++xx)
                    if (xx < fx || xx >= fx + f.cx || yy < fy || yy >= fy + f.cy) {
                        ASSERT_EQ(shown.At(xx, yy), back.At(xx, yy)) << xx << "," << yy;
                    }
        }
    }
    // The scripted walk's last frame, the same on every run and either target.
    EXPECT_EQ(Fnv1a(nubo::UserComposedScreen()), 0x6d99e89570f6e391ull);
    EXPECT_TRUE(leftScreen) << "the walk went partly off the screen";
    EXPECT_TRUE(crouched) << "and used both cells";

    DeleteSurface(s);
    DeleteCell(cp);
    DeleteCell(cl);
    ReleaseDC(hwnd, hdc);
    if (hwnd) DestroyWindow(hwnd);
    EXPECT_EQ(nubo::HandleLiveCount(Kind::Global), 0u);
    EXPECT_EQ(nubo::HandleLiveCount(Kind::Bitmap), 0u);
    nubo::PlatformStop();
    EXPECT_EQ(nubo::HandleLiveCount(Kind::Dc), 0u);
}

void PrintTo(Target t, std::ostream* os) { *os << (t == Target::Screen ? "Screen" : "Window"); }

INSTANTIATE_TEST_SUITE_P(Targets, ShowCellScreen, ::testing::Values(Target::Screen, Target::Window),
                         [](const auto& info) {
                             return std::string(info.param == Target::Screen ? "Screen" : "Window");
                         });

}  // namespace
