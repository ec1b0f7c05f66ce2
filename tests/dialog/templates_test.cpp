// The four dialog templates of the module, as the resource compiler stored
// them: style, place, size, font, caption, and every control in order.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kernel/module.h"
#include "platform/user/dialog.h"

#include "res/resource.h"

#include <windows.h>

namespace {

// One expected control. The id is an int in the table and is narrowed to a WORD when compared, so
// 0xFFFF matches a control stored with id -1.
struct Ctl {
    int id;
    const char* cls;
    DWORD style;  // with WS_CHILD | WS_VISIBLE
    int x, y, cx, cy;
    const char* text;
};

// One expected template. The name serves only the test's name and its failure output, id selects
// the resource, and the other fields are compared with what the parser returns. The controls are
// listed in stored order, which is also the order the dialog manager tabs through them.
struct Dlg {
    const char* name;
    int id;
    DWORD style;
    int x, y, cx, cy;
    const char* caption;
    int points;
    const char* face;
    std::vector<Ctl> controls;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Dlg;
// without it a failure would print the struct as raw bytes.
void PrintTo(const Dlg& d, std::ostream* os) { *os << d.name; }

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// Comes to 0x50810020: 0x50000000 for child and visible, 0x00800000 for the border, 0x00010000 for
// the tab stop and 0x20 for the password style.
constexpr DWORD kPasswordEdit = kChild | WS_BORDER | WS_TABSTOP | ES_PASSWORD;

// clang-format off
const Dlg kDialogs[] = {
    // 1. the configuration dialog
    {"Configure", DLG_CONFIGURE, 0x90C800C0, 118, 93, 189, 79, "Nubo", 8, "Helv",
     {{IDOK, "BUTTON", kChild | BS_DEFPUSHBUTTON | WS_GROUP, 116, 6, 67, 16, "OK"},
      {IDCANCEL, "BUTTON", kChild | BS_PUSHBUTTON | WS_TABSTOP, 116, 25, 67, 16, "Cancel"},
      {0xFFFF, "BUTTON", kChild | BS_GROUPBOX, 5, 46, 179, 30, "Password Options"},
      {101, "BUTTON", kChild | BS_PUSHBUTTON | WS_TABSTOP, 115, 55, 66, 16, "&Set Password..."},
      {100, "BUTTON", kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 9, 59, 101, 10, "&Password Protected"},
      {103, "BUTTON", kChild | BS_CHECKBOX | WS_TABSTOP, 9, 18, 77, 12, "&Clear Screen First"}}},
    // 2. the change-password dialog
    {"ChangePassword", DLG_CHANGEPASSWORD, 0x80C800C0, 8, 16, 174, 79, "Change Password", 8, "MS Sans Serif",
     {{100, "STATIC", kChild | SS_LEFT | WS_GROUP, 4, 3, 80, 14, "&Old Password:"},
      {104, "EDIT", kPasswordEdit, 84, 3, 80, 14, ""},
      {101, "STATIC", kChild | SS_LEFT | WS_GROUP, 4, 21, 80, 14, "&New Password:"},
      {105, "EDIT", kPasswordEdit, 84, 21, 80, 14, ""},
      {102, "STATIC", kChild | SS_LEFT | WS_GROUP, 4, 39, 80, 14, "&Retype New Password:"},
      {106, "EDIT", kPasswordEdit, 84, 39, 80, 14, ""},
      {1, "BUTTON", kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 4, 59, 40, 14, "OK"},
      {109, "BUTTON", kChild | BS_PUSHBUTTON | WS_TABSTOP, 64, 59, 40, 14, "&Help"},
      {2, "BUTTON", kChild | BS_PUSHBUTTON | WS_TABSTOP, 124, 59, 40, 14, "Cancel"}}},
    // 3. the password prompt
    {"Prompt", DLG_GETPASSWORD, 0x80C800C0, 250, 175, 170, 96, "<name of screensaver>", 8, "MS Sans Serif",
     {{0xFFFF, "STATIC", kChild | SS_LEFT | WS_GROUP, 31, 3, 140, 40,
       "The screen saver you are using is password protected.  You must type in the screen saver password to "
       "turn off the screen saver."},
      {103, "STATIC", kChild | SS_LEFT | WS_GROUP, 31, 45, 40, 14, "Password:"},
      {107, "EDIT", kPasswordEdit, 71, 45, 80, 14, ""},
      {1, "BUTTON", kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 31, 66, 40, 14, "OK"},
      {2, "BUTTON", kChild | BS_PUSHBUTTON | WS_TABSTOP, 111, 66, 40, 14, "Cancel"},
      {108, "STATIC", kChild | SS_ICON, 3, 3, 32, 32, ""}}},
    // 4. the wrong-password notice
    {"Notice", DLG_INVALIDPASSWORD, 0x80C800C0, 8, 16, 174, 79, "<name of screen saver>", 8, "MS Sans Serif",
     {{108, "STATIC", kChild | SS_ICON, 3, 3, 0, 0, ""},
      {0xFFFF, "STATIC", kChild | SS_LEFT | WS_GROUP, 40, 3, 130, 40,
       "Incorrect password;\n\nCheck your screen saver password and try again."},
      {1, "BUTTON", kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 70, 50, 40, 14, "OK"}}},
};
// clang-format on

}  // namespace

// Adds nothing of its own; it exists so that each row of kDialogs becomes a separate test.
class DialogTemplates : public ::testing::TestWithParam<Dlg> {};

// Takes one template through the resource calls and the platform's own parser, then compares the
// result field by field. The steps before the comparisons use ASSERT because each needs the one
// before it, while the comparisons use EXPECT so that one run shows every difference.
TEST_P(DialogTemplates, AreStoredAsTheDialogsAreMeant) {
    const Dlg& want = GetParam();
    HINSTANCE hInst = nubo::ModuleRegister(&nubo::g_moduleNuboResources);
    ASSERT_NE(hInst, 0);
    HRSRC r = FindResource(hInst, MAKEINTRESOURCE(want.id), RT_DIALOG);
    ASSERT_NE(r, HRSRC(0));
    HGLOBAL h = LoadResource(hInst, r);
    auto* p = static_cast<const BYTE*>(LockResource(h));
    nubo::user::DlgTemplate t;
    ASSERT_TRUE(nubo::user::ParseDlgTemplate(p, SizeofResource(hInst, r), &t));
    // Everything below reads only t, after the resource and module have been released, so the
    // parsed template must not depend on the resource's memory.
    FreeResource(h);
    nubo::ModuleUnregister(hInst);

    EXPECT_EQ(t.style, want.style);
    EXPECT_EQ(t.x, want.x);
    EXPECT_EQ(t.y, want.y);
    EXPECT_EQ(t.cx, want.cx);
    EXPECT_EQ(t.cy, want.cy);
    EXPECT_EQ(t.caption, want.caption);
    EXPECT_EQ(t.points, want.points);
    EXPECT_EQ(t.face, want.face);
    // The table has no column for a menu or a window class, because all four templates are
    // expected to name neither.
    EXPECT_EQ(t.menu, "");
    EXPECT_EQ(t.className, "");
    // Has to stop the test on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(t.items.size(), want.controls.size());
    for (std::size_t i = 0; i < t.items.size(); ++i) {
        const auto& got = t.items[i];
        const Ctl& c = want.controls[i];
        // Counted from 1, so a failure in the first row of a dialog's controls reads "control 1".
        SCOPED_TRACE("control " + std::to_string(i + 1));
        EXPECT_EQ(got.id, WORD(c.id));
        EXPECT_EQ(got.className, c.cls);
        EXPECT_EQ(got.style, c.style);
        EXPECT_EQ(got.x, c.x);
        EXPECT_EQ(got.y, c.y);
        EXPECT_EQ(got.cx, c.cx);
        EXPECT_EQ(got.cy, c.cy);
        // A template can store a control's text as a string or as a resource number. Here even the
        // icon controls are expected to hold an empty string, not a number.
        EXPECT_FALSE(got.textIsOrdinal);
        EXPECT_EQ(got.text, c.text);
    }
}

// The generator puts the dialog's name in place of a bare index, giving for example
// Module/DialogTemplates.AreStoredAsTheDialogsAreMeant/Prompt. GoogleTest requires these names to
// be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Module, DialogTemplates, ::testing::ValuesIn(kDialogs),
                         [](const ::testing::TestParamInfo<Dlg>& info) { return std::string(info.param.name); });

TEST(DialogTemplateReader, RefusesATemplateCutShort) {
    HINSTANCE hInst = nubo::ModuleRegister(&nubo::g_moduleNuboResources);
    HRSRC r = FindResource(hInst, MAKEINTRESOURCE(DLG_CONFIGURE), RT_DIALOG);
    HGLOBAL h = LoadResource(hInst, r);
    auto* p = static_cast<const BYTE*>(LockResource(h));
    // The loop relies on this size ending at the template's last byte: if padding were counted in,
    // n - 1 bytes would already hold a whole template.
    DWORD n = SizeofResource(hInst, r);
    nubo::user::DlgTemplate t;
    // Every length short of the whole is refused; the whole is read.
    for (DWORD k = 0; k < n; ++k) EXPECT_FALSE(nubo::user::ParseDlgTemplate(p, k, &t)) << k;
    // Without this a parser that refused everything would pass the loop. It also reuses the t that
    // the refused calls were given, so what they left in it must not spoil a later success.
    EXPECT_TRUE(nubo::user::ParseDlgTemplate(p, n, &t));
    FreeResource(h);
    nubo::ModuleUnregister(hInst);
}
