// Messages on standard error about settings the platform cannot use, so that
// a saver that falls back to its defaults (no password among them) does not
// do it silently.  Each cause is said once per process.
#pragma once

#include <string>

namespace nubo {

enum class Warning {
    WindowsDirectory,  // the Windows directory cannot be found or made
    ProfileRead,       // a profile file is there but cannot be read
    ProfileWrite,      // a profile file cannot be written
    ProfileLock,       // another program holds a profile file's lock
    Font,              // a built-in face cannot be loaded
    Dialog,            // a dialog cannot be made
    Count
};

// Writes "nubo: " and text on standard error, unless this cause was said.
void WarnOnce(Warning cause, const std::string& text);

// Forgets what was said (for tests).
void WarnReset();

}  // namespace nubo
