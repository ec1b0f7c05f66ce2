// A tiny backend for the window system's tests: a virtual clock that moves
// only in Wait, a script of input events at given times, and a record of
// what was presented.
#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/gdi/pixmap.h"

#include <windows.h>

namespace nubo::test {

class FakeBackend : public Backend {
public:
    FakeBackend(int cx = 64, int cy = 48, uint32_t desktop = 0x336699) : cx_(cx), cy_(cy), desktop_(desktop) {
        shown = Pixmap(cx, cy);
    }

    int ScreenWidth() const override { return cx_; }
    int ScreenHeight() const override { return cy_; }

    // The desktop: a colour, with a pattern so that moved pixels show.
    static uint32_t DesktopPixel(uint32_t base, int x, int y) { return base ^ static_cast<uint32_t>((x * 7 + y * 13) & 0x3F); }
    uint32_t Desktop(int x, int y) const { return DesktopPixel(desktop_, x, y); }

    void CaptureScreen(uint32_t* pixels, int stride) override {
        for (int y = 0; y < cy_; ++y)
            for (int x = 0; x < cx_; ++x) pixels[y * stride + x] = Desktop(x, y);
        shown = Pixmap(cx_, cy_);
        for (int y = 0; y < cy_; ++y)
            for (int x = 0; x < cx_; ++x) shown.At(x, y) = Desktop(x, y);
    }

    void Present(const uint32_t* pixels, int stride, const RECT& rc) override {
        presented.push_back(rc);
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x) shown.At(x, y) = pixels[y * stride + x];
    }

    DWORD Now() override { return now; }

    WaitResult Wait(Deadline deadline, InputEvent* event) override {
        waits.push_back(deadline);
        if (!events.empty() && (!deadline || TickReached(*deadline, events.front().first))) {
            if (!TickReached(now, events.front().first)) now = events.front().first;
            *event = events.front().second;
            events.pop_front();
            return WaitResult::Event;
        }
        if (!deadline || waits.size() > maxWaits) return WaitResult::Stop;
        if (!TickReached(now, *deadline)) now = *deadline;
        return WaitResult::Timeout;
    }

    int StopCode() const override { return stopCode; }

    void WarpCursor(int x, int y) override { warps.emplace_back(x, y); }
    void ShowCursor(bool visible) override { cursorShows.push_back(visible); }

    // Script helpers: events at a time (default: now).
    void At(DWORD t, InputEvent ev) { events.emplace_back(t, ev); }
    void Key(DWORD t, WORD vk, bool down, bool alt = false) {
        InputEvent e;
        e.type = down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
        e.vk = vk;
        e.alt = alt;
        At(t, e);
    }
    void Move(DWORD t, int x, int y) {
        InputEvent e;
        e.type = InputEvent::Type::MouseMove;
        e.x = x;
        e.y = y;
        At(t, e);
    }
    void Button(DWORD t, int button, bool down, int x, int y) {
        InputEvent e;
        e.type = down ? InputEvent::Type::ButtonDown : InputEvent::Type::ButtonUp;
        e.button = button;
        e.x = x;
        e.y = y;
        At(t, e);
    }

    DWORD now = 1000;
    int stopCode = 124;
    std::size_t maxWaits = 100000;  // a run that never ends stops here
    std::deque<std::pair<DWORD, InputEvent>> events;
    std::vector<Deadline> waits;
    std::vector<RECT> presented;
    std::vector<std::pair<int, int>> warps;
    std::vector<bool> cursorShows;
    Pixmap shown;  // what the "display" shows

private:
    int cx_;
    int cy_;
    uint32_t desktop_;
};

}  // namespace nubo::test
