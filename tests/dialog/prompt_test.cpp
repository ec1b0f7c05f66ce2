// The password prompt (template 2001) and the wrong-password notice (2002)
// over the running saver: `nubo /s` with protection on.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/user/internal.h"
#include "platform/user/user.h"
#include "tests/dialog/saver_fixture.h"

#include "res/resource.h"

#include <windows.h>

using namespace dlgtest;

namespace {

class Prompt : public SaverDialogTest {
protected:
    void Protect(const char* stored) {
        std::string ini = "[Screen Saver.Nubo]\nPWProtected=1\n";
        if (stored) ini += "[ScreenSaver]\nPassword=" + Scrambled(stored) + "\n";
        WriteIni(ini);
    }
    // The run ends by itself only with the right password; otherwise the
    // backend ends it (Space at `ms`, then the 5-second stop: 124).
    void EndAt(uint32_t ms) { backend_.EndAt(ms); }
};

std::vector<HWND> VisibleTops() {
    std::vector<HWND> v;
    for (HWND h : nubo::UserTopLevelWindows())
        if (IsWindowVisible(h)) v.push_back(h);
    return v;
}

uint64_t StoreHash(HWND h) {
    const nubo::Pixmap* p = nubo::UserWindowPixmap(h);
    uint64_t x = 1469598103934665603ull;
    if (p)
        for (uint32_t v : p->px) x = (x ^ v) * 1099511628211ull;
    return x;
}

}  // namespace

TEST_F(Prompt, IsCentredWithCloseGreyedAndRefusedAndTheRightPasswordInAnotherCaseEndsTheSaver) {
    Protect("secret");
    Key('A');
    auto saverHash = std::make_shared<uint64_t>(0);
    Probe([saverHash] {
        HWND dlg = Active();
        EXPECT_EQ(Caption(dlg), "Nubo");
        RECT rc;
        GetWindowRect(dlg, &rc);
        EXPECT_LE(std::abs(int(rc.left + rc.right) - 640), 1);
        EXPECT_LE(std::abs(int(rc.top + rc.bottom) - 480), 1);
        int state = nubo::UserMenuItemState(GetSystemMenu(dlg, FALSE), SC_CLOSE);
        EXPECT_TRUE(state > 0 && (state & MF_GRAYED)) << state;
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_PASSWORD);
        EXPECT_EQ(HICON(SendDlgItemMessage(dlg, IDC_ICON, STM_GETICON, 0, 0)), LoadIcon(0, IDI_EXCLAMATION));
        HWND saver = GetParent(dlg);
        EXPECT_FALSE(IsWindowEnabled(saver));
        // Above the saver in z-order: the screen shows it.
        EXPECT_EQ(nubo::UserTopLevelWindows().front(), dlg);
        SendMessage(dlg, WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_TRUE(IsWindowVisible(dlg));
        *saverHash = StoreHash(saver);
    });
    Key(VK_F4, true);
    Later(2000);
    Probe([saverHash] {
        HWND dlg = Active();
        EXPECT_EQ(Caption(dlg), "Nubo");  // Alt+F4 refused too
        // The creature went on moving behind the prompt.
        EXPECT_NE(StoreHash(GetParent(dlg)), *saverHash);
    });
    Type("SeCrEt");
    Key(VK_RETURN);
    EXPECT_EQ(Run("/s"), 0);
}

namespace {

// The long text of a dialog, wrapped in the dialog face, stands clear of the
// frame as in Windows 3.1: at least 4 dialog units (6 pixels) inside the
// client area on the right, right of the icon on the left.  Measured on the
// ink its static draws.
void ExpectTextKeepsItsMargins(HWND dlg, const char* begins) {
    HWND text = 0;
    for (HWND c : nubo::user::WindowFromHandle(dlg)->children) {
        char buf[64] = "";
        GetWindowText(c, buf, sizeof buf);
        if (std::string(buf).rfind(begins, 0) == 0) text = c;
    }
    ASSERT_NE(text, 0) << begins;
    RECT win, client, st;
    GetWindowRect(dlg, &win);
    GetClientRect(dlg, &client);
    POINT origin{0, 0};
    ClientToScreen(dlg, &origin);
    OffsetRect(&client, origin.x, origin.y);
    GetWindowRect(text, &st);
    const nubo::Pixmap* p = nubo::UserWindowPixmap(dlg);
    ASSERT_NE(p, nullptr);
    int left = INT32_MAX, right = -1, lines = 0;
    for (int y = st.top; y < std::min(st.bottom, client.bottom); ++y) {
        bool any = false;
        for (int x = st.left; x < client.right; ++x)
            if ((p->px[size_t(y - win.top) * size_t(p->cx) + size_t(x - win.left)] & 0xFFFFFF) == 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                any = true;
            }
        lines += any;
    }
    ASSERT_GE(right, 0) << "no text drawn";
    EXPECT_GE(left, st.left) << begins;
    EXPECT_LE(right, client.right - 1 - 6) << begins << ": " << client.right - 1 - right << " pixels from the frame";
    EXPECT_GT(lines, 13) << begins << ": wrapped over more than one line";
}

}  // namespace

TEST_F(Prompt, TheTextOfThePromptAndTheNoticeKeepsItsMarginsInsideTheFrame) {
    Protect("secret");
    Key('A');
    Probe([] { ExpectTextKeepsItsMargins(Active(), "The screen saver you are using"); });
    Type("wrong");
    Key(VK_RETURN);
    Probe([] { ExpectTextKeepsItsMargins(Active(), "Incorrect password"); });
    Key(VK_RETURN);
    Later(500);
    Key('B');
    Type("secret");
    Key(VK_RETURN);
    EXPECT_EQ(Run("/s"), 0);
}

TEST_F(Prompt, CancelAndEscapeEndItAndTheSaverRunsOn) {
    Protect("secret");
    Key('A');
    // Cancel clicked where it is.
    Probe([this] {
        RECT rc;
        GetWindowRect(GetDlgItem(Active(), IDCANCEL), &rc);
        nubo::InputEvent e;
        e.type = nubo::InputEvent::Type::MouseMove;
        e.x = (rc.left + rc.right) / 2;
        e.y = (rc.top + rc.bottom) / 2;
        uint32_t now = uint32_t(backend_.Elapsed());
        backend_.Schedule(now + 20, e);
        e.type = nubo::InputEvent::Type::ButtonDown;
        backend_.Schedule(now + 30, e);
        e.type = nubo::InputEvent::Type::ButtonUp;
        backend_.Schedule(now + 40, e);
    });
    Later(500);
    Key('B');  // a fresh prompt
    Probe([] {
        EXPECT_EQ(Caption(Active()), "Nubo");
        EXPECT_EQ(ItemText(Active(), IDC_PASSWORD), "");
    });
    Key(VK_ESCAPE);
    Later(500);
    Key('C');
    Probe([] { EXPECT_EQ(VisibleTops().size(), 2u); });
    Type("secret");
    Key(VK_RETURN);
    EXPECT_EQ(Run("/s"), 0);
}

TEST_F(Prompt, AWrongPasswordShowsTheNoticeThenEndsThePrompt) {
    Protect("secret");
    Key('A');
    auto prompt = std::make_shared<HWND>(0);
    Probe([prompt] { *prompt = Active(); });
    Type("wrong");
    Key(VK_RETURN);
    Probe([prompt] {
        HWND notice = Active();
        EXPECT_NE(notice, *prompt);
        EXPECT_EQ(Caption(notice), "Nubo");
        EXPECT_EQ(GetParent(notice), *prompt);
        EXPECT_EQ(HICON(SendDlgItemMessage(notice, IDC_ICON, STM_GETICON, 0, 0)), LoadIcon(0, IDI_HAND));
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDOK);
        EXPECT_EQ(VisibleTops().size(), 3u);
        // Where its template puts it, from the prompt's client area: not centred.
        RECT rn, rp;
        GetWindowRect(notice, &rn);
        GetWindowRect(*prompt, &rp);
        EXPECT_LT(rn.left, rp.left + 40);
        EXPECT_LT(rn.top, rp.top + 60);
        // Its OK button, which took the focus as the notice showed itself, is
        // drawn: the black frame across its top, the grey face inside.
        RECT rb;
        GetWindowRect(GetDlgItem(notice, IDOK), &rb);
        const nubo::Pixmap* p = nubo::UserWindowPixmap(notice);
        ASSERT_NE(p, nullptr);
        auto at = [&](int x, int y) {
            return p->px[size_t(y - rn.top) * size_t(p->cx) + size_t(x - rn.left)] & 0xFFFFFF;
        };
        int mid = (rb.left + rb.right) / 2;
        EXPECT_EQ(at(mid, rb.top), 0x000000u);
        EXPECT_EQ(at(rb.left + 6, (rb.top + rb.bottom) / 2), 0xC0C0C0u);
    });
    Key(VK_RETURN);  // the notice goes, and the prompt with it
    Later(500);
    Key('B');
    Probe([prompt] {
        EXPECT_NE(Active(), *prompt);  // a new prompt
        EXPECT_EQ(VisibleTops().size(), 2u);
    });
    Type("secret");
    Key(VK_RETURN);
    EXPECT_EQ(Run("/s"), 0);
}

TEST_F(Prompt, InputWhileItIsUpStartsNothingElse) {
    Protect("secret");
    Key('A');
    Click(5, 5);     // on the saver, disabled behind the prompt
    Move(600, 400);  // far from where the cursor was
    Key('B', true);  // Alt+B: no mnemonic there
    Key(VK_F1);      // no help here
    Probe([] {
        EXPECT_EQ(VisibleTops().size(), 2u);
        EXPECT_EQ(Caption(Active()), "Nubo");
        EXPECT_EQ(ItemText(Active(), IDC_PASSWORD), "");
    });
    Type("secret");
    Key(VK_RETURN);
    EXPECT_EQ(Run("/s"), 0);
    EXPECT_TRUE(helps.empty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Prompt, WithNoStoredPasswordOnlyAnEmptyEntryMatches) {
    Protect(nullptr);
    Key('A');
    Type("x");
    Key(VK_RETURN);  // the notice
    Key(VK_RETURN);
    Later(500);
    Key('B');
    Probe([] { EXPECT_EQ(VisibleTops().size(), 2u); });
    Key(VK_RETURN);
    EXPECT_EQ(Run("/s"), 0);
}

TEST_F(Prompt, ACancelledPromptLeavesTheSaverToTheBackendsEnd) {
    Protect("secret");
    Key('A');
    Key(VK_ESCAPE);
    EndAt(t_ + 1000);  // Space: a new prompt, which nobody answers
    EXPECT_EQ(Run("/s"), nubo::HeadlessBackend::kStopCode);
}

TEST_F(Prompt, AScreenshotShowsItAsItWasBeforeTheEndKeyWasTypedIntoIt) {
    Protect("secret");
    Key('A');
    Type("ab");
    auto seen = std::make_shared<std::vector<uint32_t>>();
    Probe([this, seen] { *seen = backend_.Frame(); });
    EndAt(t_ - 40);  // Space right after the probe: typed into the edit, a third asterisk
    EXPECT_EQ(Run("/s"), nubo::HeadlessBackend::kStopCode);
    ASSERT_FALSE(seen->empty());
    EXPECT_NE(backend_.Frame(), *seen);
    EXPECT_TRUE(backend_.ShotFrame() == *seen);
}

TEST_F(Prompt, IsNotShownWhileAnotherClientHasTheKeyboardAndTheSaverRunsOn) {
    Protect("secret");
    backend_.KeyboardElsewhere(0, 3000);
    // Each would bring the prompt up; each is refused as a prompt the user
    // cancelled would be, and what is typed reaches no password box.
    Key('A');
    Type("secret");
    Key(VK_RETURN);
    Move(600, 400);
    Move(10, 10);
    Click(300, 200);
    ASSERT_LT(t_, 3000u);
    t_ = 3100;
    Key('B');  // the keyboard is the saver's again
    Probe([] {
        EXPECT_EQ(Caption(Active()), "Nubo");
        EXPECT_EQ(VisibleTops().size(), 2u);
        EXPECT_EQ(ItemText(Active(), IDC_PASSWORD), "");
    });
    Type("secret");
    Key(VK_RETURN);
    EndAt(t_ + 1000);  // a run the password did not end stops: 124
    EXPECT_EQ(Run("/s"), 0);
    EXPECT_GT(backend_.Elapsed(), 3000u) << "ended while the keyboard was elsewhere";
}

TEST_F(Prompt, TakesNoTypingWhileTheKeyboardIsElsewhere) {
    Protect("secret");
    Key('A');
    Probe([] { EXPECT_EQ(Caption(Active()), "Nubo"); });
    t_ = 1100;
    backend_.KeyboardElsewhere(1000, 2000);
    Type("sec");
    Probe([this] {
        EXPECT_EQ(ItemText(Active(), IDC_PASSWORD), "");
        EXPECT_EQ(backend_.Beeps(), 3) << "each refused character a beep";
    });
    t_ = 2100;
    Type("secret");
    Key(VK_RETURN);
    EndAt(t_ + 1000);
    EXPECT_EQ(Run("/s"), 0);
}
