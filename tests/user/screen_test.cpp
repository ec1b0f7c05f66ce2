// The screen: backing stores, window DCs, composition in z-order, damage.
#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "platform/kernel/handles.h"
#include "tests/support/fake_backend.h"
#include "tests/user/msglog.h"

#include <windows.h>

namespace nubo::test {
namespace {

// Checks pixel by pixel what the screen shows as windows are made, painted, moved, restacked and
// destroyed. Each window draws into a backing store of its own, the stores are composed in z-order
// over the captured desktop, and UserPresent hands the damaged rectangles to the backend. The
// tests therefore read three places: UserWindowPixmap for one store, At for the composed screen
// and backend.shown for what was presented. This flag is shared by the windows that use Proc, and
// the fixture sets it back before each test.
bool eraseNothing;  // WM_ERASEBKGND answered without painting, like the saver with ClearScreen 0

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Answered before DefWindowProc, which would fill with the class brush; the store keeps the
    // pixels it started with.
    if (msg == WM_ERASEBKGND && eraseNothing) return 0;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Pixmap values have red in the high byte, while a COLORREF has it in the low one: RGB(255, 0, 0)
// is drawn and reads back as 0xFF0000.
constexpr uint32_t kRed = 0xFF0000, kWhite = 0xFFFFFF, kBlack = 0;

class Screen : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformStart(backend);
        eraseNothing = false;
        WNDCLASS wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "Black";
        wc.hbrBackground = GetStockObject(BLACK_BRUSH);
        ASSERT_TRUE(RegisterClass(&wc));
        wc.lpszClassName = "Bare";
        // Without a brush, erasing draws nothing, so a Bare window changes only where a test
        // draws.
        wc.hbrBackground = 0;
        ASSERT_TRUE(RegisterClass(&wc));
    }
    void TearDown() override {
        PlatformStop();
        // Several tests leave windows open; those must be gone once the platform has stopped.
        EXPECT_EQ(HandleLiveCount(Kind::Window), 0u);
        EXPECT_EQ(HandleLiveCount(Kind::Dc), 0u);
        EXPECT_EQ(HandleLiveCount(Kind::Brush), 0u);
    }
    // The rectangle gives the outer edges on the screen, with right and bottom exclusive: {10, 10,
    // 30, 30} makes a 20 x 20 window at (10,10).
    HWND Make(const char* cls, RECT r, DWORD ex = 0, DWORD style = WS_POPUP | WS_VISIBLE) {
        return CreateWindowEx(ex, cls, "", style, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, 0, nullptr);
    }
    // The rectangle is in client coordinates. A failed ASSERT_TRUE leaves only this helper, and
    // the calling test goes on.
    void Fill(HWND h, RECT r, COLORREF c) {
        HDC hdc = GetDC(h);
        ASSERT_TRUE(hdc);
        HBRUSH br = CreateSolidBrush(c);
        FillRect(hdc, &r, br);
        DeleteObject(br);
        ReleaseDC(h, hdc);
    }
    uint32_t At(int x, int y) { return UserComposedScreen().At(x, y); }
    FakeBackend backend;
};

TEST_F(Screen, ANeverErasedWindowGoesOnShowingTheDesktop) {
    eraseNothing = true;
    HWND h = Make("Black", {0, 0, 64, 48}, WS_EX_TOPMOST);
    Pump();
    for (int y : {0, 20, 47})
        for (int x : {0, 31, 63}) {
            EXPECT_EQ(At(x, y), backend.Desktop(x, y)) << x << "," << y;
            EXPECT_EQ(UserWindowPixmap(h)->At(x, y), backend.Desktop(x, y));
        }
    // With the class brush the first paint turns it black.
    eraseNothing = false;
    HWND b = Make("Black", {10, 10, 30, 30}, WS_EX_TOPMOST);
    Pump();
    EXPECT_EQ(At(10, 10), kBlack);
    // The window covers 10 to 29 both ways, so this is its last pixel and (30,30) the first one
    // outside.
    EXPECT_EQ(At(29, 29), kBlack);
    EXPECT_EQ(At(30, 30), backend.Desktop(30, 30));
    DestroyWindow(b);
    EXPECT_EQ(At(15, 15), backend.Desktop(15, 15)) << "gone: the window below shows again";
    DestroyWindow(h);
}

TEST_F(Screen, TheScreenAsItWasIsTakenOnceWhenFirstNeededAndBeforeAnythingShows) {
    // A real display copies its screen meanwhile: the start does not wait.
    EXPECT_EQ(backend.captures, 0);
    HWND h = Make("Bare", {0, 0, 40, 40});
    EXPECT_EQ(backend.captures, 1) << "a new window's store starts with the desktop under it";
    HWND b = Make("Black", {10, 10, 30, 30});
    Pump();
    EXPECT_EQ(backend.captures, 1);
    // Nothing had been presented when the copy was taken, so it cannot contain the program's own
    // windows.
    EXPECT_EQ(backend.presentedAtCapture, 0u);
    EXPECT_EQ(At(50, 40), backend.Desktop(50, 40));
    DestroyWindow(b);
    DestroyWindow(h);
}

TEST_F(Screen, ANewWindowsStoreStartsWithTheWindowsUnderIt) {
    HWND below = Make("Bare", {0, 0, 40, 40});
    Fill(below, {0, 0, 40, 40}, RGB(255, 0, 0));
    eraseNothing = true;
    HWND above = Make("Bare", {20, 20, 60, 48});
    const Pixmap* st = UserWindowPixmap(above);
    ASSERT_TRUE(st);
    EXPECT_EQ(st->At(0, 0), kRed) << "screen (20,20): the red window";
    EXPECT_EQ(st->At(19, 19), kRed);
    // The store begins at screen (20,20), so its (20,0) is screen (40,20), one column past the red
    // window, whose last is 39. Its last pixel (39,27) is screen (59,47).
    EXPECT_EQ(st->At(20, 0), backend.Desktop(40, 20)) << "right of it: the desktop";
    EXPECT_EQ(st->At(39, 27), backend.Desktop(59, 47));
}

TEST_F(Screen, WindowDCDrawsClippedToTheClientAreaAndReadsBack) {
    HWND h = Make("Bare", {8, 4, 40, 30}, 0, WS_POPUP | WS_BORDER | WS_VISIBLE);
    Pump();
    // The window spans (8,4) to (39,29); inside its one-pixel border the client area is (9,5) to
    // (38,28). The fill reaches beyond that on every side and has to be cut to it.
    Fill(h, {-5, -5, 100, 100}, RGB(255, 255, 255));
    EXPECT_EQ(At(8, 4), UserWindowPixmap(h)->At(0, 0)) << "the border is not the client's";
    EXPECT_NE(At(8, 4), kWhite);
    EXPECT_EQ(At(9, 5), kWhite);
    EXPECT_EQ(At(38, 28), kWhite);
    EXPECT_NE(At(39, 29), kWhite);
    // What a DC drew, it reads back.
    HDC hdc = GetDC(h);
    SetPixel(hdc, 3, 2, RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(hdc, 3, 2), RGB(1, 2, 3));
    HDC mem = CreateCompatibleDC(hdc);
    HBITMAP bm = CreateCompatibleBitmap(hdc, 4, 4);
    HGDIOBJ old = SelectObject(mem, bm);
    // Copying starts at client (2,1), so the pixel set at (3,2) lands at (1,1) in the bitmap.
    BitBlt(mem, 0, 0, 4, 4, hdc, 2, 1, SRCCOPY);
    EXPECT_EQ(GetPixel(mem, 1, 1), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(mem, 0, 0), RGB(255, 255, 255));
    // A bitmap must be selected out of its DC before it is deleted.
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
    ReleaseDC(h, hdc);
    // Client (3,2) from the client origin (9,5) is screen (12,7).
    EXPECT_EQ(At(12, 7), 0x010203u);
}

TEST_F(Screen, TopmostWindowsComposeAbove) {
    HWND top = Make("Bare", {0, 0, 32, 32}, WS_EX_TOPMOST);
    Fill(top, {0, 0, 32, 32}, RGB(255, 0, 0));
    HWND plain = Make("Bare", {16, 16, 48, 48});
    // Screen (20,20) lies in both windows and (40,40) only in this one, so the two points tell the
    // order apart.
    Fill(plain, {0, 0, 32, 32}, RGB(255, 255, 255));
    EXPECT_EQ(At(20, 20), kRed) << "the newer plain window stays below the topmost one";
    EXPECT_EQ(At(40, 40), kWhite);
    SetWindowPos(top, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(At(20, 20), kRed) << "activated: on top of the plain ones";
    SetWindowPos(plain, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(At(20, 20), kWhite);
    ShowWindow(plain, SW_HIDE);
    EXPECT_EQ(At(20, 20), kRed);
    EXPECT_EQ(At(40, 40), backend.Desktop(40, 40));
    MoveWindow(top, 30, 30, 32, 32, TRUE);
    EXPECT_EQ(At(5, 5), backend.Desktop(5, 5));
    EXPECT_EQ(UserWindowPixmap(top)->At(0, 0), kRed) << "the store moves with the window";
    EXPECT_EQ(At(30, 30), kRed);
}

TEST_F(Screen, OnlyDamagedRectanglesArePresented) {
    HWND h = Make("Black", {0, 0, 64, 48}, WS_EX_TOPMOST);
    Pump();
    UserPresent();
    backend.presented.clear();
    // A 16-pixel step of a sprite: the old and new places overlap into one.
    Fill(h, {10, 10, 26, 20}, RGB(255, 255, 255));
    Fill(h, {26, 10, 42, 20}, RGB(255, 255, 255));
    Fill(h, {50, 40, 52, 42}, RGB(255, 255, 255));
    UserPresent();
    // The fills 10 to 26 and 26 to 42 share an edge and come out as one rectangle 10 to 42; the
    // small one at 50 stays separate.
    ASSERT_EQ(backend.presented.size(), 2u);
    EXPECT_EQ(backend.presented[0].left, 10);
    EXPECT_EQ(backend.presented[0].right, 42);
    EXPECT_EQ(backend.presented[1].left, 50);
    EXPECT_EQ(backend.presented[1].bottom, 42);
    EXPECT_EQ(backend.shown.At(30, 15), kWhite);
    EXPECT_EQ(backend.shown.At(5, 5), kBlack);
    backend.presented.clear();
    UserPresent();
    EXPECT_TRUE(backend.presented.empty()) << "nothing new";
    // Drawing into a hidden window damages nothing.
    ShowWindow(h, SW_HIDE);
    // Hiding damages the area the window covered. That is presented and cleared first, so the list
    // afterwards shows only what Fill causes.
    UserPresent();
    backend.presented.clear();
    Fill(h, {0, 0, 5, 5}, RGB(255, 0, 0));
    UserPresent();
    EXPECT_TRUE(backend.presented.empty());
    EXPECT_EQ(backend.shown.At(2, 2), backend.Desktop(2, 2));
}

TEST_F(Screen, PaintDCIsClippedToTheUpdateRectangle) {
    // Static because the window procedure is a lambda without captures; it keeps the rectangle of
    // the latest paint.
    static RECT painted;
    WNDCLASS wc{};
    wc.lpszClassName = "Painter";
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m != WM_PAINT) return DefWindowProc(h, m, w, l);
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(h, &ps);
        painted = ps.rcPaint;
        RECT all{0, 0, 100, 100};
        FillRect(hdc, &all, GetStockObject(WHITE_BRUSH));
        EndPaint(h, &ps);
        return 0;
    };
    RegisterClass(&wc);
    HWND h = Make("Painter", {0, 0, 64, 48});
    Pump();
    EXPECT_EQ(painted.right, 64);
    // Red is drawn directly, outside WM_PAINT, so that white afterwards marks exactly where the
    // paint reached.
    Fill(h, {0, 0, 64, 48}, RGB(255, 0, 0));
    RECT part{4, 4, 8, 8};
    InvalidateRect(h, &part, FALSE);
    Pump();
    EXPECT_EQ(painted.left, 4);
    EXPECT_EQ(At(5, 5), kWhite);
    EXPECT_EQ(At(9, 9), kRed) << "outside the update rectangle nothing is painted";
    // Validating part of the update rectangle shrinks it by a whole side.
    RECT upd{0, 0, 20, 20}, val{0, 0, 20, 10};
    InvalidateRect(h, &upd, FALSE);
    ValidateRect(h, &val);
    Pump();
    // {0, 0, 20, 20} less its validated upper half leaves {0, 10, 20, 20}.
    EXPECT_EQ(painted.top, 10);
    EXPECT_EQ(painted.bottom, 20);
}

TEST_F(Screen, ChildDCsAndTheScreenDC) {
    HWND parent = Make("Bare", {0, 0, 64, 48});
    HWND child = CreateWindowEx(0, "Bare", "", WS_CHILD | WS_VISIBLE, 10, 10, 8, 8, parent, (HMENU)1, 0, nullptr);
    Pump();
    // The child covers 10 to 17 on the screen both ways; the fill goes past it on all sides, into
    // the parent.
    Fill(child, {-20, -20, 50, 50}, RGB(255, 255, 255));
    EXPECT_EQ(At(10, 10), kWhite);
    EXPECT_EQ(At(17, 17), kWhite);
    EXPECT_NE(At(18, 18), kWhite) << "a child draws only inside itself";
    EXPECT_NE(At(9, 9), kWhite);
    // The screen DC draws over everything, until the screen is recomposed there.
    HDC screen = GetDC(0);
    ASSERT_TRUE(screen);
    SetPixel(screen, 40, 40, RGB(255, 0, 0));
    ReleaseDC(0, screen);
    UserPresent();
    EXPECT_EQ(backend.shown.At(40, 40), kRed);
    // Bad pairs are refused.
    HDC a = GetDC(parent);
    // The DC belongs to the parent. Releasing it for the child fails and leaves it held, so the
    // next call succeeds and the third finds it already released.
    EXPECT_EQ(ReleaseDC(child, a), 0);
    EXPECT_EQ(ReleaseDC(parent, a), 1);
    EXPECT_EQ(ReleaseDC(parent, a), 0);
    // A DC left out goes with its window; its handle is then stale.
    HDC left = GetDC(child);
    // The child is destroyed with its parent, and the DC still held on the child goes too.
    DestroyWindow(parent);
    EXPECT_EQ(SetPixel(left, 0, 0, 0), COLORREF(-1));
    EXPECT_EQ(HandleLiveCount(Kind::Dc), 0u);
}

TEST_F(Screen, BackingStoreFollowsResize) {
    HWND h = Make("Bare", {0, 0, 20, 20});
    Fill(h, {0, 0, 20, 20}, RGB(255, 0, 0));
    // The window grows wider and lower at once: columns 0 to 19 of rows 0 to 9 survive, columns 20
    // to 39 are new, and rows 10 to 19 are given up.
    MoveWindow(h, 0, 0, 40, 10, TRUE);
    const Pixmap* st = UserWindowPixmap(h);
    ASSERT_EQ(st->cx, 40);
    ASSERT_EQ(st->cy, 10);
    EXPECT_EQ(st->At(19, 9), kRed) << "the old pixels stay where they still fit";
    EXPECT_EQ(st->At(30, 5), backend.Desktop(30, 5)) << "the new part starts as the screen";
    Pump();  // resized: repainted (no brush: nothing drawn)
    EXPECT_EQ(At(30, 5), backend.Desktop(30, 5));
    // Row 15 was inside the old height of 20 and now lies below the window, so the desktop shows
    // there.
    EXPECT_EQ(At(0, 15), backend.Desktop(0, 15));
}

}  // namespace
}  // namespace nubo::test
