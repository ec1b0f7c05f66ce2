// nubo /c on a real X server without a window manager: each dialog is an X
// window of its own, of dialog type, transient for its owner, without
// decorations; keys go to it, its caption drags it, and the window
// manager's close request is Cancel.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "runner.h"
#include "xserver.h"
#include "tests/support/skip.h"

using namespace x11e2e;

namespace {

constexpr int kCx = 640, kCy = 480;

struct Shown {
    Window w = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
};

class Configure : public ::testing::Test {
protected:
    void SetUp() override {
        if (!x_.ok()) NUBO_SKIP_WITHOUT(x_.why());
        x_.PaintRoot(0x336699);
    }
    e2e::RunOptions Opts() {
        e2e::RunOptions o = e2e::At(dir_.path, dir_.path);
        o.display = true;
        o.env["DISPLAY"] = x_.Name();
        o.env["XSCREENSAVER_WINDOW"] = "";
        o.timeoutSeconds = 30;
        return o;
    }
    Display* D() { return x_.Dpy(); }
    Atom A(const char* name) { return XInternAtom(D(), name, False); }
    // The viewable children of the root, bottom first, where they are.
    std::vector<Shown> Windows() {
        std::vector<Shown> out;
        Window r, parent, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(D(), x_.Root(), &r, &parent, &kids, &n)) return out;
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes wa;
            if (XGetWindowAttributes(D(), kids[i], &wa) && wa.map_state == IsViewable)
                out.push_back({kids[i], wa.x, wa.y, wa.width, wa.height});
        }
        if (kids) XFree(kids);
        return out;
    }
    std::vector<long> Property(Window w, const char* name, Atom type) { return x_.Property(w, name, type); }
    Window Focus() {
        Window f;
        int revert;
        XGetInputFocus(D(), &f, &revert);
        return f;
    }
    // Waits until `n` windows show, the last one taking the keyboard.
    std::vector<Shown> WaitShown(size_t n) {
        std::vector<Shown> w;
        EXPECT_TRUE(WaitFor(
            [&] {
                w = Windows();
                return w.size() == n && Focus() == w.back().w;
            },
            5000))
            << "showing " << w.size() << ", wanted " << n;
        return w;
    }
    std::string Ini() { return e2e::ReadFile(dir_.File("control.ini")); }

    XServer x_{kCx, kCy};
    e2e::TempDir dir_;
};

TEST_F(Configure, TheDialogIsAnUndecoratedDialogWindowAndAltCThenReturnSavesClearOff) {
    e2e::WriteFile(dir_.File("control.ini"), "[Screen Saver.Nubo]\nClear=1\n");
    e2e::Running run = e2e::StartNubo({"/c"}, Opts());
    std::vector<Shown> w = WaitShown(1);
    ASSERT_EQ(w.size(), 1u);
    // A dialog at its template's place, not the whole screen.
    EXPECT_GT(w[0].x, 0);
    EXPECT_GT(w[0].y, 0);
    EXPECT_LT(w[0].cx, kCx);
    EXPECT_EQ(Property(w[0].w, "_NET_WM_WINDOW_TYPE", XA_ATOM),
              std::vector<long>{long(A("_NET_WM_WINDOW_TYPE_DIALOG"))});
    std::vector<long> motif = Property(w[0].w, "_MOTIF_WM_HINTS", A("_MOTIF_WM_HINTS"));
    ASSERT_EQ(motif.size(), 5u);
    EXPECT_EQ(motif[0] & 2, 2) << "decorations hinted";
    EXPECT_EQ(motif[2], 0) << "no decorations";
    std::vector<long> protocols = Property(w[0].w, "WM_PROTOCOLS", XA_ATOM);
    EXPECT_NE(std::find(protocols.begin(), protocols.end(), long(A("WM_DELETE_WINDOW"))), protocols.end());
    // The platform's caption, dark blue while active, and its white title
    // (drawn once the window is exposed, which may come after the focus).
    std::vector<uint32_t> caption;
    WaitFor(
        [&] {
            caption = x_.Grab(w[0].x + 4, w[0].y + 4, w[0].cx - 8, 14);
            return std::count(caption.begin(), caption.end(), 0xFFFFFFu) > 10;
        },
        2000);
    EXPECT_GT(std::count(caption.begin(), caption.end(), 0x000080u), long(caption.size() / 2));
    EXPECT_GT(std::count(caption.begin(), caption.end(), 0xFFFFFFu), 10);

    x_.Run("xdotool key alt+c");
    usleep(200 * 1000);
    x_.Run("xdotool key Return");
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 1) << r.err;  // OK
    EXPECT_NE(Ini().find("Clear=0"), std::string::npos) << Ini();
    EXPECT_TRUE(Windows().empty());
}

TEST_F(Configure, AnOwnedDialogIsTransientForItsOwnerAndTakesTheFocusWhileItShows) {
    e2e::Running run = e2e::StartNubo({"/c"}, Opts());
    std::vector<Shown> w = WaitShown(1);
    ASSERT_EQ(w.size(), 1u);
    Window config = w[0].w;
    // Protection on, then Set Password...: the second dialog.
    x_.Run("xdotool key alt+p");
    usleep(200 * 1000);
    x_.Run("xdotool key alt+s");
    w = WaitShown(2);
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].w, config);
    Window owner = 0;
    EXPECT_TRUE(XGetTransientForHint(D(), w[1].w, &owner));
    EXPECT_EQ(owner, config);
    // Typed into the new dialog's edit, which has the focus.
    x_.TypeNewPassword();
    w = WaitShown(1);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].w, config);
    x_.Run("xdotool key Return");
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    ExpectNewPasswordStored(Ini());
}

TEST_F(Configure, TheWindowManagersCloseRequestIsCancel) {
    e2e::Running run = e2e::StartNubo({"/c"}, Opts());
    std::vector<Shown> w = WaitShown(1);
    ASSERT_EQ(w.size(), 1u);
    x_.Run("xdotool key alt+c");  // changed, but never saved
    usleep(200 * 1000);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w[0].w;
    e.xclient.message_type = A("WM_PROTOCOLS");
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(A("WM_DELETE_WINDOW"));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(D(), w[0].w, False, NoEventMask, &e);
    x_.Sync();
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // Cancel: nothing written.
    EXPECT_FALSE(e2e::Exists(dir_.File("control.ini")));
}

TEST_F(Configure, DraggingTheCaptionMovesTheWindowAndThePlatformKnowsWhereItWent) {
    e2e::Running run = e2e::StartNubo({"/c"}, Opts());
    std::vector<Shown> w = WaitShown(1);
    ASSERT_EQ(w.size(), 1u);
    const Shown start = w[0];
    auto drag = [&](int fromX, int fromY, int dx, int dy) {
        x_.Run("xdotool mousemove " + std::to_string(fromX) + " " + std::to_string(fromY) + " mousedown 1");
        usleep(100 * 1000);
        x_.Run("xdotool mousemove " + std::to_string(fromX + dx / 2) + " " + std::to_string(fromY + dy / 2));
        usleep(100 * 1000);
        x_.Run("xdotool mousemove " + std::to_string(fromX + dx) + " " + std::to_string(fromY + dy) + " mouseup 1");
    };
    auto at = [&](int x, int y) {
        return WaitFor(
            [&] {
                w = Windows();
                return w.size() == 1 && w[0].x == x && w[0].y == y;
            },
            3000);
    };
    // By the caption, right of the system-menu box.
    drag(start.x + 60, start.y + 10, 100, 50);
    EXPECT_TRUE(at(start.x + 100, start.y + 50)) << "at " << w[0].x << "," << w[0].y;
    // Again from where the caption is now: the platform hit-tests it there.
    drag(start.x + 160, start.y + 60, -30, 40);
    EXPECT_TRUE(at(start.x + 70, start.y + 90)) << "at " << w[0].x << "," << w[0].y;
    // Its pixels came along: the caption is still there.
    std::vector<uint32_t> caption = x_.Grab(w[0].x + 30, w[0].y + 4, 40, 10);
    EXPECT_EQ(std::count(caption.begin(), caption.end(), 0x000080u), long(caption.size()));
    // The old place shows the desktop again.
    EXPECT_EQ(x_.Grab(start.x + 2, start.y + 2, 1, 1), std::vector<uint32_t>{0x336699});
    x_.Run("xdotool key Escape");
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 1) << r.err;
}

}  // namespace
