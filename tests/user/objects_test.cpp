// Icons, cursors, dialog lookups and the dialog-item calls.
#include <gtest/gtest.h>

#include <set>

#include "platform/kernel/fail.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/module.h"
#include "tests/support/fake_backend.h"
#include "tests/user/msglog.h"

#include <windows.h>

namespace nubo::test {
namespace {

// Checks icon loading and drawing and the dialog calls on a visible 64 x 48 popup whose class has
// no brush. Icons are judged by their pixels: each is drawn over black and again over white, and a
// pixel that agrees in both belongs to the icon, while one that follows the background is
// transparent. Teardown stops the platform, then unregisters the resource module, and only then
// counts live icons, windows and resources, so the counts cover both steps.
class Objects : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformStart(backend);
        hinst = ModuleRegister(&g_moduleNuboResources);
        ASSERT_TRUE(hinst);
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "Canvas";
        ASSERT_TRUE(RegisterClass(&wc));
        hwnd = CreateWindowEx(0, "Canvas", "", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, 0, 0, 0, nullptr);
        ASSERT_TRUE(hwnd);
    }
    void TearDown() override {
        PlatformStop();
        ModuleUnregister(hinst);
        FailReset();
        EXPECT_EQ(HandleLiveCount(Kind::Icon), 0u);
        EXPECT_EQ(HandleLiveCount(Kind::Window), 0u);
        EXPECT_EQ(HandleLiveCount(Kind::Resource), 0u);
    }
    void Paint(COLORREF c) {
        HDC hdc = GetDC(hwnd);
        HBRUSH br = CreateSolidBrush(c);
        RECT r{0, 0, 64, 48};
        FillRect(hdc, &r, br);
        DeleteObject(br);
        ReleaseDC(hwnd, hdc);
    }
    // Draws the icon at (8,8) over a background colour and returns its 32 x 32 pixels.
    std::vector<uint32_t> DrawOver(HICON h, COLORREF bg) {
        Paint(bg);
        HDC hdc = GetDC(hwnd);
        EXPECT_TRUE(DrawIcon(hdc, 8, 8, h));
        ReleaseDC(hwnd, hdc);
        std::vector<uint32_t> px;
        // The popup has no border and sits at the screen's origin, so client (8,8) is also screen
        // (8,8).
        const Pixmap& s = UserComposedScreen();
        // Pixels are stored row by row, so icon pixel (x, y) is element y * 32 + x: 0 is the top
        // left corner and 16 * 32 + 16 = 528 is the middle.
        for (int y = 8; y < 40; ++y)
            for (int x = 8; x < 40; ++x) px.push_back(s.At(x, y));
        return px;
    }
    FakeBackend backend;
    HINSTANCE hinst = 0;
    HWND hwnd = 0;
};

TEST_F(Objects, StockIconsAreSharedAndDrawWithTransparency) {
    std::set<HICON> seen;
    for (LPCSTR id : {IDI_APPLICATION, IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK}) {
        HICON h = LoadIcon(0, id);
        ASSERT_TRUE(h);
        EXPECT_EQ(LoadIcon(0, id), h);
        seen.insert(h);
        auto onBlack = DrawOver(h, RGB(0, 0, 0));
        auto onWhite = DrawOver(h, RGB(255, 255, 255));
        EXPECT_EQ(onBlack[0], 0u) << "the corner is transparent";
        EXPECT_EQ(onWhite[0], 0xFFFFFFu);
        EXPECT_EQ(onBlack[16 * 32 + 16], onWhite[16 * 32 + 16]) << "the middle is opaque";
    }
    // Five ids gave five handles, so an icon is shared between loads of one id, not between ids.
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(HandleLiveCount(Kind::Icon), 0u) << "stock icons are permanent";
    // The hand is red in the middle of its disc.
    auto hand = DrawOver(LoadIcon(0, IDI_HAND), RGB(0, 0, 0));
    EXPECT_EQ(hand[6 * 32 + 16], 0xFF0000u);
    EXPECT_EQ(LoadIcon(0, MAKEINTRESOURCE(5)), 0);
    EXPECT_EQ(LoadIcon(0, "NAMED"), 0);
}

TEST_F(Objects, ModuleIconFromItsResources) {
    HICON h = LoadIcon(hinst, MAKEINTRESOURCE(100));
    ASSERT_TRUE(h);
    EXPECT_EQ(LoadIcon(hinst, MAKEINTRESOURCE(100)), h);
    EXPECT_EQ(LoadIcon(hinst, "#100"), h) << "the same icon by its number written as a name";
    auto onBlack = DrawOver(h, RGB(0, 0, 0));
    auto onWhite = DrawOver(h, RGB(255, 255, 255));
    int opaque = 0, clear = 0;
    for (std::size_t i = 0; i < onBlack.size(); ++i) {
        // A pixel that inverts the screen would be white over black and black over white, and so
        // counts as neither opaque nor clear.
        if (onBlack[i] == onWhite[i]) ++opaque;
        if (onBlack[i] == 0 && onWhite[i] == 0xFFFFFF) ++clear;
    }
    EXPECT_GT(opaque, 100) << "the icon draws a picture";
    EXPECT_GT(clear, 0) << "and leaves its background through the mask";
    EXPECT_EQ(HandleLiveCount(Kind::Resource), 0u) << "the resources read are freed";
    EXPECT_EQ(LoadIcon(hinst, MAKEINTRESOURCE(101)), 0);
    EXPECT_EQ(LoadIcon(HINSTANCE(0x7777), MAKEINTRESOURCE(100)), 0);
    HDC hdc = GetDC(hwnd);
    EXPECT_FALSE(DrawIcon(hdc, 0, 0, 0));
    // A window handle is a live handle of the wrong kind, and is refused like a null one.
    EXPECT_FALSE(DrawIcon(hdc, 0, 0, HICON(hwnd)));
    EXPECT_FALSE(DrawIcon(0, 0, 0, h));
    ReleaseDC(hwnd, hdc);
}

TEST_F(Objects, DialogBoxWithoutItsTemplateIsMinusOne) {
    DLGPROC proc = [](HWND, UINT, WPARAM, LPARAM) -> BOOL { return FALSE; };
    EXPECT_EQ(DialogBox(hinst, MAKEINTRESOURCE(4321), 0, proc), -1);
    // The id is the one used below, but there is no instance to look it up in.
    EXPECT_EQ(DialogBox(0, MAKEINTRESOURCE(2003), 0, proc), -1);
    FailNth("DialogBox", 1);
    EXPECT_EQ(DialogBox(hinst, MAKEINTRESOURCE(2003), hwnd, proc), -1);
    EXPECT_EQ(FailCalls("DialogBox"), 1);
    // The one window left is the fixture's own.
    EXPECT_EQ(HandleLiveCount(Kind::Window), 1u) << "nothing was made";
}

TEST_F(Objects, DialogItemCallsWorkOnChildren) {
    // For a WS_CHILD window the menu argument carries the child's id, 105 here, by which the
    // dialog-item calls find it. The parent need not be a dialog.
    HWND edit = CreateWindowEx(0, "Canvas", "old", WS_CHILD, 0, 0, 10, 10, hwnd, (HMENU)105, 0, nullptr);
    ASSERT_TRUE(edit);
    EXPECT_EQ(GetDlgItem(hwnd, 105), edit);
    EXPECT_EQ(GetDlgItem(hwnd, 106), 0);
    EXPECT_EQ(GetDlgItem(0, 105), 0);
    SetDlgItemText(hwnd, 105, "secret");
    char buf[4];
    EXPECT_EQ(GetDlgItemText(hwnd, 105, buf, sizeof buf), 3) << "at most the count less one, and a zero";
    EXPECT_STREQ(buf, "sec");
    // The buffer still holds "sec" from the call before, so the next check proves that a missing
    // item writes an empty string.
    EXPECT_EQ(GetDlgItemText(hwnd, 999, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(SendDlgItemMessage(hwnd, 999, WM_GETTEXTLENGTH, 0, 0), 0);
    // Only the copy was cut: the item itself still has the 6 letters of "secret".
    EXPECT_EQ(SendDlgItemMessage(hwnd, 105, WM_GETTEXTLENGTH, 0, 0), 6);
}

}  // namespace
}  // namespace nubo::test
