// Presenting: the visual and its pixels, the screen store (in XShm where the
// server offers it), the drawing into it, and the rectangles sent from it
// with their completions.

#include "platform/backend/x11/impl.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace nubo {

using Impl = X11Backend::Impl;
using x11::HostIsLsb;
using x11::LoadPixel;
using x11::StorePixel;

namespace {

const char* VisualClassName(int c) {
    switch (c) {
    case StaticGray: return "StaticGray";
    case GrayScale: return "GrayScale";
    case StaticColor: return "StaticColor";
    case PseudoColor: return "PseudoColor";
    case TrueColor: return "TrueColor";
    case DirectColor: return "DirectColor";
    default: return "of an unknown class";
    }
}

}  // namespace

// Any TrueColor visual, its pixels packed by its masks into 1 to 4 bytes:
// depths 15 and 16 in two, 24 in three or four, 30 and 32 in four.
bool Impl::CheckVisual(const char* whose, std::string* err) {
    if (visual->c_class != TrueColor || !visual->red_mask || !visual->green_mask || !visual->blue_mask) {
        *err = std::string(whose) + " visual is " + VisualClassName(visual->c_class) + " of depth " +
               std::to_string(depth) + "; Nubo needs a TrueColor visual (of 15, 16, 24, 30 or 32 bits)";
        return false;
    }
    int n = 0, bpp = 0;
    if (XPixmapFormatValues* f = XListPixmapFormats(dpy, &n)) {
        for (int i = 0; i < n; ++i)
            if (f[i].depth == depth) bpp = f[i].bits_per_pixel;
        XFree(f);
    }
    if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        *err = "the display keeps depth " + std::to_string(depth) + " in " + std::to_string(bpp) +
               " bits a pixel; Nubo needs 8, 16, 24 or 32";
        return false;
    }
    pixelBytes = bpp / 8;
    red = x11::Channel(visual->red_mask);
    green = x11::Channel(visual->green_mask);
    blue = x11::Channel(visual->blue_mask);
    plainXrgb =
        pixelBytes == 4 && visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
    // A server of the other byte order cannot share our memory's layout.
    if (useShm && (ImageByteOrder(dpy) == LSBFirst) != HostIsLsb()) useShm = false;
    // The bits of the depth that no colour has are alpha (depth 32): opaque.
    const uint32_t planes = depth >= 32 ? ~0u : (1u << depth) - 1;
    opaque = planes & ~uint32_t(visual->red_mask | visual->green_mask | visual->blue_mask);
    return true;
}

bool Impl::MakeStore(int w, int h) {
    if (useShm) {
        img = XShmCreateImage(dpy, visual, unsigned(depth), ZPixmap, nullptr, &shm, unsigned(w), unsigned(h));
        if (img) {
            shm.shmid = shmget(IPC_PRIVATE, size_t(img->bytes_per_line) * size_t(h), IPC_CREAT | 0600);
            if (shm.shmid >= 0) {
                shm.shmaddr = img->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
                shm.readOnly = False;
                if (shm.shmaddr != reinterpret_cast<char*>(-1)) {
                    x11::g_lastError = 0;
                    XShmAttach(dpy, &shm);
                    XSync(dpy, False);
                    // Gone from the system once both sides let go, however we end.
                    shmctl(shm.shmid, IPC_RMID, nullptr);
                    if (x11::g_lastError == 0) return true;  // a new segment is all zeros
                    shmdt(shm.shmaddr);
                } else {
                    shmctl(shm.shmid, IPC_RMID, nullptr);
                }
            }
            img->data = nullptr;
            XDestroyImage(img);
            img = nullptr;
        }
        // A remote server, or one that cannot attach: send the pixels instead.
        useShm = false;
    }
    img = XCreateImage(dpy, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(w), unsigned(h), 32, 0);
    if (!img) return false;
    img->byte_order = HostIsLsb() ? LSBFirst : MSBFirst;
    img->data = static_cast<char*>(std::calloc(size_t(img->bytes_per_line) * size_t(h), 1));
    if (!img->data) {
        XDestroyImage(img);
        img = nullptr;
        return false;
    }
    return true;
}

void Impl::FreeStore() {
    if (!img) return;
    if (useShm) {
        XShmDetach(dpy, &shm);
        XSync(dpy, False);
        shmdt(shm.shmaddr);
        img->data = nullptr;
    }
    XDestroyImage(img);  // frees our own data
    img = nullptr;
}

// The window has a new size: a store of that size, with the saver's screen,
// which keeps its size, fitted to it.
void Impl::ResizeStore(int w, int h) {
    if (w == winW && h == winH) return;
    WaitCompletions();
    pending.clear();
    XImage* old = img;
    XShmSegmentInfo oldShm = shm;
    bool oldUseShm = useShm;
    int oldW = winW;
    int oldH = winH;
    img = nullptr;
    if (!MakeStore(w, h)) {
        // Keep showing what fits.
        img = old;
        shm = oldShm;
        useShm = oldUseShm;
        return;
    }
    winW = w;
    winH = h;
    for (int y = 0; y < h; ++y) {
        int sy = SrcY(y);
        int oy = std::min(int((int64_t(sy) * oldH + cy - 1) / cy), oldH - 1);
        const char* src = old->data + size_t(oy) * size_t(old->bytes_per_line);
        char* dst = StoreRow(y);
        for (int x = 0; x < w; ++x) {
            int ox = std::min(int((int64_t(SrcX(x)) * oldW + cx - 1) / cx), oldW - 1);
            StorePixel(dst, x, pixelBytes, LoadPixel(src, ox, pixelBytes));
        }
    }
    if (oldUseShm) {
        XShmDetach(dpy, &oldShm);
        XSync(dpy, False);
        shmdt(oldShm.shmaddr);
        old->data = nullptr;
    }
    XDestroyImage(old);
    AddPendingRect(RECT{0, 0, winW, winH});
}

// Usually the completions came long ago and sit in the queue.  Else one round
// trip brings every completion the server will ever send for what it has
// done: a put that failed (the host destroyed its window) sends none, and
// must not be waited for.
void Impl::WaitCompletions() {
    XEvent e;
    while (outstanding > 0 && XCheckTypedEvent(dpy, completionType, &e)) --outstanding;
    if (outstanding == 0) return;
    XSync(dpy, False);
    while (outstanding > 0 && XCheckTypedEvent(dpy, completionType, &e)) --outstanding;
    outstanding = 0;
}

void Impl::AddPendingRect(RECT rc) { AddDamage(pending, rc, winW, winH); }

void Impl::SendPendingRects() {
    if (pending.empty() || gone) {
        pending.clear();
        return;
    }
    for (const RECT& r : pending) {
        unsigned w = unsigned(r.right - r.left), h = unsigned(r.bottom - r.top);
        if (r.left == 0 && r.top == 0 && int(w) == winW && int(h) == winH) wholePutSerial = NextRequest(dpy);
        if (useShm) {
            XShmPutImage(dpy, win, gc, img, int(r.left), int(r.top), int(r.left), int(r.top), w, h, True);
            ++outstanding;
        } else {
            XPutImage(dpy, win, gc, img, int(r.left), int(r.top), int(r.left), int(r.top), w, h);
        }
    }
    pending.clear();
    XFlush(dpy);
}

// An Expose is answered from the store.  Our window has no background: until
// the platform first presents, the screen under it still shows the capture
// the store holds.  And an exposure from before a put of the whole window was
// made good by that put.
void Impl::NoteExpose(const XExposeEvent& e) {
    if (ownWindow && !presented) return;
    if (int32_t(e.serial - wholePutSerial) < 0) return;
    AddPendingRect(RECT{e.x, e.y, e.x + e.width, e.y + e.height});
}

// The damaged rectangle of the saver's screen into the store, each saver
// pixel as a block of window pixels; sent by the next Wait.
void Impl::DrawScreen(const uint32_t* pixels, int stride, const RECT& rcIn) {
    RECT rc{std::max<LONG>(rcIn.left, 0), std::max<LONG>(rcIn.top, 0), std::min<LONG>(rcIn.right, cx),
            std::min<LONG>(rcIn.bottom, cy)};
    if (windowsMode) {
        DrawTopWindows(rc);
        return;
    }
    if (!pixels || rc.left >= rc.right || rc.top >= rc.bottom) return;
    FinishCapture();
    presented = true;
    // The server may still be reading the store.
    WaitCompletions();
    if (cx > winW || cy > winH) {
        DrawShrunkScreen(pixels, stride, rc);
        return;
    }
    RECT out{EdgeX(rc.left), EdgeY(rc.top), EdgeX(rc.right), EdgeY(rc.bottom)};
    const bool oneToOne = winW == cx && winH == cy;
    for (int y = out.top; y < out.bottom; ++y) {
        const uint32_t* src = pixels + size_t(oneToOne ? y : SrcY(y)) * size_t(stride);
        if (pixelBytes != 4) {
            char* row = StoreRow(y);
            for (int x = out.left; x < out.right; ++x)
                StorePixel(row, x, pixelBytes, PixelOfXrgb(src[oneToOne ? x : SrcX(x)]));
            continue;
        }
        uint32_t* dst = StoreRow32(y);
        if (oneToOne && plainXrgb && !opaque) {
            std::memcpy(dst + out.left, src + out.left, size_t(out.right - out.left) * sizeof(uint32_t));
        } else if (oneToOne) {
            for (int x = out.left; x < out.right; ++x) dst[x] = PixelOfXrgb(src[x]);
        } else {
            for (int x = out.left, sx = rc.left, next = EdgeX(rc.left + 1); x < out.right; ++x) {
                if (x >= next) next = EdgeX(++sx + 1);
                dst[x] = PixelOfXrgb(src[sx]);
            }
        }
    }
    AddPendingRect(out);
}

// The saver's screen into a smaller window (a preview): each window pixel
// is the mean of the saver pixels it stands for, so that thin marks and
// edges shrink to fainter ones instead of coming and going.  Along an axis
// that is not smaller, the box is the one pixel that window pixel shows.
void Impl::DrawShrunkScreen(const uint32_t* pixels, int stride, const RECT& rc) {
    const RECT out{LONG(int64_t(rc.left) * winW / cx), LONG(int64_t(rc.top) * winH / cy), EdgeX(rc.right),
                   EdgeY(rc.bottom)};
    auto box = [](int d, int from, int to, int size) {
        int a = int(int64_t(d) * from / to), b = int(int64_t(d + 1) * from / to);
        return std::pair<int, int>{a, std::min(size, std::max(a + 1, b))};
    };
    for (int y = out.top; y < out.bottom; ++y) {
        const auto [y0, y1] = box(y, cy, winH, cy);
        char* row = StoreRow(y);
        for (int x = out.left; x < out.right; ++x) {
            const auto [x0, x1] = box(x, cx, winW, cx);
            uint64_t r = 0, g = 0, b = 0;
            for (int sy = y0; sy < y1; ++sy) {
                const uint32_t* src = pixels + size_t(sy) * size_t(stride);
                for (int sx = x0; sx < x1; ++sx) {
                    r += (src[sx] >> 16) & 0xFF;
                    g += (src[sx] >> 8) & 0xFF;
                    b += src[sx] & 0xFF;
                }
            }
            const uint64_t n = uint64_t(y1 - y0) * uint64_t(x1 - x0);
            StorePixel(row, x, pixelBytes, PixelOfXrgb(uint32_t((r / n) << 16 | (g / n) << 8 | (b / n))));
        }
    }
    AddPendingRect(out);
}

}  // namespace nubo
