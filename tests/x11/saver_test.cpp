// nubo /s and an X display it cannot open.  What the saver does on a real X
// server, the same as on Wayland, is the table in tests/display.

#include <gtest/gtest.h>

#include "runner.h"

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

}  // namespace
