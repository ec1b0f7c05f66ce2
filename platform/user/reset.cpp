// Taking the window system down to nothing.
#include "platform/gdi/gdi.h"
#include "platform/user/internal.h"
#include "platform/user/user.h"

#include <windows.h>

namespace nubo {

void UserReset() {
    using namespace user;
    // Windows first: their procedures still run (WM_DESTROY) and may kill
    // their timers, unhook, post the quit message.
    DestroyAllWindows();
    State& s = UserState();
    // No window is left for the backend to show.
    if (s.backend && !s.tops.empty()) s.backend->TopLevelWindows(nullptr, 0);
    for (const DcEntry& d : s.dcs) GdiDeleteSurfaceDC(d.hdc);
    s.dcs.clear();
    FreeUserObjects();

    // Then a fresh record, still bound to the display until PlatformStop.
    State fresh;
    fresh.backend = s.backend;
    fresh.cxScreen = s.cxScreen;
    fresh.cyScreen = s.cyScreen;
    fresh.desktop = std::move(s.desktop);
    fresh.screen = std::move(s.screen);
    fresh.screenCopy = s.screenCopy;
    fresh.screenDrawn = s.screenDrawn;
    fresh.cursor = s.cursor;
    fresh.hCursor = s.hCursor;
    s = std::move(fresh);
}

}  // namespace nubo
