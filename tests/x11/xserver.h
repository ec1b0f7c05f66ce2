// A private X server for the tests (Xvfb on a free display number), and
// what the tests ask of it: windows, pixels, the grabs, xdotool.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;

#include "process.h"

namespace x11e2e {

// That control.ini's text holds PWProtected=1 and the password TypeNewPassword
// set, scrambled: four characters.
void ExpectNewPasswordStored(const std::string& ini);

// Whether a pixel (0xRRGGBB) is of the creature's body: green with cyan, on
// every screen, scaled down or not.
inline bool CreaturePixel(uint32_t rgb) { return ((rgb >> 16) & 0xFF) < 0x40 && ((rgb >> 8) & 0xFF) >= 0x80; }

class XServer {
public:
    // Starts Xvfb with one screen of cx x cy x depth, -noreset, no TCP, and
    // without MIT-SHM unless sharedMemory.  ok() false with why() when it
    // cannot (Xvfb absent or not answering).
    XServer(int cx, int cy, int depth = 24, bool sharedMemory = true);
    // Starts Xephyr, a server in a window of `host`, whose screen follows
    // that window's size (ResizeScreen), as a real screen's does through
    // RandR.  ok() false with why() where Xephyr is not installed.
    XServer(const XServer& host, int cx, int cy);
    ~XServer();  // kills the server
    // Kills the server at once (SIGKILL), as a crash would; the test's own
    // connection is closed first, its windows kept.  ok() is false afterwards.
    void Kill();
    bool ok() const { return dpy_ != nullptr; }
    const std::string& why() const { return why_; }
    std::string Name() const { return ":" + std::to_string(number_); }
    _XDisplay* Dpy() const { return dpy_; }

    unsigned long Root() const;
    // Xephyr's screen made cx x cy, as a monitor's change would; true once
    // the root window has that size.
    bool ResizeScreen(int cx, int cy);
    // The root window's size as the server has it now.
    void ScreenSize(int* cx, int* cy) const;
    // Sets the root window's background to one colour (0xRRGGBB) and shows it.
    void PaintRoot(uint32_t rgb);
    // What the screen's visual makes of 0xRRGGBB, read back as 0xRRGGBB (the
    // colour itself at depth 24).
    uint32_t Shown(uint32_t rgb) const;
    // What the screen shows in a rectangle, as 0xRRGGBB, top row first.
    std::vector<uint32_t> Grab(int x, int y, int cx, int cy);
    std::vector<uint32_t> GrabWindow(unsigned long w, int cx, int cy);
    // A plain mapped window of one colour.
    unsigned long MakeWindow(int x, int y, int cx, int cy, uint32_t rgb);
    void Resize(unsigned long w, int cx, int cy);
    // A window's property of 32-bit values of the given type (an Atom), or
    // nothing.
    std::vector<long> Property(unsigned long w, const char* name, unsigned long type);
    // The viewable override-redirect children of the root covering the screen.
    int CoveringWindows();
    // The topmost of them, or 0.
    unsigned long CoveringWindow();
    // Whether another client holds the keyboard (and the pointer) grab.
    bool KeyboardGrabbed();
    bool PointerGrabbed();
    void Sync();

    // Runs a command with DISPLAY set to this server; its exit code.
    int Run(const std::string& shellCommand) const;
    // In the Set Password dialog, its new-password edit focused: "Abc1"
    // typed, retyped in another letter case, and OK.
    void TypeNewPassword() const;

private:
    // Starts the server of argv (with -displayfd 3 added), DISPLAY set to
    // `display` where it is not empty, and connects to it.
    void Start(std::vector<std::string> argv, const std::string& display);
    uint32_t PixelOf(uint32_t rgb) const;

    int number_ = -1;
    pid_t pid_ = -1;
    _XDisplay* dpy_ = nullptr;
    std::string why_;
    int cx_, cy_;
    const XServer* host_ = nullptr;  // Xephyr's
};

// A real window manager on a server: openbox, reading only a config of our
// own from a temporary folder (never a user's), with one key binding more
// than a bare manager: kCloseKeys runs its Close action on the focused
// window.  ok() once it manages the screen (its check window live, its
// _NET_SUPPORTED in place); false with why() when openbox is not installed
// or did not take the screen.
class WindowManager {
public:
    static constexpr const char* kCloseKeys = "ctrl+alt+w";
    explicit WindowManager(const XServer& x);
    ~WindowManager();  // ends it; the windows it framed go back to the root
    // Kills it at once (SIGKILL), as a crash would: the server gives the
    // windows it framed back to the root.
    void Kill();
    bool ok() const { return ok_; }
    const std::string& why() const { return why_; }

private:
    pid_t pid_ = -1;
    bool ok_ = false;
    std::string dir_, why_;
};

using e2e::HaveProgram;
using e2e::NowMs;
using e2e::ProcessesOf;
using e2e::WaitExit;
using e2e::WaitFor;

}  // namespace x11e2e
