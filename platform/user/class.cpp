// Window classes: registered by name, names compared ignoring case.
#include <memory>
#include <string>

#include "platform/kernel/fail.h"
#include "platform/user/internal.h"
#include "platform/user/user.h"

#include <windows.h>

namespace nubo::user {

// Keeps the window classes in one list in the shared user state, which registering appends to and
// unregistering erases from. Both go through the same lookup, a linear search that returns shared
// ownership, or null when nothing matches.
std::shared_ptr<WndClass> FindClass(LPCSTR name) {
    // An integer in place of a name is no string pointer, so it must be turned away before the
    // comparison reads through it.
    if (!name || IS_INTRESOURCE(name)) return nullptr;
    for (auto& c : UserState().classes)
        if (lstrcmpi(c->name.c_str(), name) == 0) return c;
    return nullptr;
}

}  // namespace nubo::user

using namespace nubo::user;

BOOL WINAPI RegisterClass(const WNDCLASS FAR* lpwc) {
    if (nubo::FailHere("RegisterClass")) return FALSE;
    if (!lpwc || !lpwc->lpfnWndProc || !lpwc->lpszClassName || IS_INTRESOURCE(lpwc->lpszClassName) ||
        !*lpwc->lpszClassName)
        return FALSE;
    // Extra window bytes may reach 0x4000 (16384) inclusive; 16385 or a negative size is refused.
    if (lpwc->cbClsExtra < 0 || lpwc->cbWndExtra < 0 || lpwc->cbWndExtra > 0x4000) return FALSE;
    // The instance plays no part: "Edit" is refused after "EDIT" even from another hInstance.
    if (FindClass(lpwc->lpszClassName)) {
        UserSays("RegisterClass: already registered", "class \"%s\" is registered already", lpwc->lpszClassName);
        return FALSE;
    }
    auto c = std::make_shared<WndClass>();
    c->name = lpwc->lpszClassName;
    c->style = lpwc->style;
    c->proc = lpwc->lpfnWndProc;
    c->cbClsExtra = lpwc->cbClsExtra;
    c->cbWndExtra = lpwc->cbWndExtra;
    c->hInstance = lpwc->hInstance;
    c->hIcon = lpwc->hIcon;
    c->hCursor = lpwc->hCursor;
    c->hbrBackground = lpwc->hbrBackground;
    UserState().classes.push_back(std::move(c));
    return TRUE;
}

BOOL WINAPI UnregisterClass(LPCSTR lpszClassName, HINSTANCE hinst) {
    (void)hinst;
    auto c = FindClass(lpszClassName);
    if (!c) return FALSE;
    if (c->windows > 0) {
        UserSays("UnregisterClass: windows left", "%d windows of class \"%s\" still exist", c->windows,
                 c->name.c_str());
        return FALSE;
    }
    auto& v = UserState().classes;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (*it == c) {
            // Erasing invalidates the iterator, so the loop must end here.
            v.erase(it);
            break;
        }
    return TRUE;
}

namespace nubo {
std::size_t UserLiveClasses() { return user::UserState().classes.size(); }
}  // namespace nubo
