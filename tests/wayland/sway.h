// A private headless sway for the tests, and what the tests ask of it:
// outputs, captures (grim), a known background (swaybg), keys (wtype) and a
// pointer (our vpointer).  Every process it starts is ended by its pid.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "process.h"

namespace wle2e {

using e2e::NowMs;
using e2e::ProcessesOf;
using e2e::WaitExit;
using e2e::WaitFor;

// A capture, as 0xRRGGBB, top row first.
struct Picture {
    int cx = 0, cy = 0;
    std::vector<uint32_t> px;
    uint32_t At(int x, int y) const { return px[size_t(y) * size_t(cx) + size_t(x)]; }
};

// A toplevel as sway's tree shows it: its place in the layout (frame
// included), its title, whether it has the keyboard.
struct Toplevel {
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string name;
    bool focused = false;
};

struct OutputSpec {
    int cx = 1920, cy = 1080;  // the mode, in the output's pixels
    int scale = 1;
};

class Sway {
public:
    // Starts sway with these outputs side by side (HEADLESS-1, -2, ...), no
    // XWayland, and the lines of `config` (input settings, say), and waits
    // until each output is active.  ok() false with why() when sway is not
    // installed or does not come up.
    explicit Sway(std::vector<OutputSpec> outputs = {OutputSpec{}}, const std::string& config = "");
    // A sway inside `host`: each of its outputs (WL-1, WL-2, ...) is a window
    // of the host, of the size the host's layout gives it, and goes away
    // when that window is closed (Unplug), as a monitor unplugged does.
    // The headless backend cannot take an output away.
    Sway(int outputs, const Sway& host);
    ~Sway();
    bool ok() const { return pid_ > 0 && why_.empty(); }
    const std::string& why() const { return why_; }
    pid_t Pid() const { return pid_; }
    // The logical size of all outputs together.
    int LayoutWidth() const { return layoutW_; }
    int LayoutHeight() const { return layoutH_; }

    // What a client of this sway needs: XDG_RUNTIME_DIR, WAYLAND_DISPLAY, SWAYSOCK.
    std::map<std::string, std::string> Env() const;
    std::string Display() const { return display_; }
    // swaymsg ARGS; its exit code, and what it printed in *out.
    int Msg(const std::vector<std::string>& args, std::string* out = nullptr) const;
    // grim -t ppm of one output ("" all of them).
    bool Capture(const std::string& output, Picture* pic) const;

    // A process beside sway, ended with the fixture; its pid.
    pid_t Spawn(const std::vector<std::string>& argv);
    // swaybg with one colour (0xRRGGBB), shown once a capture says so.
    bool Background(uint32_t rgb);
    // The virtual pointer, made at the first use: to (x, y) in the layout.
    bool PointerTo(int x, int y);
    bool Button(int button, bool down);
    // A keyboard in the seat (an idle wtype), made at the first use.
    bool PlugKeyboard();
    // wtype -k KEY (an idle wtype keeps the virtual keyboard from losing it).
    bool Key(const std::string& keysym);
    // wtype ARGS ("-M", "alt", "c", "-m", "alt"; "HUNTER2").
    bool Type(const std::vector<std::string>& args);
    // The views of this app id, from swaymsg -t get_tree.
    std::vector<Toplevel> Toplevels(const std::string& appId) const;
    // SIGKILL to sway, waited for.
    void Kill();
    // A sway inside a host: its output `name` ("WL-2") goes away.
    bool Unplug(const std::string& name);
    // A headless output more, as a monitor plugged in (swaymsg
    // create_output): its name once it is active, "" if none came.  The
    // layout grows with it.
    std::string AddOutput();

private:
    void Launch(const std::string& config, size_t outputs, std::map<std::string, std::string> env);
    bool Run(const std::vector<std::string>& argv, std::string* out) const;
    bool Pointer(const std::string& command);

    std::string dir_, runtime_, display_, swaysock_;
    pid_t pid_ = -1;
    std::string why_;
    int layoutW_ = 0, layoutH_ = 0;
    std::vector<pid_t> helpers_;
    pid_t vpointer_ = -1;
    int toPointer_ = -1, fromPointer_ = -1;
    bool typing_ = false;
    const Sway* host_ = nullptr;
};

// A program of the test's beside a sway, told a line at a time on its
// standard input; what it prints is read as it comes.  Ended with the
// test: its input closed, then SIGTERM.
class Client {
public:
    Client(const Sway& sway, const std::vector<std::string>& argv);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    bool ok() const { return pid_ > 0; }
    // Sends one command and waits for its answer: true for "ok".
    bool Tell(const std::string& command, int ms = 5000);
    // Waits until it has printed `line` (since the start).
    bool Printed(const std::string& line, int ms = 5000);
    // Everything it printed so far, a line each.
    const std::vector<std::string>& Lines();

private:
    void ReadReady(int ms);
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    std::string partial_;
    std::vector<std::string> lines_;
    size_t answered_ = 0;  // lines already looked at for an answer
};

}  // namespace wle2e
