// The window system's debug channel: a refused or unfinished call says why.
//
// Off by default.  NUBO_DEBUG=user (or a list naming it: user,gdi) turns it
// on; each message goes to standard error once per site, as
//     nubo:user: SITE: MESSAGE
// A caller that gets 0 or -1 back can then tell a refusal it could not see
// (a stale handle, a handle of another kind) or a call the platform does not
// do yet from a real failure.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kernel/handles.h"
#include "platform/user/internal.h"

namespace nubo::user {

namespace {

// Whether the comma-separated list names the channel.
bool ListNames(const char* list, const char* channel) {
    std::size_t n = std::strlen(channel);
    for (const char* p = list; *p;) {
        const char* end = std::strchr(p, ',');
        std::size_t len = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
        if (len == n && std::strncmp(p, channel, n) == 0) return true;
        if (!end) break;
        p = end + 1;
    }
    return false;
}

}  // namespace

void UserSays(const char* site, const char* fmt, ...) {
    State& s = UserState();
    if (s.debugUser < 0) {
        const char* env = std::getenv("NUBO_DEBUG");
        s.debugUser = env && ListNames(env, "user") ? 1 : 0;
    }
    if (!s.debugUser) return;
    for (const std::string& said : s.saidSites)
        if (said == site) return;
    s.saidSites.emplace_back(site);
    char text[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    std::fprintf(stderr, "nubo:user: %s: %s\n", site, text);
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
