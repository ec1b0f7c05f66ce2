// The Wayland backend: the Backend interface, the clock and the wait.

#include "platform/backend/wayland/impl.h"

#include <time.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace nubo {

using Impl = WaylandBackend::Impl;

uint64_t Impl::MonotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

WaylandBackend::WaylandBackend(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}
WaylandBackend::~WaylandBackend() = default;

std::unique_ptr<WaylandBackend> WaylandBackend::Open(const WaylandOptions& options, std::string* err) {
    auto impl = std::make_unique<Impl>();
    if (!impl->OpenDisplay(options, err)) {
        if (err->empty()) *err = "lost the connection to Wayland display " + impl->name;
        return nullptr;
    }
    return std::unique_ptr<WaylandBackend>(new WaylandBackend(std::move(impl)));
}

std::string WaylandBackend::DisplayName() const { return d_->name; }
int WaylandBackend::ScreenWidth() const { return d_->span.cx; }
int WaylandBackend::ScreenHeight() const { return d_->span.cy; }

// Taken once, by the platform's start.  Nothing is drawn into the surfaces
// yet: their first drawing (the saver's window shown over the desktop)
// fills them from the whole composed screen, so what the saver has not
// drawn shows the desktop as it was.
void WaylandBackend::CaptureScreen(uint32_t* pixels, int stride) {
    Impl& d = *d_;
    d.TakeCaptures(pixels, stride);
}

void WaylandBackend::Present(const uint32_t* pixels, int stride, const RECT& rc) { d_->DrawScreen(pixels, stride, rc); }

void WaylandBackend::TopLevelWindows(const TopLevel* list, int n) {
    if (d_->windowsMode && !d_->lost) d_->ShowTopLevels(list, n);
}

bool WaylandBackend::BeginMove(uint32_t id, int x, int y) { return d_->BeginWindowMove(id, x, y); }

DWORD WaylandBackend::Now() { return DWORD(Impl::MonotonicMs()); }

WaitResult WaylandBackend::Wait(Deadline deadline, InputEvent* event) {
    Impl& d = *d_;
    for (;;) {
        if ((d.endNote && *d.endNote) || d.lost || d.gone) return WaitResult::Stop;
        if (!d.events.empty()) {
            if (event) *event = d.events.front();
            d.events.pop_front();
            return WaitResult::Event;
        }
        DWORD now = Now();
        uint32_t repeatAt;
        if (d.kb.NextRepeat(&repeatAt) && TickReached(now, repeatAt)) {
            d.kb.AppendRepeats(now, &d.events);
            continue;
        }
        int timeout = -1;
        if (deadline) timeout = std::max(0, int(int32_t(*deadline - now)));
        if (d.kb.NextRepeat(&repeatAt)) {
            int left = std::max(0, int(int32_t(repeatAt - now)));
            timeout = timeout < 0 ? left : std::min(timeout, left);
        }
        // What was drawn goes out when the program is about to sleep: one
        // commit and one flush a step.  (A program that only ever polls has
        // its drawing committed after Impl::kCommitMs.)
        const uint64_t nowMs = Impl::MonotonicMs();
        if (d.drawn && (timeout != 0 || nowMs - d.drawnAt >= Impl::kCommitMs)) d.CommitDrawing(nowMs);
        // The answers to a commit wait for the deadline when it is near (not
        // while a key is held: its release must be seen before it repeats).
        const bool quiet = d.answersDue && timeout > 0 && timeout <= Impl::kQuietMs && !d.kb.NextRepeat(&repeatAt);
        d.DispatchEvents(timeout, !quiet);
        // The deadline came: no second look at the display (DispatchEvents read it).
        if (deadline && TickReached(Now(), *deadline) && d.events.empty() && !d.lost && !d.gone &&
            !(d.endNote && *d.endNote))
            return WaitResult::Timeout;
    }
}

int WaylandBackend::StopCode() const { return d_->lost ? 1 : 0; }

bool WaylandBackend::InitialCursor(int* x, int* y) {
    if (!d_->havePos) return false;
    *x = d_->curX;
    *y = d_->curY;
    return true;
}

// No Wayland client moves the pointer: the platform's cursor is where the
// program put it, and buttons say so, until the pointer really moves.
void WaylandBackend::WarpCursor(int x, int y) {
    d_->curX = std::clamp(x, 0, std::max(d_->span.cx - 1, 0));
    d_->curY = std::clamp(y, 0, std::max(d_->span.cy - 1, 0));
}

bool WaylandBackend::HoldsKeyboard() const { return d_->SaverHasKeyboard(); }

void WaylandBackend::ShowCursor(bool visible) {
    d_->cursorVisible = visible;
    d_->SetPointerCursor();
}

}  // namespace nubo
