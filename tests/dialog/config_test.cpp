// The configuration dialog (template 2003) as a user drives it: `nubo /c`.
#include <memory>
#include <string>
#include <vector>

#include "tests/dialog/saver_fixture.h"

#include "res/resource.h"

#include <windows.h>

using namespace dlgtest;

namespace {

constexpr const char* kSection = "Screen Saver.Nubo";

}  // namespace

TEST_F(SaverDialogTest, WithNoSettingsTheDialogOpensWithTheDefaultsAndCancelWritesNothing) {
    Probe([] {
        HWND dlg = Active();
        EXPECT_EQ(Caption(dlg), "Nubo");
        EXPECT_FALSE(IsDlgButtonChecked(dlg, IDC_PASSWORDPROTECTED));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_SETPASSWORD)));
        EXPECT_TRUE(IsDlgButtonChecked(dlg, IDC_CLEARSCREEN));
        // WM_INITDIALOG set no focus: the first tab stop has it once shown.
        EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDCANCEL));
        EXPECT_EQ(SendMessage(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
    });
    Key(VK_ESCAPE);
    EXPECT_EQ(Run("/c"), 1);
    EXPECT_EQ(Ini(kSection, "PWProtected"), "(none)");
    EXPECT_EQ(Ini(kSection, "Clear"), "(none)");
}

TEST_F(SaverDialogTest, SetPasswordIsEnabledOnlyWhileProtected) {
    Key('P', true);
    Probe([] {
        EXPECT_TRUE(IsDlgButtonChecked(Active(), IDC_PASSWORDPROTECTED));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(Active(), IDC_SETPASSWORD)));
        EXPECT_EQ(GetFocus(), GetDlgItem(Active(), IDC_PASSWORDPROTECTED));
    });
    Key(VK_SPACE);  // the focused box again
    Probe([] {
        EXPECT_FALSE(IsDlgButtonChecked(Active(), IDC_PASSWORDPROTECTED));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Active(), IDC_SETPASSWORD)));
    });
    Key(VK_ESCAPE);
    EXPECT_EQ(Run("/c"), 1);
}

struct ToggleCase {
    const char* name;
    const char* ini;    // control.ini before
    const char* keys;   // P alt+P, C alt+C, T Tab, E Enter, X Escape
    const char* pw;     // PWProtected after
    const char* clear;  // Clear after
};

void PrintTo(const ToggleCase& c, std::ostream* os) { *os << c.name; }

class ConfigToggles : public SaverDialogTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(ConfigToggles, OkWritesBothKeysEveryTimeAndCancelNeither) {
    const ToggleCase& c = GetParam();
    WriteIni(c.ini);
    for (const char* k = c.keys; *k; ++k) {
        if (*k == 'E')
            Key(VK_RETURN);
        else if (*k == 'T')
            Key(VK_TAB);
        else if (*k == 'X')
            Key(VK_ESCAPE);
        else
            Key(WORD(*k), true);
    }
    EXPECT_EQ(Run("/c"), 1);
    EXPECT_EQ(Ini(kSection, "PWProtected"), c.pw);
    EXPECT_EQ(Ini(kSection, "Clear"), c.clear);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConfigToggles,
    ::testing::Values(
        // 1. OK with nothing changed still writes both, as 0 or 1 (Tab
        //    first: Cancel, the first tab stop, has the focus and Enter would press it)
        ToggleCase{"OkUnchanged", "", "TE", "0", "1"},
        // 2. Enter at once presses Cancel, the focused push button
        ToggleCase{"EnterOnCancel", "", "E", "(none)", "(none)"},
        // 3. both toggles, then OK
        ToggleCase{"BothToggled", "", "PCE", "1", "0"},
        // 4. Cancel after toggling writes neither key
        ToggleCase{"CancelWritesNothing", "", "PCX", "(none)", "(none)"},
        // 5. Cancel keeps what was stored
        ToggleCase{"CancelKeepsStored", "[Screen Saver.Nubo]\nPWProtected=1\nClear=0\n", "PCX", "1", "0"},
        // 6. the toggles flip bit 0 of what was stored
        ToggleCase{"StoredFlipped", "[Screen Saver.Nubo]\nPWProtected=1\nClear=0\n", "PCE", "0", "1"},
        // 7. Clear Screen First toggled twice
        ToggleCase{"ClearTwice", "", "CCE", "0", "1"}),
    [](const ::testing::TestParamInfo<ToggleCase>& info) { return std::string(info.param.name); });

TEST_F(SaverDialogTest, AfterTheChangePasswordDialogTheFocusIsOnOk) {
    WriteIni("[Screen Saver.Nubo]\nPWProtected=1\n");
    auto config = std::make_shared<HWND>(0);
    Probe([config] { *config = Active(); });
    Key('S', true);  // Set Password...
    Probe([config] {
        HWND dlg = Active();
        EXPECT_EQ(Caption(dlg), "Change Password");
        EXPECT_EQ(GetParent(dlg), *config);      // owned by the configuration dialog,
        EXPECT_FALSE(IsWindowEnabled(*config));  // which waits, disabled
    });
    Key(VK_ESCAPE);
    auto focusOnOk = [config] {
        EXPECT_EQ(Active(), *config);
        EXPECT_TRUE(IsWindowEnabled(*config));
        EXPECT_EQ(GetFocus(), GetDlgItem(*config, IDOK));
    };
    Probe(focusOnOk);
    // Closed by OK, with a new password: the same.
    Key('S', true);
    Probe([] { EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_NEWPASSWORD); });
    Type("pw");
    Key(VK_TAB);
    Type("pw");
    Key(VK_RETURN);
    Probe(focusOnOk);
    Key(VK_ESCAPE);
    EXPECT_EQ(Run("/c"), 1);
    EXPECT_EQ(Ini("ScreenSaver", "Password"), Scrambled("pw"));
}

TEST_F(SaverDialogTest, F1InTheConfigurationDialogDoesNothing) {
    Key(VK_F1);
    Probe([] { EXPECT_EQ(Caption(Active()), "Nubo"); });
    Key(VK_ESCAPE);
    EXPECT_EQ(Run("/c"), 1);
    EXPECT_TRUE(helps.empty());
    EXPECT_TRUE(boxes.empty());
}
