// SIGTERM, SIGINT and SIGHUP end a headless run as its end key would, so a
// host that tells the saver to stop gets its outputs whole and exit code 0.
//
// The handler only notes the signal; the backend reads the note in its wait
// (HeadlessBackend::EndWhen) and presses the end key then.  The handler is
// reset as it runs: a second signal of the same kind ends the process at once,
// as it would have without us.
#pragma once

#include <csignal>

namespace nubo {

// Installs the handlers for the three signals.
void CatchEndSignals();

// The note: the number of the first signal that came, 0 before.
const volatile std::sig_atomic_t* EndSignalNote();

}  // namespace nubo
