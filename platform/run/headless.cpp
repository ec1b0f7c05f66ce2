// The headless run: a screen in memory, a virtual clock, outputs written at
// the end (a recording, a screenshot, the trace).
//
// Only one nubo runs on a screen at a time: the instance lock is taken before
// any output is opened, and a second copy writes none of them.  Outputs are
// put in place whole at the end of the run (outfile.h); SIGTERM, SIGINT and
// SIGHUP end the run as its end key would, so they are finished then too.

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/backend/endsignal.h"
#include "platform/backend/headless/headless.h"
#include "platform/backend/headless/script.h"
#include "platform/gdi/png.h"
#include "platform/kernel/quote.h"
#include "platform/run/run.h"

namespace nubo {
namespace {

constexpr uint32_t kDefaultSaverMs = 30000;  // a headless run (saver or dialogs) without an end of its own
constexpr const char* kDefaultRecording = "nubo.gif";

std::string Plural(long n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

// 2500 -> "2.5"
std::string SecondsText(uint32_t ms) {
    std::string s = std::to_string(ms / 1000);
    if (ms % 1000) {
        char frac[8];
        std::snprintf(frac, sizeof frac, ".%03u", unsigned(ms % 1000));
        s += frac;
        while (s.back() == '0') s.pop_back();
    }
    return s;
}

// The headless run's own part of the run sequence: the recording and the
// screenshot beside the trace, the last frame kept, the stop said.
class HeadlessStages : public RunStages {
public:
    HeadlessStages(HeadlessBackend& backend, PlatformOptions& opts, bool saverMode, bool haveDisplay, bool scripted)
        : backend_(backend), opts_(opts), saverMode_(saverMode), haveDisplay_(haveDisplay), scripted_(scripted) {}

    int DecideOutputs(bool otherRunning) override {
        std::string err;
        if (otherRunning) {
            opts_.record.clear();
            opts_.screenshot.clear();
        } else if (saverMode_ && opts_.record.empty() && opts_.screenshot.empty() && opts_.trace.empty()) {
            // Nothing would be seen of the run: keep it as a picture.
            if (!OutputFile::Check(kDefaultRecording, OutputFile::Kind::File, &err)) return UsageError(err);
            opts_.record = kDefaultRecording;
            std::string length = opts_.steps > 0       ? Plural(opts_.steps, "step")
                                 : opts_.secondsMs > 0 ? SecondsText(opts_.secondsMs) + " seconds"
                                                       : SecondsText(kDefaultSaverMs) + " seconds";
            const char* noDisplay = haveDisplay_ ? "" : "no display; ";
            if (scripted_)
                // A key of the script may end the saver sooner.
                std::fprintf(stderr, "nubo: %srecording to %s until the run ends, at most %s\n", noDisplay,
                             kDefaultRecording, length.c_str());
            else
                std::fprintf(stderr, "nubo: %srecording %s to %s\n", noDisplay, length.c_str(), kDefaultRecording);
        }
        return 0;
    }

    int OpenOutputs() override {
        std::string err;
        // The screenshot's file is made now, so that a folder that cannot
        // take it is found before the run rather than after it.
        if (!opts_.screenshot.empty() && !shotFile_.Open(opts_.screenshot, OutputFile::Kind::File, &err))
            return UsageError(err);
        if (!opts_.record.empty() && !backend_.Record(opts_.record.c_str(), &err)) return UsageError(err);
        backend_.KeepFrames(!opts_.record.empty() || !opts_.screenshot.empty());
        return 0;
    }

    void StepTraced() override { backend_.NoteStep(); }

    // The last frame is the program's, not the desktop uncovered while
    // everything is taken down.
    void WinMainReturned() override { backend_.Freeze(); }

    int PlatformStopped(int exitCode) override {
        if (!backend_.Stopped()) return exitCode;
        // Say why: a run that waits for input no one will give looks like a failure otherwise.
        std::fprintf(stderr, "nubo: the run did not end; stopped at %s virtual seconds\n",
                     SecondsText(uint32_t(backend_.Elapsed())).c_str());
        return backend_.StopCode();
    }

    int FinishOutputs(int exitCode) override {
        std::string err;
        if (!backend_.FinishRecording(&err)) exitCode = UsageError(err);
        if (shotFile_.IsOpen()) {
            Pixmap shot(backend_.ScreenWidth(), backend_.ScreenHeight());
            shot.px = backend_.ShotFrame();
            if (!WritePngTo(shotFile_.Stream(), shot)) {
                shotFile_.Abandon();
                exitCode = UsageError("cannot write " + Quoted(opts_.screenshot));
            } else if (!shotFile_.Commit(&err)) {
                exitCode = UsageError(err);
            }
        }
        return exitCode;
    }

private:
    HeadlessBackend& backend_;
    PlatformOptions& opts_;
    const bool saverMode_, haveDisplay_;
    const bool scripted_;  // input that may end the run before its length
    OutputFile shotFile_;
};

}  // namespace

int RunHeadless(PlatformOptions& opts) {
    std::string err;
    // xscreensaver's window options need a real display.
    if (opts.root) return UsageError("-root is not supported on the headless backend yet");
    if (!opts.windowId.empty()) return UsageError("-window-id is not supported on the headless backend yet");
    const bool haveDisplay = std::getenv("DISPLAY") && *std::getenv("DISPLAY");
    const bool saverMode = IsSaverCommandLine(opts.cmdLine);
    // Chosen for want of a display, the settings would be a dialog that
    // nobody sees or answers (over ssh, say): unless a script drives it or
    // an output shows it, say so and run nothing.
    if (!saverMode && !opts.headless && opts.backend.empty() && opts.input.empty() && opts.record.empty() &&
        opts.screenshot.empty() && opts.trace.empty()) {
        std::fprintf(stderr, "nubo: no display; the settings need one\n");
        return kNoDisplay;
    }

    CatchEndSignals();
    HeadlessBackend backend(opts.cxScreen, opts.cyScreen, opts.ticks);
    backend.EndWhen(EndSignalNote());

    // Everything that can be wrong with the command line is found before
    // anything runs.
    using Kind = OutputFile::Kind;
    bool scripted = false;  // input that may end the run before its length
    if (!opts.record.empty() && !OutputFile::Check(opts.record, Kind::File, &err)) return UsageError(err);
    if (!opts.screenshot.empty() && !OutputFile::Check(opts.screenshot, Kind::File, &err)) return UsageError(err);
    if (!opts.trace.empty() && !OutputFile::Check(opts.trace, Kind::Stream, &err)) return UsageError(err);
    if (!opts.input.empty()) {
        std::vector<ScriptEvent> events;
        ScriptError se;
        if (!LoadInputScript(opts.input.c_str(), opts.cxScreen, opts.cyScreen, &events, &se))
            return UsageError(Quoted(opts.input) + (se.line > 0 ? ":" + std::to_string(se.line) : std::string()) +
                              ": " + se.what);
        scripted = !events.empty();
        try {
            backend.Schedule(events);
        } catch (const std::bad_alloc&) {
            return UsageError(Quoted(opts.input) + ": out of memory");
        }
    }
    if (!opts.desktop.empty()) {
        Pixmap pic;
        PngError why;
        if (!ReadPng(opts.desktop.c_str(), &pic, kMaxDesktopPixels, &why) || pic.cx <= 0 || pic.cy <= 0) {
            std::string name = Quoted(opts.desktop);
            switch (why) {
            case PngError::TooLarge:
                return UsageError("the desktop picture " + name + " has more pixels than the largest screen (" +
                                  std::to_string(kMaxScreenSide) + "x" + std::to_string(kMaxScreenSide) + ")");
            case PngError::OutOfMemory: return UsageError("not enough memory for the desktop picture " + name);
            default: return UsageError("cannot read the desktop picture " + name);
            }
        }
        backend.SetDesktop(pic.px.data(), pic.cx, pic.cy);
    }
    if (opts.steps > 0) backend.EndAfterSteps(opts.steps);
    if (opts.secondsMs > 0) backend.EndAt(opts.secondsMs);
    // A dialog makes no animation steps: only --seconds ends it before the default.
    if (opts.secondsMs == 0 && (opts.steps == 0 || !saverMode)) backend.EndAt(kDefaultSaverMs);
    if (!saverMode) backend.EndDialogsWithEscape();
    // NUBO_MEMORY_EVERY=S: the process's memory on standard error every S
    // virtual seconds, to show that a long run stays flat.
    if (const char* every = std::getenv("NUBO_MEMORY_EVERY")) {
        long s = std::strtol(every, nullptr, 10);
        if (s > 0) backend.ReportMemoryEvery(uint64_t(s) * 1000, stderr);
    }

    HeadlessStages stages(backend, opts, saverMode, haveDisplay, scripted);
    return RunOnBackend(backend, "headless", opts, stages);
}

}  // namespace nubo
