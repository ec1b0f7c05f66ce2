// The kernel as a whole: its one reset.
#pragma once

namespace nubo {

// Makes the kernel's run state afresh (kernel::RunState in state.h): the
// tick source and the debug sink go, every failure is disarmed, every warning
// may be said again, rand starts as if srand(1) had been called and a profile
// writer waits 3000 ms for a lock again.  Objects the program made (handles,
// module instances, procedure instances, open files) are not touched: their
// owners free them, and the leak checks that run after a reset still count
// them.  PlatformStop calls it; so do test fixtures.
void KernelReset();

}  // namespace nubo
