// The floor under any saver's CPU figure: a process that only wakes every
// 55 ms (the system tick its timer runs on) and goes back to sleep, measured
// by measure.sh beside nubo.
//
//   wayland_tick      (runs until it is killed)

#include <poll.h>

int main() {
    for (;;) poll(nullptr, 0, 55);
}
