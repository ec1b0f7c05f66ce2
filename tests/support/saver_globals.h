// The saver's own globals put back as at the start of a process, so that
// one process can start the saver's module again and again (tests, fuzzing).
#pragma once

namespace nubo::testing {

void ResetSaverGlobals();

}  // namespace nubo::testing
