// The headless backend.

#include "platform/backend/headless/headless.h"

#include <algorithm>
#include <cstring>

#include "platform/backend/headless/desktop.h"
#include "platform/gdi/rect.h"

#include <windows.h>

namespace nubo {

HeadlessBackend::HeadlessBackend(int cx, int cy, DWORD startTicks)
    : cx_(std::max(cx, 1)), cy_(std::max(cy, 1)), start_(startTicks), cursor_{cx_ / 2, cy_ / 2} {}

HeadlessBackend::~HeadlessBackend() = default;

bool HeadlessBackend::HaveFrame() const {
    if (released_) return false;
    if (frame_.empty()) {
        frame_.resize(size_t(cx_) * size_t(cy_));
        DrawBuiltinDesktop(frame_.data(), cx_, cy_);
    }
    return true;
}

const std::vector<uint32_t>& HeadlessBackend::Frame() const {
    HaveFrame();
    return frame_;
}

void HeadlessBackend::SetDesktop(const uint32_t* px, int cx, int cy) {
    if (released_) return;
    frame_.resize(size_t(cx_) * size_t(cy_));
    builtin_ = false;
    PlaceDesktopPicture(px, cx, cy, frame_.data(), cx_, cy_);
}

void HeadlessBackend::UseBuiltinDesktop() {
    builtin_ = true;
    if (!frame_.empty()) DrawBuiltinDesktop(frame_.data(), cx_, cy_);
}

void HeadlessBackend::Schedule(uint32_t ms, const InputEvent& event) {
    // Keep the order of the events: a new event goes after all that are due
    // at the same time or earlier.
    auto it = std::upper_bound(scheduled_.begin() + long(nextScheduled_), scheduled_.end(), uint64_t(ms),
                               [](uint64_t t, const Timed& e) { return t < e.ms; });
    scheduled_.insert(it, Timed{ms, event});
}

void HeadlessBackend::Schedule(const std::vector<ScriptEvent>& events) {
    for (const ScriptEvent& e : events) Schedule(e.ms, e.event);
}

void HeadlessBackend::EndAfterSteps(long steps) {
    endSteps_ = steps;
    if (steps > 0 && steps_ >= steps) endKeyMs_ = std::min(endKeyMs_, elapsed_);
}

void HeadlessBackend::EndAt(uint32_t ms) { endKeyMs_ = std::min(endKeyMs_, uint64_t(ms)); }

void HeadlessBackend::NoteStep() {
    ++steps_;
    if (endSteps_ > 0 && steps_ == endSteps_) endKeyMs_ = std::min(endKeyMs_, elapsed_);
}

bool HeadlessBackend::Record(const char* path, std::string* err) {
    if (!HaveFrame() || recorder_) {
        *err = "a recording starts once, before the platform";
        return false;
    }
    auto rec = std::make_unique<GifRecorder>();
    if (!rec->Open(path, cx_, cy_, err)) return false;
    rec->Change(frame_.data(), cx_, RECT{0, 0, cx_, cy_}, elapsed_);
    recorder_ = std::move(rec);
    dirty_ = false;
    return true;
}

bool HeadlessBackend::FinishRecording(std::string* err) {
    if (!recorder_) return true;
    FlushRecording();
    bool ok = recorder_->Finish(elapsed_, err);
    recorder_.reset();
    return ok;
}

void HeadlessBackend::FlushRecording() {
    if (dirty_ && recorder_) recorder_->Change(frame_.data(), cx_, dirtyRc_, elapsed_);
    dirty_ = false;
}

void HeadlessBackend::InjectKey(WORD vk, bool down, bool alt) {
    InputEvent e;
    e.type = down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
    e.vk = vk;
    e.alt = alt;
    injected_.push_back(e);
}

void HeadlessBackend::InjectChar(char ch, bool alt) {
    InputEvent e;
    e.type = InputEvent::Type::Char;
    e.ch = ch;
    e.alt = alt;
    injected_.push_back(e);
}

void HeadlessBackend::InjectMouseMove(int x, int y) {
    InputEvent e;
    e.type = InputEvent::Type::MouseMove;
    e.x = x;
    e.y = y;
    injected_.push_back(e);
}

void HeadlessBackend::InjectButton(int button, bool down) {
    InputEvent e;
    e.type = down ? InputEvent::Type::ButtonDown : InputEvent::Type::ButtonUp;
    e.button = button;
    injected_.push_back(e);
}

void HeadlessBackend::AdvanceClock(uint32_t ms) {
    FlushRecording();  // what was shown so far was shown before this moment
    elapsed_ += ms;
}

uint32_t HeadlessBackend::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= cx_ || y >= cy_ || !HaveFrame()) return 0;
    return frame_[size_t(y) * size_t(cx_) + size_t(x)];
}

void HeadlessBackend::CaptureScreen(uint32_t* pixels, int stride) {
    if (released_) return;  // let go already: the platform has it
    const bool keep = keepFrames_ || recorder_;
    if (!keep && frame_.empty() && builtin_ && stride == cx_) {
        // Nothing to keep: the picture goes straight where it is wanted.
        DrawBuiltinDesktop(pixels, cx_, cy_);
    } else {
        HaveFrame();
        for (int y = 0; y < cy_; ++y)
            std::memcpy(pixels + size_t(y) * size_t(stride), frame_.data() + size_t(y) * size_t(cx_),
                        size_t(cx_) * sizeof(uint32_t));
    }
    if (!keep) {
        std::vector<uint32_t>().swap(frame_);
        released_ = true;
    }
}

void HeadlessBackend::Present(const uint32_t* pixels, int stride, const RECT& rcIn) {
    if (frozen_ || !pixels || !HaveFrame()) return;
    RECT rc = RectIntersect(rcIn, RECT{0, 0, cx_, cy_});
    if (RectEmpty(rc)) return;
    ++presents_;
    size_t n = size_t(rc.right - rc.left) * sizeof(uint32_t);
    for (int y = rc.top; y < rc.bottom; ++y)
        std::memcpy(frame_.data() + size_t(y) * size_t(cx_) + size_t(rc.left),
                    pixels + size_t(y) * size_t(stride) + size_t(rc.left), n);
    if (!recorder_) return;
    dirtyRc_ = dirty_ ? RectUnion(dirtyRc_, rc) : rc;
    dirty_ = true;
}

void HeadlessBackend::WarpCursor(int x, int y) {
    cursor_.x = std::clamp(x, 0, cx_ - 1);
    cursor_.y = std::clamp(y, 0, cy_ - 1);
}

void HeadlessBackend::PressEndKey() {
    // The shot shows the screen before the end key: a key typed into an open
    // prompt would otherwise be in it.
    if (!endKeyPressed_ && !shotTaken_ && HaveFrame()) {
        shot_ = frame_;
        shotTaken_ = true;
    }
    endKeyPressed_ = true;
    InjectKey(endKey_, true);
    InjectKey(endKey_, false);
    stopMs_ = std::min(stopMs_, elapsed_ + kGraceMs);
    if (endRepeats_) repeatMs_ = elapsed_ + kEndDialogRepeatMs;
}

void HeadlessBackend::EndDialogsWithEscape() {
    endKey_ = 0x1B;  // VK_ESCAPE
    endRepeats_ = true;
}

const std::vector<uint32_t>& HeadlessBackend::ShotFrame() const { return shotTaken_ ? shot_ : Frame(); }

// A signal asks for the end: the end key now, as --seconds would press it.
void HeadlessBackend::ReadEndNote() {
    if (endNote_ && *endNote_ != 0) endKeyMs_ = std::min(endKeyMs_, elapsed_);
}

void HeadlessBackend::Deliver(InputEvent e, InputEvent* out) {
    switch (e.type) {
    case InputEvent::Type::MouseMove:
        WarpCursor(e.x, e.y);
        e.x = cursor_.x;
        e.y = cursor_.y;
        break;
    case InputEvent::Type::ButtonDown:
    case InputEvent::Type::ButtonUp:
        e.x = cursor_.x;  // a button goes down where the cursor is
        e.y = cursor_.y;
        break;
    default: break;
    }
    if (out) *out = e;
}

void HeadlessBackend::ReportMemoryEvery(uint64_t everyMs, std::FILE* out) {
    memEveryMs_ = everyMs;
    memOut_ = out;
    memNextMs_ = everyMs && out ? (elapsed_ / everyMs + 1) * everyMs : kNever;
}

void HeadlessBackend::ReportMemory() {
    long rss = -1, peak = -1;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            std::sscanf(line, "VmRSS: %ld", &rss);
            std::sscanf(line, "VmHWM: %ld", &peak);
        }
        std::fclose(f);
    }
    std::fprintf(memOut_, "nubo: memory at %llu s: rss %ld kB, peak %ld kB\n",
                 static_cast<unsigned long long>(memNextMs_ / 1000), rss, peak);
    std::fflush(memOut_);
    // A wait that jumps over several multiples reports once.
    memNextMs_ = (elapsed_ / memEveryMs_ + 1) * memEveryMs_;
}

WaitResult HeadlessBackend::Wait(Deadline deadline, InputEvent* event) {
    // What was presented since the last wait is one frame of the recording.
    FlushRecording();
    if (elapsed_ >= memNextMs_) ReportMemory();
    if (stopped_) return WaitResult::Stop;
    ReadEndNote();

    // The deadline in ms since the start, which never wraps: the tick count
    // does, so the deadline is read as a distance from now.
    uint64_t due = kNever;
    if (deadline) due = TickReached(Now(), *deadline) ? elapsed_ : elapsed_ + uint64_t(*deadline - Now());
    bool haveScheduled = nextScheduled_ < scheduled_.size();
    // A dialog waits for its user: while configuring, the Escape to come
    // wakes it.
    bool escapeToCome = endRepeats_ && (endKeyPressed_ ? repeatMs_ : endKeyMs_) != kNever;
    if (injected_.empty() && due == kNever && !haveScheduled && !escapeToCome) {
        // Nothing can ever wake the program but the end key: stop it.
        stopMs_ = std::min(stopMs_, elapsed_ + kGraceMs);
    }

    for (;;) {
        if (!injected_.empty()) {
            InputEvent e = injected_.front();
            injected_.pop_front();
            Deliver(e, event);
            return WaitResult::Event;
        }
        uint64_t nextEvent = haveScheduled ? scheduled_[nextScheduled_].ms : kNever;
        uint64_t endKey = endKeyPressed_ ? repeatMs_ : endKeyMs_;
        if (nextEvent <= elapsed_) {
            InputEvent e = scheduled_[nextScheduled_++].event;
            Deliver(e, event);
            return WaitResult::Event;
        }
        if (endKey <= elapsed_) {
            PressEndKey();
            continue;
        }
        if (stopMs_ <= elapsed_) {
            stopped_ = true;
            return WaitResult::Stop;
        }
        if (due <= elapsed_) return WaitResult::Timeout;
        elapsed_ = std::min({due, nextEvent, endKey, stopMs_});
    }
}

}  // namespace nubo
