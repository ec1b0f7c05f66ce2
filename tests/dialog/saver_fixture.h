// The saver's own dialogs run as a user runs them: the real module and
// WinMain over the headless backend, input scheduled at virtual times, and
// probes that look at the dialogs while they are up.
//
// A probe is a key-down of VK_F24 scheduled with the input; a message
// filter hook (installed before WinMain, so the saver's F1 hook passes the
// key on to it) runs the probe's check inside the dialog's modal loop and
// eats the key.  Message boxes run their own loop, which the saver's hook
// does not pass on; what they show is recorded by wrapping MessageBox.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend/headless/headless.h"

#include <windows.h>

namespace dlgtest {

struct BoxShown {
    HWND owner;
    std::string text, caption;
    UINT style;
};

struct HelpCall {
    HWND hwnd;
    std::string file;
    UINT cmd;
    DWORD data;
};

class SaverDialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Input from now on, each step a little later than the one before.
    void Key(WORD vk, bool alt = false, bool shift = false);
    void Type(const std::string& text);
    void Move(int x, int y);
    void Click(int x, int y);
    void Probe(std::function<void()> check);
    void Later(uint32_t ms) { t_ += ms; }

    // Runs WinMain with the command line; its exit code.
    int Run(const char* cmdLine);

    void WriteIni(const std::string& text) const;
    std::string ReadIni() const;
    // A value of control.ini, or "(none)".
    std::string Ini(const char* section, const char* key) const;
    static std::string Scrambled(const char* password);

    // The dialog the user is looking at, and its caption.
    static HWND Active() { return GetActiveWindow(); }
    static std::string Caption(HWND h);
    static std::string ItemText(HWND h, int id);

    nubo::HeadlessBackend backend_{640, 480};
    HINSTANCE hInst_ = 0;
    std::string dir_;
    uint32_t t_ = 500;
    int probesRun_ = 0;

public:
    static std::vector<std::function<void()>> probes;
    static std::size_t nextProbe;
    static std::vector<BoxShown> boxes;
    static std::vector<HelpCall> helps;
    static std::vector<BOOL> helpResults;  // what WinHelp answers, in turn (then FALSE)
};

}  // namespace dlgtest
