// The one fake display of the tests, beside the headless backend: a screen
// of any size whose start-up picture is a function of the pixel, a virtual
// clock that moves only in Wait, a script of input events at given times,
// and a record of everything the window system asked of it (waits,
// presented rectangles and their pixels, cursor moves and visibility).
//
// A wait returns the next scripted event that comes before its deadline,
// else sets the clock to the deadline; with no deadline and no event left,
// or once the clock would pass stopAt, or after maxWaits waits, the run
// stops (StopCode: stopCode, 124 by default).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/gdi/pixmap.h"

#include <windows.h>

namespace nubo::test {

class FakeBackend : public Backend {
public:
    using DesktopFn = std::function<uint32_t(int x, int y)>;

    // A colour with a pattern, so that moved pixels show.
    static uint32_t Speckled(uint32_t base, int x, int y) {
        return base ^ static_cast<uint32_t>((x * 7 + y * 13) & 0x3F);
    }
    static DesktopFn SpeckledOn(uint32_t base) {
        return [base](int x, int y) { return Speckled(base, x, y); };
    }
    static DesktopFn Solid(uint32_t colour) {
        return [colour](int, int) { return colour; };
    }

    // cx x cy pixels showing `desktop` (default: speckled 0x336699), the clock
    // at `start`.
    explicit FakeBackend(int cx = 64, int cy = 48, DesktopFn desktop = {}, DWORD start = 1000);

    // The start-up picture, pixel by pixel and whole.
    uint32_t Desktop(int x, int y) const { return desktop_(x, y); }
    Pixmap DesktopPicture() const;

    int ScreenWidth() const override { return width; }
    int ScreenHeight() const override { return height; }
    void CaptureScreen(uint32_t* pixels, int stride) override;
    void Present(const uint32_t* pixels, int stride, const RECT& rc) override;
    DWORD Now() override { return now; }
    WaitResult Wait(Deadline deadline, InputEvent* event) override;
    int StopCode() const override { return stopCode; }
    void WarpCursor(int x, int y) override { warps.emplace_back(x, y); }
    void ShowCursor(bool visible) override {
        cursorVisible = visible;
        cursorShows.push_back(visible);
    }
    bool HoldsKeyboard() const override { return holdsKeyboard; }
    void Beep() override { ++beeps; }

    // The script: events at a time.
    void At(DWORD t, InputEvent ev) { events.emplace_back(t, ev); }
    void Key(DWORD t, WORD vk, bool down, bool alt = false);
    void KeyPress(DWORD t, WORD vk);  // down, then up
    void Move(DWORD t, int x, int y);
    void Button(DWORD t, int button, bool down, int x, int y);

    int width;
    int height;
    DWORD now;
    int stopCode = 124;
    DWORD stopAt = 0;               // when not 0, the run stops at this time
    std::size_t maxWaits = 100000;  // a run that never ends stops here
    std::deque<std::pair<DWORD, InputEvent>> events;

    std::vector<Deadline> waits;
    int captures = 0;                    // CaptureScreen calls
    std::size_t presentedAtCapture = 0;  // presented.size() at the first capture
    std::vector<RECT> presented;
    std::vector<std::pair<int, int>> warps;
    std::vector<bool> cursorShows;
    bool cursorVisible = true;
    bool holdsKeyboard = true;  // what HoldsKeyboard says
    int beeps = 0;              // Beep calls
    Pixmap shown;               // what the "display" shows

private:
    DesktopFn desktop_;
};

}  // namespace nubo::test
