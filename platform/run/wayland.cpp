// The wayland run: the saver over the outputs of a Wayland compositor, and
// the dialogs in windows mode, as toplevels of their own.
//
// xscreensaver's hack options name X11 windows and are refused here (the
// backend choice gives them to x11).  An end signal ends every mode with
// exit code 0 and the outputs given back; so does an output that goes away
// under the saver; a compositor that goes away ends the run with exit code 1.
//
// Anything but the saver's command line runs in windows mode.

#include <cstdio>
#include <string>

#include "platform/backend.h"
#include "platform/backend/endsignal.h"
#include "platform/backend/wayland/wayland.h"
#include "platform/run/run.h"

namespace nubo {

int RunWayland(PlatformOptions& opts) {
    std::string err;
    if (const char* o = HeadlessOnlyOption(opts))
        return UsageError(std::string(o) + " works on the headless backend only");
    if (opts.root || !opts.windowId.empty())
        return UsageError(std::string(opts.root ? "-root" : "-window-id") + " names an X11 window; use --backend x11");
    if (!opts.trace.empty() && !OutputFile::Check(opts.trace, OutputFile::Kind::Stream, &err)) return UsageError(err);

    WaylandOptions wo;
    wo.scale = opts.scale;
    CatchEndSignals();
    wo.endFd = EndSignalFd();
    wo.endNote = EndSignalNote();
    wo.windows = !IsSaverCommandLine(opts.cmdLine);
    std::unique_ptr<WaylandBackend> backend = WaylandBackend::Open(wo, &err);
    if (!backend) {
        std::fprintf(stderr, "nubo: %s\n", err.c_str());
        return kNoDisplay;
    }
    return RunOnDisplay(*backend, DisplayLockName("wayland-", backend->DisplayName()), opts,
                        [&backend] { backend.reset(); });
}

}  // namespace nubo
