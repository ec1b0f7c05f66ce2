/*
 * Plays a scripted session against the saver's real WinMain: the input helpers queue events at a
 * running virtual time, Probe mixes checks in among them, and Run starts WinMain, which consumes
 * the script, then reports its exit code. A test therefore queues its whole script before it calls
 * Run. The message-box and help wrappers and the probe hook are free functions with no fixture
 * object to reach, so they share static members with the test, and SetUp clears those for each
 * test.
 */
#include "tests/dialog/saver_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/kernel/module.h"
#include "platform/user/user.h"
#include "tests/dialog/stand_in_controls.h"
#include "tests/shell/shell_fixture.h"

#include "cc/globals.h"
#include "scrnsave/scrnsave.h"

extern "C" {
// The asm labels bind to the names the linker's --wrap option uses: calls to MessageBox arrive at
// __wrap_MessageBox, and __real_MessageBox reaches the genuine one.
int RealMessageBox(HWND, LPCSTR, LPCSTR, UINT) __asm__("__real_MessageBox");
int WrapMessageBox(HWND, LPCSTR, LPCSTR, UINT) __asm__("__wrap_MessageBox");
BOOL WrapWinHelp(HWND, LPCSTR, UINT, DWORD) __asm__("__wrap_WinHelp");
}

int WrapMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
    // Recorded before the real call, which returns only once the box is dismissed. Null strings
    // become empty because std::string cannot be built from null.
    dlgtest::SaverDialogTest::boxes.push_back({owner, text ? text : "", caption ? caption : "", style});
    return RealMessageBox(owner, text, caption, style);
}

// No help program is started; the call is only recorded and answered.
BOOL WrapWinHelp(HWND hwnd, LPCSTR file, UINT cmd, DWORD data) {
    using T = dlgtest::SaverDialogTest;
    T::helps.push_back({hwnd, file ? file : "", cmd, data});
    if (T::helpResults.empty()) return FALSE;
    BOOL r = T::helpResults.front();
    T::helpResults.erase(T::helpResults.begin());
    return r;
}

namespace dlgtest {

std::vector<std::function<void()>> SaverDialogTest::probes;
std::size_t SaverDialogTest::nextProbe = 0;
std::vector<BoxShown> SaverDialogTest::boxes;
std::vector<HelpCall> SaverDialogTest::helps;
std::vector<BOOL> SaverDialogTest::helpResults;

namespace {

constexpr WORD kProbeKey = 0x87;  // VK_F24

LRESULT CALLBACK ProbeFilter(int code, WPARAM, LPARAM lParam) {
    auto* m = static_cast<MSG*>(nubo::UserPointerFromLParam(lParam));
    if (code == MSGF_DIALOGBOX && m && (m->message == WM_KEYDOWN || m->message == WM_SYSKEYDOWN) &&
        m->wParam == kProbeKey) {
        using T = SaverDialogTest;
        // The index moves on before the check runs, so a check that pumps messages cannot start
        // itself again.
        if (T::nextProbe < T::probes.size()) T::probes[T::nextProbe++]();
        return 1;
    }
    return 0;
}

nubo::InputEvent KeyEv(WORD vk, bool down, bool alt) {
    nubo::InputEvent e;
    e.type = down ? nubo::InputEvent::Type::KeyDown : nubo::InputEvent::Type::KeyUp;
    e.vk = vk;
    e.alt = alt;
    return e;
}

}  // namespace

void SaverDialogTest::SetUp() {
    char tmpl[] = "/tmp/nubo-saverdlg-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    setenv("NUBO_WINDIR", dir_.c_str(), 1);
    shelltest::ResetSaverGlobals();
    probes.clear();
    nextProbe = 0;
    boxes.clear();
    helps.clear();
    helpResults.clear();
    hInst_ = nubo::ModuleRegister(&nubo::g_moduleNubo);
    ASSERT_NE(hInst_, 0);
    nubo::PlatformStart(backend_);
    RegisterStandInControls();  // only where the platform has none of its own
}

void SaverDialogTest::TearDown() {
    nubo::PlatformStop();
    nubo::ModuleUnregister(hInst_);
    unsetenv("NUBO_WINDIR");
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

// Modifiers share the key's time, so the order of these calls sets the order of arrival. With t_
// at 500, Key('S', true) presses Alt and S at 500, releases both at 510 and leaves t_ at 550.
void SaverDialogTest::Key(WORD vk, bool alt, bool shift) {
    if (alt) backend_.Schedule(t_, KeyEv(VK_MENU, true, true));
    if (shift) backend_.Schedule(t_, KeyEv(VK_SHIFT, true, false));
    backend_.Schedule(t_, KeyEv(vk, true, alt));
    backend_.Schedule(t_ + 10, KeyEv(vk, false, alt));
    if (shift) backend_.Schedule(t_ + 10, KeyEv(VK_SHIFT, false, false));
    if (alt) backend_.Schedule(t_ + 10, KeyEv(VK_MENU, false, true));
    t_ += 50;
}

// Sends Char events alone, with no key-down or key-up. From 500, "ab" arrives at 500 and 520, and
// the next step starts at 570.
void SaverDialogTest::Type(const std::string& text) {
    for (char c : text) {
        nubo::InputEvent e;
        e.type = nubo::InputEvent::Type::Char;
        e.ch = c;
        backend_.Schedule(t_, e);
        t_ += 20;
    }
    t_ += 30;
}

void SaverDialogTest::Move(int x, int y) {
    nubo::InputEvent e;
    e.type = nubo::InputEvent::Type::MouseMove;
    e.x = x;
    e.y = y;
    backend_.Schedule(t_, e);
    t_ += 50;
}

void SaverDialogTest::Click(int x, int y) {
    // The button events set no position, so the cursor has to be moved there first.
    Move(x, y);
    nubo::InputEvent e;
    e.type = nubo::InputEvent::Type::ButtonDown;
    e.button = 0;
    backend_.Schedule(t_, e);
    e.type = nubo::InputEvent::Type::ButtonUp;
    backend_.Schedule(t_ + 10, e);
    t_ += 50;
}

// Checks are matched to probe keys by order, not by time: a key that finds no dialog leaves its
// check to the next probe key, and Run's final count then comes up short.
void SaverDialogTest::Probe(std::function<void()> check) {
    probes.push_back(std::move(check));
    backend_.Schedule(t_, KeyEv(kProbeKey, true, false));
    backend_.Schedule(t_ + 10, KeyEv(kProbeKey, false, false));
    t_ += 50;
}

int SaverDialogTest::Run(const char* cmdLine) {
    EXPECT_EQ(SetWindowsHook(WH_MSGFILTER, ProbeFilter), nullptr);
    // WinMain takes a writable command line, hence the copy.
    std::string line = cmdLine;
    int rc = WinMain(hInst_, 0, line.data(), SW_SHOWNORMAL);
    UnhookWindowsHook(WH_MSGFILTER, ProbeFilter);
    EXPECT_EQ(nextProbe, probes.size()) << "probes that never ran: the dialog they look at was not up";
    return rc;
}

void SaverDialogTest::WriteIni(const std::string& text) const {
    std::ofstream(dir_ + "/control.ini", std::ios::binary) << text;
}

std::string SaverDialogTest::ReadIni() const {
    std::ifstream in(dir_ + "/control.ini", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string SaverDialogTest::Ini(const char* section, const char* key) const {
    char buf[64];
    GetPrivateProfileString(section, key, "(none)", buf, sizeof buf, "control.ini");
    return buf;
}

// The password and its terminator must fit in CCH_PWBUF, since ConvertString works on the buffer
// in place.
std::string SaverDialogTest::Scrambled(const char* password) {
    char buf[CCH_PWBUF] = {};
    lstrcpy(buf, password);
    ConvertString(buf);
    std::string scrambled = buf;
    explicit_bzero(buf, sizeof buf);  // the secrets tests look for copies on the stack
    return scrambled;
}

std::string SaverDialogTest::Caption(HWND h) {
    char buf[128];
    GetWindowText(h, buf, sizeof buf);
    return buf;
}

std::string SaverDialogTest::ItemText(HWND h, int id) {
    char buf[64];
    GetDlgItemText(h, id, buf, sizeof buf);
    return buf;
}

}  // namespace dlgtest
