// What the dialog tests share: the platform over the headless backend (a
// virtual clock, injected input), the module's resources, stand-in controls,
// templates built in code, a message pump, and a log of what a dialog
// procedure saw.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend/headless/headless.h"
#include "platform/user/dialog.h"

#include <windows.h>

namespace dlgtest {

// One control of a test template: class (without the stand-ins' prefix),
// text, id, style (WS_CHILD | WS_VISIBLE added) and place in dialog units.
struct Item {
    const char* cls;
    const char* text;
    WORD id;
    DWORD style;
    int x = 0, y = 0, cx = 40, cy = 12;
};

// A logged message: what the dialog procedure received.
struct Seen {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

std::string MsgName(UINT msg);

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A template of the stand-in classes ("T" + cls), "Test" as caption,
    // Helv 8 unless points is 0.
    nubo::user::DlgTemplate Template(const std::vector<Item>& items, DWORD style = 0, int points = 8) const;

    // Makes the dialog (modeless) with the logging procedure.
    HWND Make(const std::vector<Item>& items, DWORD style = 0, HWND owner = 0);

    // Dispatches every message ready now, through IsDialogMessage for hDlg.
    void Pump(HWND hDlg);

    // Key presses and typing, delivered and pumped.
    void Key(HWND hDlg, WORD vk, bool alt = false, bool shift = false);
    void Type(HWND hDlg, const std::string& text);

    // The ids of the WM_COMMANDs the procedure saw, in order.
    std::vector<int> Commands() const;
    int FocusId() const { return GetDlgCtrlID(GetFocus()); }

    nubo::HeadlessBackend backend_{640, 480};
    HINSTANCE hInst_ = 0;
    std::string dir_;

public:
    // What the logging procedure saw, and what it does: onMessage may
    // answer a message (returning true with *result), else FALSE is returned.
    static std::vector<Seen> log;
    static std::function<bool(HWND, UINT, WPARAM, LPARAM, BOOL*)> onMessage;
    static BOOL CALLBACK LogProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
};

}  // namespace dlgtest
