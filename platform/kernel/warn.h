// Messages on standard error about settings the platform cannot use, so that
// a saver that falls back to its defaults (no password among them) does not
// do it silently.  Each cause is said once per process.
#pragma once

#include <string>
#include <string_view>

namespace nubo {

enum class Warning {
    WindowsDirectory,  // the Windows directory cannot be found or made
    ProfileRead,       // a profile file is there but cannot be read
    ProfileWrite,      // a profile file cannot be written
    ProfileLock,       // another program holds a profile file's lock
    Count
};

// Writes "nubo: " and text on standard error, unless this cause was said.
void WarnOnce(Warning cause, const std::string& text);

// Forgets what was said (for tests).
void WarnReset();

// s in single quotes, as the program's messages quote names, made safe to
// show on a terminal: control bytes and DEL as \xNN, a quote or backslash
// after a backslash, cut after 80 bytes with "..." after the closing quote.
std::string QuoteForTerminal(std::string_view s);

}  // namespace nubo
