// Deferred copies: a SRCCOPY over a whole bitmap out of a tracked pixmap
// is made only when the bitmap is first read, and only where it was not
// overwritten first.
//
// What makes this safe is knowing every change of the source: a tracked
// pixmap's owner reports changes it makes itself (GdiPixmapChanging) and
// its end (GdiUntrackPixmap); every GDI call that writes a pixmap makes the
// copies out of it first (MaterializeCopiesFrom); every GDI call that reads
// a bitmap, or writes it in a way that reads or leaves part of it, makes
// the bitmap's own copy first (MaterializePixels, MaterializePixelsForRop).
// The lists live in the GDI's state record (state.h).
#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/rect.h"
#include "platform/gdi/rop.h"
#include "platform/gdi/state.h"

#include <windows.h>

namespace nubo::gdi {
namespace {

bool Tracked(const Pixmap* pm) {
    const ProcessState& s = Process();
    return std::find(s.tracked, s.tracked + s.nTracked, pm) != s.tracked + s.nTracked;
}

void Unlist(BitmapObj* bm) {
    ProcessState& s = Process();
    BitmapObj** end = std::remove(s.deferred, s.deferred + s.nDeferred, bm);
    s.nDeferred = static_cast<int>(end - s.deferred);
}

}  // namespace

bool DeferCopy(DcObj& dst, const RECT& rc, const DcObj& src, int sx, int sy) {
    BitmapObj* bm = BitmapOf(dst);
    ProcessState& t = Process();
    if (!bm || !FastPathsOn()) return false;
    if (rc.left > 0 || rc.top > 0 || rc.right < bm->pm.cx || rc.bottom < bm->pm.cy) return false;
    if (!src.target || src.target == dst.target || !Tracked(src.target)) return false;
    // Whatever the bitmap held or waited for is overwritten whole.
    ForgetDeferredCopy(*bm);
    ForgetPendingMask(*bm);
    if (t.nDeferred == ProcessState::kMaxDeferred) return false;
    Deferred& d = bm->deferred;
    d.src = src.target;
    d.dx = sx - rc.left;
    d.dy = sy - rc.top;
    d.todo[0] = RECT{0, 0, bm->pm.cx, bm->pm.cy};
    d.nTodo = 1;
    bm->fBlank = false;  // every pixel is the copy's now
    t.deferred[t.nDeferred++] = bm;
    return true;
}

void MaterializeDeferredCopy(BitmapObj& bm) {
    Deferred& d = bm.deferred;
    if (!d.src) return;
    const Pixmap& s = *d.src;
    for (int i = 0; i < d.nTodo; ++i) {
        const RECT& r = d.todo[i];
        for (int y = r.top; y < r.bottom; ++y)
            RopRow(kSrcCopy, bm.pm.Row(y) + r.left, s.Row(y + d.dy) + (r.left + d.dx), 0, r.right - r.left);
    }
    d = Deferred{};
    Unlist(&bm);
}

void MaterializeCopiesFrom(const Pixmap* pm) {
    ProcessState& t = Process();
    for (int i = t.nDeferred; i-- > 0;)
        if (i < t.nDeferred && t.deferred[i]->deferred.src == pm) MaterializeDeferredCopy(*t.deferred[i]);
}

void TrimDeferredCopy(BitmapObj& bm, const RECT& rc) {
    Deferred& d = bm.deferred;
    if (!d.src) return;
    // Each rectangle less rc: up to four bands around their intersection.
    RECT left[Deferred::kMaxRects * 4];
    int n = 0;
    for (int i = 0; i < d.nTodo; ++i) {
        const RECT& r = d.todo[i];
        RECT x = RectIntersect(r, rc);
        if (RectEmpty(x)) {
            left[n++] = r;
            continue;
        }
        const RECT parts[4] = {{r.left, r.top, r.right, x.top},
                               {r.left, x.bottom, r.right, r.bottom},
                               {r.left, x.top, x.left, x.bottom},
                               {x.right, x.top, r.right, x.bottom}};
        for (const RECT& p : parts)
            if (!RectEmpty(p)) left[n++] = p;
    }
    if (n > Deferred::kMaxRects) {
        MaterializeDeferredCopy(bm);
        return;
    }
    std::copy(left, left + n, d.todo);
    d.nTodo = n;
    if (n == 0) ForgetDeferredCopy(bm);  // all of it overwritten: nothing to copy ever
}

void ForgetDeferredCopy(BitmapObj& bm) {
    if (!bm.deferred.src) return;
    bm.deferred = Deferred{};
    Unlist(&bm);
}

BitmapObj::~BitmapObj() {
    ForgetDeferredCopy(*this);
    ForgetPendingMask(*this);
}

}  // namespace nubo::gdi

namespace nubo {

void GdiTrackPixmap(const Pixmap* pm) {
    gdi::ProcessState& t = gdi::Process();
    if (!pm || gdi::Tracked(pm) || t.nTracked == gdi::ProcessState::kMaxTracked) return;
    t.tracked[t.nTracked++] = pm;
}

void GdiPixmapChanging(const Pixmap* pm) { gdi::MaterializeCopiesFrom(pm); }

void GdiUntrackPixmap(const Pixmap* pm) {
    if (!pm) return;
    gdi::MaterializeCopiesFrom(pm);
    gdi::ProcessState& t = gdi::Process();
    const Pixmap** end = std::remove(t.tracked, t.tracked + t.nTracked, pm);
    t.nTracked = static_cast<int>(end - t.tracked);
}

}  // namespace nubo
