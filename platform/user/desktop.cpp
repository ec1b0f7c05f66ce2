// The desktop picture: what the screen showed when the platform started, and
// shows wherever no window lies.
//
// A full screen of pixels is the largest thing the platform holds, and while
// a screen saver runs no pixel of the desktop shows.  So the picture is kept
// packed as runs of one colour along each row when that is much smaller
// (pictures drawn of rectangles, as the headless backend's built-in one,
// pack to a few hundred KB), and unpacked only while the desktop is the
// whole screen and must be presented from.  Windows' stores and the
// composition are filled from the runs directly; the first window that
// covers the screen takes the unpacked pixels' memory for its store.  A picture that does not
// pack (a photograph) is kept as it is.
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/user/internal.h"

#include <windows.h>

namespace nubo::user {

namespace {

// Packed is worth it below an eighth of the pixels.
constexpr std::size_t kPackRatio = 8;

// Packs the pixels as (length, colour) pairs, row by row; false (and
// nothing kept) when the runs would not be much smaller.
bool Pack(Desktop& d) {
    const Pixmap& pm = d.pixels;
    std::size_t limit = pm.px.size() / kPackRatio;
    std::vector<uint32_t> runs;
    std::vector<std::size_t> rows;
    rows.reserve(static_cast<std::size_t>(pm.cy) + 1);
    for (int y = 0; y < pm.cy; ++y) {
        rows.push_back(runs.size());
        const uint32_t* row = pm.Row(y);
        for (int x = 0; x < pm.cx;) {
            int n = 1;
            while (x + n < pm.cx && row[x + n] == row[x]) ++n;
            runs.push_back(static_cast<uint32_t>(n));
            runs.push_back(row[x]);
            if (runs.size() > limit) return false;
            x += n;
        }
    }
    rows.push_back(runs.size());
    runs.shrink_to_fit();
    d.runs = std::move(runs);
    d.rows = std::move(rows);
    d.packed = true;
    return true;
}

// n pixels of one colour, four at a time.
void FillPixels(uint32_t* out, int n, uint32_t c) {
    using Quad = uint32_t __attribute__((vector_size(16)));
    const Quad q = Quad{} + c;
    int i = 0;
    for (; i + 4 <= n; i += 4) std::memcpy(out + i, &q, sizeof q);
    for (; i < n; ++i) out[i] = c;
}

// Pixels [x0, x1) of row y out of the runs, into out.
void UnpackRow(const Desktop& d, int y, int x0, int x1, uint32_t* out) {
    std::size_t i = d.rows[static_cast<std::size_t>(y)], end = d.rows[static_cast<std::size_t>(y) + 1];
    int x = 0;
    for (; i < end && x < x1; i += 2) {
        int n = static_cast<int>(d.runs[i]);
        int from = std::max(x, x0), to = std::min(x + n, x1);
        if (from < to) FillPixels(out + (from - x0), to - from, d.runs[i + 1]);
        x += n;
    }
}

}  // namespace

void DesktopTake(Desktop& d, Pixmap&& pixels) {
    d = Desktop{};
    d.cx = pixels.cx;
    d.cy = pixels.cy;
    d.pixels = std::move(pixels);
    // Packed, the pixels stay until a window's store takes their memory
    // (DesktopSpare) or nothing of the desktop shows (DesktopHidden).
    Pack(d);
}

void DesktopTakeLater(Desktop& d, Pixmap&& pixels, Backend& backend) {
    d = Desktop{};
    d.cx = pixels.cx;
    d.cy = pixels.cy;
    d.pixels = std::move(pixels);
    d.capture = d.cx > 0 && d.cy > 0 ? &backend : nullptr;
}

void DesktopReady(Desktop& d) {
    Backend* b = std::exchange(d.capture, nullptr);
    if (!b) return;
    b->CaptureScreen(d.pixels.px.data(), d.pixels.cx);
    Pack(d);
}

void DesktopCopy(Desktop& d, const RECT& rc, Pixmap& dst, int dx, int dy) {
    DesktopReady(d);
    RECT r = RectIntersect(rc, RECT{0, 0, d.cx, d.cy});
    if (RectEmpty(r)) return;
    std::size_t n = static_cast<std::size_t>(r.right - r.left);
    bool unpacked = !d.pixels.px.empty();
    if (!unpacked && !d.packed) return;
    for (int y = r.top; y < r.bottom; ++y) {
        uint32_t* out = dst.Row(y + dy) + (r.left + dx);
        if (unpacked) {
            std::memcpy(out, d.pixels.Row(y) + r.left, n * sizeof(uint32_t));
        } else {
            UnpackRow(d, y, r.left, r.right, out);
        }
    }
}

const Pixmap& DesktopPixels(Desktop& d) {
    DesktopReady(d);
    if (d.packed && d.pixels.px.empty() && d.cx > 0 && d.cy > 0) {
        Pixmap pm(d.cx, d.cy);
        DesktopCopy(d, RECT{0, 0, d.cx, d.cy}, pm, 0, 0);
        d.pixels = std::move(pm);
    }
    return d.pixels;
}

void DesktopHidden(Desktop& d) {
    DesktopReady(d);
    if (d.packed) d.pixels = Pixmap();
}

Pixmap DesktopSpare(Desktop& d, int cx, int cy, bool* desktop) {
    DesktopReady(d);
    *desktop = d.packed && d.pixels.cx == cx && d.pixels.cy == cy && d.pixels.Valid() && cx > 0 && cy > 0;
    return *desktop ? std::exchange(d.pixels, Pixmap()) : Pixmap(cx, cy);
}

}  // namespace nubo::user
