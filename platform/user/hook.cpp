// Hooks, the Windows 3.1 way: SetWindowsHook returns the hook installed
// before, which the new hook keeps and hands to DefHookProc to pass a
// message on.  Message-filter hooks (WH_MSGFILTER) see the messages of modal
// loops before they are dispatched and may consume them.
#include <algorithm>

#include "platform/user/internal.h"
#include "platform/user/user.h"

#include <windows.h>

namespace nubo::user {

namespace {

bool Live(int idHook, HOOKPROC proc) {
    return std::any_of(S().hooks.begin(), S().hooks.end(),
                       [&](const Hook& h) { return h.idHook == idHook && h.proc == proc; });
}

bool LiveAny(HOOKPROC proc) {
    return std::any_of(S().hooks.begin(), S().hooks.end(), [&](const Hook& h) { return h.proc == proc; });
}

int g_depth = 0;

}  // namespace

}  // namespace nubo::user

using namespace nubo;
using namespace nubo::user;

HHOOK WINAPI SetWindowsHook(int idHook, HOOKPROC hkprc) {
    if (!hkprc || idHook < WH_MSGFILTER || idHook > WH_SYSMSGFILTER) return nullptr;
    // The same procedure twice would become its own next hook.
    if (Live(idHook, hkprc)) return nullptr;
    auto& v = S().hooks;
    HOOKPROC prev = nullptr;
    for (const Hook& h : v)
        if (h.idHook == idHook) {
            prev = h.proc;
            break;
        }
    v.insert(v.begin(), Hook{idHook, hkprc});
    return prev;
}

BOOL WINAPI UnhookWindowsHook(int idHook, HOOKPROC hkprc) {
    auto& v = S().hooks;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it->idHook == idHook && it->proc == hkprc) {
            v.erase(it);
            return TRUE;
        }
    return FALSE;
}

LRESULT WINAPI DefHookProc(int code, WPARAM wParam, LPARAM lParam, HHOOK FAR* lphhook) {
    if (!lphhook || !*lphhook) return 0;
    HOOKPROC next = *lphhook;
    // A hook removed meanwhile is not called.
    if (!LiveAny(next) || g_depth > 64) return 0;
    ++g_depth;
    LRESULT r = next(code, wParam, lParam);
    --g_depth;
    return r;
}

BOOL WINAPI CallMsgFilter(MSG FAR* lpmsg, int nCode) { return UserCallMsgFilter(lpmsg, nCode); }

namespace nubo {

BOOL UserCallMsgFilter(MSG* msg, int code) {
    if (!msg) return FALSE;
    HOOKPROC top = nullptr;
    for (const Hook& h : S().hooks)
        if (h.idHook == WH_MSGFILTER) {
            top = h.proc;
            break;
        }
    if (!top) return FALSE;
    // The hook reads the message through lParam: a copy in low memory.
    auto* low = static_cast<MSG*>(UserLowAlloc(sizeof(MSG)));
    if (!low) return FALSE;
    *low = *msg;
    ++g_depth;
    LRESULT r = top(code, 0, UserLParamFromPointer(low));
    --g_depth;
    *msg = *low;
    UserLowFree(low);
    return r ? TRUE : FALSE;
}

std::size_t UserLiveHooks() { return S().hooks.size(); }

}  // namespace nubo
