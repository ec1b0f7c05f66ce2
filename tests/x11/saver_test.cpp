// nubo /s and an X display it cannot open, and X11's own grabs.  What the
// saver does on a real X server, the same as on Wayland, is the table in
// tests/display.

#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "runner.h"
#include "xserver.h"
#include "tests/support/skip.h"

namespace {

TEST(X11Display, OneThatCannotBeOpenedIsAOneLineErrorAndExitCodeOne) {
    e2e::TempDir dir;
    e2e::RunOptions o = e2e::At(dir.path, dir.path);
    o.display = true;
    o.env["DISPLAY"] = ":9999";
    e2e::Result r = e2e::RunNubo({"/s"}, o);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "nubo: cannot open display :9999\n");
    EXPECT_FALSE(e2e::Exists(dir.File("nubo.gif")));
    // Forced, without any display.
    o.env["DISPLAY"] = "";
    r = e2e::RunNubo({"--backend", "x11", "/s"}, o);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "nubo: cannot open display (none)\n");
}

// Another client holds the pointer as the saver starts: the saver runs with
// the keyboard, says once that the pointer is missing, takes it as soon as it
// is free and says that once too.
TEST(X11Grabs, ThePointerAnotherClientHeldIsTakenOnceItIsFreeAndSaidOnce) {
    x11e2e::XServer x(640, 480);
    if (!x.ok()) NUBO_SKIP_WITHOUT(x.why());
    Display* other = XOpenDisplay(x.Name().c_str());
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(
        XGrabPointer(other, DefaultRootWindow(other), False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime),
        GrabSuccess);
    XSync(other, False);
    e2e::TempDir dir;
    e2e::RunOptions o = e2e::At(dir.path, dir.path);
    o.display = true;
    o.env["DISPLAY"] = x.Name();
    o.env["XSCREENSAVER_WINDOW"] = "";
    o.timeoutSeconds = 30;
    e2e::Running run = e2e::StartNubo({"/s"}, o);
    ASSERT_TRUE(e2e::WaitFor([&] { return x.CoveringWindows() == 1 && x.KeyboardGrabbed(); }, 5000));
    // Longer than a start's moment: said.
    usleep(1500 * 1000);
    XUngrabPointer(other, CurrentTime);
    XSync(other, False);
    EXPECT_TRUE(e2e::WaitFor([&] { return x.PointerGrabbed(); }, 2000)) << "the saver did not take the pointer";
    x.Run("xdotool click 1");
    e2e::Result r = e2e::FinishNubo(run);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err,
              "nubo: cannot grab the pointer (another client holds it); the saver keeps trying\n"
              "nubo: the saver has the pointer now\n");
    EXPECT_EQ(x.CoveringWindows(), 0);
    EXPECT_FALSE(x.KeyboardGrabbed());
    EXPECT_FALSE(x.PointerGrabbed());
    XCloseDisplay(other);
}

}  // namespace
