// What the controls' suites share: the platform over the headless backend
// with a private Windows directory, a plain parent window that logs the
// notifications it gets, controls made with the dialog font, input injected
// as a user gives it, and the parent's pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend/headless/headless.h"

#include <windows.h>

namespace ctltest {

// A WM_COMMAND the parent received: wParam, then the halves of lParam.
struct Command {
    WORD id;
    HWND hwnd;
    WORD code;
    bool operator==(const Command&) const = default;
};
void PrintTo(const Command& c, std::ostream* os);
const char* CodeName(WORD code);

// The Windows 3.1 colours the controls use.
constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kFace = 0xC0C0C0, kShadow = 0x808080, kHighlight = 0x000080;

class ControlsTest : public ::testing::Test {
protected:
    static constexpr int kScreenW = 640, kScreenH = 480;

    void SetUp() override;
    void TearDown() override;

    // A child control of the parent window, with the dialog font.
    HWND Make(const char* cls, const char* text, DWORD style, int x, int y, int cx, int cy, int id);

    // Runs the loop until nothing is left to do.
    void Pump();
    // A key pressed and released (Translate makes its character).
    void Key(WORD vk);
    void KeyDown(WORD vk);
    void KeyUp(WORD vk);
    void Type(const char* text);  // each character as its own WM_CHAR
    void MoveTo(int x, int y);    // screen = the parent's client coordinates
    void ButtonDown(int x, int y);
    void ButtonUp(int x, int y);
    void Click(int x, int y);

    // The parent's pixel at client (x, y), as the screen shows it.
    uint32_t Px(int x, int y) const;
    // FNV-1a of the parent's pixels inside rc.
    uint64_t Hash(const RECT& rc) const;
    // The rectangle of a child in the parent's client coordinates.
    RECT RectOf(HWND child) const;
    // Writes the screen as a PNG (a picture to look at, not a test).
    bool WriteScreen(const char* path) const;

    std::string Text(HWND hwnd) const;

    nubo::HeadlessBackend backend_{kScreenW, kScreenH, 5000};
    HWND parent_ = 0;
    HFONT font_ = 0;
    std::string dir_;
    std::vector<Command> got_;  // what the parent received

public:
    static std::vector<Command>* commands_;  // where the parent's procedure logs
    static UINT checkAtCommand_;             // BM_GETCHECK of the control, asked as its WM_COMMAND came
};

}  // namespace ctltest
