// The choice of backend.

#include "platform/run/choose.h"

#include <cstdlib>

namespace nubo {
namespace {

// Options that name a backend win over the environment, which decides only when none is named;
// contradictions are refused before a backend is picked.
bool Set(const char* v) { return v && *v; }

}  // namespace

DisplayEnv DisplayEnvironment() {
    // These point into getenv's own storage: never free them, and a later setenv or unsetenv may
    // leave them stale.
    return DisplayEnv{std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("XSCREENSAVER_WINDOW")};
}

// Writes *kind only on success and *err only on failure.
bool ChooseBackend(const PlatformOptions& opts, const DisplayEnv& env, BackendKind* kind, std::string* err) {
    if (opts.headless && !opts.backend.empty() && opts.backend != "headless") {
        *err = "--headless and --backend " + opts.backend + " contradict each other";
        return false;
    }
    // Has to be tested before $WAYLAND_DISPLAY below: with both displays set and no backend named,
    // -root gives X11, while no window option or host window gives Wayland.
    const bool x11Host = Set(env.display) && (opts.root || !opts.windowId.empty() || Set(env.hostWindow));
    if (opts.backend == "wayland" && (opts.root || !opts.windowId.empty())) {
        *err = std::string(opts.root ? "-root" : "-window-id") + " names an X11 window, not one of a Wayland display";
        return false;
    }
    if (opts.headless || opts.backend == "headless")
        *kind = BackendKind::Headless;
    else if (opts.backend == "x11")
        *kind = BackendKind::X11;
    else if (opts.backend == "wayland")
        *kind = BackendKind::Wayland;
    else if (x11Host)
        *kind = BackendKind::X11;
    else if (Set(env.wayland))
        *kind = BackendKind::Wayland;
    else if (Set(env.display))
        *kind = BackendKind::X11;
    else
        *kind = BackendKind::Headless;
    return true;
}

}  // namespace nubo
