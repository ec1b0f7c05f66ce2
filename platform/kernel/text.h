// The ANSI character set (Windows-1252) as other parts of the platform see it:
// letter cases for the profile reader, the dialog manager and the edits.
#pragma once

#include <string_view>

#include <windows.h>

namespace nubo {

// Upper and lower case of one Windows-1252 character; anything that is not a
// cased letter comes back unchanged.
unsigned char AnsiToUpper(unsigned char ch);
unsigned char AnsiToLower(unsigned char ch);

// Equality ignoring Windows-1252 letter case, over the whole of both views
// (embedded NUL bytes included).
bool AnsiEqualNoCase(std::string_view a, std::string_view b);

// The Unicode code point of one Windows-1252 character; 0 for the five codes
// the code page leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D).
char32_t AnsiToUnicode(unsigned char ch);

// The character a key makes on the US keyboard, as TranslateMessage makes it
// (letters by Shift and Caps Lock, Ctrl+letter as a control code, the digits'
// and punctuation's shifted signs); 0 for a key that makes none.
int AnsiCharOfKey(WORD vk, bool shift, bool ctrl, bool caps);

}  // namespace nubo
