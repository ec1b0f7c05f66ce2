// The kernel as a whole: its one reset, and how its names are made.
//
// Naming.  Windows calls keep their Windows names.  What the kernel offers
// the rest of the platform names its subject first: HandleAlloc, HandleFree,
// ModuleRegister, FailNth, FailHere, WarnOnce, KernelReset; a setting is
// SetX (SetTickSource, SetProfileLockWait); a lookup of one thing by another
// ends in Of (ModuleImageOf, and inside files BlockOf, FdOf).  A file's
// private helpers say what they do to what (ReadAll, ResizeBlock,
// FindResourceIndex), never a verb alone.
#pragma once

namespace nubo {

// Makes the kernel's run state afresh (kernel::RunState in state.h): the
// tick source and the debug sinks go, every failure is disarmed, every warning
// and every debug channel's site may be said again, the channels are on as
// NUBO_DEBUG named them, rand starts as if srand(1) had been called and a profile
// writer waits 3000 ms for a lock again.  Objects the program made (handles,
// module instances, procedure instances, open files) are not touched: their
// owners free them, and the leak checks that run after a reset still count
// them.  PlatformStop calls it; so do test fixtures.
void KernelReset();

}  // namespace nubo
