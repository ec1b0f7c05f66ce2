// Taking the window system down to nothing.
#include "platform/gdi/gdi.h"
#include "platform/user/internal.h"
#include "platform/user/user.h"

#include <windows.h>

namespace nubo {

void UserReset() {
    using namespace user;
    State& s = S();
    // Windows first: their procedures still run (WM_DESTROY) and may kill
    // their timers, unhook, post the quit message.
    DestroyAllWindows();
    for (const DcEntry& d : s.dcs) GdiDeleteSurfaceDC(d.hdc);
    s.dcs.clear();
    s.dialogs.clear();
    s.timers.clear();
    s.hooks.clear();
    s.classes.clear();
    s.registered.clear();
    s.queue.clear();
    s.quit = false;
    s.quitCode = 0;
    s.stopped = false;
    s.active = s.focus = s.capture = 0;
    s.asyncKeys.fill(0);
    s.syncKeys.fill(0);
    s.lastClickWnd = 0;
    s.lastClickButton = -1;
    s.cursorCount = 0;
    s.cursorShown = true;
    s.composeDamage.clear();
    s.presentDamage.clear();
    FreeUserObjects();
}

}  // namespace nubo
