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
    return std::any_of(UserState().hooks.begin(), UserState().hooks.end(),
                       [&](const Hook& h) { return h.idHook == idHook && h.proc == proc; });
}

bool LiveAny(HOOKPROC proc) {
    return std::any_of(UserState().hooks.begin(), UserState().hooks.end(),
                       [&](const Hook& h) { return h.proc == proc; });
}

}  // namespace

}  // namespace nubo::user

using namespace nubo;
using namespace nubo::user;

HHOOK WINAPI SetWindowsHook(int idHook, HOOKPROC hkprc) {
    if (!hkprc || idHook < WH_MSGFILTER || idHook > WH_SYSMSGFILTER) return nullptr;
    // The same procedure twice would become its own next hook.
    if (Live(idHook, hkprc)) {
        UserSays("SetWindowsHook: already hooked", "the procedure is in hook chain %d already", idHook);
        return nullptr;
    }
    auto& v = UserState().hooks;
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
    auto& v = UserState().hooks;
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
    State& s = UserState();
    if (!LiveAny(next)) {
        UserSays("DefHookProc: removed hook", "the next hook was unhooked: not called");
        return 0;
    }
    if (s.hookDepth > 64) {
        UserSays("DefHookProc: too deep", "hooks nest more than 64 deep: not called");
        return 0;
    }
    ++s.hookDepth;
    LRESULT r = next(code, wParam, lParam);
    --s.hookDepth;
    return r;
}

BOOL WINAPI CallMsgFilter(MSG FAR* lpmsg, int nCode) { return UserCallMsgFilter(lpmsg, nCode); }

namespace nubo {

BOOL UserCallMsgFilter(MSG* msg, int code) {
    if (!msg) return FALSE;
    HOOKPROC top = nullptr;
    for (const Hook& h : UserState().hooks)
        if (h.idHook == WH_MSGFILTER) {
            top = h.proc;
            break;
        }
    if (!top) return FALSE;
    // The hook reads the message through lParam: a copy in low memory.
    auto* low = static_cast<MSG*>(UserLowAlloc(sizeof(MSG)));
    if (!low) return FALSE;
    *low = *msg;
    State& s = UserState();
    ++s.hookDepth;
    LRESULT r = top(code, 0, UserLParamFromPointer(low));
    --s.hookDepth;
    *msg = *low;
    UserLowFree(low);
    return r ? TRUE : FALSE;
}

std::size_t UserLiveHooks() { return UserState().hooks.size(); }

}  // namespace nubo
