// The headless backend: a screen in memory, a virtual clock and scripted
// input.  Runs are exact and as fast as the program can compute.
//
// The clock moves only inside Wait (or by AdvanceClock in a test): Wait jumps
// it straight to the earliest of its deadline, the next scripted event and the
// end of the run.  Nothing sleeps.  The run's own times (scripted input,
// EndAt, the 5-second stop, the recording's delays) count milliseconds since
// the start in 64 bits and never wrap; only Now(), the start plus that, wraps
// as the tick count does.
//
// The end of a run.  After the Nth animation step (EndAfterSteps, counted by
// NoteStep) or at a virtual time (EndAt), the backend presses and releases
// the end key (Space) as a user would, which ends a saver without a password.
// If the run is still going 5 virtual seconds later, say because a password
// prompt waits, Wait returns Stop with StopCode 124.  A program that waits
// with no deadline, no scripted input left and no end key to come would wait
// for ever; it is stopped the same way 5 virtual seconds later (or at the
// end key, when that comes first).
#pragma once

#include <csignal>
#include <cstdio>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/backend/headless/gifrec.h"
#include "platform/backend/headless/script.h"

namespace nubo {

class HeadlessBackend : public Backend {
public:
    static constexpr int kStopCode = 124;       // exit code of a run stopped by the backend
    static constexpr uint32_t kGraceMs = 5000;  // from the end key (or idling) to Stop
    static constexpr WORD kEndKey = 0x20;       // VK_SPACE

    // A screen of cx x cy showing the built-in desktop, the clock at startTicks.
    HeadlessBackend(int cx = 640, int cy = 480, DWORD startTicks = 0);
    ~HeadlessBackend() override;

    // The start-up picture: a picture centred (cropped or framed), or the
    // built-in desktop again.  Before PlatformStart.
    void SetDesktop(const uint32_t* px, int cx, int cy);
    void UseBuiltinDesktop();

    // Input at virtual times (ms from the start of the run), e.g. a script.
    void Schedule(uint32_t ms, const InputEvent& event);
    void Schedule(const std::vector<ScriptEvent>& events);

    // The end of the run (see above).
    void EndAfterSteps(long steps);
    void EndAt(uint32_t ms);
    void NoteStep();  // one animation step was made
    long Steps() const { return steps_; }
    // Configuring: the run ends with Escape instead, pressed again every
    // kEndDialogRepeatMs until the program ends (one press per open dialog),
    // and the screenshot is the screen as it was before the first press.
    // A dialog waiting for input is not stopped before that first press;
    // the 5-second stop counts from it.
    static constexpr uint32_t kEndDialogRepeatMs = 250;
    void EndDialogsWithEscape();
    // The screen for a screenshot: as it was before the first press of the
    // end key, else (a run that ended by itself) the last frame.
    const std::vector<uint32_t>& ShotFrame() const;
    // The end from outside: once *note is non-zero (a signal handler sets
    // it), the next Wait presses the end key at once.
    void EndWhen(const volatile std::sig_atomic_t* note) { endNote_ = note; }

    // Records the run from now on; the first frame is the screen as it is.
    bool Record(const char* path, std::string* err);
    // Writes the last frame of the recording and closes it (the run's end).
    bool FinishRecording(std::string* err);

    // The test interface.  Injected input comes out of the next Wait, in
    // order, before the clock moves.
    void InjectKey(WORD vk, bool down, bool alt = false);
    void InjectChar(char ch, bool alt = false);
    void InjectMouseMove(int x, int y);
    void InjectButton(int button, bool down);  // 0 left, 1 right, 2 middle
    void AdvanceClock(uint32_t ms);
    // Typed text reaches another client, not this program, from fromMs until
    // untilMs of the run (a keyboard grabbed elsewhere): HoldsKeyboard false.
    void KeyboardElsewhere(uint32_t fromMs, uint32_t untilMs) {
        elsewhereFromMs_ = fromMs;
        elsewhereUntilMs_ = untilMs;
    }
    long Beeps() const { return beeps_; }          // MessageBeep calls
    uint64_t Elapsed() const { return elapsed_; }  // ms since the start
    uint32_t Pixel(int x, int y) const;            // of the last presented screen
    const std::vector<uint32_t>& Frame() const;
    long Presents() const { return presents_; }
    POINT Cursor() const { return cursor_; }
    bool CursorVisible() const { return cursorVisible_; }
    bool Stopped() const { return stopped_; }

    // Whether presented frames are kept (for Pixel, Frame, a screenshot or a
    // recording; the default).  A run that needs none of them says false
    // before PlatformStart: the start-up picture is then let go once the
    // platform has taken it (the built-in one is drawn straight into the
    // platform's screen, never here), and presents cost nothing.
    void KeepFrames(bool keep) { keepFrames_ = keep; }

    // Writes the process's memory, from /proc/self/status, to `out` at every
    // multiple of everyMs of virtual time (at the first wait that reaches
    // it), one line each, for long runs that must stay flat:
    //   nubo: memory at 3600 s: rss 10240 kB, peak 12288 kB
    // rss is VmRSS, peak VmHWM (the largest rss so far).  0 turns it off.
    void ReportMemoryEvery(uint64_t everyMs, std::FILE* out);

    // Keeps the screen as it is: later presents are not shown (nor recorded).
    // The program calls it when WinMain returns, so the last frame is the
    // saver's and not the desktop uncovered while everything is taken down.
    void Freeze() { frozen_ = true; }

    // Backend.
    int ScreenWidth() const override { return cx_; }
    int ScreenHeight() const override { return cy_; }
    void CaptureScreen(uint32_t* pixels, int stride) override;
    void Present(const uint32_t* pixels, int stride, const RECT& rc) override;
    DWORD Now() override { return DWORD(start_ + elapsed_); }
    WaitResult Wait(Deadline deadline, InputEvent* event) override;
    int StopCode() const override { return stopped_ ? kStopCode : 0; }
    void WarpCursor(int x, int y) override;
    void ShowCursor(bool visible) override { cursorVisible_ = visible; }
    bool HoldsKeyboard() const override { return elapsed_ < elsewhereFromMs_ || elapsed_ >= elsewhereUntilMs_; }
    void Beep() override { ++beeps_; }

private:
    struct Timed {
        uint64_t ms;
        InputEvent event;
    };
    static constexpr uint64_t kNever = ~uint64_t(0);

    void PressEndKey();
    void ReadEndNote();
    void Deliver(InputEvent event, InputEvent* out);
    void FlushRecording();
    void ReportMemory();
    // The screen in frame_, the built-in desktop drawn on first need; false
    // once the frames were let go.
    bool HaveFrame() const;

    int cx_, cy_;
    DWORD start_;
    uint64_t elapsed_ = 0;
    // What the screen shows; at first the start-up picture.  Empty until
    // needed while builtin_, and for good once released_.
    mutable std::vector<uint32_t> frame_;
    bool builtin_ = true;    // the start-up picture is the built-in desktop
    bool released_ = false;  // the frames were let go (KeepFrames(false))
    std::deque<InputEvent> injected_;
    std::vector<Timed> scheduled_;  // ordered by time, then by insertion
    size_t nextScheduled_ = 0;
    long steps_ = 0;
    long endSteps_ = 0;           // 0: no step limit
    uint64_t endKeyMs_ = kNever;  // when the end key is to be pressed
    bool endKeyPressed_ = false;
    WORD endKey_ = kEndKey;
    bool endRepeats_ = false;     // EndDialogsWithEscape
    uint64_t repeatMs_ = kNever;  // the next repeated press
    bool shotTaken_ = false;
    std::vector<uint32_t> shot_;
    const volatile std::sig_atomic_t* endNote_ = nullptr;
    uint64_t stopMs_ = kNever;  // when Wait returns Stop
    bool stopped_ = false;
    POINT cursor_;
    bool cursorVisible_ = true;
    long presents_ = 0;
    uint64_t elsewhereFromMs_ = 0, elsewhereUntilMs_ = 0;
    long beeps_ = 0;
    std::unique_ptr<GifRecorder> recorder_;
    bool keepFrames_ = true;
    bool frozen_ = false;
    bool dirty_ = false;
    RECT dirtyRc_{};
    uint64_t memEveryMs_ = 0;
    uint64_t memNextMs_ = kNever;
    std::FILE* memOut_ = nullptr;
};

}  // namespace nubo
