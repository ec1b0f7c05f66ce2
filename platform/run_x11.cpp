// The x11 run: the saver on the X display, or as a hack inside a window of
// xscreensaver, xsecurelock or the root window.
//
// Hack mode comes from -window-id ID, else $XSCREENSAVER_WINDOW (which both
// hosts set and which wins over their -root), else -root.  It always runs the
// saver: an empty command line means /s there.  An end signal ends every mode
// with exit code 0, the grabs released and the screen given back.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/backend/endsignal.h"
#include "platform/backend/headless/trace.h"
#include "platform/backend/x11/x11.h"
#include "platform/kernel/debug.h"
#include "platform/kernel/module.h"
#include "platform/kernel/quote.h"
#include "platform/run.h"
#include "platform/user/user.h"

#include <windows.h>

namespace nubo {
namespace {

constexpr int kNoDisplay = 1;

// The options that only a screen in memory has.
const char* HeadlessOnly(const PlatformOptions& o) {
    if (o.cxScreen != 640 || o.cyScreen != 480) return "--screen";
    if (!o.desktop.empty()) return "--desktop";
    if (!o.record.empty()) return "--record";
    if (!o.screenshot.empty()) return "--screenshot";
    if (!o.input.empty()) return "--input";
    if (o.steps) return "--steps";
    if (o.secondsMs) return "--seconds";
    if (o.ticks) return "--ticks";
    return nullptr;
}

// A display name as part of a file name.
std::string LockName(const std::string& display) {
    std::string s = "x11-";
    for (char c : display) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                     c == ':' || c == '-' || c == '_';
        s += plain ? c : '_';
    }
    return s;
}

}  // namespace

int RunX11(PlatformOptions& opts) {
    std::string err;
    if (const char* o = HeadlessOnly(opts)) return UsageError(std::string(o) + " works on the headless backend only");

    X11Options xo;
    xo.scale = opts.scale;
    const char* hostWindow = std::getenv("XSCREENSAVER_WINDOW");
    const bool saverLine = opts.cmdLine.empty() || IsSaverCommandLine(opts.cmdLine);
    if (!opts.windowId.empty()) {
        if (!ParseWindowId(opts.windowId, &xo.window))
            return UsageError("bad window id " + Quoted(opts.windowId) + " (expected 0x... or decimal)");
        xo.hack = true;
    } else if (hostWindow && *hostWindow && (saverLine || opts.root)) {
        if (!ParseWindowId(hostWindow, &xo.window))
            return UsageError("bad XSCREENSAVER_WINDOW " + Quoted(hostWindow) + " (expected 0x... or decimal)");
        xo.hack = true;
    } else if (opts.root) {
        xo.hack = true;
    }
    if (xo.hack) {
        if (!saverLine) return UsageError("a window of a host runs the saver only, not " + Quoted(opts.cmdLine));
        opts.cmdLine = "/s";
    }
    // Anything but the saver configures: the dialogs as windows of their own.
    xo.configure = !xo.hack && !IsSaverCommandLine(opts.cmdLine);
    if (!opts.trace.empty() && !OutputFile::Check(opts.trace, OutputFile::Kind::Stream, &err)) return UsageError(err);

    CatchEndSignals();
    xo.endFd = EndSignalFd();
    xo.endNote = EndSignalNote();
    std::unique_ptr<X11Backend> backend = X11Backend::Open(xo, &err);
    if (!backend) {
        std::fprintf(stderr, "nubo: %s\n", err.c_str());
        return kNoDisplay;
    }

    bool otherRunning = false;
    int lockFd = LockInstance(LockName(backend->DisplayName()), &otherRunning);
    if (otherRunning) {
        std::fprintf(stderr, "nubo: another Nubo is running; no output is written\n");
        opts.trace.clear();
    }
    OutputFile traceFile;
    std::FILE* trace = nullptr;
    if (!opts.trace.empty() && !OpenTrace(opts.trace, &traceFile, &trace, &err)) return UsageError(err);
    StepTrace steps(trace, {}, [](std::string_view line) {
        std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
    });
    if (trace) SetDebugSink([&steps](const char* s) { steps.Feed(s); });

    HINSTANCE hInstance = ModuleRegister(&g_moduleNubo);
    if (!hInstance) return UsageError("cannot make the module instance");
    HINSTANCE hPrevInstance = otherRunning ? hInstance : HINSTANCE(0);

    PlatformStart(*backend);
    if (opts.timerMs > 0) UserSetSystemTick(UINT(opts.timerMs));
    std::vector<char> cmdLine(opts.cmdLine.begin(), opts.cmdLine.end());
    cmdLine.push_back('\0');
    int exitCode = WinMain(hInstance, hPrevInstance, cmdLine.data(), SW_SHOWNORMAL);
    const bool checkLeaks = WantLeakCheck();
    std::string leftByProgram = checkLeaks ? LiveAfterWinMain() : std::string();
    PlatformStop();
    SetDebugSink({});
    ModuleUnregister(hInstance);
    // The screen goes back before anything else is written.
    backend.reset();

    if (trace && !traceFile.Commit(&err)) exitCode = UsageError(err);
    if (lockFd >= 0) close(lockFd);
    if (checkLeaks) return ReportLeaks(leftByProgram, exitCode);
    return exitCode;
}

}  // namespace nubo
