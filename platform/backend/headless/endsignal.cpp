// The end signals.

#include "platform/backend/headless/endsignal.h"

#include <signal.h>

#include <initializer_list>

namespace nubo {
namespace {

volatile std::sig_atomic_t g_endSignal = 0;

extern "C" void NoteEndSignal(int sig) {
    if (g_endSignal == 0) g_endSignal = sig;
}

}  // namespace

void CatchEndSignals() {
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

}  // namespace nubo
