// The x11 run: the saver on the X display, or as a hack inside a window of
// xscreensaver, xsecurelock or the root window.
//
// Hack mode comes from -window-id ID, else $XSCREENSAVER_WINDOW (which both
// hosts set and which wins over their -root), else -root.  It always runs the
// saver: an empty command line means /s there.  An end signal ends every mode
// with exit code 0, the grabs released and the screen given back.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/backend.h"
#include "platform/backend/endsignal.h"
#include "platform/backend/x11/x11.h"
#include "platform/kernel/quote.h"
#include "platform/run/run.h"

namespace nubo {

int RunX11(PlatformOptions& opts) {
    std::string err;
    if (const char* o = HeadlessOnlyOption(opts))
        return UsageError(std::string(o) + " works on the headless backend only");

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
    // Anything but the saver runs in windows mode: the dialogs as windows of
    // their own.
    xo.windows = !xo.hack && !IsSaverCommandLine(opts.cmdLine);
    if (!opts.trace.empty() && !OutputFile::Check(opts.trace, OutputFile::Kind::Stream, &err)) return UsageError(err);

    CatchEndSignals();
    xo.endFd = EndSignalFd();
    xo.endNote = EndSignalNote();
    std::unique_ptr<X11Backend> backend = X11Backend::Open(xo, &err);
    if (!backend) {
        std::fprintf(stderr, "nubo: %s\n", err.c_str());
        return kNoDisplay;
    }

    return RunOnDisplay(*backend, DisplayLockName("x11-", backend->DisplayName()), opts,
                        [&backend] { backend.reset(); });
}

}  // namespace nubo
