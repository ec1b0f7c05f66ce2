// The X11 backend: the Backend interface, the clock and the wait.

#include "platform/backend/x11/impl.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

namespace nubo {

using Impl = X11Backend::Impl;

uint64_t Impl::MonotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

int AutoScale(int cx, int cy) { return (cx > 2560 || cy > 1600) ? 2 : 1; }

bool ParseWindowId(const std::string& s, unsigned long* id) {
    if (s.empty() || s.size() > 12) return false;
    const char* p = s.c_str();
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        p += 2;
    }
    unsigned long long v = 0;
    for (; *p; ++p) {
        int digit;
        if (*p >= '0' && *p <= '9')
            digit = *p - '0';
        else if (base == 16 && *p >= 'a' && *p <= 'f')
            digit = *p - 'a' + 10;
        else if (base == 16 && *p >= 'A' && *p <= 'F')
            digit = *p - 'A' + 10;
        else
            return false;
        v = v * unsigned(base) + unsigned(digit);
        if (v > 0xFFFFFFFFull) return false;
    }
    if (v == 0) return false;
    *id = (unsigned long)v;
    return true;
}

X11Backend::X11Backend(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}
X11Backend::~X11Backend() = default;

std::unique_ptr<X11Backend> X11Backend::Open(const X11Options& options, std::string* err) {
    auto impl = std::make_unique<Impl>();
    if (!impl->OpenDisplay(options, err)) return nullptr;
    return std::unique_ptr<X11Backend>(new X11Backend(std::move(impl)));
}

std::string X11Backend::DisplayName() const { return DisplayString(d_->dpy); }
int X11Backend::ScreenWidth() const { return d_->cx; }
int X11Backend::ScreenHeight() const { return d_->cy; }
int X11Backend::StopCode() const { return d_->lost ? 1 : 0; }

void X11Backend::CaptureScreen(uint32_t* pixels, int stride) { d_->TakeCapture(pixels, stride); }

void X11Backend::Present(const uint32_t* pixels, int stride, const RECT& rc) { d_->DrawScreen(pixels, stride, rc); }

void X11Backend::TopLevelWindows(const TopLevel* list, int n) {
    if (d_->windowsMode) d_->ShowTopLevels(list, n);  // else one window covers the screen
}

bool X11Backend::BeginMove(uint32_t id, int x, int y) { return d_->BeginWindowMove(id, x, y); }

bool X11Backend::InitialCursor(int* x, int* y) { return d_->QueryPointerPosition(x, y); }
void X11Backend::WarpCursor(int x, int y) { d_->WarpPointerTo(x, y); }
void X11Backend::ShowCursor(bool visible) { d_->SetPointerCursor(visible); }

bool X11Backend::HoldsKeyboard() const { return !d_->ownWindow || d_->grabbedKeyboard; }

void X11Backend::Beep() {
    if (d_->hack) return;  // the host's screen
    XBell(d_->dpy, 0);
    XFlush(d_->dpy);
}

DWORD X11Backend::Now() { return DWORD(Impl::MonotonicMs()); }

WaitResult X11Backend::Wait(Deadline deadline, InputEvent* event) {
    Impl& d = *d_;
    d.FinishCapture();
    for (;;) {
        if ((d.endNote && *d.endNote) || d.gone || d.lost || d.hostUnblanked) return WaitResult::Stop;
        if (!d.events.empty()) {
            if (event) *event = d.events.front();
            d.events.pop_front();
            return WaitResult::Event;
        }
        if (d.windowsMode)
            d.SendTopWindows();
        else
            d.SendPendingRects();
        // The grabs once the first frame is on its way.
        if (d.grabbing) {
            d.grabbing = false;
            d.TakeGrabsOnceMapped();
            continue;
        }
        d.RetryGrabs();
        // What was read from the connection already; the connection itself
        // is read only when poll says something came, so a timer's tick
        // costs one poll and nothing more.
        // (Any other Xlib call would read the connection too.)  Every
        // request is flushed where it is made.
        if (QLength(d.dpy) > 0) {
            XEvent e;
            XNextEvent(d.dpy, &e);
            unsigned long before = NextRequest(d.dpy);
            d.DispatchEvent(e);
            if (NextRequest(d.dpy) != before) XFlush(d.dpy);  // what the event asked for (a raise, a move)
            continue;
        }
        int timeout = d.RaiseCoverWhenDue();
        if (deadline) {
            int32_t left = int32_t(*deadline - Now());
            if (left <= 0) return WaitResult::Timeout;
            timeout = timeout < 0 ? left : std::min(timeout, int(left));
        }
        if (int retry = d.GrabRetryWaitMs(); retry >= 0 && (timeout < 0 || retry < timeout)) timeout = retry;
        pollfd fds[2] = {{ConnectionNumber(d.dpy), POLLIN, 0}, {d.endFd, POLLIN, 0}};
        int r = poll(fds, d.endFd >= 0 ? 2 : 1, timeout);
        if (r < 0 && errno != EINTR) return WaitResult::Stop;
        if (r > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
            d.NoteLost();
            return WaitResult::Stop;
        }
        if (r > 0 && (fds[0].revents & POLLIN)) XEventsQueued(d.dpy, QueuedAfterReading);
    }
}

}  // namespace nubo
