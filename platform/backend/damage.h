// A real display's list of damaged rectangles, waiting to be sent from its
// store: what the program presented and what the display exposed.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/gdi/rect.h"

namespace nubo {

// Beyond this many, the list is sent as one bounding box.
constexpr std::size_t kMaxDamageRects = 32;

// Adds rc, clipped to cx x cy; a rectangle the list covers already adds
// nothing.
inline void AddDamage(std::vector<RECT>& list, RECT rc, int cx, int cy) {
    rc = RectIntersect(rc, RECT{0, 0, cx, cy});
    if (RectEmpty(rc)) return;
    for (const RECT& p : list)
        if (RectContains(p, rc)) return;
    if (list.size() >= kMaxDamageRects) {
        for (const RECT& p : list) rc = RectUnion(rc, p);
        list.clear();
    }
    list.push_back(rc);
}

}  // namespace nubo
