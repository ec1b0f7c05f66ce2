// The Windows build under Wine for the tests.

#include "wine.h"

// Before Xlib, whose None would stand for one of its names.
#include "platform/gdi/png.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "runner.h"

// Runs Windows programs under Wine on a private X server and reports what they show there.
// Wine::Get builds the one shared fixture: the X server, then the window manager, then the prefix;
// a step that fails leaves its reason in why_ and the later ones are not tried. Start gives each
// run a rebuilt environment and its own output file through Spawn, and hands both process and file
// to a Program, which reaps the one and deletes the other. What is on screen is read from the X
// side, by Clients and the checks built on it. ok() must hold before the fixture is used, and End
// takes it down.
extern char** environ;

namespace win32e2e {

const std::vector<Arch>& Arches() {
    static const std::vector<Arch> arches{
        {"x86_64", NUBO_SCR_X86_64, NUBO_HOST_X86_64, NUBO_OBJDUMP_X86_64},
        {"i686", NUBO_SCR_I686, NUBO_HOST_I686, NUBO_OBJDUMP_I686},
    };
    return arches;
}

namespace {

Wine* g_wine = nullptr;

// Each run of a Windows program: Wine's own messages off, no Mono or Gecko
// installers, no menu entries in a home; the server and the prefix are ours.
std::vector<std::string> WineEnvironment(const std::string& display, const std::string& prefix,
                                         const std::string& home) {
    std::vector<std::string> env;
    // Our variables are dropped from the copy before ours are added, since a lookup would find the
    // first of two entries. WAYLAND_DISPLAY is dropped for good, leaving the X server as the only
    // display named.
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        std::string name = v.substr(0, v.find('='));
        if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "WINEPREFIX" || name == "WINEDEBUG" ||
            name == "WINEDLLOVERRIDES" || name == "HOME" || name == "XDG_CONFIG_HOME" || name == "XDG_DATA_HOME")
            continue;
        env.push_back(v);
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("WINEPREFIX=" + prefix);
    env.push_back("WINEDEBUG=-all");
    env.push_back("WINEDLLOVERRIDES=mscoree,mshtml=d;winemenubuilder.exe=d");
    env.push_back("HOME=" + home);
    env.push_back("XDG_CONFIG_HOME=" + home + "/.config");
    env.push_back("XDG_DATA_HOME=" + home + "/.local/share");
    return env;
}

// The pointer arrays are filled before the fork, so the child only opens files, redirects and
// executes. They borrow the strings of argv and env, which outlive the call to exec.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& out) {
    std::vector<char*> a, e;
    for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const std::string& s : env) e.push_back(const_cast<char*>(s.c_str()));
    e.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDONLY);
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(null, 0);
        // Both streams share one open file and so one offset: errors land among the output in the
        // order written, without overwriting it.
        dup2(fd, 1);
        dup2(fd, 2);
        execvpe(a[0], a.data(), e.data());
        // Reached only when exec failed, for example with no such program in PATH; the parent then
        // sees exit code 127. _exit leaves the parent's copied stdio buffers unflushed.
        _exit(127);
    }
    return pid;
}

// mkstemp creates the file, which reserves the name; Spawn opens it again by that name.
std::string OutputFile() {
    char t[] = "/tmp/nubo-wine-out-XXXXXX";
    int fd = mkstemp(t);
    if (fd >= 0) close(fd);
    return t;
}

// Reads at most 1024 units of 32 bits, that is 4096 bytes. A missing property, or one of another
// type, gives an empty string.
std::string TextProperty(Display* dpy, Window w, const char* name, Atom type) {
    Atom got;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, 1024, False, type, &got, &format, &n, &after,
                           &data) == Success &&
        data && format == 8)
        text.assign(reinterpret_cast<char*>(data), n);
    if (data) XFree(data);
    return text;
}

}  // namespace

Program& Program::operator=(Program&& o) noexcept {
    if (this != &o) {
        this->~Program();
        pid_ = o.pid_;
        code_ = o.code_;
        out_ = std::move(o.out_);
        // The source gives up the process, or its destructor would kill the one just taken over.
        o.pid_ = -1;
    }
    return *this;
}

Program::~Program() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (!out_.empty()) unlink(out_.c_str());
}

// waitpid with WNOHANG returns 0 while the child runs. Once it is reaped its pid may be used again
// by the system, so pid_ becomes -1 and neither Wait nor the destructor touches it.
bool Program::Running() {
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) == 0) return pid_ > 0;
    // Ended: its code is kept for Wait.
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    return false;
}

// After Running has seen the end, or after an earlier Wait, this returns the kept code at once; a
// program never started gives -1.
int Program::Wait(int ms) {
    if (pid_ > 0) code_ = x11e2e::WaitExit(pid_, ms);
    pid_ = -1;
    return code_;
}

std::string Program::Output() const {
    // A Windows program's text ends its lines with "\r\n".
    std::string text = e2e::ReadFile(out_);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

Wine& Wine::Get() {
    // A fixture that failed to set up is kept too, so later calls report the same reason without
    // trying again.
    if (!g_wine) g_wine = new Wine();
    return *g_wine;
}

void Wine::End() {
    delete g_wine;
    g_wine = nullptr;
}

Wine::Wine() {
    if (!x11e2e::HaveProgram("wine") || !x11e2e::HaveProgram("wineserver")) {
        why_ = "Wine is not installed (apt-get install wine wine64 wine32:i386; .ci/deps --tests does)";
        return;
    }
    if (!x11e2e::HaveProgram("xdotool")) {
        why_ = "xdotool is not installed (.ci/deps --tests installs it)";
        return;
    }
    x_ = std::make_unique<x11e2e::XServer>(kCx, kCy);
    if (!x_->ok()) {
        why_ = x_->why();
        return;
    }
    // Without a window manager every Wine program waits 2 s at its end.
    wm_ = std::make_unique<x11e2e::WindowManager>(*x_);
    if (!wm_->ok()) {
        why_ = wm_->why();
        return;
    }
    why_ = MakePrefix();
}

Wine::~Wine() {
    // prefix_ is set only once the X server and window manager are up, so x_ is valid here. The
    // order matters: Wine's server stops while its display still exists, the window manager goes
    // before the X server, and the lock is released last, when nothing of ours uses the prefix.
    if (!prefix_.empty()) {
        // The empty output name keeps the Program's destructor from unlinking /dev/null.
        Program kill(Spawn({"wineserver", "-k"}, WineEnvironment(x_->Name(), prefix_, home_), "/dev/null"), "");
        kill.Wait(20000);
    }
    wm_.reset();
    x_.reset();
    if (lock_ >= 0) close(lock_);
}

std::string Wine::MakePrefix() {
    prefix_ = NUBO_WINE_PREFIX;
    home_ = prefix_ + "-home";
    mkdir(home_.c_str(), 0700);
    // One test program at a time: they share the prefix and its settings.
    lock_ = open((prefix_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_ < 0 || flock(lock_, LOCK_EX) != 0) return "the prefix's lock cannot be taken";
    struct stat st;
    // system.reg stands for a finished prefix, so later runs skip the slow wineboot.
    if (stat((prefix_ + "/system.reg").c_str(), &st) == 0) return "";
    std::string out = OutputFile();
    Program boot(Spawn({"wineboot", "-i"}, WineEnvironment(x_->Name(), prefix_, home_), out), out);
    int code = boot.Wait(180000);
    // Waits for the prefix's Wine server to end, as it writes the registry files, before
    // system.reg is looked for.
    Program wait(Spawn({"wineserver", "-w"}, WineEnvironment(x_->Name(), prefix_, home_), "/dev/null"), "");
    wait.Wait(60000);
    if (code != 0 || stat((prefix_ + "/system.reg").c_str(), &st) != 0)
        return "wineboot did not make the prefix (exit " + std::to_string(code) + "): " + boot.Output();
    return "";
}

std::string Wine::WhyNot(const Arch& arch) {
    if (!*arch.scr) return std::string("MinGW-w64 for ") + arch.name + " was not found when the build was configured";
    // The answer is kept for each architecture, an empty one (it runs) included, so the ping of up
    // to 60 s happens once.
    for (const auto& [name, why] : checked_)
        if (name == arch.name) return why;
    Program ping = Start(arch.host, {"ping"});
    int code = ping.Wait(60000);
    std::string out = ping.Output(), why;
    if (code != 0 || out.find("ok") == std::string::npos)
        why = std::string("Wine does not run ") + arch.name + " programs here" +
              (std::string(arch.name) == "i686" ? " (wine32, of the i386 architecture, is missing)" : "") + ": " + out;
    checked_.emplace_back(arch.name, why);
    return why;
}

// Wine maps Z: to the Unix root by default, so the path must be absolute: /tmp/a.exe becomes
// Z:/tmp/a.exe.
std::string Wine::WindowsPath(const std::string& path) { return "Z:" + path; }

Program Wine::Start(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv{"wine", WindowsPath(program)};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out = OutputFile();
    return Program(Spawn(argv, WineEnvironment(x_->Name(), prefix_, home_), out), out);
}

std::string Wine::SettingsFile() const {
    // %APPDATA% of the prefix's one user, whatever its name.
    std::string users = prefix_ + "/drive_c/users";
    for (const std::string& user : e2e::ListDir(users))
        if (user != "Public" && e2e::Exists(users + "/" + user + "/AppData/Roaming"))
            return users + "/" + user + "/AppData/Roaming/Nubo/control.ini";
    // No user has the directory yet: a path is still returned, under a made-up user name.
    return users + "/NOBODY/AppData/Roaming/Nubo/control.ini";
}

std::vector<Client> Wine::Clients() {
    std::vector<Client> clients;
    Display* dpy = x_->Dpy();
    for (long w : x_->Property(x_->Root(), "_NET_CLIENT_LIST", XA_WINDOW)) {
        Client c;
        c.window = static_cast<unsigned long>(w);
        c.name = TextProperty(dpy, c.window, "_NET_WM_NAME", XInternAtom(dpy, "UTF8_STRING", False));
        // Older or simpler clients set only WM_NAME.
        if (c.name.empty()) c.name = TextProperty(dpy, c.window, "WM_NAME", XA_STRING);
        XClassHint hint{};
        if (XGetClassHint(dpy, c.window, &hint)) {
            if (hint.res_class) c.resClass = hint.res_class;
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        XWindowAttributes wa;
        Window child;
        // Windows that are unmapped, or gone since the list was read, are left out.
        if (!XGetWindowAttributes(dpy, c.window, &wa) || wa.map_state != IsViewable) continue;
        // The attributes give a position relative to the parent, which may be the window manager's
        // frame, so the origin is translated to the root. The size is the client's own, without a
        // frame.
        XTranslateCoordinates(dpy, c.window, x_->Root(), 0, 0, &c.x, &c.y, &child);
        c.cx = wa.width;
        c.cy = wa.height;
        clients.push_back(c);
    }
    return clients;
}

int Wine::CountNamed(const std::string& name) {
    int n = 0;
    for (const Client& c : Clients()) n += c.name == name;
    return n;
}

bool Wine::SaverCovers() {
    // The window may reach past the edges: one at (-4, -4) of 808 x 608 ends at (804, 604) and
    // covers 800 x 600, while one at (0, 0) of 800 x 580 does not.
    for (const Client& c : Clients())
        if (c.resClass == "nubo.scr" && c.x <= 0 && c.y <= 0 && c.x + c.cx >= kCx && c.y + c.cy >= kCy) return true;
    return false;
}

void Wine::Xdotool(const std::string& args) { x_->Run("xdotool " + args); }

void KeepShot(const std::vector<uint32_t>& px, int cx, int cy, const std::string& name) {
    // A grab whose size does not match, such as an empty one, is not written; 800 x 600 needs
    // 480000 pixels.
    if (px.size() != size_t(cx) * size_t(cy)) return;
    nubo::Pixmap pm(cx, cy);
    pm.px = px;
    mkdir(NUBO_SHOTS_DIR, 0755);
    nubo::WritePng((std::string(NUBO_SHOTS_DIR) + "/" + name + ".png").c_str(), pm);
}

}  // namespace win32e2e
