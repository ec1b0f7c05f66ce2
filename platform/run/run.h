// The nubo program's runs, one per backend, and what they share.
//
// entry.cpp parses the platform options, chooses the backend (choose.h) and
// hands over to the run for it.  A run checks its options and opens its
// backend; then one sequence, the same for every backend (RunOnBackend),
// starts our Windows over it, calls WinMain and takes everything down again.
// Each returns the program's exit code.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include <windows.h>

#include "platform/run/options.h"
#include "platform/run/outfile.h"

namespace nubo {

constexpr int kBadUsage = 2;
constexpr int kLeaked = 3;

int RunHeadless(PlatformOptions& opts);
int RunX11(PlatformOptions& opts);
int RunWayland(PlatformOptions& opts);

class Backend;

// A real display cannot be used: the exit code.
constexpr int kNoDisplay = 1;

// The first option given that only a screen in memory has ("--screen",
// "--record", ...), or nullptr.
const char* HeadlessOnlyOption(const PlatformOptions& opts);

// A display's name as part of a file name: `prefix` and the name, with '_'
// for what is not a letter, a digit or one of ".:-_".
std::string DisplayLockName(const std::string& prefix, const std::string& display);

// What a backend's run adds to the one run sequence (RunOnBackend), at its
// fixed points.  Each does nothing unless the run says otherwise.
class RunStages {
public:
    virtual ~RunStages() = default;
    // The instance lock is settled: another Nubo holds it (then this run
    // writes no output) or this run does.  The run decides its outputs; an
    // exit code other than 0 ends the run here.
    virtual int DecideOutputs(bool otherRunning) {
        (void)otherRunning;
        return 0;
    }
    // The trace is open: the run opens its other outputs (0, or an exit code
    // that ends the run).
    virtual int OpenOutputs() { return 0; }
    // An animation step went to the trace.
    virtual void StepTraced() {}
    // WinMain has returned; nothing is taken down yet.
    virtual void WinMainReturned() {}
    // The platform is down and the module gone: a real display's screen goes
    // back now, before anything is written.  Returns the exit code, which
    // comes in as WinMain's.
    virtual int PlatformStopped(int exitCode) { return exitCode; }
    // The trace is in place: the run writes its other outputs.  The exit code.
    virtual int FinishOutputs(int exitCode) { return exitCode; }
};

// The run, the same for every backend once it is open: the instance lock
// (`lockName`), the trace, the module, our Windows and WinMain over the
// backend, the leak count, the platform's stop, the screen given back, the
// outputs written, the lock let go.  Returns the exit code.
int RunOnBackend(Backend& backend, const std::string& lockName, PlatformOptions& opts, RunStages& stages);

// RunOnBackend for a real display: `giveBack` returns the screen, once the
// platform is down and before anything else is written.
int RunOnDisplay(Backend& backend, const std::string& lockName, PlatformOptions& opts,
                 const std::function<void()>& giveBack);

// Starts our Windows over the backend (with the --timer-ms tick and the
// --profile values) and runs the module's WinMain with the program's command
// line; WinMain's result.
int StartAndRunWinMain(Backend& backend, const PlatformOptions& opts, HINSTANCE hInstance, HINSTANCE hPrevInstance);

// "nubo: what" on standard error; kBadUsage.
int UsageError(const std::string& what);

// hPrevInstance: another nubo of this user on this screen holds the lock file
// in the Windows directory.  Returns the descriptor to keep open for the run,
// or -1 without a lock (then *otherRunning says whether another one has it).
int LockInstance(const std::string& screenName, bool* otherRunning);

// Opens the --trace output, line-buffered where someone reads it as it comes.
bool OpenTrace(const std::string& path, OutputFile* file, std::FILE** stream, std::string* err);

// NUBO_CHECK_LEAKS=1: what the program left when WinMain returned, and every
// handle alive once the platform is down ("" for nothing).
bool WantLeakCheck();
std::string LiveAfterWinMain();
std::string LiveAfterStop();
// Prints both and returns kLeaked when anything was left, else `exitCode`.
int ReportLeaks(const std::string& leftByProgram, int exitCode);

}  // namespace nubo
