// The Windows build under Wine for the tests: a private Xvfb with openbox, the
// Wine prefix the test programs share, and what a test asks of them (running
// a Windows program, the windows it shows, its settings file).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "xserver.h"

namespace win32e2e {

// One architecture of the Windows build: its nubo.scr and the tests' own
// host program, built with MinGW-w64 ("" when its compiler was not found).
struct Arch {
    const char* name;  // "x86_64", "i686"
    const char* scr;
    const char* host;
    const char* objdump;
};
inline void PrintTo(const Arch& a, std::ostream* os) { *os << a.name; }
const std::vector<Arch>& Arches();

// A top-level window as the window manager lists it.
struct Client {
    unsigned long window = 0;
    std::string name, resClass;
    int x = 0, y = 0, cx = 0, cy = 0;
};

// A Windows program started under Wine; killed when it goes out of scope.
class Program {
public:
    Program() = default;
    Program(pid_t pid, std::string out) : pid_(pid), out_(std::move(out)) {}
    Program(Program&& o) noexcept : pid_(o.pid_), code_(o.code_), out_(std::move(o.out_)) { o.pid_ = -1; }
    Program& operator=(Program&& o) noexcept;
    ~Program();
    bool Started() const { return pid_ > 0; }
    bool Running();  // false once it has ended (or never started)
    // Its exit code once it ends within ms; -2 when it did not (then it is
    // killed), -1 when a signal ended it.
    int Wait(int ms);
    // What it wrote to standard output and error.
    std::string Output() const;

private:
    pid_t pid_ = -1;
    int code_ = -1;  // once it has ended
    std::string out_;
};

class Wine {
public:
    // The one of this test program, made at its first use: Xvfb of kCx x kCy,
    // openbox on it and the prefix (made when missing, under a lock that this
    // process holds until it ends, so test programs take turns).
    static Wine& Get();
    static void End();  // at the end of the test program: Wine, openbox and Xvfb go
    static constexpr int kCx = 800, kCy = 600;

    bool ok() const { return why_.empty(); }
    const std::string& why() const { return why_; }
    x11e2e::XServer& X() { return *x_; }

    // Whether programs of this architecture run under this Wine; why not, if not.
    std::string WhyNot(const Arch& arch);
    // "Z:/unix/path", the path as Windows programs under Wine name it.
    static std::string WindowsPath(const std::string& path);
    // Starts `wine program args...`.
    Program Start(const std::string& program, const std::vector<std::string>& args);
    // The saver's settings file in the prefix, %APPDATA%\Nubo\control.ini.
    std::string SettingsFile() const;

    // The managed top-level windows, bottom first.
    std::vector<Client> Clients();
    // The clients named `name`.
    int CountNamed(const std::string& name);
    // Whether a window of class "nubo.scr" covers the whole screen.
    bool SaverCovers();
    // Runs xdotool with these arguments on the server.
    void Xdotool(const std::string& args);

private:
    Wine();
    ~Wine();
    std::string MakePrefix();

    std::unique_ptr<x11e2e::XServer> x_;
    std::unique_ptr<x11e2e::WindowManager> wm_;
    std::string prefix_, home_, why_;
    int lock_ = -1;
    std::vector<std::pair<std::string, std::string>> checked_;  // architecture, why not
};

// A screen grab as a picture, for the tests' record (tests/win32/shots in the build).
void KeepShot(const std::vector<uint32_t>& px, int cx, int cy, const std::string& name);

}  // namespace win32e2e
