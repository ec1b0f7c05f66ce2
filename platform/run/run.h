// The nubo program's runs, one per backend, and what they share.
//
// entry.cpp parses the platform options, chooses the backend
// (backend/choose.h) and hands over to the run for it; a run sets its
// backend up, starts our Windows over it, calls WinMain and takes everything
// down again.  Each returns the program's exit code.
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

// What a run on a real display does once its backend is open: the instance
// lock (`lockName`), the trace, our Windows and WinMain over the backend,
// then `giveBack` (the screen returned) before anything else is written.
// Returns the exit code.
int RunOnDisplay(Backend& backend, const std::string& lockName, PlatformOptions& opts,
                 const std::function<void()>& giveBack);

// Starts our Windows over the backend (and the --timer-ms tick) and runs the
// module's WinMain with the program's command line; WinMain's result.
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
