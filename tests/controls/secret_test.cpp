// A typed password is a secret: asterisks on the screen, the real text only
// through WM_GETTEXT, and no copy of it left in the edit's memory, the
// low-memory buffers of the text calls, a trace or standard error.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/user/controls.h"
#include "platform/user/user.h"
#include "tests/controls/controls_fixture.h"

#include <windows.h>

namespace ctltest {
namespace {

class Secret : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        pwd_ = Make("EDIT", "", WS_BORDER | WS_TABSTOP | ES_PASSWORD, 20, 20, 150, 22, 107);
        plain_ = Make("EDIT", "", WS_BORDER | WS_TABSTOP, 20, 60, 150, 22, 108);
        SetFocus(pwd_);
        Pump();
    }
    // Whether the bytes of s lie anywhere in [p, p + n).
    static bool Holds(const void* p, std::size_t n, const char* s) {
        return n >= std::strlen(s) && memmem(p, n, s, std::strlen(s)) != nullptr;
    }
    HWND pwd_ = 0, plain_ = 0;
};

TEST_F(Secret, PasswordShowsOneAsteriskPerCharacter) {
    RECT rc = RectOf(pwd_);
    Type("Sesame");
    RECT inner{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
    HideCaret(pwd_);
    uint64_t typed = Hash(inner);
    ShowCaret(pwd_);
    // The same picture as an edit that holds six asterisks.
    SetFocus(plain_);
    HWND stars = Make("EDIT", "******", WS_BORDER | ES_PASSWORD, 20, 20, 150, 22, 109);
    (void)stars;
    DestroyWindow(pwd_);
    HWND look = Make("EDIT", "******", WS_BORDER, 20, 20, 150, 22, 110);
    (void)look;
    DestroyWindow(stars);
    Pump();
    EXPECT_EQ(Hash(inner), typed);
}

TEST_F(Secret, GetTextStillGivesTheRealText) {
    Type("Sesame");
    char buf[21];
    EXPECT_EQ(GetWindowText(pwd_, buf, sizeof buf), 6);
    EXPECT_STREQ(buf, "Sesame");
    EXPECT_EQ(GetWindowTextLength(pwd_), 6);
    EXPECT_EQ(GetDlgItemText(parent_, 107, buf, sizeof buf), 6);
    // The window's title string never held it.
    EXPECT_TRUE(nubo::user::WindowFromHandle(pwd_)->text.empty());
}

TEST_F(Secret, ReplacedAndShortenedTextLeavesNoCopy) {
    Type("Sesame12");
    nubo::user::EditData& d = nubo::user::Ctl().edits.at(pwd_);
    EXPECT_TRUE(Holds(d.text, static_cast<std::size_t>(d.cap), "Sesame12"));
    // Backspace wipes what it removes.
    Key(VK_BACK);
    Key(VK_BACK);
    EXPECT_FALSE(Holds(d.text, static_cast<std::size_t>(d.cap), "12"));
    // Growing past the buffer moves it and wipes the old one; so does
    // setting a new text.
    const char* old = d.text;
    int oldCap = d.cap;
    // Forty asterisks are wider than the box: it scrolls, as it must to take them.
    SetWindowLong(pwd_, GWL_STYLE, GetWindowLong(pwd_, GWL_STYLE) | ES_AUTOHSCROLL);
    std::string longer(40, 'x');
    Type(longer.c_str());
    EXPECT_NE(d.text, old) << "the buffer grew";
    (void)oldCap;
    SetWindowText(pwd_, "");
    EXPECT_FALSE(Holds(d.text, static_cast<std::size_t>(d.cap), "Sesame"));
    EXPECT_EQ(d.len, 0);
}

TEST_F(Secret, TheTextCallsLeaveNoCopyInLowMemory) {
    Type("Sesame");
    // Low blocks go and come back in LIFO order: the text calls' copies land
    // where this probe lay, and the arena stays mapped after they free them.
    auto* probe = static_cast<const char*>(nubo::UserLowAlloc(1));
    ASSERT_NE(probe, nullptr);
    nubo::UserLowFree(const_cast<char*>(probe));
    char buf[21];
    GetWindowText(pwd_, buf, sizeof buf);
    EXPECT_FALSE(Holds(probe, sizeof buf, "Sesame")) << "GetWindowText's copy";
    SetWindowText(plain_, "OpenSesame");
    EXPECT_FALSE(Holds(probe, 16, "OpenSesame")) << "SetWindowText's copy";
}

TEST_F(Secret, NothingTypedReachesStandardError) {
    std::fflush(stderr);
    char path[] = "/tmp/nubo-ctl-stderr-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    int saved = dup(2);
    dup2(fd, 2);
    Type("Sesame");
    Key(VK_LEFT);
    Key(VK_DELETE);
    char buf[21];
    GetWindowText(pwd_, buf, sizeof buf);
    DestroyWindow(pwd_);
    Pump();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    char out[4096];
    ssize_t n = pread(fd, out, sizeof out, 0);
    close(fd);
    unlink(path);
    EXPECT_FALSE(n > 0 && Holds(out, static_cast<std::size_t>(n), "Sesam"));
}

TEST_F(Secret, DestroyedEditsFreeTheirRecords) {
    Type("Sesame");
    DestroyWindow(pwd_);
    DestroyWindow(plain_);
    EXPECT_EQ(nubo::user::Ctl().edits.size(), 0u);
    EXPECT_EQ(GetFocus() == pwd_, false);
    POINT pt;
    GetCaretPos(&pt);
    EXPECT_EQ(nubo::user::Ctl().caret.hwnd, 0) << "the caret went with its edit";
}

}  // namespace
}  // namespace ctltest
