// The composed screen against a plain model of what it means: the desktop
// picture with every visible top-level window's store over it, bottom of the
// z-order first.  The window system takes shortcuts (a window that covers the
// screen is the screen, the desktop is kept in packed runs while hidden); the
// composition and what the backend was shown must not notice them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/pixmap.h"
#include "platform/kernel/handles.h"
#include "platform/user/internal.h"
#include "platform/user/user.h"
#include "tests/support/fake_backend.h"

#include <windows.h>

namespace {

using nubo::Pixmap;

constexpr int kW = 160, kH = 120;

// A desktop that packs into runs (rectangles on a flat colour, as the
// headless backend's own), and one that does not (every pixel its own).
uint32_t Rectangles(int x, int y) {
    if (x >= 20 && x < 90 && y >= 10 && y < 70) return (y < 20) ? 0x000080 : 0xC0C0C0;
    if (x >= 100 && x < 132 && y >= 80 && y < 112) return 0xFFFFFF;
    return 0x008080;
}
uint32_t Speckled(int x, int y) { return nubo::test::FakeBackend::Speckled(0x336699u, x, y); }

// What the screen must show, from the public facts alone.
Pixmap Model(const Pixmap& desktop) {
    Pixmap m = desktop;
    std::vector<HWND> z = nubo::UserTopLevelWindows();
    for (auto it = z.rbegin(); it != z.rend(); ++it) {
        if (!IsWindowVisible(*it)) continue;
        RECT r;
        GetWindowRect(*it, &r);
        const Pixmap* st = nubo::UserWindowPixmap(*it);
        for (int y = 0; y < st->cy; ++y)
            for (int x = 0; x < st->cx; ++x) {
                int sx = r.left + x, sy = r.top + y;
                if (sx >= 0 && sy >= 0 && sx < kW && sy < kH) m.At(sx, sy) = st->At(x, y);
            }
    }
    return m;
}

// The part of a screen under a rectangle, black off the screen.
Pixmap Under(const Pixmap& screen, RECT r) {
    Pixmap p(r.right - r.left, r.bottom - r.top);
    for (int y = 0; y < p.cy; ++y)
        for (int x = 0; x < p.cx; ++x) {
            int sx = r.left + x, sy = r.top + y;
            p.At(x, y) = sx >= 0 && sy >= 0 && sx < kW && sy < kH ? screen.At(sx, sy) : 0;
        }
    return p;
}

std::string FirstDifference(const Pixmap& got, const Pixmap& want) {
    if (got.cx != want.cx || got.cy != want.cy) return "sizes differ";
    for (int y = 0; y < want.cy; ++y)
        for (int x = 0; x < want.cx; ++x)
            if (got.At(x, y) != want.At(x, y)) {
                char buf[80];
                std::snprintf(buf, sizeof buf, "pixel %d,%d is %06X, not %06X", x, y, got.At(x, y), want.At(x, y));
                return buf;
            }
    return "none";
}

void Pump() {
    MSG m;
    for (int n = 0; n < 1000 && PeekMessage(&m, 0, 0, 0, PM_REMOVE) && m.message != WM_QUIT; ++n) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

void Paint(HWND h, RECT r, COLORREF c) {
    HDC hdc = GetDC(h);
    HBRUSH br = CreateSolidBrush(c);
    FillRect(hdc, &r, br);
    DeleteObject(br);
    ReleaseDC(h, hdc);
}

// The two desktops the composition is tried on.
struct DesktopCase {
    const char* name;
    bool packs;  // its picture packs into runs
};
void PrintTo(const DesktopCase& c, std::ostream* os) { *os << c.name; }

class Compose : public ::testing::TestWithParam<DesktopCase> {
protected:
    void SetUp() override {
        nubo::PlatformStart(backend);
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "Bare";  // never erased: shows what was under it
        ASSERT_TRUE(RegisterClass(&wc));
        wc.lpszClassName = "Black";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        ASSERT_TRUE(RegisterClass(&wc));
    }
    void TearDown() override {
        nubo::PlatformStop();
        EXPECT_EQ(nubo::HandleLiveCount(nubo::Kind::Window), 0u);
        EXPECT_EQ(nubo::HandleLiveCount(nubo::Kind::Dc), 0u);
    }
    HWND Saver(const char* cls = "Black") {
        return CreateWindowEx(WS_EX_TOPMOST, cls, "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, 0, 0, 0, nullptr);
    }
    // The screen is checked both as composed and as the backend was shown it.
    ::testing::AssertionResult ScreenIsModel() {
        nubo::UserPresent();
        Pixmap want = Model(backend.DesktopPicture());
        if (!(nubo::UserComposedScreen() == want))
            return ::testing::AssertionFailure() << "composed: " << FirstDifference(nubo::UserComposedScreen(), want);
        if (!(backend.shown == want))
            return ::testing::AssertionFailure() << "shown: " << FirstDifference(backend.shown, want);
        return ::testing::AssertionSuccess();
    }
    bool Packs() const { return GetParam().packs; }
    nubo::test::FakeBackend backend{kW, kH, Packs() ? Rectangles : Speckled};
};

TEST_P(Compose, RandomWindowsComposeAsTheModelSays) {
    // The premise: the desktop, once taken, is kept packed or not, as meant.
    nubo::user::DesktopReady(nubo::user::UserState().desktop);
    ASSERT_EQ(nubo::user::UserState().desktop.packed, Packs());
    std::mt19937 rng(Packs() ? 5 : 6);
    auto in = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<HWND> wins;
    for (int op = 0; op < 400; ++op) {
        int kind = in(0, 7);
        if (wins.empty() || (kind <= 1 && wins.size() < 5)) {
            // A new window: a full-screen saver, or a dialog anywhere, half
            // of them never erased; its store starts as the screen under it.
            bool saver = in(0, 3) == 0;
            bool bare = in(0, 1) == 0;
            Pixmap before = Model(backend.DesktopPicture());
            RECT r = saver ? RECT{0, 0, kW, kH} : RECT{in(-30, kW - 10), in(-30, kH - 10), 0, 0};
            if (!saver) r.right = r.left + in(10, 90), r.bottom = r.top + in(10, 70);
            HWND h = CreateWindowEx(saver ? WS_EX_TOPMOST : 0, bare ? "Bare" : "Black", "", WS_POPUP | WS_VISIBLE,
                                    r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, 0, nullptr);
            ASSERT_NE(h, 0);
            // Under a new topmost window lies the whole screen; under a
            // plain one, only what is below it in z-order.
            std::vector<HWND> z = nubo::UserTopLevelWindows();
            if (bare && (saver || z.front() == h)) {
                ASSERT_EQ(*nubo::UserWindowPixmap(h), Under(before, r))
                    << "op " << op << ": " << FirstDifference(*nubo::UserWindowPixmap(h), Under(before, r));
            }
            wins.push_back(h);
        } else {
            HWND h = wins[static_cast<std::size_t>(in(0, static_cast<int>(wins.size()) - 1))];
            switch (kind) {
            case 2:
                DestroyWindow(h);
                wins.erase(std::find(wins.begin(), wins.end(), h));
                break;
            case 3: ShowWindow(h, IsWindowVisible(h) ? SW_HIDE : SW_SHOWNA); break;
            case 4: {
                RECT r;
                GetWindowRect(h, &r);
                int w = r.right - r.left, ht = r.bottom - r.top;
                if (in(0, 2) == 0) w = in(10, kW), ht = in(10, kH);
                MoveWindow(h, in(-20, kW - 10), in(-20, kH - 10), w, ht, TRUE);
                break;
            }
            case 5: SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); break;
            default: {
                // Drawing, as a sprite would: a small rectangle anywhere.
                int x = in(-5, kW), y = in(-5, kH);
                Paint(h, RECT{x, y, x + in(1, 24), y + in(1, 24)}, RGB(in(0, 255), in(0, 255), in(0, 255)));
                break;
            }
            }
        }
        Pump();
        ASSERT_TRUE(ScreenIsModel()) << "op " << op << " kind " << kind;
    }
    for (HWND h : wins) DestroyWindow(h);
    ASSERT_TRUE(ScreenIsModel()) << "all gone: the desktop again";
    EXPECT_EQ(backend.shown, backend.DesktopPicture());
}

TEST_P(Compose, ADialogOverTheSaverLeavesNothingBehind) {
    HWND saver = Saver();
    Pump();
    ASSERT_TRUE(ScreenIsModel());
    EXPECT_EQ(&nubo::UserComposedScreen(), nubo::UserWindowPixmap(saver)) << "alone, the saver's store is the screen";
    // The password prompt: a window of its own over the saver, while the
    // creature goes on moving under it and beside it.
    HWND dlg = CreateWindowEx(0, "Black", "", WS_POPUP | WS_VISIBLE, 40, 30, 80, 60, saver, 0, 0, nullptr);
    Pump();
    Paint(dlg, RECT{5, 5, 40, 20}, RGB(192, 192, 192));
    for (int x = 0; x < kW; x += 16) {
        Paint(saver, RECT{x, 40, x + 30, 70}, RGB(255, 255, 0));
        ASSERT_TRUE(ScreenIsModel()) << "sprite at " << x;
        EXPECT_EQ(nubo::UserComposedScreen().At(60, 50), 0u) << "the dialog stays on top";
    }
    DestroyWindow(dlg);
    ASSERT_TRUE(ScreenIsModel());
    EXPECT_EQ(backend.shown, *nubo::UserWindowPixmap(saver)) << "where the dialog was, the saver's pixels";
    EXPECT_EQ(&nubo::UserComposedScreen(), nubo::UserWindowPixmap(saver)) << "and the screen's copy let go";
    DestroyWindow(saver);
    ASSERT_TRUE(ScreenIsModel());
    EXPECT_EQ(backend.shown, backend.DesktopPicture()) << "the saver gone, the desktop exactly as it was";
}

TEST_P(Compose, ANewSaversStoreStartsAsTheScreenUnderIt) {
    // Alone on the desktop, and then over a window that was there first.
    for (bool over : {false, true}) {
        HWND below = 0;
        if (over) {
            below = CreateWindowEx(0, "Black", "", WS_POPUP | WS_VISIBLE, 30, 20, 50, 40, 0, 0, 0, nullptr);
            Pump();
            Paint(below, RECT{0, 0, 10, 10}, RGB(255, 0, 0));
            nubo::UserPresent();
        }
        Pixmap before = Model(backend.DesktopPicture());
        // Made hidden, so that its store is seen as made, before it shows.
        HWND saver = CreateWindowEx(WS_EX_TOPMOST, "Bare", "", WS_POPUP, 0, 0, kW, kH, 0, 0, 0, nullptr);
        EXPECT_EQ(*nubo::UserWindowPixmap(saver), before) << (over ? "over a window" : "alone");
        ShowWindow(saver, SW_SHOWNA);
        EXPECT_EQ(*nubo::UserWindowPixmap(saver), before) << (over ? "over a window" : "alone");
        Pump();
        EXPECT_TRUE(ScreenIsModel());
        EXPECT_EQ(backend.shown, before) << "a saver that never paints shows what was there";
        DestroyWindow(saver);
        if (below) DestroyWindow(below);
        EXPECT_TRUE(ScreenIsModel());
    }
}

TEST_P(Compose, TheScreenDCDrawsOverTheSaverUntilItRedraws) {
    HWND saver = Saver();
    Pump();
    nubo::UserPresent();
    HDC screen = GetDC(0);
    ASSERT_NE(screen, 0);
    SetPixel(screen, 10, 10, RGB(255, 0, 0));
    nubo::UserPresent();
    EXPECT_EQ(backend.shown.At(10, 10), 0xFF0000u);
    EXPECT_EQ(nubo::UserComposedScreen().At(10, 10), 0xFF0000u) << "the composition holds what the screen DC drew";
    ReleaseDC(0, screen);
    Paint(saver, RECT{0, 0, 40, 5}, RGB(0, 0, 255));  // elsewhere: the red pixel stays
    nubo::UserPresent();
    EXPECT_EQ(nubo::UserComposedScreen().At(10, 10), 0xFF0000u);
    EXPECT_EQ(backend.shown.At(10, 10), 0xFF0000u);
    Paint(saver, RECT{5, 5, 15, 15}, RGB(0, 255, 0));  // over it: the saver's pixels again
    ASSERT_TRUE(ScreenIsModel());
    EXPECT_EQ(backend.shown.At(10, 10), 0x00FF00u);
    EXPECT_EQ(&nubo::UserComposedScreen(), nubo::UserWindowPixmap(saver));
    DestroyWindow(saver);
}

TEST_P(Compose, ACopyOutOfAWindowKeepsWhatTheWindowShowedThen) {
    // The sprite engine's save: a memory DC takes what a window shows; the
    // copy may be made late, so whatever the window system then does to
    // the window's store, the bitmap must hold the pixels of that moment.
    const struct {
        const char* what;
        std::function<void(HWND)> change;
    } cases[] = {
        {"1: drawn over",
         [](HWND h) {
             Paint(h, RECT{0, 0, 40, 30}, RGB(9, 9, 9));
         }},
        {"2: resized", [](HWND h) { MoveWindow(h, 10, 10, 20, 15, TRUE); }},
        {"3: hidden and shown again over another place",
         [](HWND h) {
             ShowWindow(h, SW_HIDE);
             MoveWindow(h, 60, 50, 40, 30, FALSE);
             ShowWindow(h, SW_SHOWNA);
         }},
        {"4: destroyed", [](HWND h) { DestroyWindow(h); }},
    };
    for (const auto& c : cases) {
        HWND h = CreateWindowEx(0, "Bare", "", WS_POPUP | WS_VISIBLE, 10, 10, 40, 30, 0, 0, 0, nullptr);
        Pump();
        for (int k = 0; k < 6; ++k)
            Paint(h, RECT{k * 7, k * 5, k * 7 + 6, k * 5 + 4}, RGB(40 * k, 255 - 30 * k, 7 * k));
        const Pixmap then = *nubo::UserWindowPixmap(h);
        HDC wdc = GetDC(h);
        HDC mem = CreateCompatibleDC(wdc);
        HBITMAP bm = CreateCompatibleBitmap(wdc, 40, 30);
        HGDIOBJ old = SelectObject(mem, bm);
        BitBlt(mem, 0, 0, 40, 30, wdc, 0, 0, SRCCOPY);
        ReleaseDC(h, wdc);
        c.change(h);
        Pump();
        EXPECT_EQ(*nubo::GdiBitmapPixmap(bm), then) << c.what;
        SelectObject(mem, old);
        DeleteObject(bm);
        DeleteDC(mem);
        if (IsWindow(h)) DestroyWindow(h);
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, Compose,
                         ::testing::Values(DesktopCase{"Packed", true}, DesktopCase{"Unpacked", false}),
                         [](const ::testing::TestParamInfo<DesktopCase>& i) { return std::string(i.param.name); });

}  // namespace
