// Presenting: each surface's buffers, the saver's screen drawn into them,
// and the commits.

#include "platform/backend/wayland/impl.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/backend/damage.h"

namespace nubo {

namespace {

using Impl = WaylandBackend::Impl;

void FrameDone(void* data, wl_callback* cb, uint32_t) {
    auto* s = static_cast<Impl::Surface*>(data);
    wl_callback_destroy(cb);
    if (s->frame == cb) s->frame = nullptr;
}
const wl_callback_listener kFrameDoneListener = {FrameDone};

void BufferRelease(void* data, wl_buffer*) { static_cast<Impl::Buffer*>(data)->busy = false; }

}  // namespace

namespace wl {

const wl_buffer_listener kBufferListener = {BufferRelease};

}  // namespace wl

// Shared memory of `bytes` for the compositor: a sealed-off anonymous file.
int Impl::MakeShmFile(size_t bytes) {
    int fd = memfd_create("nubo", MFD_CLOEXEC);
    if (fd < 0) return -1;
    if (ftruncate(fd, off_t(bytes)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool Impl::MakeBuffer(Surface& s, Buffer& b, int w, int h) {
    (void)s;
    b = Buffer{};
    b.w = w;
    b.h = h;
    b.bytes = size_t(w) * size_t(h) * 4u;
    int fd = MakeShmFile(b.bytes);
    if (fd < 0) return false;
    // Its pages made at once, in one call, not one fault at a time.
    void* p = mmap(nullptr, b.bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
    if (p == MAP_FAILED) {
        close(fd);
        return false;
    }
    b.px = static_cast<uint32_t*>(p);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32_t(b.bytes));
    b.wl = wl_shm_pool_create_buffer(pool, 0, w, h, w * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(b.wl, &wl::kBufferListener, &b);
    b.stale.push_back(RECT{0, 0, w, h});
    return true;
}

void Impl::FreeBuffer(Buffer& b) {
    if (b.wl) wl_buffer_destroy(b.wl);
    if (b.px) munmap(b.px, b.bytes);
    b = Buffer{};
}

// Buffers of the size the surface's scale asks for.  What was shown is
// carried over, each saver pixel from the old buffers into the new.
void Impl::FitBuffers(Surface& s) {
    if (s.closed || !s.configured) return;
    int want = 120;
    if (viewporter && s.preferred120 > 0)
        want = s.preferred120;
    else if (s.out)
        want = s.out->scale * 120;
    if (!viewporter) want = (want + 119) / 120 * 120;  // the buffer scale is an integer
    int bw, bh;
    wl::BufferSize(ViewWidth(s), ViewHeight(s), want, &bw, &bh);
    if (s.nbufs > 0 && bw == s.map.BufferWidth() && bh == s.map.BufferHeight()) return;
    wl::Mapping old = s.map;
    Buffer shown;
    if (s.nbufs > 0 && s.front >= 0) {
        shown = s.bufs[size_t(s.front)];
        s.bufs[size_t(s.front)] = Buffer{};
    }
    for (int i = 0; i < s.nbufs; ++i) FreeBuffer(s.bufs[size_t(i)]);
    s.nbufs = 0;
    s.back = s.front = -1;
    s.pending.clear();
    s.scale120 = want;
    s.map = MapOf(s, bw, bh);
    if (viewporter) {
        wp_viewport_set_destination(s.viewport, ViewWidth(s), ViewHeight(s));
    } else {
        wl_surface_set_buffer_scale(s.wl, want / 120);
    }
    // Nothing shown yet: the buffers come with the first drawing, which
    // draws it all.
    s.blank = !shown.px;
    Buffer* b = shown.px ? WritableBuffer(s) : nullptr;
    if (b && shown.px) {
        for (int y = 0; y < bh; ++y) {
            const int oy = std::min(old.EdgeY(s.map.SaverY(y)), shown.h - 1);
            const uint32_t* src = shown.px + size_t(oy) * size_t(shown.w);
            uint32_t* dst = b->px + size_t(y) * size_t(bw);
            for (int x = 0; x < bw; ++x) dst[x] = src[std::min(old.EdgeX(s.map.SaverX(x)), shown.w - 1)];
        }
    }
    if (b) {
        AddDamage(s.pending, RECT{0, 0, bw, bh}, bw, bh);
        NoteDrawing();  // the new buffers go out as drawing does
    }
    if (shown.px) {
        // Still the compositor's until it lets go; its memory is ours to drop.
        FreeBuffer(shown);
    }
}

// The buffer to write into: the one being written, else one the compositor
// does not hold (made when needed, up to three), first brought up to date:
// from the saver's screen where given and the surface shows it pixel for
// pixel, else from the buffer shown last.  From the screen, a rectangle that
// overlaps `drawing` (the buffer rectangle about to be drawn) goes with it
// in one copy of both, and *drawing is emptied: it is drawn.  (Outside the
// damage the screen is what the buffer shown last holds.)
Impl::Buffer* Impl::WritableBuffer(Surface& s, const uint32_t* screen, int stride, RECT* drawing) {
    if (s.back >= 0) return &s.bufs[size_t(s.back)];
    // The buffer shown last, where the compositor has let it go already (a
    // renderer that copies what it is given does): it misses nothing.
    if (s.front >= 0 && !s.bufs[size_t(s.front)].busy && s.bufs[size_t(s.front)].stale.empty()) {
        s.back = s.front;
        return &s.bufs[size_t(s.back)];
    }
    auto pick = [&] {
        for (int i = 0; i < s.nbufs; ++i)
            if (i != s.front && !s.bufs[size_t(i)].busy) return i;
        return -1;
    };
    int i = pick();
    if (i < 0 && s.nbufs > 0) {
        // A release may have come unread (the display is read at the ticks).
        DispatchEvents(0);
        if (s.back >= 0) return &s.bufs[size_t(s.back)];  // new buffers came meanwhile (FitBuffers)
        i = pick();
    }
    const int bw = s.map.BufferWidth(), bh = s.map.BufferHeight();
    if (i < 0 && s.nbufs < kMaxBuffers) {
        if (!MakeBuffer(s, s.bufs[size_t(s.nbufs)], bw, bh)) return nullptr;
        i = s.nbufs++;
    }
    if (i < 0 && !DispatchEventsUntil([&] { return (i = pick()) >= 0 || s.closed; }, kReleaseMs)) return nullptr;
    if (i < 0 || s.back >= 0) return s.back >= 0 ? &s.bufs[size_t(s.back)] : nullptr;
    Buffer& b = s.bufs[size_t(i)];
    if (screen && !s.window && s.map.OneToOne()) {
        const int dx = s.place.x, dy = s.place.y;
        auto copy = [&](const RECT& r) {
            for (LONG y = r.top; y < r.bottom; ++y)
                std::memcpy(b.px + size_t(y) * size_t(bw) + size_t(r.left),
                            screen + size_t(y + dy) * size_t(stride) + size_t(r.left + dx),
                            size_t(r.right - r.left) * 4u);
        };
        auto area = [](const RECT& r) { return int64_t(r.right - r.left) * int64_t(r.bottom - r.top); };
        RECT with = drawing ? *drawing : RECT{0, 0, 0, 0};
        for (const RECT& r : b.stale) {
            RECT u{std::min(r.left, with.left), std::min(r.top, with.top), std::max(r.right, with.right),
                   std::max(r.bottom, with.bottom)};
            if (drawing && area(u) <= area(r) + area(with))
                with = u;
            else
                copy(r);
        }
        if (drawing && area(with) > area(*drawing)) {
            copy(with);
            *drawing = RECT{0, 0, 0, 0};
        }
    } else if (s.front >= 0) {
        const Buffer& f = s.bufs[size_t(s.front)];
        for (const RECT& r : b.stale)
            for (LONG y = r.top; y < r.bottom; ++y)
                std::memcpy(b.px + size_t(y) * size_t(bw) + size_t(r.left),
                            f.px + size_t(y) * size_t(bw) + size_t(r.left), size_t(r.right - r.left) * 4u);
    }
    b.stale.clear();
    s.back = i;
    return &b;
}

// Commits what was written, on every surface whose last frame was shown.
void Impl::CommitDrawing(uint64_t now) {
    bool waiting = false;  // drawn, held back by a frame not yet shown
    bool committed = false;
    for (auto& sp : surfaces) {
        Surface& s = *sp;
        if (s.closed || s.back < 0 || s.pending.empty()) continue;
        if (s.frame) {
            waiting = true;
            continue;
        }
        Buffer& b = s.bufs[size_t(s.back)];
        wl_surface_attach(s.wl, b.wl, 0, 0);
        for (const RECT& r : s.pending) {
            if (compositorVersion >= 4)
                wl_surface_damage_buffer(s.wl, r.left, r.top, r.right - r.left, r.bottom - r.top);
            else
                wl_surface_damage(s.wl, 0, 0, INT32_MAX, INT32_MAX);
        }
        s.pending.clear();
        s.frame = wl_surface_frame(s.wl);
        wl_callback_add_listener(s.frame, &kFrameDoneListener, &s);
        wl_surface_commit(s.wl);
        b.busy = true;
        s.front = s.back;
        s.back = -1;
        answersDue = committed = true;
    }
    if (!waiting) drawn = false;
    if (waiting && drawn) drawnAt = now;  // counted again from here: the frame callback paces it
    // The saver's surfaces show from their first commit: the compositor
    // gives the keyboard focus then, or leaves it where it is.
    if (!keyboardChecked && !windowsMode && committed) {
        keyboardChecked = true;
        AskKeyboardCheck();
    }
    wl_display_flush(dpy);
}

// A rectangle of the saver's screen into the buffer being written of every
// surface it touches.
void Impl::DrawScreen(const uint32_t* pixels, int stride, const RECT& rcIn) {
    RECT rc{std::max<LONG>(rcIn.left, 0), std::max<LONG>(rcIn.top, 0), std::min<LONG>(rcIn.right, span.cx),
            std::min<LONG>(rcIn.bottom, span.cy)};
    if (!pixels || rc.left >= rc.right || rc.top >= rc.bottom || lost) return;
    for (auto& sp : surfaces) {
        Surface& s = *sp;
        if (s.closed || !s.configured) continue;
        if (!s.window) {
            DrawIntoSurface(s, pixels, stride, rc);
            continue;
        }
        if (s.nbufs == 0) continue;  // filled whole once configured
        // A window shows its own pixels, whatever lies above it on the screen.
        RECT in{std::max<LONG>(rc.left, s.rc.left) - s.rc.left, std::max<LONG>(rc.top, s.rc.top) - s.rc.top,
                std::min<LONG>(rc.right, s.rc.right) - s.rc.left, std::min<LONG>(rc.bottom, s.rc.bottom) - s.rc.top};
        if (s.src && in.left < in.right && in.top < in.bottom) DrawIntoSurface(s, s.src, s.srcStride, in);
    }
}

// A rectangle of what the surface shows (the saver's screen, or a window)
// into its buffer being written.
void Impl::DrawIntoSurface(Surface& s, const uint32_t* pixels, int stride, const RECT& rcIn) {
    {
        const wl::Mapping& m = s.map;
        // A saver surface's first drawing: all of it, from the screen.
        RECT rc = rcIn;
        if (s.blank && !s.window) rc = RECT{0, 0, span.cx, span.cy};  // the edges are clamped to the buffer
        s.blank = false;
        RECT out{m.EdgeX(rc.left), m.EdgeY(rc.top), m.EdgeX(rc.right), m.EdgeY(rc.bottom)};
        if (out.left >= out.right || out.top >= out.bottom) return;
        RECT todo = out;  // emptied when WritableBuffer copies it with what the buffer missed
        Impl::Buffer* b = WritableBuffer(s, s.window ? nullptr : pixels, stride, s.window ? nullptr : &todo);
        if (!b) return;
        // Again: what WritableBuffer read from the display may have changed the buffers' size.
        const RECT was = out;
        out = RECT{m.EdgeX(rc.left), m.EdgeY(rc.top), m.EdgeX(rc.right), m.EdgeY(rc.bottom)};
        const bool done = todo.left >= todo.right && std::memcmp(&was, &out, sizeof out) == 0;
        const int bw = m.BufferWidth();
        if (!done && m.OneToOne()) {
            const int dx = s.place.x, dy = s.place.y;  // saver pixel = buffer pixel + the place
            for (LONG y = out.top; y < out.bottom; ++y)
                std::memcpy(b->px + size_t(y) * size_t(bw) + size_t(out.left),
                            pixels + size_t(y + dy) * size_t(stride) + size_t(out.left + dx),
                            size_t(out.right - out.left) * 4u);
        } else if (!done) {
            for (LONG y = out.top; y < out.bottom; ++y) {
                const uint32_t* src = pixels + size_t(m.SaverY(int(y))) * size_t(stride);
                uint32_t* dst = b->px + size_t(y) * size_t(bw);
                int sx = m.SaverX(int(out.left));
                int next = m.EdgeX(sx + 1);
                for (LONG x = out.left; x < out.right; ++x) {
                    while (x >= next) next = m.EdgeX(++sx + 1);
                    dst[x] = src[sx];
                }
            }
        }
        AddDamage(s.pending, out, bw, m.BufferHeight());
        for (int i = 0; i < s.nbufs; ++i)
            if (i != s.back) AddDamage(s.bufs[size_t(i)].stale, out, bw, m.BufferHeight());
        NoteDrawing();
    }
}

}  // namespace nubo
