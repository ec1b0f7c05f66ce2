// Global memory: movable blocks known by handle, with lock counts.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <windows.h>

#include "platform/kernel/debug_channel.h"
#include "platform/kernel/fail.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/memory.h"

namespace nubo {
namespace {

struct GlobalBlock : Object {
    std::unique_ptr<uint8_t[]> data;
    DWORD requested = 0;
    DWORD size = 0;      // what GlobalSize reports: the request rounded up
    DWORD capacity = 0;  // bytes behind data; a shrunk block keeps its buffer
    UINT flags = 0;
    int locks = 0;
};

// Blocks are handed out in multiples of 16 bytes, as the real heap does with
// its paragraphs; GlobalSize reports the rounded size.
DWORD RoundedSize(DWORD cb) { return (cb + 15u) & ~15u; }

// Fills a block's bytes that the program did not ask to be zeroed with a
// pattern, so that reading them is noticed.
constexpr uint8_t kUninitialised = 0xA5;

// The block behind a handle a program passed in; a stale handle or one of
// another kind makes the call at `where` say so.
GlobalBlock* BlockOf(HGLOBAL h, CallSite where = CallSite::current()) {
    GlobalBlock* b = HandleAs<GlobalBlock>(h, Kind::Global);
    if (!b) HandleWarnNotLive(h, Kind::Global, where);
    return b;
}

// Gives b room for cb bytes.  The bytes kept from before stay; the ones that
// come new (or come back after a shrink) are zero with GMEM_ZEROINIT and a
// pattern otherwise.  The block stays where it is when it does not grow past
// its buffer; it moves only when canMove allows.
bool ResizeBlock(GlobalBlock& b, DWORD cb, UINT flags, bool canMove) {
    if (cb > kGlobalMaxBlock) {
        NUBO_WARN(kernel, "%lu bytes is more than a block holds (%lu)", static_cast<unsigned long>(cb),
                  static_cast<unsigned long>(kGlobalMaxBlock));
        return false;
    }
    DWORD size = RoundedSize(cb == 0 ? 1 : cb);
    DWORD kept = std::min(b.size, size);
    if (size > b.capacity) {
        if (!canMove) return false;
        std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size]);
        if (!data) return false;
        if (kept) std::memcpy(data.get(), b.data.get(), kept);
        b.data = std::move(data);
        b.capacity = size;
    }
    std::memset(b.data.get() + kept, (flags & GMEM_ZEROINIT) ? 0 : kUninitialised, size - kept);
    b.requested = cb;
    b.size = size;
    return true;
}

}  // namespace

std::size_t GlobalLockCount(HGLOBAL h) {
    GlobalBlock* b = HandleAs<GlobalBlock>(h, Kind::Global);
    return b ? static_cast<std::size_t>(b->locks) : 0;
}

}  // namespace nubo

using namespace nubo;

HGLOBAL WINAPI GlobalAlloc(UINT fuAlloc, DWORD cbAlloc) {
    if (FailHere("GlobalAlloc")) return NULL;
    std::unique_ptr<GlobalBlock> b(new (std::nothrow) GlobalBlock);
    if (!b || !ResizeBlock(*b, cbAlloc, fuAlloc, true)) return NULL;
    b->flags = fuAlloc;
    return HandleAlloc(Kind::Global, std::move(b));
}

HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hglb, DWORD cbNewSize, UINT fuAlloc) {
    GlobalBlock* b = BlockOf(hglb);
    if (!b) return NULL;
    if (FailHere("GlobalReAlloc")) return NULL;
    if (fuAlloc & GMEM_MODIFY) {
        b->flags = (b->flags & ~(GMEM_MOVEABLE | GMEM_DISCARDABLE)) | (fuAlloc & (GMEM_MOVEABLE | GMEM_DISCARDABLE));
        return hglb;
    }
    // A locked block never moves: the pointer GlobalLock gave stays good
    // until GlobalUnlock.  (Win16 could move it behind the same selector; a
    // flat pointer cannot follow.)  So a locked block may shrink or grow
    // within its buffer, and nothing more.
    if (!ResizeBlock(*b, cbNewSize, fuAlloc, b->locks == 0)) return NULL;
    return hglb;
}

void FAR* WINAPI GlobalLock(HGLOBAL hglb) {
    GlobalBlock* b = BlockOf(hglb);
    if (!b) return nullptr;
    // Windows locks every valid block that was not discarded, and ours never
    // are: only a test that arms the failure sees a lock fail.
    if (FailHereWhenArmed("GlobalLock")) return nullptr;
    ++b->locks;
    return b->data.get();
}

BOOL WINAPI GlobalUnlock(HGLOBAL hglb) {
    GlobalBlock* b = BlockOf(hglb);
    if (!b) return FALSE;
    if (b->locks == 0) {
        NUBO_WARN(kernel, "block 0x%04X is not locked", hglb);
        return FALSE;
    }
    --b->locks;
    return b->locks > 0;
}

DWORD WINAPI GlobalSize(HGLOBAL hglb) {
    GlobalBlock* b = BlockOf(hglb);
    return b ? b->size : 0;
}

UINT WINAPI GlobalFlags(HGLOBAL hglb) {
    GlobalBlock* b = BlockOf(hglb);
    if (!b) return 0;
    return static_cast<UINT>((b->flags & GMEM_DISCARDABLE) | (b->locks & 0xFF));
}

HGLOBAL WINAPI GlobalFree(HGLOBAL hglb) {
    if (hglb == NULL) return NULL;
    if (HandleFree(hglb, Kind::Global)) return NULL;
    HandleWarnNotLive(hglb, Kind::Global);
    return hglb;
}

void WINAPI hmemcpy(void _huge* hpvDest, const void _huge* hpvSource, long cbCopy) {
    if (cbCopy <= 0 || !hpvDest || !hpvSource) return;
    std::memmove(hpvDest, hpvSource, static_cast<std::size_t>(cbCopy));
}
