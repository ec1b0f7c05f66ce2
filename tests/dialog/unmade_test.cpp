// A dialog that cannot be made: the program says why, once, on standard
// error, naming what is missing; configure mode ends as after Cancel, and
// the password gate refuses, so the saver runs on.
#include <string>

#include "platform/gdi/text.h"
#include "platform/kernel/fail.h"
#include "tests/dialog/saver_fixture.h"

#include "res/resource.h"

#include <windows.h>

using namespace dlgtest;

namespace {

class DialogNotMade : public SaverDialogTest {
protected:
    void TearDown() override {
        nubo::FailReset();
        nubo::GdiFontReset();
        SaverDialogTest::TearDown();
    }
    // The run, and what it wrote on standard error.
    std::string Stderr(const char* cmdLine, int* rc) {
        ::testing::internal::CaptureStderr();
        *rc = Run(cmdLine);
        return ::testing::internal::GetCapturedStderr();
    }
};

constexpr const char* kBoldFaceMissing =
    "nubo: cannot load the bold dialog face (sans8b.fnt): FreeType refused it; text in it cannot be drawn\n";
constexpr const char* kSystemFaceMissing =
    "nubo: cannot load the System face (system.fnt): FreeType refused it; text in it cannot be drawn\n";

TEST_F(DialogNotMade, WithoutItsFontTheSettingsDialogSaysSoAndConfigureModeEnds) {
    nubo::FailNth("FT_New_Memory_Face", 1, -1);
    int rc = 0;
    std::string err = Stderr("/c", &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(err, std::string(kBoldFaceMissing) +
                       "nubo: cannot show dialog 2003 ('Nubo'): no font to draw it with: cannot load the bold "
                       "dialog face (sans8b.fnt): FreeType refused it\n");
    EXPECT_EQ(Ini("Screen Saver.Nubo", "Clear"), "(none)") << "nothing saved";
}

TEST_F(DialogNotMade, AFailedDialogBoxIsSaidOnceHoweverOftenItIsTried) {
    // The settings dialog comes up; Set Password... fails each time it is
    // pressed, and says so once.
    nubo::FailNth("DialogBox", 2, -1);
    Key('P', true);  // Password Protected, which lets Set Password... work
    for (int i = 0; i < 3; ++i) Key('S', true);
    Key(VK_ESCAPE);
    int rc = 0;
    std::string err = Stderr("/c", &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_GE(nubo::FailCalls("DialogBox"), 4);
    EXPECT_EQ(err, "nubo: cannot show dialog 2000: not enough memory\n");
}

TEST_F(DialogNotMade, WithoutItsFontThePasswordPromptIsSaidOnceAndTheGateStaysShut) {
    WriteIni("[Screen Saver.Nubo]\nPWProtected=1\n[ScreenSaver]\nPassword=" + Scrambled("secret") + "\n");
    nubo::FailNth("FT_New_Memory_Face", 1, -1);
    // Keys, a click and the password itself: with no prompt nothing ends the saver.
    Key('A');
    Later(300);
    Type("secret");
    Key(VK_RETURN);
    Later(300);
    Click(5, 5);
    backend_.EndAt(t_ + 500);
    int rc = 0;
    std::string err = Stderr("/s", &rc);
    EXPECT_EQ(rc, 124) << "the saver ended";
    // The headless desktop's picture, taken as the saver starts, found the
    // System face missing first.
    EXPECT_EQ(err, std::string(kSystemFaceMissing) +
                       "nubo: cannot show dialog 2001 ('<name of screensaver>'): no font to draw it with: cannot "
                       "load the bold dialog face (sans8b.fnt): FreeType refused it\n");
}

}  // namespace
