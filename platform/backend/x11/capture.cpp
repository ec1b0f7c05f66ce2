// What the screen showed as the saver started: the root window with its
// inferiors (or the host's window), read into the store and taken from there
// into the saver's screen.

#include "platform/backend/x11/impl.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace nubo {

using Impl = X11Backend::Impl;

// What `from` shows, into the store; what cannot be read stays black.  With
// shared memory the request only goes out here, through XCB, so that the
// server copies the screen while the platform starts: FinishCapture takes
// the reply, before the store is read or written.
void Impl::RequestCapture(::Window from) {
    if (useShm) {
        captureCookie = xcb_shm_get_image(XGetXCBConnection(dpy), xcb_drawable_t(from), 0, 0, uint16_t(winW),
                                          uint16_t(winH), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_shm_seg_t(shm.shmseg), 0);
        xcb_flush(XGetXCBConnection(dpy));
        capturing = true;
        return;
    }
    x11::g_lastError = 0;
    XGetSubImage(dpy, from, 0, 0, unsigned(winW), unsigned(winH), AllPlanes, ZPixmap, img, 0, 0);
    XSync(dpy, False);
    if (x11::g_lastError != 0) std::memset(img->data, 0, size_t(img->bytes_per_line) * size_t(winH));
}

void Impl::FinishCapture() {
    if (!capturing) return;
    capturing = false;
    xcb_generic_error_t* error = nullptr;
    xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(XGetXCBConnection(dpy), captureCookie, &error);
    if (reply) {
        // The server has made the pages: mapped here by one call, not one
        // fault a page as the capture is read (a hint; older kernels decline).
        madvise(img->data, size_t(img->bytes_per_line) * size_t(winH), MADV_POPULATE_WRITE);
    } else {
        std::memset(img->data, 0, size_t(img->bytes_per_line) * size_t(winH));
    }
    std::free(reply);
    std::free(error);
    // Events that came in with the reply wait in XCB: into Xlib's queue with
    // them, where Wait looks before it sleeps.
    XEventsQueued(dpy, QueuedAfterReading);
}

// The store as the saver's screen: the window pixel where each saver pixel
// begins.
void Impl::TakeCapture(uint32_t* pixels, int stride) {
    if (windowsMode) {
        // The real desktop shows around the windows: nothing to capture.
        return;
    }
    FinishCapture();
    // Window column of each saver column, worked out once.
    std::vector<int> col(static_cast<size_t>(cx));
    for (int x = 0; x < cx; ++x) col[size_t(x)] = std::min(EdgeX(x), winW - 1);
    const bool oneToOne = winW == cx && winH == cy;
    for (int y = 0; y < cy; ++y) {
        const char* row = StoreRow(std::min(EdgeY(y), winH - 1));
        uint32_t* dst = pixels + size_t(y) * size_t(stride);
        if (oneToOne && plainXrgb) {
            const uint32_t* src = reinterpret_cast<const uint32_t*>(row);
            for (int x = 0; x < cx; ++x) dst[x] = src[x] & 0xFFFFFFu;
        } else {
            for (int x = 0; x < cx; ++x) dst[x] = XrgbOfPixel(x11::LoadPixel(row, col[size_t(x)], pixelBytes));
        }
    }
}

}  // namespace nubo
