// The end signals.

#include "platform/backend/endsignal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace nubo {
namespace {

// Turns a signal into two things a sleeping wait can see, a flag and a readable pipe. The handler
// keeps to async-signal-safe steps: assignments and write.
volatile std::sig_atomic_t g_endSignal = 0;
int g_pipe[2] = {-1, -1};

extern "C" void NoteEndSignal(int sig) {
    // write may change errno, which the interrupted code may be about to read.
    int saved = errno;
    if (g_endSignal == 0) g_endSignal = sig;
    if (g_pipe[1] >= 0) {
        char c = 1;
        // A full pipe already says so.
        [[maybe_unused]] ssize_t n = write(g_pipe[1], &c, 1);
    }
    errno = saved;
}

}  // namespace

void CatchEndSignals() {
    // Made before the handlers go in, so the first signal finds it. A repeated call keeps the
    // existing pipe.
    if (g_pipe[0] < 0 && pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
    struct sigaction sa {};
    sa.sa_handler = NoteEndSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old {};
        // A signal ignored by whoever started us (nohup) stays ignored.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &sa, nullptr);
    }
}

const volatile std::sig_atomic_t* EndSignalNote() { return &g_endSignal; }

int EndSignalFd() { return g_pipe[0]; }

}  // namespace nubo
