// SIGTERM, SIGINT and SIGHUP end a run cleanly, whatever the backend: a host
// that tells the saver to stop (xscreensaver's deactivation, xsecurelock's
// unlock, a user's Ctrl+C) gets the screen back and exit code 0.
//
// The handler only notes the signal and writes one byte into a pipe.  A
// backend reads the note in its wait: the headless one presses the end key
// then (EndWhen), a real display's sleeps in poll() on the pipe's read end
// beside its connection, so a signal wakes it at once.  The handler is reset
// as it runs: a second signal of the same kind ends the process at once, as
// it would have without us.
#pragma once

#include <csignal>

namespace nubo {

// Installs the handlers for the three signals and makes the pipe.
void CatchEndSignals();

// The note: the number of the first signal that came, 0 before.
const volatile std::sig_atomic_t* EndSignalNote();

// The pipe's read end (non-blocking, close-on-exec): readable once a signal
// came; -1 before CatchEndSignals or when no pipe could be made.
int EndSignalFd();

}  // namespace nubo
