// Text that came from outside the program (a file name, an option's value, a
// word of an input script) as it goes into a message on standard error.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nubo {

// At most this many characters of the text are shown.
constexpr std::size_t kQuotedMaxChars = 80;

// The text in single quotes, cut after kQuotedMaxChars characters ("..."
// after the closing quote says it was cut), with everything a terminal could
// take as a command escaped: control characters as \t, \n, \r or \xNN (ESC is
// \x1b), bytes that are not UTF-8, the C1 controls and the bidirectional and
// line-separator marks as \xNN for each of their bytes, a backslash as \\.
std::string Quoted(std::string_view text);

}  // namespace nubo
