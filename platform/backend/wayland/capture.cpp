// What the outputs showed as the saver started: wlr screencopy's copies,
// asked for at the start and taken into the saver's screen.

#include "platform/backend/wayland/impl.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace nubo {

namespace {

using Impl = WaylandBackend::Impl;

void FrameBuffer(void* data, zwlr_screencopy_frame_v1* frame, uint32_t format, uint32_t w, uint32_t h,
                 uint32_t stride) {
    auto* c = static_cast<Impl::Capture*>(data);
    bool known = format == WL_SHM_FORMAT_XRGB8888 || format == WL_SHM_FORMAT_ARGB8888 ||
                 format == WL_SHM_FORMAT_XBGR8888 || format == WL_SHM_FORMAT_ABGR8888;
    if (known && !c->haveFormat && w > 0 && h > 0 && stride >= w * 4) {
        c->haveFormat = true;
        c->format = format;
        c->w = int(w);
        c->h = int(h);
        c->stride = int(stride);
    }
    // Before version 3 no buffer_done follows: this one is all there is.
    if (zwlr_screencopy_frame_v1_get_version(frame) < 3) c->d->StartCopy(*c);
}
void FrameFlags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags) {
    static_cast<Impl::Capture*>(data)->yInvert = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
}
void FrameReady(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
    auto* c = static_cast<Impl::Capture*>(data);
    c->ok = c->done = true;
}
void FrameFailed(void* data, zwlr_screencopy_frame_v1*) { static_cast<Impl::Capture*>(data)->done = true; }
void FrameDamage(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void FrameDmabuf(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {}
void FrameBufferDone(void* data, zwlr_screencopy_frame_v1*) {
    auto* c = static_cast<Impl::Capture*>(data);
    c->d->StartCopy(*c);
}
const zwlr_screencopy_frame_v1_listener kFrameListener = {FrameBuffer, FrameFlags,  FrameReady,     FrameFailed,
                                                          FrameDamage, FrameDmabuf, FrameBufferDone};

}  // namespace

void Impl::StartCopy(Capture& c) {
    if (c.copying || c.done) return;
    c.copying = true;
    if (!c.haveFormat || !shm) {
        c.done = true;  // nothing we can read
        return;
    }
    c.bytes = size_t(c.stride) * size_t(c.h);
    // Its pages are made by the compositor as it writes them, not here.
    c.fd = MakeShmFile(c.bytes);
    if (c.fd >= 0) {
        c.map = mmap(nullptr, c.bytes, PROT_READ | PROT_WRITE, MAP_SHARED, c.fd, 0);
        if (c.map == MAP_FAILED) c.map = nullptr;
    }
    if (!c.map) {
        c.done = true;
        return;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, c.fd, int32_t(c.bytes));
    c.buffer = wl_shm_pool_create_buffer(pool, 0, c.w, c.h, c.stride, c.format);
    wl_shm_pool_destroy(pool);
    zwlr_screencopy_frame_v1_copy(c.frame, c.buffer);
    wl_display_flush(dpy);  // before anything else is done
}

// A captured output into the saver's screen, each saver pixel from the
// output pixel at its top left corner.
void Impl::TakeCapture(const Capture& c, uint32_t* pixels, int stride) {
    wl::Place p = c.out->Place();
    p.x -= span.x0;
    p.y -= span.y0;
    wl::Mapping m(p, c.w, c.h, n, span.cx, span.cy);
    const bool swap = c.format == WL_SHM_FORMAT_XBGR8888 || c.format == WL_SHM_FORMAT_ABGR8888;
    int x0 = std::max(0, p.x / n), x1 = std::min(span.cx, (p.x + p.w + n - 1) / n);
    int y0 = std::max(0, p.y / n), y1 = std::min(span.cy, (p.y + p.h + n - 1) / n);
    std::vector<int> col;
    bool straight = !swap;  // each saver pixel of the row from the same column
    for (int x = x0; x < x1; ++x) {
        col.push_back(m.EdgeX(x));
        straight = straight && col.back() == x - x0 && col.back() < c.w;
    }
    for (int y = y0; y < y1; ++y) {
        int r = m.EdgeY(y);
        if (r >= c.h || m.SaverY(r) != y) continue;
        if (c.yInvert) r = c.h - 1 - r;
        const auto* src =
            reinterpret_cast<const uint32_t*>(static_cast<const char*>(c.map) + size_t(r) * size_t(c.stride));
        uint32_t* dst = pixels + size_t(y) * size_t(stride);
        if (straight) {
            for (int x = x0; x < x1; ++x) dst[x] = src[x - x0] & 0xFFFFFFu;
            continue;
        }
        for (int x = x0; x < x1; ++x) {
            int b = col[size_t(x - x0)];
            if (b >= c.w || m.SaverX(b) != x) continue;
            uint32_t v = src[b];
            if (swap) v = ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
            dst[x] = v & 0xFFFFFFu;
        }
    }
}

// Asks for a copy of every output, the first thing after the registry: the
// compositor makes it with its next frame, and the start goes on meanwhile.
void Impl::RequestCaptures() {
    if (!screencopy) {
        std::fprintf(stderr,
                     "nubo: the compositor offers no screen copy (wlr screencopy); the saver starts on black\n");
        return;
    }
    for (auto& o : outputs) {
        auto c = std::make_unique<Capture>();
        c->d = this;
        c->out = o.get();
        c->frame = zwlr_screencopy_manager_v1_capture_output(screencopy, 0, o->wl);
        zwlr_screencopy_frame_v1_add_listener(c->frame, &kFrameListener, c.get());
        captures.push_back(std::move(c));
    }
}

// Waits for the copies asked for and the surfaces' first configure, and
// puts the copies into the saver's screen (black where none came).
void Impl::TakeCaptures(uint32_t* pixels, int stride) {
#ifdef MADV_POPULATE_WRITE
    // While the compositor makes the copies, their pages: then neither it
    // nor we fault them in one by one once the frame is drawn.
    for (auto& c : captures)
        if (c->map && !c->done) madvise(c->map, c->bytes, MADV_POPULATE_WRITE);
#endif
    bool all = DispatchEventsUntil(
        [&] {
            for (auto& c : captures)
                if (!c->done) return false;
            return true;
        },
        kSetupMs);
    bool shown = DispatchEventsUntil(
        [&] {
            for (auto& s : surfaces)
                if (!s->configured && !s->closed) return false;
            return true;
        },
        kSetupMs);
    if (!shown && !lost) {
        lost = true;  // the run ends at the first wait
        std::fprintf(stderr, "nubo: the Wayland display did not show our surfaces\n");
    }
    if (captures.empty()) return;
    bool failed = !all;
    for (auto& c : captures) {
        if (!c->ok) {
            failed = true;
            continue;
        }
        TakeCapture(*c, pixels, stride);
        // The copy becomes its surface's first buffer where it fits as one
        // (it holds what the surface is to show first): no buffer of the
        // output's size to make and fill before the first frame.
        const bool xrgb = c->format == WL_SHM_FORMAT_XRGB8888 || c->format == WL_SHM_FORMAT_ARGB8888;
        for (auto& sp : surfaces) {
            Surface& sf = *sp;
            if (sf.out != c->out || !sf.configured || sf.closed || sf.nbufs != 0 || !xrgb || c->yInvert ||
                !sf.map.OneToOne() || sf.map.BufferWidth() != c->w || sf.map.BufferHeight() != c->h ||
                c->stride != c->w * 4)
                continue;
            Buffer& b = sf.bufs[0];
            b = Buffer{};
            wl_shm_pool* pool = wl_shm_create_pool(shm, c->fd, int32_t(c->bytes));
            b.wl = wl_shm_pool_create_buffer(pool, 0, c->w, c->h, c->stride, WL_SHM_FORMAT_XRGB8888);
            wl_shm_pool_destroy(pool);
            wl_buffer_add_listener(b.wl, &wl::kBufferListener, &b);
            b.px = static_cast<uint32_t*>(c->map);
            b.bytes = c->bytes;
            b.w = c->w;
            b.h = c->h;
            c->map = nullptr;
            sf.nbufs = 1;
            sf.blank = false;
            break;
        }
    }
    FreeCaptures();
    if (failed) std::fprintf(stderr, "nubo: an output could not be captured; the saver starts on black there\n");
}

void Impl::FreeCaptures() {
    for (auto& c : captures) {
        zwlr_screencopy_frame_v1_destroy(c->frame);
        if (c->buffer) wl_buffer_destroy(c->buffer);
        if (c->map) munmap(c->map, c->bytes);
        if (c->fd >= 0) close(c->fd);
    }
    captures.clear();
}

}  // namespace nubo
