// Deferred copies: a SRCCOPY over a whole bitmap out of a tracked pixmap
// is made only when the bitmap is first read, and only where it was not
// overwritten first.
//
// What makes this safe is knowing every change of the source: a tracked
// pixmap's owner reports changes it makes itself (GdiPixmapChanging) and
// its end (GdiUntrackPixmap); every GDI call that writes a pixmap settles
// the copies out of it first (SettleFrom); every GDI call that reads a
// bitmap, or writes it in a way that reads or leaves part of it, settles
// the bitmap's own copy first (Ready, ReadyFor).  The tables are plain
// arrays, so that they outlive every object that may still name them at
// the end of the process.
#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/rop.h"

#include <windows.h>

namespace nubo::gdi {
namespace {

constexpr int kMaxTracked = 64;
constexpr int kMaxDeferred = 8;

struct Tables {
    const Pixmap* tracked[kMaxTracked];
    int nTracked;
    BitmapObj* deferred[kMaxDeferred];  // the bitmaps with a copy to make
    int nDeferred;
};

Tables& tables() {
    static Tables t{};
    return t;
}

bool Tracked(const Pixmap* pm) {
    const Tables& t = tables();
    return std::find(t.tracked, t.tracked + t.nTracked, pm) != t.tracked + t.nTracked;
}

void Unlist(BitmapObj* bm) {
    Tables& t = tables();
    BitmapObj** end = std::remove(t.deferred, t.deferred + t.nDeferred, bm);
    t.nDeferred = static_cast<int>(end - t.deferred);
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

bool Defer(DcObj& dst, const RECT& rc, const DcObj& src, int sx, int sy) {
    BitmapObj* bm = BitmapOf(dst);
    Tables& t = tables();
    if (!bm || !FastPathsOn()) return false;
    if (rc.left > 0 || rc.top > 0 || rc.right < bm->pm.cx || rc.bottom < bm->pm.cy) return false;
    if (!src.target || src.target == dst.target || !Tracked(src.target)) return false;
    // Whatever the bitmap held or waited for is overwritten whole.
    Drop(*bm);
    DropMask(*bm);
    if (t.nDeferred == kMaxDeferred) return false;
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

void Settle(BitmapObj& bm) {
    Deferred& d = bm.deferred;
    if (!d.src) return;
    const Pixmap& s = *d.src;
    for (int i = 0; i < d.nTodo; ++i) {
        const RECT& r = d.todo[i];
        for (int y = r.top; y < r.bottom; ++y)
            RopRow(0xCC, bm.pm.Row(y) + r.left, s.Row(y + d.dy) + (r.left + d.dx), 0, r.right - r.left);
    }
    d = Deferred{};
    Unlist(&bm);
}

void SettleFrom(const Pixmap* pm) {
    Tables& t = tables();
    for (int i = t.nDeferred; i-- > 0;)
        if (i < t.nDeferred && t.deferred[i]->deferred.src == pm) Settle(*t.deferred[i]);
}

void Overwritten(BitmapObj& bm, const RECT& rc) {
    Deferred& d = bm.deferred;
    if (!d.src) return;
    // Each rectangle less rc: up to four bands around their intersection.
    RECT left[Deferred::kMaxRects * 4];
    int n = 0;
    for (int i = 0; i < d.nTodo; ++i) {
        const RECT& r = d.todo[i];
        RECT x{std::max(r.left, rc.left), std::max(r.top, rc.top), std::min(r.right, rc.right),
               std::min(r.bottom, rc.bottom)};
        if (Empty(x)) {
            left[n++] = r;
            continue;
        }
        const RECT parts[4] = {{r.left, r.top, r.right, x.top},
                               {r.left, x.bottom, r.right, r.bottom},
                               {r.left, x.top, x.left, x.bottom},
                               {x.right, x.top, r.right, x.bottom}};
        for (const RECT& p : parts)
            if (!Empty(p)) left[n++] = p;
    }
    if (n > Deferred::kMaxRects) {
        Settle(bm);
        return;
    }
    std::copy(left, left + n, d.todo);
    d.nTodo = n;
    if (n == 0) Drop(bm);  // all of it overwritten: nothing to copy ever
}

void Drop(BitmapObj& bm) {
    if (!bm.deferred.src) return;
    bm.deferred = Deferred{};
    Unlist(&bm);
}

BitmapObj::~BitmapObj() {
    Drop(*this);
    DropMask(*this);
}

}  // namespace nubo::gdi

namespace nubo {

void GdiTrackPixmap(const Pixmap* pm) {
    gdi::Tables& t = gdi::tables();
    if (!pm || gdi::Tracked(pm) || t.nTracked == gdi::kMaxTracked) return;
    t.tracked[t.nTracked++] = pm;
}

void GdiPixmapChanging(const Pixmap* pm) { gdi::SettleFrom(pm); }

void GdiUntrackPixmap(const Pixmap* pm) {
    if (!pm) return;
    gdi::SettleFrom(pm);
    gdi::Tables& t = gdi::tables();
    const Pixmap** end = std::remove(t.tracked, t.tracked + t.nTracked, pm);
    t.nTracked = static_cast<int>(end - t.tracked);
}

}  // namespace nubo
