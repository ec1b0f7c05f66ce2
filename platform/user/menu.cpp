// The system menu: a small menu object per window whose items carry their
// command and state, enough for a dialog to grey out Close.
#include <memory>
#include <vector>

#include "platform/kernel/handles.h"
#include "platform/user/internal.h"
#include "platform/user/user.h"

#include <windows.h>

namespace nubo::user {

namespace {

// Keeps each window's system menu as a list of commands and state flags. GetSystemMenu builds the
// list from the window's style when it is first asked for and keeps the handle in hSysMenu;
// EnableMenuItem changes an item's state, and UserMenuItemState reads it back.
struct MenuItem {
    UINT cmd = 0;  // 0: a separator
    UINT state = MF_ENABLED;
};

struct Menu : Object {
    std::vector<MenuItem> items;
};

// The Windows 3.1 system menu, for what the window's style allows.
std::unique_ptr<Menu> SystemMenuFor(const Window* w) {
    auto m = std::make_unique<Menu>();
    // A popup with a thick frame still gets the full list. The choice moves later items: Close is
    // at position 3 in the short list and at position 6 in the full one.
    bool popup = (w->style & WS_POPUP) && !(w->style & WS_THICKFRAME);
    m->items.push_back({SC_RESTORE, MF_GRAYED});
    m->items.push_back({SC_MOVE, MF_ENABLED});
    if (!popup) {
        m->items.push_back({SC_SIZE, (w->style & WS_THICKFRAME) ? UINT(MF_ENABLED) : UINT(MF_GRAYED)});
        m->items.push_back({SC_MINIMIZE, (w->style & WS_MINIMIZEBOX) ? UINT(MF_ENABLED) : UINT(MF_GRAYED)});
        m->items.push_back({SC_MAXIMIZE, (w->style & WS_MAXIMIZEBOX) ? UINT(MF_ENABLED) : UINT(MF_GRAYED)});
    }
    m->items.push_back({0, MF_ENABLED});
    m->items.push_back({SC_CLOSE, MF_ENABLED});
    if (!popup) {
        m->items.push_back({0, MF_ENABLED});
        m->items.push_back({SC_TASKLIST, MF_ENABLED});
    }
    return m;
}

}  // namespace

}  // namespace nubo::user

using namespace nubo;
using namespace nubo::user;

HMENU WINAPI GetSystemMenu(HWND hwnd, BOOL fRevert) {
    Window* w = WindowArgument(hwnd, "GetSystemMenu");
    if (!w) return 0;
    if (fRevert) {
        // Reverting ends the old handle and the states set through it; clearing hSysMenu makes the
        // next call build a fresh menu.
        if (w->hSysMenu) HandleFree(w->hSysMenu, Kind::Menu);
        w->hSysMenu = 0;
        return 0;
    }
    if (!w->hSysMenu) w->hSysMenu = HandleAlloc(Kind::Menu, SystemMenuFor(w));
    return w->hSysMenu;
}

BOOL WINAPI EnableMenuItem(HMENU hmenu, UINT idEnableItem, UINT uEnable) {
    auto* m = HandleAs<Menu>(hmenu, Kind::Menu);
    if (!m) {
        UserSays("EnableMenuItem: not a menu", "handle 0x%04X is no live menu: -1", hmenu);
        return -1;
    }
    MenuItem* it = nullptr;
    if (uEnable & MF_BYPOSITION) {
        if (idEnableItem < m->items.size()) it = &m->items[idEnableItem];
    } else {
        // Separators carry command 0, so the extra test keeps an id of 0 from matching one.
        for (auto& i : m->items)
            if (i.cmd && i.cmd == idEnableItem) {
                it = &i;
                break;
            }
    }
    if (!it) return -1;
    UINT prev = it->state;
    // Only the grey and disabled bits are stored, so MF_BYPOSITION never ends up in the state; a
    // value with neither bit enables the item.
    it->state = uEnable & (MF_GRAYED | MF_DISABLED);
    return static_cast<BOOL>(prev);
}

namespace nubo {

// Gives -1 for a dead handle or an absent command, which keeps both apart from 0, the state of an
// enabled item.
int UserMenuItemState(HMENU hmenu, UINT cmd) {
    auto* m = HandleAs<user::Menu>(hmenu, Kind::Menu);
    if (!m) return -1;
    for (auto& i : m->items)
        if (i.cmd && i.cmd == cmd) return static_cast<int>(i.state);
    return -1;
}

}  // namespace nubo
