/*
 * Runs each control test against a platform started afresh in SetUp and stopped in TearDown. Input
 * helpers inject events into the headless backend and then pump, so when they return a test can
 * read the results at once. Notifications take the other way: a control's WM_COMMAND reaches
 * ParentProc, which logs it through the static commands_ into the running test's got_. Px and Hash
 * read the composed screen, which makes the look of a control testable too.
 */
#include "tests/controls/controls_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>

#include "platform/gdi/png.h"
#include "platform/kernel/fail.h"
#include "platform/user/user.h"

#include <windows.h>

namespace ctltest {

// Static because ParentProc is a plain function with no fixture object at hand; null whenever no
// test is running.
std::vector<Command>* ControlsTest::commands_ = nullptr;
UINT ControlsTest::checkAtCommand_ = 0;

const char* CodeName(WORD code) {
    switch (code) {
    case BN_CLICKED: return "BN_CLICKED";
    case EN_SETFOCUS: return "EN_SETFOCUS";
    case EN_KILLFOCUS: return "EN_KILLFOCUS";
    case EN_CHANGE: return "EN_CHANGE";
    case EN_UPDATE: return "EN_UPDATE";
    case EN_MAXTEXT: return "EN_MAXTEXT";
    default: return "?";
    }
}

void PrintTo(const Command& c, std::ostream* os) {
    *os << "{id " << c.id << ", hwnd " << c.hwnd << ", " << CodeName(c.code) << "}";
}

namespace {

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && ControlsTest::commands_ != nullptr) {
        ControlsTest::commands_->push_back(Command{wParam, static_cast<HWND>(LOWORD(lParam)), HIWORD(lParam)});
        // Asked while the control is still inside its notification, so a check box that flipped
        // only afterwards would show its old state here. Each further command overwrites the
        // value.
        ControlsTest::checkAtCommand_ = SendMessage(static_cast<HWND>(LOWORD(lParam)), BM_GETCHECK, 0, 0);
    }
    if (msg == WM_ERASEBKGND) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        // A system colour index plus one may stand in for a brush handle, so no brush has to be
        // created or freed.
        FillRect(static_cast<HDC>(wParam), &rc, static_cast<HBRUSH>(COLOR_WINDOW + 1));
        return 1;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

void ControlsTest::SetUp() {
    char tmpl[] = "/tmp/nubo-controls-XXXXXX";
    // mkdtemp writes the final name into tmpl itself, hence the writable array and the copy into
    // dir_ afterwards.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    setenv("NUBO_WINDIR", dir_.c_str(), 1);
    commands_ = &got_;
    nubo::PlatformStart(backend_);
    WNDCLASS wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = "ControlsTestParent";
    ASSERT_TRUE(RegisterClass(&wc));
    parent_ =
        CreateWindowEx(0, "ControlsTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, kScreenW, kScreenH, 0, 0, 0, nullptr);
    ASSERT_NE(parent_, 0);
    // The dialog font: "Helv" 8 points at 96 dpi.
    font_ = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Helv");
    ASSERT_NE(font_, 0);
    Pump();
}

void ControlsTest::TearDown() {
    nubo::PlatformStop();
    if (font_) DeleteObject(font_);
    nubo::FailReset();
    // got_ dies with the fixture, so the static pointer must not outlive it.
    commands_ = nullptr;
    unsetenv("NUBO_WINDIR");
    std::error_code ec;
    // With an error code passed in, a failed removal does not throw out of the clean-up.
    std::filesystem::remove_all(dir_, ec);
}

HWND ControlsTest::Make(const char* cls, const char* text, DWORD style, int x, int y, int cx, int cy, int id) {
    HWND h = CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent_, static_cast<HMENU>(id),
                            0, nullptr);
    if (h) SendMessage(h, WM_SETFONT, font_, MAKELONG(TRUE, 0));
    Pump();
    // Drops whatever creation sent to the parent, but also any commands logged earlier in the
    // test.
    got_.clear();
    return h;
}

void ControlsTest::Pump() {
    nubo::UserRunUntilIdle();
    nubo::UserPresent();
}

void ControlsTest::KeyDown(WORD vk) {
    backend_.InjectKey(vk, true);
    Pump();
}
void ControlsTest::KeyUp(WORD vk) {
    backend_.InjectKey(vk, false);
    Pump();
}
// Both events are queued before the one pump; use KeyDown and KeyUp to look at the state between
// them.
void ControlsTest::Key(WORD vk) {
    backend_.InjectKey(vk, true);
    backend_.InjectKey(vk, false);
    Pump();
}

void ControlsTest::Type(const char* text) {
    for (const char* p = text; *p; ++p) backend_.InjectChar(*p);
    Pump();
}

void ControlsTest::MoveTo(int x, int y) {
    backend_.InjectMouseMove(x, y);
    Pump();
}

void ControlsTest::ButtonDown(int x, int y) {
    backend_.InjectMouseMove(x, y);
    backend_.InjectButton(0, true);
    Pump();
}

void ControlsTest::ButtonUp(int x, int y) {
    backend_.InjectMouseMove(x, y);
    backend_.InjectButton(0, false);
    Pump();
}

void ControlsTest::Click(int x, int y) {
    ButtonDown(x, y);
    ButtonUp(x, y);
}

// The mask drops the top byte, so the result compares directly with kWhite and the other colours.
uint32_t ControlsTest::Px(int x, int y) const { return nubo::UserComposedScreen().At(x, y) & 0xFFFFFF; }

uint64_t ControlsTest::Hash(const RECT& rc) const {
    uint64_t h = 1469598103934665603ull;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x) {
            uint32_t p = Px(x, y);
            // Low byte first: kHighlight, 0x000080, feeds 0x80, 0, 0.
            for (int k = 0; k < 3; ++k) {
                h ^= (p >> (8 * k)) & 0xFF;
                h *= 1099511628211ull;
            }
        }
    return h;
}

RECT ControlsTest::RectOf(HWND child) const {
    RECT rc;
    GetWindowRect(child, &rc);
    return rc;  // the parent lies at (0, 0) of the screen
}

bool ControlsTest::WriteScreen(const char* path) const { return nubo::WritePng(path, nubo::UserComposedScreen()); }

std::string ControlsTest::Text(HWND hwnd) const {
    char buf[256];
    // Longer text is cut to 255 characters and the closing zero.
    GetWindowText(hwnd, buf, sizeof buf);
    return buf;
}

}  // namespace ctltest
