// The GDI's process state and its reset.
#include "platform/gdi/state.h"

#include "platform/gdi/gdi.h"
#include "platform/gdi/objects.h"

namespace nubo::gdi {

ProcessState& Process() {
    static ProcessState* s = new ProcessState;
    return *s;
}

}  // namespace nubo::gdi

namespace nubo {

void GdiReset() {
    using namespace gdi;
    ProcessState& s = Process();
    // Pixels still owed to live bitmaps are made now: after the reset nothing
    // remembers where they were to come from.
    while (s.nDeferred > 0) MaterializeDeferredCopy(*s.deferred[s.nDeferred - 1]);
    if (s.mask.bm) FlushPendingMask(*s.mask.bm);
    s = ProcessState{};
}

}  // namespace nubo
