// The choice of backend.

#include "platform/backend/choose.h"

namespace nubo {

// Turns away contradictory and unbuilt choices first, so a false return sets only err and leaves
// kind as it was.
bool ChooseBackend(const PlatformOptions& opts, const char* display, BackendKind* kind, std::string* err) {
    if (opts.headless && !opts.backend.empty() && opts.backend != "headless") {
        *err = "--headless and --backend " + opts.backend + " contradict each other";
        return false;
    }
    if (opts.backend == "wayland") {
        *err = "the wayland backend is not built yet";
        return false;
    }
    // Headless is tested first, so it wins even when a display is set; a null or empty display
    // counts as none.
    if (opts.headless || opts.backend == "headless") *kind = BackendKind::Headless;
    else if (opts.backend == "x11" || (display && *display)) *kind = BackendKind::X11;
    else *kind = BackendKind::Headless;
    return true;
}

}  // namespace nubo
