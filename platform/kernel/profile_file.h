// Private profile files on disk: what the platform and tests set beyond the
// Windows calls.
#pragma once

namespace nubo {

// How long a writer waits for another program's lock on a profile file
// before the write fails (3000 ms unless set; KernelReset sets it back).
void SetProfileLockWait(int milliseconds);

}  // namespace nubo
