// The process entry of nubo: our Windows over a backend, and the module's WinMain on it.
//
//   nubo [platform options] [command line]
//
// The platform options choose and set up the backend (see options.h and
// --help); the rest is WinMain's lpszCmdLine.  The exit code is WinMain's,
// or 124 when the headless backend had to stop a run that did not end, 2 for
// a bad command line or an output that could not be written, 1 for a display
// that cannot be used.
//
// NUBO_CHECK_LEAKS=1 makes the program count what is still alive when
// WinMain has returned (windows, timers, hooks, procedure instances) and after
// the platform is taken down (every kind of handle), print the counts on
// standard error and exit with 3 when anything is left.

#include <cstdio>
#include <string>

#include "platform/run/choose.h"
#include "platform/run/options.h"
#include "platform/run/run.h"

int main(int argc, char** argv) {
    nubo::PlatformOptions opts;
    std::string err;
    if (!nubo::ParsePlatformOptions(argc, argv, &opts, &err)) return nubo::UsageError(err);
    if (opts.help) {
        std::fputs(nubo::PlatformUsage().c_str(), stdout);
        return 0;
    }
    if (opts.version) {
        // The project's version, as the build names it.
        std::printf("nubo %s\n", NUBO_VERSION);
        return 0;
    }
    nubo::BackendKind kind;
    if (!nubo::ChooseBackend(opts, nubo::DisplayEnvironment(), &kind, &err)) return nubo::UsageError(err);
    switch (kind) {
    case nubo::BackendKind::X11: return nubo::RunX11(opts);
    case nubo::BackendKind::Wayland: return nubo::RunWayland(opts);
    case nubo::BackendKind::Headless: break;
    }
    return nubo::RunHeadless(opts);
}
