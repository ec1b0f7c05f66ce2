// The window system's side of the one debug channel (platform/kernel/
// debug_channel.h): a refused or unfinished call says why.
//
// Off by default.  NUBO_DEBUG=user (or a list naming it: user,gdi) turns it
// on; each message goes to standard error once per site, as
//     nubo:user:warn: SITE: MESSAGE
// A caller that gets 0 or -1 back can then tell a refusal it could not see
// (a stale handle, a handle of another kind) or a call the platform does not
// do yet from a real failure.
#include <cstdarg>

#include "platform/kernel/debug_channel.h"
#include "platform/kernel/handles.h"
#include "platform/user/internal.h"

namespace nubo::user {

void UserSays(const char* site, const char* fmt, ...) {
    if (!DebugChannelOn(DebugChannel::user)) return;
    va_list ap;
    va_start(ap, fmt);
    DebugSaySite(DebugChannel::user, "warn", site, fmt, ap);
    va_end(ap);
}

Window* WindowArgument(HWND hwnd, const char* site) {
    if (!hwnd) return nullptr;
    if (Window* w = WindowFromHandle(hwnd)) return w;
    Kind k = HandleKind(hwnd);
    if (k == Kind::None)
        UserSays(site, "handle 0x%04X is no live window (stale or made up)", hwnd);
    else
        UserSays(site, "handle 0x%04X is a %s, not a window", hwnd, KindName(k));
    return nullptr;
}

}  // namespace nubo::user
