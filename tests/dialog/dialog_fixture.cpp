/*
 * Runs each dialog test on a fresh platform and temporary settings directory, and records what the
 * dialog's procedure receives. SetUp starts the platform and registers the control classes,
 * Template and Make build a dialog on them, and Key and Type inject input and pump it. LogProc,
 * the procedure Make installs, fills the static log that Commands reads back.
 */
#include "tests/dialog/dialog_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "platform/kernel/fail.h"
#include "platform/kernel/module.h"
#include "platform/user/user.h"
#include "tests/dialog/stand_in_controls.h"

namespace dlgtest {

std::vector<Seen> DialogTest::log;
std::function<bool(HWND, UINT, WPARAM, LPARAM, BOOL*)> DialogTest::onMessage;

std::string MsgName(UINT msg) {
    switch (msg) {
    case WM_INITDIALOG: return "WM_INITDIALOG";
    case WM_SETFONT: return "WM_SETFONT";
    case WM_COMMAND: return "WM_COMMAND";
    case WM_ACTIVATE: return "WM_ACTIVATE";
    case WM_NCACTIVATE: return "WM_NCACTIVATE";
    case WM_SHOWWINDOW: return "WM_SHOWWINDOW";
    case WM_DESTROY: return "WM_DESTROY";
    case WM_CLOSE: return "WM_CLOSE";
    case WM_SYSCOMMAND: return "WM_SYSCOMMAND";
    default: return "0x" + std::to_string(msg);
    }
}

// Logged before onMessage runs, so messages a handler sends to the dialog come after their cause
// in the log.
BOOL CALLBACK DialogTest::LogProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    log.push_back(Seen{msg, wParam, lParam});
    BOOL r = FALSE;
    if (onMessage && onMessage(hDlg, msg, wParam, lParam, &r)) return r;
    return FALSE;
}

void DialogTest::SetUp() {
    char tmpl[] = "/tmp/nubo-dialog-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // Set before the platform starts, so that it is in place for anything read during start-up.
    setenv("NUBO_WINDIR", dir_.c_str(), 1);
    log.clear();
    onMessage = nullptr;
    nubo::PlatformStart(backend_);
    hInst_ = nubo::ModuleRegister(&nubo::g_moduleNuboResources);
    ASSERT_NE(hInst_, 0);
    ASSERT_EQ(RegisterStandInControls("T"), 3);
}

void DialogTest::TearDown() {
    // Dropped first: a test's handler may capture its locals by reference, and they are gone by
    // now.
    onMessage = nullptr;
    nubo::FailReset();
    nubo::PlatformStop();
    nubo::ModuleUnregister(hInst_);
    unsetenv("NUBO_WINDIR");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

nubo::user::DlgTemplate DialogTest::Template(const std::vector<Item>& items, DWORD style, int points) const {
    nubo::user::DlgTemplate t;
    // A nonzero style replaces this whole default, WS_VISIBLE included.
    t.style = style ? style : (WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE);
    if (points) {
        t.style |= DS_SETFONT;
        t.points = points;
        t.face = "Helv";
    }
    // manager_test.cpp computes expected positions and sizes from these numbers.
    t.x = 10;
    t.y = 10;
    t.cx = 200;
    t.cy = 100;
    t.caption = "Test";
    for (const Item& i : items) {
        nubo::user::DlgItemTemplate it;
        // "BUTTON" becomes "TBUTTON", under the prefix SetUp registered.
        it.className = std::string("T") + i.cls;
        it.text = i.text;
        it.id = i.id;
        it.style = WS_CHILD | WS_VISIBLE | i.style;
        it.x = i.x;
        it.y = i.y;
        it.cx = i.cx;
        it.cy = i.cy;
        t.items.push_back(it);
    }
    return t;
}

HWND DialogTest::Make(const std::vector<Item>& items, DWORD style, HWND owner) {
    return nubo::user::CreateDialogFrom(hInst_, Template(items, style), owner, LogProc, 0);
}

void DialogTest::Pump(HWND hDlg) {
    MSG m;
    // The bound ends the loop even if handling messages keeps producing new ones.
    for (int guard = 0; guard < 10000 && PeekMessage(&m, 0, 0, 0, PM_REMOVE); ++guard) {
        if (m.message == WM_QUIT) break;
        // A message may destroy the dialog; later ones are then dispatched plainly.
        if (!IsWindow(hDlg) || !IsDialogMessage(hDlg, &m)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
}

void DialogTest::Key(HWND hDlg, WORD vk, bool alt, bool shift) {
    if (alt) backend_.InjectKey(VK_MENU, true, true);
    if (shift) backend_.InjectKey(VK_SHIFT, true);
    // Alt+S queues Alt down, S down, S up, Alt up before anything is dispatched.
    backend_.InjectKey(vk, true, alt);
    backend_.InjectKey(vk, false, alt);
    if (shift) backend_.InjectKey(VK_SHIFT, false);
    if (alt) backend_.InjectKey(VK_MENU, false, true);
    Pump(hDlg);
}

void DialogTest::Type(HWND hDlg, const std::string& text) {
    for (char c : text) backend_.InjectChar(c);
    Pump(hDlg);
}

// Edit notifications count too: "ab" typed into edit 11 gives 11 four times.
std::vector<int> DialogTest::Commands() const {
    std::vector<int> ids;
    for (const Seen& s : log)
        if (s.msg == WM_COMMAND) ids.push_back(static_cast<int>(s.wParam));
    return ids;
}

}  // namespace dlgtest
