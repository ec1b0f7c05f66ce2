// nubo /c under a real window manager (openbox): the dialog keeps its place
// and has no frame, it has the keyboard, its caption drags it through the
// manager (_NET_WM_MOVERESIZE), the manager's close is Cancel, and the Set
// Password dialog stays above its owner.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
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

// Places in the configuration dialog, from its top-left corner.
constexpr int kCaptionX = 60, kCaptionY = 10;  // the caption, right of the system-menu box
constexpr int kClearX = 60, kClearY = 62;      // "Clear Screen First"
constexpr int kOkX = 228, kOkY = 46;           // OK

struct Rect {
    int x = 0, y = 0, cx = 0, cy = 0;
    bool operator==(const Rect&) const = default;
};

void PrintTo(const Rect& r, std::ostream* os) { *os << r.cx << "x" << r.cy << "+" << r.x << "+" << r.y; }

// A managed window: the client, where it shows on the root, and the frame
// the manager put it in (the root's child that holds it).
struct Client {
    Window w = 0, frame = 0;
    Rect at, frameAt;
};

class UnderWindowManager : public ::testing::Test {
protected:
    void SetUp() override {
        if (!x_.ok()) NUBO_SKIP_WITHOUT(x_.why());
        if (!HaveProgram("openbox"))
            NUBO_SKIP_WITHOUT("openbox is not installed (apt-get install openbox; .ci/deps does)");
        x_.PaintRoot(0x336699);
    }
    // Starts the manager; the test stops where it cannot.
    bool StartManager() {
        wm_ = std::make_unique<WindowManager>(x_);
        EXPECT_TRUE(wm_->ok()) << wm_->why();
        return wm_->ok();
    }
    e2e::RunOptions Opts() {
        e2e::RunOptions o = e2e::At(dir_.path, dir_.path);
        o.display = true;
        o.env["DISPLAY"] = x_.Name();
        o.env["XSCREENSAVER_WINDOW"] = "";
        o.timeoutSeconds = 30;
        return o;
    }
    // Set Password opened over the configuration dialog (Alt+P ticks
    // Password Protected, Alt+S opens it): the clients, owner first.
    std::vector<Client> OpenSetPassword() {
        x_.Run("xdotool key alt+p");
        usleep(200 * 1000);
        x_.Run("xdotool key alt+s");
        return WaitClients(2);
    }
    Display* D() { return x_.Dpy(); }
    Atom A(const char* name) { return XInternAtom(D(), name, False); }
    std::vector<long> Property(Window w, const char* name, Atom type) { return x_.Property(w, name, type); }
    Rect Geometry(Window w) {
        XWindowAttributes wa;
        Window child;
        Rect r;
        if (!XGetWindowAttributes(D(), w, &wa)) return r;
        XTranslateCoordinates(D(), w, x_.Root(), 0, 0, &r.x, &r.y, &child);
        r.cx = wa.width;
        r.cy = wa.height;
        return r;
    }
    // The manager's clients, bottom first, those it shows.
    std::vector<Client> Clients() {
        std::vector<Client> out;
        for (long id : Property(x_.Root(), "_NET_CLIENT_LIST_STACKING", XA_WINDOW)) {
            Client c;
            c.w = Window(id);
            XWindowAttributes wa;
            if (!XGetWindowAttributes(D(), c.w, &wa) || wa.map_state != IsViewable) continue;
            c.at = Geometry(c.w);
            for (Window w = c.w;;) {
                Window r, parent, *kids = nullptr;
                unsigned n = 0;
                if (!XQueryTree(D(), w, &r, &parent, &kids, &n)) break;
                if (kids) XFree(kids);
                if (parent == r) {
                    c.frame = w;
                    break;
                }
                w = parent;
            }
            c.frameAt = Geometry(c.frame);
            out.push_back(c);
        }
        return out;
    }
    // The root's children, bottom first.
    std::vector<Window> RootStacking() {
        std::vector<Window> out;
        Window r, parent, *kids = nullptr;
        unsigned n = 0;
        if (XQueryTree(D(), x_.Root(), &r, &parent, &kids, &n)) out.assign(kids, kids + n);
        if (kids) XFree(kids);
        return out;
    }
    Window Focus() {
        Window f;
        int revert;
        XGetInputFocus(D(), &f, &revert);
        return f;
    }
    Window Active() {
        std::vector<long> v = Property(x_.Root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
        return v.empty() ? 0 : Window(v[0]);
    }
    // Waits until the manager shows `n` windows, the top one with the
    // keyboard and the manager knowing it.
    std::vector<Client> WaitClients(size_t n) {
        std::vector<Client> c;
        EXPECT_TRUE(WaitFor(
            [&] {
                c = Clients();
                return c.size() == n && Focus() == c.back().w && Active() == c.back().w;
            },
            5000))
            << "managing " << c.size() << ", wanted " << n << "; focus on " << Focus() << ", active " << Active();
        return c;
    }
    // Where the one window on a bare server (no manager yet) first shows.
    Rect PlaceWithoutManager() {
        e2e::Running run = e2e::StartNubo({"/c"}, Opts());
        Rect r;
        EXPECT_TRUE(WaitFor(
            [&] {
                Window root, parent, *kids = nullptr;
                unsigned n = 0;
                if (!XQueryTree(D(), x_.Root(), &root, &parent, &kids, &n)) return false;
                for (unsigned i = 0; i < n; ++i) {
                    XWindowAttributes wa;
                    if (XGetWindowAttributes(D(), kids[i], &wa) && wa.map_state == IsViewable)
                        r = Rect{wa.x, wa.y, wa.width, wa.height};
                }
                if (kids) XFree(kids);
                return r.cx > 0;
            },
            5000));
        x_.Run("xdotool key Escape");
        e2e::Result res = e2e::FinishNubo(run);
        EXPECT_EQ(res.exitCode, 1) << res.err;
        return r;
    }
    void Move(int x, int y) { x_.Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y)); }
    void Click(int x, int y) {
        Move(x, y);
        x_.Run("xdotool click 1");
    }
    // A click on the owner's bottom-left corner, which the dialog above does not cover.
    void ClickOwnerBeside(const Rect& owner, const Rect& above) {
        int x = owner.x + 4, y = owner.y + owner.cy - 4;
        ASSERT_FALSE(x >= above.x && x < above.x + above.cx && y >= above.y && y < above.y + above.cy);
        Click(x, y);
        usleep(300 * 1000);
    }
    // A pager's (or a task bar's) request that the manager close a window.
    void PagerClose(Window w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = A("_NET_CLOSE_WINDOW");
        e.xclient.format = 32;
        e.xclient.data.l[0] = CurrentTime;
        e.xclient.data.l[1] = 2;  // a pager
        XSendEvent(D(), x_.Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        x_.Sync();
    }
    std::string Ini() { return e2e::ReadFile(dir_.File("control.ini")); }

    XServer x_{kCx, kCy};
    std::unique_ptr<WindowManager> wm_;  // ended before the server
    e2e::TempDir dir_;
};

TEST_F(UnderWindowManager, TheDialogMapsUndecoratedAtItsPlaceWithTheFocus) {
    const Rect place = PlaceWithoutManager();
    ASSERT_GT(place.cx, 0);
    if (!StartManager()) return;
    e2e::Running run = e2e::StartNubo({"/c"}, Opts());
    std::vector<Client> c = WaitClients(1);
    ASSERT_EQ(c.size(), 1u);
    // Framed (openbox reparents every client) but the frame adds nothing:
    // the outer geometry is the dialog's own, where it was without a manager.
    EXPECT_NE(c[0].frame, c[0].w);
    EXPECT_EQ(c[0].at, place);
    EXPECT_EQ(c[0].frameAt, place);
    EXPECT_EQ(Property(c[0].w, "_NET_FRAME_EXTENTS", XA_CARDINAL), (std::vector<long>{0, 0, 0, 0}));
    // The manager took it as a dialog and knows it has the keyboard.
    EXPECT_EQ(Active(), c[0].w);
    // What shows at the top is the platform's own caption, not a title bar
    // (drawn once the window is exposed, which may come after the focus).
    std::vector<uint32_t> caption;
    WaitFor(
        [&] {
            caption = x_.Grab(place.x + 30, place.y + 4, 40, 10);
            return std::count(caption.begin(), caption.end(), 0x000080u) == long(caption.size());
        },
        2000);
    EXPECT_EQ(std::count(caption.begin(), caption.end(), 0x000080u), long(caption.size()));
    // The keyboard reaches it: Escape is Cancel.
    x_.Run("xdotool key Escape");
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_FALSE(e2e::Exists(dir_.File("control.ini")));
    EXPECT_TRUE(Clients().empty());
}

TEST_F(UnderWindowManager, DraggingTheCaptionMovesTheDialogThroughTheManagerAndItsControlsFollow) {
    e2e::WriteFile(dir_.File("control.ini"), "[Screen Saver.Nubo]\nClear=1\n");
    if (!StartManager()) return;
    // The move requests the client sends to the root reach us too.
    XSelectInput(D(), x_.Root(), SubstructureNotifyMask);
    e2e::Running run = e2e::StartNubo({"/c"}, Opts());
    std::vector<Client> c = WaitClients(1);
    ASSERT_EQ(c.size(), 1u);
    const Window dialog = c[0].w;
    const Rect start = c[0].at;
    auto at = [&](int x, int y) {
        return WaitFor(
            [&] {
                c = Clients();
                return c.size() == 1 && c[0].at.x == x && c[0].at.y == y && c[0].frameAt == c[0].at;
            },
            3000);
    };
    // Press on the caption, move in steps, release: the window follows each step.
    auto drag = [&](int fromX, int fromY, int dx, int dy) {
        XSync(D(), True);  // what came before
        Move(fromX, fromY);
        x_.Run("xdotool mousedown 1");
        // The press made the dialog ask the manager for the move, from there.
        bool asked = false;
        WaitFor(
            [&] {
                while (XPending(D())) {
                    XEvent e;
                    XNextEvent(D(), &e);
                    if (e.type == ClientMessage && e.xclient.message_type == A("_NET_WM_MOVERESIZE") &&
                        e.xclient.window == dialog) {
                        EXPECT_EQ(e.xclient.data.l[0], fromX);
                        EXPECT_EQ(e.xclient.data.l[1], fromY);
                        EXPECT_EQ(e.xclient.data.l[2], 8) << "_NET_WM_MOVERESIZE_MOVE";
                        EXPECT_EQ(e.xclient.data.l[3], 1) << "button";
                        asked = true;
                    }
                }
                return asked;
            },
            3000);
        EXPECT_TRUE(asked) << "no _NET_WM_MOVERESIZE";
        const Rect was = Geometry(dialog);
        for (int step = 1; step <= 3; ++step) {
            Move(fromX + dx * step / 3, fromY + dy * step / 3);
            EXPECT_TRUE(at(was.x + dx * step / 3, was.y + dy * step / 3))
                << "step " << step << " at " << c[0].at.x << "," << c[0].at.y;
        }
        x_.Run("xdotool mouseup 1");
    };
    drag(start.x + kCaptionX, start.y + kCaptionY, 120, 60);
    ASSERT_TRUE(at(start.x + 120, start.y + 60));
    // Again from where the caption is now: the platform hit-tests it there.
    drag(start.x + 120 + kCaptionX, start.y + 60 + kCaptionY, -90, 90);
    ASSERT_TRUE(at(start.x + 30, start.y + 150)) << "at " << c[0].at.x << "," << c[0].at.y;
    // The old place shows the desktop again, the new one the caption.
    EXPECT_EQ(x_.Grab(start.x + 200, start.y + 2, 1, 1), std::vector<uint32_t>{0x336699});
    std::vector<uint32_t> caption = x_.Grab(start.x + 30 + 30, start.y + 150 + 4, 40, 10);
    EXPECT_EQ(std::count(caption.begin(), caption.end(), 0x000080u), long(caption.size()));
    // Its controls are where it went: a click on "Clear Screen First" turns
    // it off, a click on OK saves.
    Click(start.x + 30 + kClearX, start.y + 150 + kClearY);
    usleep(200 * 1000);
    Click(start.x + 30 + kOkX, start.y + 150 + kOkY);
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(Ini().find("Clear=0"), std::string::npos) << Ini();
}

// The ways a manager closes a window; each sends WM_DELETE_WINDOW.
struct CloseWay {
    const char* name;
    bool keys;  // its own key binding; else a pager's _NET_CLOSE_WINDOW request
};

void PrintTo(const CloseWay& w, std::ostream* os) { *os << w.name; }

class ManagersClose : public UnderWindowManager, public ::testing::WithParamInterface<CloseWay> {
protected:
    void Close(Window w) {
        if (GetParam().keys) {
            x_.Run(std::string("xdotool key ") + WindowManager::kCloseKeys);
            return;
        }
        PagerClose(w);
    }
};

TEST_P(ManagersClose, IsTheSystemMenusCloseCancelAndNothingIsWritten) {
    if (!StartManager()) return;
    e2e::Running run = e2e::StartNubo({"/c"}, Opts());
    std::vector<Client> c = WaitClients(1);
    ASSERT_EQ(c.size(), 1u);
    x_.Run("xdotool key alt+c");  // changed, but never saved
    usleep(200 * 1000);
    Close(c[0].w);
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_FALSE(e2e::Exists(dir_.File("control.ini")));
}

TEST_P(ManagersClose, OfTheSetPasswordDialogClosesItAloneAndTheOwnerGetsTheKeyboardBack) {
    if (!StartManager()) return;
    e2e::Running run = e2e::StartNubo({"/c"}, Opts());
    std::vector<Client> c = WaitClients(1);
    ASSERT_EQ(c.size(), 1u);
    const Window config = c[0].w;
    c = OpenSetPassword();
    ASSERT_EQ(c.size(), 2u);
    x_.Run("xdotool type Abc1");  // typed, then closed: no password
    Close(c[1].w);
    c = WaitClients(1);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].w, config);
    EXPECT_EQ(Active(), config);
    x_.Run("xdotool key Return");  // OK, with protection on
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    std::string ini = Ini();
    EXPECT_NE(ini.find("PWProtected=1"), std::string::npos) << ini;
    size_t at = ini.find("Password=");
    if (at != std::string::npos) {
        EXPECT_EQ(ini.find_first_of("\r\n", at) - at, std::string("Password=").size()) << ini;
    }
}

TEST_F(UnderWindowManager, ClosingTheOwnerWhileSetPasswordShowsIsRefusedAsItIsDisabled) {
    if (!StartManager()) return;
    e2e::Running run = e2e::StartNubo({"/c"}, Opts());
    std::vector<Client> c = WaitClients(1);
    ASSERT_EQ(c.size(), 1u);
    const Window config = c[0].w;
    c = OpenSetPassword();
    ASSERT_EQ(c.size(), 2u);
    PagerClose(config);
    usleep(300 * 1000);
    c = Clients();
    ASSERT_EQ(c.size(), 2u) << "a dialog went";
    EXPECT_EQ(c[0].w, config);
    // Both still work: Set Password's Cancel, then the configuration's OK.
    x_.Run("xdotool key Escape");
    c = WaitClients(1);
    ASSERT_EQ(c.size(), 1u);
    x_.Run("xdotool key Return");
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(Ini().find("PWProtected=1"), std::string::npos) << Ini();
}

INSTANTIATE_TEST_SUITE_P(Ways, ManagersClose,
                         ::testing::Values(CloseWay{"KeyBinding", true}, CloseWay{"NetCloseWindow", false}),
                         [](const ::testing::TestParamInfo<CloseWay>& i) { return std::string(i.param.name); });

TEST_F(UnderWindowManager, SetPasswordIsTransientForTheConfigurationDialogAndStaysAboveIt) {
    if (!StartManager()) return;
    e2e::Running run = e2e::StartNubo({"/c"}, Opts());
    std::vector<Client> c = WaitClients(1);
    ASSERT_EQ(c.size(), 1u);
    const Window config = c[0].w;
    const Rect place = c[0].at;
    c = OpenSetPassword();
    ASSERT_EQ(c.size(), 2u);
    const Window password = c[1].w;
    EXPECT_EQ(c[0].w, config);
    Window owner = 0;
    EXPECT_TRUE(XGetTransientForHint(D(), password, &owner));
    EXPECT_EQ(owner, config);
    EXPECT_EQ(Active(), password);
    // A click on the owner where the other does not cover it: the manager
    // raises it, with its transient above it, and keys still go to the
    // dialog the platform keeps active.
    ClickOwnerBeside(place, c[1].at);
    c = Clients();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].w, config);
    EXPECT_EQ(c[1].w, password);
    // So it is on the server too: the frames in the root's stacking order.
    std::vector<Window> order = RootStacking();
    auto where = [&](Window w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
    EXPECT_LT(where(c[0].frame), where(c[1].frame));
    x_.TypeNewPassword();
    c = WaitClients(1);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].w, config);
    x_.Run("xdotool key Return");
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    ExpectNewPasswordStored(Ini());
}

TEST_F(UnderWindowManager, AClickOnTheOwnerLeavesTheKeyboardWithTheDialogThePlatformKeepsActive) {
    if (!StartManager()) return;
    e2e::Running run = e2e::StartNubo({"/c"}, Opts());
    std::vector<Client> c = WaitClients(1);
    ASSERT_EQ(c.size(), 1u);
    const Window config = c[0].w;
    const Rect place = c[0].at;
    c = OpenSetPassword();
    ASSERT_EQ(c.size(), 2u);
    const Window password = c[1].w;
    // The manager focuses what was clicked; the platform keeps Set Password
    // active, and the X focus follows the platform, not the manager.
    ClickOwnerBeside(place, c[1].at);
    EXPECT_TRUE(WaitFor([&] { return Focus() == password && Active() == password; }, 2000))
        << "focus on " << Focus() << ", active " << Active() << "; Set Password is " << password << ", its owner "
        << config;
    x_.Run("xdotool key Escape");  // Set Password's Cancel
    c = WaitClients(1);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].w, config);
    x_.Run("xdotool key Escape");
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_FALSE(e2e::Exists(dir_.File("control.ini")));
}

TEST_F(UnderWindowManager, AfterTheManagerDiesAClickOnTheDialogGivesItTheKeyboard) {
    if (!StartManager()) return;
    e2e::Running run = e2e::StartNubo({"/c"}, Opts());
    std::vector<Client> c = WaitClients(1);
    ASSERT_EQ(c.size(), 1u);
    const Window dialog = c[0].w;
    const Rect place = c[0].at;
    // Another program's window, in the far corner, given the keyboard by the
    // manager on a click.
    Window other = XCreateSimpleWindow(D(), x_.Root(), kCx - 110, kCy - 90, 100, 80, 0, 0, 0x808080);
    XSizeHints hints{};
    hints.flags = USPosition;
    hints.x = kCx - 110;
    hints.y = kCy - 90;
    XSetWMNormalHints(D(), other, &hints);
    XMapWindow(D(), other);
    x_.Sync();
    ASSERT_TRUE(WaitFor([&] { return Clients().size() == 2; }, 5000)) << "the other window is not managed";
    Click(kCx - 60, kCy - 50);
    ASSERT_TRUE(WaitFor([&] { return Focus() == other; }, 3000)) << "focus on " << Focus();
    // The manager dies; its frames go, and nothing moves the keyboard on a
    // click any more but the program clicked.
    wm_->Kill();
    ASSERT_TRUE(WaitFor(
        [&] {
            std::vector<Window> top = RootStacking();
            return std::find(top.begin(), top.end(), dialog) != top.end();
        },
        5000))
        << "the dialog is still framed";
    // The other program takes the keyboard on a click of its own, as
    // toolkits do where no manager gives it.
    Click(kCx - 60, kCy - 50);
    XSetInputFocus(D(), other, RevertToPointerRoot, CurrentTime);
    x_.Sync();
    ASSERT_EQ(Focus(), other);
    Click(place.x + kCaptionX, place.y + kCaptionY);
    EXPECT_TRUE(WaitFor([&] { return Focus() == dialog; }, 2000))
        << "focus on " << Focus() << ", the dialog is " << dialog;
    // Keys reach it with the pointer away from it: Escape is Cancel.
    Move(5, kCy - 5);
    x_.Run("xdotool key Escape");
    run.timeoutSeconds = 3;
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 1) << "Escape did not reach it: " << r.err;
    XDestroyWindow(D(), other);
}

}  // namespace
