// The tests' compositor.

#include "sway.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace wle2e {

namespace {

// Forks and execs argv with `env` added, standard output to `outFd` (-1:
// /dev/null), standard input from `inFd` (-1: /dev/null).
pid_t Start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env, int outFd = -1,
            int inFd = -1) {
    pid_t pid = fork();
    // The parent gets the child's pid, or -1 when fork fails. Everything below runs in the child
    // alone.
    if (pid != 0) return pid;
    int null = open("/dev/null", O_RDWR);
    // dup2 clears close-on-exec on the copy, so pipe ends made with O_CLOEXEC reach the program as
    // descriptors 0 and 1 and under no other number.
    dup2(inFd >= 0 ? inFd : null, 0);
    dup2(outFd >= 0 ? outFd : null, 1);
    dup2(null, 2);
    // An empty value removes the variable, which is how Launch keeps an outer session's display
    // from reaching sway.
    for (const auto& [k, v] : env) {
        if (v.empty())
            unsetenv(k.c_str());
        else
            setenv(k.c_str(), v.c_str(), 1);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // _exit skips the exit handlers and stdio buffers copied from the test process. A program that
    // cannot be run thus shows up as exit code 127, not as a failed Start.
    _exit(127);
}

// Depth first, since rmdir takes only an empty directory. lstat keeps a symbolic link from being
// followed: the link goes, its target stays.
void RemoveTree(const std::string& path) {
    DIR* d = opendir(path.c_str());
    if (d) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            std::string p = path + "/" + n;
            struct stat st;
            if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                RemoveTree(p);
            else
                unlink(p.c_str());
        }
        closedir(d);
    }
    rmdir(path.c_str());
}

// grim's PPM: "P6\nW H\n255\n" then RGB.
bool ReadPpm(const std::string& data, Picture* pic) {
    std::istringstream in(data);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    if (magic != "P6" || w <= 0 || h <= 0 || max != 255) return false;
    // Exactly one whitespace byte ends the header. Skipping more could eat pixel bytes that happen
    // to look like spaces.
    in.get();
    size_t at = size_t(in.tellg());
    // For "P6\n640 480\n255\n" the header is 15 bytes, so at least 15 + 640 * 480 * 3 = 921615
    // bytes are needed.
    if (data.size() < at + size_t(w) * size_t(h) * 3) return false;
    pic->cx = w;
    pic->cy = h;
    pic->px.resize(size_t(w) * size_t(h));
    const auto* p = reinterpret_cast<const unsigned char*>(data.data() + at);
    // Bytes 33 66 99 (hex) become 0x336699, the form in which the tests write their colours.
    for (size_t i = 0; i < pic->px.size(); ++i)
        pic->px[i] = (uint32_t(p[3 * i]) << 16) | (uint32_t(p[3 * i + 1]) << 8) | p[3 * i + 2];
    return true;
}

}  // namespace

namespace {

// A directory of its own for a sway: its config and its runtime directory.
bool MakeSwayDir(std::string* dir, std::string* runtime, std::string* why) {
    if (!e2e::HaveProgram("sway") || !e2e::HaveProgram("swaymsg")) {
        *why = "sway is not installed (apt-get install sway swaybg grim wtype; .ci/deps does)";
        return false;
    }
    // mkdtemp writes the name it chose over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/nubo-sway-XXXXXX";
    if (!mkdtemp(tmpl)) {
        *why = "no temporary directory";
        return false;
    }
    *dir = tmpl;
    *runtime = *dir + "/run";
    mkdir(runtime->c_str(), 0700);
    return true;
}

}  // namespace

// When no directory can be made, pid_ stays -1 and why_ is set, so ok() is false and the
// destructor has nothing to undo.
Sway::Sway(std::vector<OutputSpec> outputs, const std::string& extra) {
    if (!MakeSwayDir(&dir_, &runtime_, &why_)) return;
    std::string config = dir_ + "/config";
    {
        // The inner block closes the stream, so the whole config is on disk before Launch starts
        // sway.
        std::ofstream c(config);
        c << "xwayland disable\n";
        int x = 0;
        for (size_t i = 0; i < outputs.size(); ++i) {
            const OutputSpec& o = outputs[i];
            c << "output HEADLESS-" << i + 1 << " mode " << o.cx << "x" << o.cy << " position " << x << " 0 scale "
              << o.scale << "\n";
            // Positions are in layout units, the mode divided by the scale: a 1280 wide output at
            // scale 2 takes 640, and the next one starts at x = 640.
            x += o.cx / o.scale;
            layoutH_ = std::max(layoutH_, o.cy / o.scale);
        }
        layoutW_ = x;
        c << extra;
    }
    Launch(config, outputs.size(), {{"WLR_BACKENDS", "headless"}});
}

// Only a pointer to the host is kept, for Unplug, so the host must outlive this object; declare it
// first. A host that failed hands on its reason.
Sway::Sway(int outputs, const Sway& host) : host_(&host) {
    if (!host.ok()) {
        why_ = host.why();
        return;
    }
    if (!MakeSwayDir(&dir_, &runtime_, &why_)) return;
    std::string config = dir_ + "/config";
    std::ofstream(config) << "xwayland disable\n";
    layoutW_ = host.layoutW_;
    layoutH_ = host.layoutH_;
    // The display is given as an absolute path because XDG_RUNTIME_DIR will name this sway's own
    // directory, where the host's socket is not.
    Launch(config, size_t(outputs),
           {{"WLR_BACKENDS", "wayland"}, {"WAYLAND_DISPLAY", host.runtime_ + "/" + host.display_}});
}

void Sway::Launch(const std::string& config, size_t outputs, std::map<std::string, std::string> env) {
    // insert leaves keys that are already there alone, so what a constructor passed in wins, such
    // as the host's WAYLAND_DISPLAY over the empty one added below.
    env.insert({{"WLR_LIBINPUT_NO_DEVICES", "1"}, {"WLR_RENDERER", "pixman"}, {"XDG_RUNTIME_DIR", runtime_}});
    std::vector<std::string> argv{"sway", "-c", config};
    // sway refuses to run as root; as a user of a namespace of its own it runs.
    if (geteuid() == 0) argv.insert(argv.begin(), {"unshare", "--user", "--map-user=1000", "--map-group=1000"});
    // The variables of a session around the tests are not ours (a host's
    // display is given).
    for (const char* v : {"WAYLAND_DISPLAY", "SWAYSOCK", "DISPLAY"}) env.insert({v, ""});
    // unshare without --fork execs in place, so even as root this is the pid of sway itself, and
    // signals reach it directly.
    pid_ = Start(argv, env);
    // Kept outside the polling lambda so that each further output is asked for once, however many
    // rounds the wait takes.
    size_t made = 1;
    bool up = WaitFor(
        [&] {
            int st;
            // A sway that has ended stops the wait at once. The pid is reaped here, and -1 tells
            // the code after the wait why it stopped and keeps the destructor from signalling it.
            if (waitpid(pid_, &st, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            if (display_.empty() || swaysock_.empty()) {
                DIR* d = opendir(runtime_.c_str());
                if (!d) return false;
                while (dirent* e = readdir(d)) {
                    std::string n = e->d_name;
                    // The lock file beside the socket (wayland-1.lock next to wayland-1) must not
                    // be taken for the display.
                    if (n.rfind("wayland-", 0) == 0 && n.find(".lock") == std::string::npos) display_ = n;
                    if (n.rfind("sway-ipc.", 0) == 0) swaysock_ = runtime_ + "/" + n;
                }
                closedir(d);
                if (display_.empty() || swaysock_.empty()) return false;
            }
            // The first output exists from the start; each other one is made.
            std::string out;
            // The socket file can exist before sway answers on it, so a failed message means
            // another round.
            if (Msg({"-t", "get_outputs", "-r"}, &out) != 0) return false;
            size_t active = 0;
            for (size_t at = 0; (at = out.find("\"active\": true", at)) != std::string::npos; ++at) ++active;
            if (active == 0) return false;
            for (; made < outputs; ++made) Msg({"create_output"});
            // The count was taken before the outputs were created. With two outputs, one round
            // sees 1 active and sends create_output, and a later round sees 2 and ends the wait.
            return active >= outputs;
        },
        5000);
    if (pid_ < 0)
        why_ = "sway ended at its start";
    else if (!up)
        why_ = "sway did not come up within 5 s";
}

// Clients go before the compositor, and the directory with its sockets goes last. The pointer
// helper is ended by closing its input rather than by a signal.
Sway::~Sway() {
    if (vpointer_ > 0) {
        close(toPointer_);
        close(fromPointer_);
        WaitExit(vpointer_, 1000);
    }
    for (pid_t p : helpers_) {
        kill(p, SIGTERM);
        WaitExit(p, 1000);
    }
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        WaitExit(pid_, 2000);
    }
    if (!dir_.empty()) RemoveTree(dir_);
}

std::map<std::string, std::string> Sway::Env() const {
    return {{"XDG_RUNTIME_DIR", runtime_}, {"WAYLAND_DISPLAY", display_}, {"SWAYSOCK", swaysock_}};
}

bool Sway::Run(const std::vector<std::string>& argv, std::string* out) const {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_t pid = Start(argv, Env(), fds[1]);
    // While the parent held this end open, the read loop below would never see end of file.
    close(fds[1]);
    std::string text;
    char buf[65536];
    // Read to the end before waiting for the exit: a 1920 x 1080 capture is about 6 MB, far more
    // than a pipe holds, and grim would block on a full one.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    close(fds[0]);
    int code = WaitExit(pid, 10000);
    if (out) *out = std::move(text);
    return code == 0;
}

int Sway::Msg(const std::vector<std::string>& args, std::string* out) const {
    std::vector<std::string> argv{"swaymsg"};
    argv.insert(argv.end(), args.begin(), args.end());
    // Each failure comes back as 1, whatever code swaymsg ended with; *out is filled even then,
    // unless the pipe could not be made.
    return Run(argv, out) ? 0 : 1;
}

bool Sway::Capture(const std::string& output, Picture* pic) const {
    std::vector<std::string> argv{"grim", "-t", "ppm"};
    if (!output.empty()) argv.insert(argv.end(), {"-o", output});
    argv.push_back("-");
    std::string data;
    return Run(argv, &data) && ReadPpm(data, pic);
}

pid_t Sway::Spawn(const std::vector<std::string>& argv) {
    pid_t pid = Start(argv, Env());
    if (pid > 0) helpers_.push_back(pid);
    return pid;
}

bool Sway::Background(uint32_t rgb) {
    char colour[16];
    std::snprintf(colour, sizeof colour, "#%06X", rgb & 0xFFFFFF);
    Spawn({"swaybg", "-c", colour});
    // A running swaybg has not necessarily drawn yet, so the centre pixel decides. Pictures hold
    // 24 bits, so rgb must have a zero top byte to match.
    return WaitFor(
        [&] {
            Picture p;
            return Capture("", &p) && p.At(p.cx / 2, p.cy / 2) == rgb;
        },
        5000);
}

bool Sway::Pointer(const std::string& command) {
    if (vpointer_ < 0) {
        int in[2], out[2];
        // Close-on-exec keeps our ends out of programs started later. A copy of the write end in
        // one of them would hide the end of input from the helper when the destructor closes ours.
        if (pipe2(in, O_CLOEXEC) != 0) return false;
        if (pipe2(out, O_CLOEXEC) != 0) return false;
        vpointer_ = Start({VPOINTER_EXE}, Env(), out[1], in[0]);
        close(in[0]);
        close(out[1]);
        toPointer_ = in[1];
        fromPointer_ = out[0];
    }
    // Strictly one command, one answer line. Reading byte by byte stops right at the newline, and
    // a helper that has ended gives an empty answer, so false.
    std::string line = command + "\n";
    if (write(toPointer_, line.data(), line.size()) != ssize_t(line.size())) return false;
    std::string answer;
    char c;
    while (read(fromPointer_, &c, 1) == 1 && c != '\n') answer += c;
    return answer == "ok";
}

bool Sway::PointerTo(int x, int y) {
    // The layout's size goes with each place, which is why AddOutput has to keep it current.
    return Pointer("move " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(layoutW_) + " " +
                   std::to_string(layoutH_));
}

bool Sway::Button(int button, bool down) {
    return Pointer("button " + std::to_string(button) + " " + (down ? "1" : "0"));
}

bool Sway::Key(const std::string& keysym) { return Type({"-k", keysym}); }

bool Sway::PlugKeyboard() {
    if (!typing_) {
        // Without a keyboard device the first key of a run can be lost: one
        // idle wtype keeps a virtual keyboard plugged in.
        if (Spawn({"wtype", "-s", "86400000"}) <= 0) return false;
        // Set only after a successful start, so a failed one is tried again at the next key. The
        // idle wtype is a helper and ends with the destructor.
        typing_ = true;
        // Nothing reports when the virtual keyboard has joined the seat, so this is a plain pause.
        usleep(200 * 1000);
    }
    return true;
}

bool Sway::Type(const std::vector<std::string>& args) {
    if (!PlugKeyboard()) return false;
    std::vector<std::string> argv{"wtype"};
    argv.insert(argv.end(), args.begin(), args.end());
    return Run(argv, nullptr);
}

// The tree as swaymsg prints it to a pipe: one JSON line, `"key": value`.
// A view's "rect" comes before its "app_id", and no other key is "rect".
std::vector<Toplevel> Sway::Toplevels(const std::string& appId) const {
    std::vector<Toplevel> out;
    std::string tree;
    // A failed query gives an empty list, the same as no view with this app id.
    if (Msg({"-t", "get_tree"}, &tree) != 0) return out;
    auto number = [&tree](size_t from, const char* key) {
        size_t at = tree.find(std::string("\"") + key + "\":", from);
        // The key's length plus 3 covers both quotes and the colon: 8 characters for "width":.
        // atoi then skips the space.
        return at == std::string::npos ? -1 : std::atoi(tree.c_str() + at + std::strlen(key) + 3);
    };
    const std::string id = "\"app_id\": \"" + appId + "\"";
    for (size_t at = tree.find(id); at != std::string::npos; at = tree.find(id, at + 1)) {
        // Searching backwards finds the view's own rect. The leading quote keeps longer keys that
        // end in rect from matching.
        size_t rect = tree.rfind("\"rect\":", at);
        size_t name = tree.rfind("\"name\": \"", at);
        if (rect == std::string::npos) continue;
        Toplevel t;
        t.x = number(rect, "x");
        t.y = number(rect, "y");
        t.cx = number(rect, "width");
        t.cy = number(rect, "height");
        // A name before the rect belongs to another node, as happens when this view has no title;
        // the name then stays empty.
        if (name != std::string::npos && name > rect) {
            size_t b = name + 9, e = tree.find('"', b);
            t.name = tree.substr(b, e - b);
        }
        // The last "focused": true counts only when it comes after the "id" that precedes this
        // rect; an earlier one is another node's.
        t.focused = tree.rfind("\"focused\": true", at) != std::string::npos &&
                    tree.rfind("\"focused\": true", at) > tree.rfind("\"id\":", rect);
        out.push_back(t);
    }
    return out;
}

bool Sway::Unplug(const std::string& name) {
    // The host finds the window by the title wlroots gives it, such as "wlroots - WL-2". True
    // means the host took the command; the output may go a moment later. Without a host it is
    // false.
    return host_ && host_->Msg({"[title=\"wlroots - " + name + "\"]", "kill"}) == 0;
}

std::string Sway::AddOutput() {
    std::string before;
    // The list from before the creation is what tells the new output from the old ones.
    if (Msg({"-t", "get_outputs", "-r"}, &before) != 0 || Msg({"create_output"}) != 0) return "";
    std::string name;
    // swaymsg prints each output as `"type": "output"`, then its "rect",
    // "name" and "active" among the rest.
    WaitFor(
        [&] {
            std::string out;
            if (Msg({"-t", "get_outputs", "-r"}, &out) != 0) return false;
            const std::string kind = "\"type\": \"output\"";
            int w = 0, h = 0;
            std::string added;
            for (size_t at = out.find(kind); at != std::string::npos;) {
                size_t next = out.find(kind, at + 1);
                std::string item = out.substr(at, next == std::string::npos ? std::string::npos : next - at);
                at = next;
                size_t rect = item.find("\"rect\":"), n = item.find("\"name\": \"");
                // One output that is incomplete or not yet active sends the whole check round
                // again, so the layout is never taken from a half-made list.
                if (rect == std::string::npos || n == std::string::npos ||
                    item.find("\"active\": true") == std::string::npos)
                    return false;
                auto number = [&](const char* key) {
                    size_t k = item.find(std::string("\"") + key + "\":", rect);
                    return k == std::string::npos ? 0 : std::atoi(item.c_str() + k + std::strlen(key) + 3);
                };
                // The layout reaches to the furthest right and bottom edges: an output at x = 640
                // that is 640 wide gives 1280.
                w = std::max(w, number("x") + number("width"));
                h = std::max(h, number("y") + number("height"));
                std::string id = item.substr(n + 9, item.find('"', n + 9) - (n + 9));
                // The quotes matter: without them HEADLESS-1 would be found inside HEADLESS-10.
                if (before.find("\"" + id + "\"") == std::string::npos) added = id;
            }
            if (added.empty()) return false;
            name = added;
            layoutW_ = w;
            layoutH_ = h;
            return true;
        },
        5000);
    return name;
}

void Sway::Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    WaitExit(pid_, 2000);
    // ok() is false from here on and the destructor sends no signal, but display_ stays, so
    // Display() still names the lost display.
    pid_ = -1;
}

}  // namespace wle2e

namespace wle2e {

Client::Client(const Sway& sway, const std::vector<std::string>& argv) {
    int in[2], out[2];
    // On a failed pipe pid_ and both descriptors stay -1, so ok() is false and Tell and Printed
    // return false.
    if (pipe2(in, O_CLOEXEC) != 0) return;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    pid_ = Start(argv, sway.Env(), out[1], in[0]);
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
}

Client::~Client() {
    // End of input asks the program to finish. If it is still running after a second (-2), it gets
    // SIGKILL. Its output stays open until then, so last words do not hit a closed pipe.
    if (to_ >= 0) close(to_);
    if (pid_ > 0 && WaitExit(pid_, 1000) == -2) kill(pid_, SIGKILL);
    if (from_ >= 0) close(from_);
}

// What it printed within `ms`, into lines_.
void Client::ReadReady(int ms) {
    pollfd fd{from_, POLLIN, 0};
    if (from_ < 0 || poll(&fd, 1, ms) <= 0) return;
    char buf[4096];
    ssize_t n = read(from_, buf, sizeof buf);
    // End of file or an error: from_ = -1 tells the waiting loops that nothing more will come.
    if (n <= 0) {
        close(from_);
        from_ = -1;
        return;
    }
    for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] != '\n') {
            // A line may arrive in pieces: "o" and then "k\n" still make one "ok". Text without
            // its newline never reaches lines_.
            partial_ += buf[i];
            continue;
        }
        lines_.push_back(partial_);
        partial_.clear();
    }
}

bool Client::Tell(const std::string& command, int ms) {
    std::string line = command + "\n";
    if (to_ < 0 || write(to_, line.data(), line.size()) != ssize_t(line.size())) return false;
    // A fixed deadline, so a program that keeps printing other lines cannot stretch the wait.
    int64_t until = NowMs() + ms;
    for (;;) {
        // Other lines are passed over but stay in lines_ for Printed. With "ready", "ok" answered_
        // ends at 2, so the next Tell cannot take this answer again.
        for (; answered_ < lines_.size(); ++answered_)
            if (lines_[answered_] == "ok" || lines_[answered_] == "error") return lines_[answered_++] == "ok";
        int64_t left = until - NowMs();
        if (left <= 0 || from_ < 0) return false;
        ReadReady(int(left));
    }
}

bool Client::Printed(const std::string& line, int ms) {
    int64_t until = NowMs() + ms;
    for (;;) {
        // Looks before it reads, and from the first line, so a line printed before the call counts
        // too.
        for (const std::string& l : lines_)
            if (l == line) return true;
        int64_t left = until - NowMs();
        if (left <= 0 || from_ < 0) return false;
        ReadReady(int(left));
    }
}

const std::vector<std::string>& Client::Lines() {
    // One read without waiting, at most 4096 bytes. The reference is to the live list, which later
    // calls extend.
    ReadReady(0);
    return lines_;
}

}  // namespace wle2e
