// Which backend a run uses.
//
// --backend NAME forces one and --headless is --backend headless.  Else,
// with $DISPLAY set, the X11 hack options (-root, -window-id) and an
// xscreensaver host's window ($XSCREENSAVER_WINDOW) pick x11; then $WAYLAND_DISPLAY
// picks wayland (an X11 display beside it is XWayland's), $DISPLAY x11, and
// no display headless.
#pragma once

#include <string>

#include "platform/run/options.h"

namespace nubo {

enum class BackendKind { Headless, X11, Wayland };

// The environment the choice reads; nullptr or "" for a variable not set.
struct DisplayEnv {
    const char* display = nullptr;     // $DISPLAY
    const char* wayland = nullptr;     // $WAYLAND_DISPLAY
    const char* hostWindow = nullptr;  // $XSCREENSAVER_WINDOW
};

// The process's own environment.
DisplayEnv DisplayEnvironment();

// False with a one-line message for a choice that cannot be made.
bool ChooseBackend(const PlatformOptions& opts, const DisplayEnv& env, BackendKind* kind, std::string* err);

}  // namespace nubo
