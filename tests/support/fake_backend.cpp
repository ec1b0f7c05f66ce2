/*
 * Scripted input enters through Key, Move and Button, which build an InputEvent and queue it with
 * At; Wait takes from the front of that queue. Nothing sorts the queue, so a script must be added
 * in time order. CaptureScreen and Present both write `shown`, which therefore holds the desktop
 * overlaid with what was presented since the last capture.
 */
#include "tests/support/fake_backend.h"

namespace nubo::test {

FakeBackend::FakeBackend(int cx, int cy, DesktopFn desktop, DWORD start)
    : width(cx), height(cy), now(start), shown(cx, cy), desktop_(desktop ? std::move(desktop) : SpeckledOn(0x336699)) {}

Pixmap FakeBackend::DesktopPicture() const {
    Pixmap p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.At(x, y) = Desktop(x, y);
    return p;
}

void FakeBackend::CaptureScreen(uint32_t* pixels, int stride) {
    // The count is tested before it is raised, so only the first capture records the size.
    if (captures++ == 0) presentedAtCapture = presented.size();
    shown = DesktopPicture();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels[y * stride + x] = shown.At(x, y);
}

void FakeBackend::Present(const uint32_t* pixels, int stride, const RECT& rc) {
    presented.push_back(rc);
    // The right and bottom edges are exclusive; rc must lie within the screen, as nothing clips it
    // here.
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x) shown.At(x, y) = pixels[y * stride + x];
}

WaitResult FakeBackend::Wait(Deadline deadline, InputEvent* event) {
    waits.push_back(deadline);
    const bool haveEvent = !events.empty() && (!deadline || TickReached(*deadline, events.front().first));
    if (stopAt) {
        const Deadline next = haveEvent ? Deadline(events.front().first) : deadline;
        // With the clock at 1000, a deadline of 1500 and stopAt 1200, the clock goes to 1200 and
        // the event, if there is one, stays queued.
        if (!next || TickReached(*next, stopAt)) {
            if (!TickReached(now, stopAt)) now = stopAt;
            return WaitResult::Stop;
        }
    }
    if (haveEvent) {
        // An event whose time has passed is delivered late; the clock never turns back for it.
        if (!TickReached(now, events.front().first)) now = events.front().first;
        *event = events.front().second;
        events.pop_front();
        return WaitResult::Event;
    }
    // This wait is already counted. Events return above, so the limit does not hold them back.
    if (!deadline || waits.size() > maxWaits) return WaitResult::Stop;
    if (!TickReached(now, *deadline)) now = *deadline;
    return WaitResult::Timeout;
}

void FakeBackend::Key(DWORD t, WORD vk, bool down, bool alt) {
    InputEvent e;
    e.type = down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
    e.vk = vk;
    e.alt = alt;
    At(t, e);
}

void FakeBackend::KeyPress(DWORD t, WORD vk) {
    Key(t, vk, true);
    Key(t, vk, false);
}

void FakeBackend::Move(DWORD t, int x, int y) {
    InputEvent e;
    e.type = InputEvent::Type::MouseMove;
    e.x = x;
    e.y = y;
    At(t, e);
}

void FakeBackend::Button(DWORD t, int button, bool down, int x, int y) {
    InputEvent e;
    e.type = down ? InputEvent::Type::ButtonDown : InputEvent::Type::ButtonUp;
    e.button = button;
    e.x = x;
    e.y = y;
    At(t, e);
}

}  // namespace nubo::test
