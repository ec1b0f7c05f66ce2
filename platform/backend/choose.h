// Which backend a run uses.
//
// --backend NAME forces one and --headless is --backend headless; else
// $DISPLAY picks x11 and no display headless.  The wayland backend is not
// built yet: --backend wayland says so, and $WAYLAND_DISPLAY alone does not
// pick it (a Wayland desktop's XWayland sets $DISPLAY too).
#pragma once

#include <string>

#include "platform/backend/headless/options.h"

namespace nubo {

enum class BackendKind { Headless, X11 };

// False with a one-line message for a choice that cannot be made.
bool ChooseBackend(const PlatformOptions& opts, const char* display, BackendKind* kind, std::string* err);

}  // namespace nubo
