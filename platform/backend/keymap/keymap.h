// From X11 keys to the platform's input: a keysym's virtual-key code, and
// text in the locale's characters as Windows-1252 (the ANSI character set).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <windows.h>

namespace nubo::x11 {

// The virtual-key code of a key, named by its unshifted keysym ('A' for
// XK_a, VK_RETURN for XK_Return, VK_MENU for either Alt); 0 for a key
// Windows 3.1 has no code for.
WORD VirtualKeyForKeysym(unsigned long keysym);

// The Windows-1252 byte of a Unicode character; -1 when it has none.
int AnsiFromUnicode(uint32_t cp);

// UTF-8 text as Windows-1252, characters without a byte left out (counted in
// *refused when given); control characters below 0x20 other than Tab, Return,
// Backspace and Escape too (no characters, not counted).
std::string AnsiFromUtf8(std::string_view utf8, int* refused = nullptr);

// A keysym's character as Unicode (Latin-1 keysyms, the 0x100xxxx Unicode
// ones and the euro sign), for when no input method is at hand; 0 for none.
uint32_t UnicodeForKeysym(unsigned long keysym);

}  // namespace nubo::x11
