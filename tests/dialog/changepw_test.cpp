// The change-password dialog (template 2000), opened from the configuration
// dialog's Set Password... as a user opens it.
#include <string>
#include <vector>

#include "tests/dialog/saver_fixture.h"

#include "res/resource.h"

#include <windows.h>

using namespace dlgtest;

namespace {

constexpr const char* kProtected = "[Screen Saver.Nubo]\nPWProtected=1\n";

class ChangePassword : public SaverDialogTest {
protected:
    // The configuration dialog with protection on, then Set Password...
    void Open(const std::string& stored = "") {
        std::string ini = kProtected;
        if (!stored.empty()) ini += "[ScreenSaver]\nPassword=" + Scrambled(stored.c_str()) + "\n";
        WriteIni(ini);
        Key('S', true);
    }
    // Closes the configuration dialog too; the exit code of /c.
    int Finish() {
        Key(VK_ESCAPE);
        Key(VK_ESCAPE);
        return Run("/c");
    }
};

bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(GetActiveWindow(), id)) != FALSE; }

}  // namespace

TEST_F(ChangePassword, WithoutAStoredPasswordOnlyTheNewOneCountsUntilItHoldsText) {
    Open();
    Probe([] {
        EXPECT_EQ(Caption(Active()), "Change Password");
        EXPECT_FALSE(Enabled(IDC_OLDPASSWORD));
        EXPECT_FALSE(Enabled(IDC_OLDLABEL));
        EXPECT_TRUE(Enabled(IDC_NEWPASSWORD));
        EXPECT_FALSE(Enabled(IDOK));
        EXPECT_EQ(SendMessage(Active(), DM_GETDEFID, 0, 0), MAKELONG(IDCANCEL, DC_HASDEFID));
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_NEWPASSWORD);
    });
    Key(VK_TAB);
    Type("abc");  // only the retyped one
    Probe([] {
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_RETYPEPASSWORD);
        EXPECT_FALSE(Enabled(IDOK));
    });
    Key(VK_TAB, false, true);
    Type("AbC");
    Probe([] {
        EXPECT_TRUE(Enabled(IDOK));
        EXPECT_EQ(SendMessage(Active(), DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
    });
    Key(VK_RETURN);  // the same letters in another case: accepted
    Probe([] { EXPECT_EQ(Caption(Active()), "Nubo"); });
    EXPECT_EQ(Finish(), 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Ini("ScreenSaver", "Password"), Scrambled("abc"));
    EXPECT_EQ(ReadIni().find("abc"), std::string::npos);
    EXPECT_EQ(ReadIni().find("ABC"), std::string::npos);
}

TEST_F(ChangePassword, WithAStoredPasswordTheNewOnesWaitForTheOldOne) {
    Open("old");
    Probe([] {
        EXPECT_TRUE(Enabled(IDC_OLDPASSWORD));
        for (int id : {IDC_NEWPASSWORD, IDC_NEWLABEL, IDC_RETYPEPASSWORD, IDC_RETYPELABEL})
            EXPECT_FALSE(Enabled(id)) << id;
        EXPECT_TRUE(Enabled(IDOK));
        EXPECT_EQ(SendMessage(Active(), DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_OLDPASSWORD);
    });
    Type("x");
    Probe([] {
        for (int id : {IDC_NEWPASSWORD, IDC_NEWLABEL, IDC_RETYPEPASSWORD, IDC_RETYPELABEL})
            EXPECT_TRUE(Enabled(id)) << id;
    });
    Type("\b");
    Probe([] {
        for (int id : {IDC_NEWPASSWORD, IDC_NEWLABEL, IDC_RETYPEPASSWORD, IDC_RETYPELABEL})
            EXPECT_FALSE(Enabled(id)) << id;
        EXPECT_TRUE(Enabled(IDOK));
    });
    EXPECT_EQ(Finish(), 1);
    EXPECT_EQ(Ini("ScreenSaver", "Password"), Scrambled("old"));
}

TEST_F(ChangePassword, AWrongOldPasswordEmptiesAllThreeAndKeepsTheDialog) {
    Open("old");
    Type("nope");
    Key(VK_TAB);
    Type("new");
    Key(VK_TAB);
    Type("new");
    Key(VK_RETURN);  // the message box comes up ...
    Key(VK_RETURN);  // ... and goes
    Probe([] {
        EXPECT_EQ(Caption(Active()), "Change Password");
        for (int id : {IDC_OLDPASSWORD, IDC_NEWPASSWORD, IDC_RETYPEPASSWORD})
            EXPECT_EQ(ItemText(Active(), id), "") << id;
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_OLDPASSWORD);
    });
    EXPECT_EQ(Finish(), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Change Password");
    EXPECT_NE(boxes[0].text.find("Old Password is not correct"), std::string::npos);
    EXPECT_EQ(boxes[0].style, UINT(MB_OK | MB_ICONSTOP));
    EXPECT_EQ(Ini("ScreenSaver", "Password"), Scrambled("old"));
}

TEST_F(ChangePassword, ARetypeMismatchEmptiesTheNewOnesOnly) {
    Open("old");
    Type("OLD");  // the old one in another case is right
    Key(VK_TAB);
    Type("one");
    Key(VK_TAB);
    Type("two");
    Key(VK_RETURN);
    Key(VK_RETURN);
    Probe([] {
        EXPECT_EQ(ItemText(Active(), IDC_OLDPASSWORD), "OLD");
        EXPECT_EQ(ItemText(Active(), IDC_NEWPASSWORD), "");
        EXPECT_EQ(ItemText(Active(), IDC_RETYPEPASSWORD), "");
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_NEWPASSWORD);
    });
    EXPECT_EQ(Finish(), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("do not match"), std::string::npos);
    EXPECT_EQ(boxes[0].style, UINT(MB_OK | MB_ICONSTOP));
}

TEST_F(ChangePassword, EmptyNewPasswordsClearTheStoredOne) {
    Open("old");
    Type("old");
    Key(VK_RETURN);
    Probe([] { EXPECT_EQ(Caption(Active()), "Nubo"); });
    EXPECT_EQ(Finish(), 1);
    EXPECT_EQ(Ini("ScreenSaver", "Password"), "");
}

TEST_F(ChangePassword, TheOldPasswordIsTheOneReadWhenTheDialogOpened) {
    Open("old");
    Probe([this] {
        // Changed behind the dialog's back: it still checks against "old".
        WritePrivateProfileString("ScreenSaver", "Password", Scrambled("other").c_str(), "control.ini");
    });
    Type("old");
    Key(VK_TAB);
    Type("n");
    Key(VK_TAB);
    Type("n");
    Key(VK_RETURN);
    EXPECT_EQ(Finish(), 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Ini("ScreenSaver", "Password"), Scrambled("n"));
}

struct HelpCase {
    const char* name;
    std::vector<BOOL> results;  // what each help request gets
    bool viaButton;             // Alt+H, else F1
    bool quitSent;              // HELP_QUIT when the dialog closes
    int noHelpBoxes;            // "not enough memory" boxes shown
    bool closeByOk = false;     // a new password given and OK, else Cancel
};

void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.name; }

class ChangePasswordHelp : public ChangePassword, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(ChangePasswordHelp, HelpIsAskedForAndQuitOnlyAfterItStarted) {
    const HelpCase& c = GetParam();
    helpResults = c.results;
    Open();
    for (std::size_t i = 0; i < c.results.size(); ++i) {
        if (c.viaButton)
            Key('H', true);
        else
            Key(VK_F1);
        if (!c.results[i]) Key(VK_RETURN);  // the box that says help could not start
    }
    Probe([] { EXPECT_EQ(Caption(Active()), "Change Password"); });
    if (c.closeByOk) {
        Type("pw");
        Key(VK_TAB);
        Type("pw");
        Key(VK_RETURN);
        Probe([] { EXPECT_EQ(Caption(Active()), "Nubo"); });
        Key(VK_ESCAPE);
        EXPECT_EQ(Run("/c"), 1);
        EXPECT_EQ(Ini("ScreenSaver", "Password"), Scrambled("pw"));
    } else {
        EXPECT_EQ(Finish(), 1);
    }
    std::vector<HelpCall> asked, quit;
    for (const HelpCall& h : helps) (h.cmd == HELP_QUIT ? quit : asked).push_back(h);
    ASSERT_EQ(asked.size(), c.results.size());
    for (const HelpCall& h : asked) {
        EXPECT_EQ(h.cmd, UINT(HELP_CONTEXT));
        EXPECT_EQ(h.data, 9000u);
        EXPECT_EQ(h.file, "control.hlp");
    }
    EXPECT_EQ(quit.size(), c.quitSent ? 1u : 0u);
    EXPECT_EQ(int(boxes.size()), c.noHelpBoxes);
    for (const BoxShown& b : boxes) {
        EXPECT_EQ(b.caption, "Nubo");
        EXPECT_EQ(b.style, UINT(MB_OK));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ChangePasswordHelp,
                         ::testing::Values(
                             // 1. F1 reaches the dialog as its help request
                             HelpCase{"F1Started", {TRUE}, false, true, 0},
                             // 2. the Help button does the same
                             HelpCase{"ButtonStarted", {TRUE}, true, true, 0},
                             // 3. help that cannot start says so; nothing to quit
                             HelpCase{"F1Failed", {FALSE}, false, false, 1},
                             // 4. a failed second request forgets the first: no HELP_QUIT
                             HelpCase{"SecondFails", {TRUE, FALSE}, false, false, 1},
                             // 5. OK with a new password quits a started help too ...
                             HelpCase{"StartedThenOk", {TRUE}, false, true, 0, true},
                             // 6. ... and a failed one not
                             HelpCase{"FailedThenOk", {FALSE}, true, false, 1, true}),
                         [](const ::testing::TestParamInfo<HelpCase>& info) { return std::string(info.param.name); });
