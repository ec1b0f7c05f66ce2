// The platform's object table: every handle a program sees is a 16-bit slot
// number in one table shared by all kinds, so a handle of the wrong kind, a
// freed handle or a made-up value is recognised and refused.
//
// Freed slots are reused in the order they were freed (oldest first), so a
// stale handle stays invalid for as long as possible.  The values 1, 0xFFFE
// and 0xFFFF, which some calls take as special window handles, are never used,
// nor 2 to 31, which brush arguments take as system colours (COLOR_x + 1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/kernel/debug_channel.h"

namespace nubo {

enum class Kind : uint8_t {
    None = 0,
    Global,    // GlobalAlloc blocks
    Resource,  // loaded resources (LoadResource)
    ResInfo,   // found resources (FindResource)
    Module,    // module instances
    Dc,
    Bitmap,
    Palette,
    Brush,
    Pen,
    Font,
    Window,
    Icon,
    Cursor,
    Menu,
    Count
};

const char* KindName(Kind kind);

// Base of everything a slot can own.
struct Object {
    virtual ~Object() = default;
};

// Puts obj into a free slot and returns its handle, or 0 when the table is full.
uint16_t HandleAlloc(Kind kind, std::unique_ptr<Object> obj);

// The object behind a live handle of the given kind, or nullptr.
Object* HandleGet(uint16_t h, Kind kind);

template <class T>
T* HandleAs(uint16_t h, Kind kind) {
    return static_cast<T*>(HandleGet(h, kind));
}

// Says on the kernel's debug channel, for the call at `where`, why h was
// refused where a live handle of kind `want` was wanted: it is freed or never
// was, or it is an object of another kind.  Nothing for 0: the caller sees it.
void HandleWarnNotLive(uint16_t h, Kind want, CallSite where = CallSite::current());

// Kind of a live handle, or Kind::None.
Kind HandleKind(uint16_t h);

// Frees a live handle of the given kind (destroying its object); false otherwise.
bool HandleFree(uint16_t h, Kind kind);

// Stock objects live for the whole process and are not counted as live.
void HandleMarkPermanent(uint16_t h);
bool HandleIsPermanent(uint16_t h);

// How many handles of a kind are alive (permanent ones excluded).
std::size_t HandleLiveCount(Kind kind);
std::size_t HandleLiveTotal();

}  // namespace nubo
