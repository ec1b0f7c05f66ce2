// Private profile files on disk: what the platform and tests set beyond the
// Windows calls.
#pragma once

#include <string_view>

namespace nubo {

// How long a writer waits for another program's lock on a profile file
// before the write fails (3000 ms unless set; KernelReset sets it back).
void SetProfileLockWait(int milliseconds);

// Lays a value over every profile file until KernelReset: GetPrivateProfileInt
// and GetPrivateProfileString read `value` for `key` of `section` (names
// matched as a file's are, ignoring case and blanks around them; of two for
// the same key the later one counts), and the key is among the section's
// keys.  No file is read for it or written; a write still goes to its file.
// The names must be ones a file can hold (profile::CanWrite).
void SetProfileOverlay(std::string_view section, std::string_view key, std::string_view value);

}  // namespace nubo
