// The headless backend's input script: input at virtual times, one event a
// line, read before the run so that a bad script stops the program before
// anything has happened.
//
//   MS key NAME         press and release a key (NAME: a virtual-key name
//                       without VK_, e.g. RETURN, ESCAPE, F1, A, 7), optionally
//                       after modifiers: alt+, shift+, ctrl+ (alt+F4)
//   MS keydown NAME     press only (with modifiers: they are pressed first)
//   MS keyup NAME       release only (modifiers released after the key)
//   MS type TEXT        the rest of the line as typed characters (WM_CHAR only)
//   MS move X Y         the cursor to screen coordinates
//   MS down BUTTON      left, right or middle button pressed where the cursor is
//   MS up BUTTON        ... released
//   MS click X Y        move there, then press and release the left button
//
// MS is milliseconds from the start of the run, never smaller than the line
// before.  Blank lines and lines starting with '#' are ignored; a trailing CR
// is dropped, so scripts written on Windows read the same.  A script holds at
// most kMaxScriptBytes, a line at most kMaxScriptLine characters: reading
// stops there with an error, so memory stays small whatever the file is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"

namespace nubo {

constexpr size_t kMaxScriptBytes = size_t(1) << 20;  // 1 MiB
constexpr size_t kMaxScriptLine = 4096;              // without its line end

struct ScriptEvent {
    uint32_t ms = 0;  // from the start of the run
    InputEvent event;
};

struct ScriptError {
    int line = 0;      // 1-based
    std::string what;  // e.g. "unknown key 'FOO'"
};

// Parses a whole script.  cxScreen/cyScreen bound the coordinates of move and
// click.  On error returns false and fills *err (the events are then unusable).
bool ParseInputScript(std::string_view text, int cxScreen, int cyScreen, std::vector<ScriptEvent>* events,
                      ScriptError* err);

// Reads and parses the file; a file that cannot be read or is too large is an
// error of line 0.
bool LoadInputScript(const char* path, int cxScreen, int cyScreen, std::vector<ScriptEvent>* events, ScriptError* err);

// The virtual-key code of a name without its VK_ prefix, ignoring case
// ("RETURN", "f1", "A", "7"); nullopt for an unknown name.
std::optional<WORD> VirtualKeyFromName(std::string_view name);

}  // namespace nubo
