// Starting and stopping our Windows over a backend, and the window system's
// one state record.
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/backend.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/kernel.h"
#include "platform/user/controls.h"
#include "platform/user/internal.h"
#include "platform/user/user.h"

#include <windows.h>

namespace nubo {
namespace user {

// The one record (internal.h); resets assign it a fresh State.
State& UserState() {
    static State s;
    return s;
}

DWORD Now() {
    Backend* b = UserState().backend;
    return b ? b->Now() : GetTickCount();
}

}  // namespace user

using namespace user;

void PlatformStart(Backend& backend) {
    UserReset();
    State& s = UserState();
    s = State{};
    s.backend = &backend;
    SetTickSource([&backend] { return backend.Now(); });

    int cx = backend.ScreenWidth() > 0 ? backend.ScreenWidth() : 0;
    int cy = backend.ScreenHeight() > 0 ? backend.ScreenHeight() : 0;
    s.cxScreen = cx;
    s.cyScreen = cy;
    // The screen as it was, taken when it is first needed: a real display
    // copies it while the platform and the program start.
    DesktopTakeLater(s.desktop, Pixmap(cx, cy), backend);
    // No window yet: the desktop is the screen (compose.cpp), no copy.
    s.cursor = POINT{cx / 2, cy / 2};
    if (int x, y; cx > 0 && cy > 0 && backend.InitialCursor(&x, &y))
        s.cursor = POINT{std::clamp(x, 0, cx - 1), std::clamp(y, 0, cy - 1)};
    s.hCursor = StockArrow();
    RegisterControlClasses();
}

void PlatformStop() {
    State& s = UserState();
    if (!s.backend) return;
    UserReset();
    KernelReset();
    s = State{};  // unbound from the display too
    GdiReset();
}

Backend* PlatformBackend() { return UserState().backend; }

// ---- low memory for pointers in lParam ----

namespace {

constexpr std::size_t kLowSize = 4u << 20;

struct LowArena {
    unsigned char* base = nullptr;
    std::size_t top = 0;
    std::vector<std::pair<std::size_t, bool>> blocks;  // offset, still in use
};

// Outlives every reset: one mapping for the whole process (see internal.h).
LowArena& LowMemory() {
    static LowArena a;
    if (!a.base) {
        void* p = MAP_FAILED;
#ifdef MAP_32BIT
        p = mmap(nullptr, kLowSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
#endif
        // Elsewhere, ask for an address low enough, and check what we got.
        for (uintptr_t hint = 0x10000000u; p == MAP_FAILED && hint < 0x70000000u; hint += 0x08000000u) {
            void* q = mmap(reinterpret_cast<void*>(hint), kLowSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                           -1, 0);
            if (q == MAP_FAILED) continue;
            if (reinterpret_cast<uintptr_t>(q) + kLowSize <= 0x7FFFFFFFu) {
                p = q;
            } else {
                munmap(q, kLowSize);
            }
        }
        if (p != MAP_FAILED && reinterpret_cast<uintptr_t>(p) + kLowSize <= 0x7FFFFFFFu)
            a.base = static_cast<unsigned char*>(p);
    }
    return a;
}

}  // namespace

void* UserLowAlloc(std::size_t size) {
    LowArena& a = LowMemory();
    if (!a.base) return nullptr;
    std::size_t need = (size + 15) & ~static_cast<std::size_t>(15);
    if (need == 0) need = 16;
    if (need > kLowSize - a.top) return nullptr;
    void* p = a.base + a.top;
    a.blocks.emplace_back(a.top, true);
    a.top += need;
    std::memset(p, 0, need);
    return p;
}

void UserLowFree(void* p) {
    LowArena& a = LowMemory();
    if (!p || !a.base) return;
    auto off = static_cast<std::size_t>(static_cast<unsigned char*>(p) - a.base);
    for (auto& b : a.blocks)
        if (b.first == off) b.second = false;
    while (!a.blocks.empty() && !a.blocks.back().second) {
        a.top = a.blocks.back().first;
        a.blocks.pop_back();
    }
}

LPARAM UserLParamFromPointer(const void* p) {
    auto v = reinterpret_cast<uintptr_t>(p);
    return v <= 0x7FFFFFFFu ? static_cast<LPARAM>(v) : 0;
}

void* UserPointerFromLParam(LPARAM lParam) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<DWORD>(lParam)));
}

}  // namespace nubo
