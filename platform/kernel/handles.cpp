#include "platform/kernel/handles.h"

#include <new>

#include "platform/kernel/debug_channel.h"
#include "platform/kernel/state.h"

namespace nubo {
namespace {

// Values that SetWindowPos and SendMessage read as HWND_BOTTOM (1),
// HWND_NOTOPMOST (0xFFFE) and HWND_TOPMOST or HWND_BROADCAST (0xFFFF) are
// never handed out, so no object can be mistaken for one of them; nor are
// the values below 32, which FillRect and window classes read as the
// system colour brushes (HBRUSH)(COLOR_x + 1).
constexpr std::size_t kFirstHandle = 32;
constexpr std::size_t kLastHandle = 0xFFFD;

using Table = kernel::HandleTable;

// Outlives KernelReset (state.h): every layer keeps its objects here.
Table& Handles() { return kernel::ProcessState().lasting.handles; }

}  // namespace

const char* KindName(Kind kind) {
    static const char* const names[] = {"none", "global", "resource", "resinfo", "module",
                                        "dc",   "bitmap", "palette",  "brush",   "pen",
                                        "font", "window", "icon",     "cursor",  "menu"};
    auto i = static_cast<std::size_t>(kind);
    return i < sizeof names / sizeof names[0] ? names[i] : "?";
}

uint16_t HandleAlloc(Kind kind, std::unique_ptr<Object> obj) {
    Table& t = Handles();
    uint16_t h = 0;
    // Prefer fresh slots while the table grows; then reuse the oldest freed one.
    // Without memory for a fresh slot, the call fails as a full table does
    // (and obj goes).
    if (t.slots.size() <= kLastHandle && (t.freeList.size() < 1024 || t.slots.size() < 4096)) {
        try {
            if (t.slots.empty()) t.slots.resize(kFirstHandle);
            t.slots.emplace_back();
        } catch (const std::bad_alloc&) {
            NUBO_WARN(kernel, "no memory for another handle: a %s is refused", KindName(kind));
            return 0;
        }
        h = static_cast<uint16_t>(t.slots.size() - 1);
    } else if (!t.freeList.empty()) {
        h = t.freeList.front();
        t.freeList.pop_front();
    } else {
        NUBO_WARN(kernel, "the handle table is full: a %s is refused", KindName(kind));
        return 0;
    }
    kernel::HandleSlot& s = t.slots[h];
    s.kind = kind;
    s.permanent = false;
    s.obj = std::move(obj);
    ++t.live[static_cast<std::size_t>(kind)];
    return h;
}

Object* HandleGet(uint16_t h, Kind kind) {
    Table& t = Handles();
    if (h == 0 || h >= t.slots.size()) return nullptr;
    kernel::HandleSlot& s = t.slots[h];
    return s.kind == kind ? s.obj.get() : nullptr;
}

void HandleWarnNotLive(uint16_t h, Kind want, CallSite where) {
    if (h == 0 || !DebugChannelOn(DebugChannel::kernel)) return;
    Kind is = HandleKind(h);
    if (is == Kind::None) {
        DebugSay(DebugChannel::kernel, "warn", where, "0x%04X is not a live %s (freed, or never made)", h,
                 KindName(want));
    } else {
        DebugSay(DebugChannel::kernel, "warn", where, "0x%04X is a %s, not a %s", h, KindName(is), KindName(want));
    }
}

Kind HandleKind(uint16_t h) {
    Table& t = Handles();
    if (h == 0 || h >= t.slots.size()) return Kind::None;
    return t.slots[h].kind;
}

bool HandleFree(uint16_t h, Kind kind) {
    Table& t = Handles();
    // A free slot has kind None: "freeing" it again would put it on the free
    // list twice and hand it out twice.
    if (h == 0 || h >= t.slots.size() || kind == Kind::None) return false;
    kernel::HandleSlot& s = t.slots[h];
    if (s.kind != kind) return false;
    if (s.permanent) {
        NUBO_WARN(kernel, "%s 0x%04X is a stock object: it is never freed", KindName(kind), h);
        return false;
    }
    // Detach first: an object's destructor may free further handles.
    std::unique_ptr<Object> obj = std::move(s.obj);
    s.kind = Kind::None;
    --t.live[static_cast<std::size_t>(kind)];
    try {
        t.freeList.push_back(h);
    } catch (const std::bad_alloc&) {
        // Without memory for the free list the slot is never reused, which
        // only keeps a stale handle invalid longer.
    }
    obj.reset();
    return true;
}

void HandleMarkPermanent(uint16_t h) {
    Table& t = Handles();
    if (h == 0 || h >= t.slots.size() || t.slots[h].kind == Kind::None) return;
    if (!t.slots[h].permanent) {
        t.slots[h].permanent = true;
        --t.live[static_cast<std::size_t>(t.slots[h].kind)];
    }
}

bool HandleIsPermanent(uint16_t h) {
    Table& t = Handles();
    return h != 0 && h < t.slots.size() && t.slots[h].permanent;
}

std::size_t HandleLiveCount(Kind kind) { return Handles().live[static_cast<std::size_t>(kind)]; }

std::size_t HandleLiveTotal() {
    std::size_t n = 0;
    for (std::size_t c : Handles().live) n += c;
    return n;
}

}  // namespace nubo
