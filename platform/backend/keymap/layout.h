// A keyboard layout's virtual-key codes, as Windows numbers the keys of that
// layout: what both real displays give the program with each key.
//
// A key's code follows what the layout shows on it and where it is (the XKB
// name of its place, "AC10"):
//   - a letter is its letter wherever the layout puts it (a German Z is 'Z',
//     a French A is 'A'); the digit row is '1' to '0' whatever it shows (a
//     French & is '1');
//   - a key that types no character (Return, the arrows, the modifiers, the
//     keypad) goes by its keysym;
//   - a key that shows + , - or . (unshifted or shifted) is VK_OEM_PLUS,
//     VK_OEM_COMMA, VK_OEM_MINUS or VK_OEM_PERIOD on every layout;
//   - every other key that types (punctuation, umlauts, dead keys) takes the
//     VK_OEM_* code Windows gives that place on that kind of layout: the
//     European ones with - beside the right Shift (German, Spanish, Italian,
//     the Nordic ones: ö VK_OEM_3, ä VK_OEM_7, ß VK_OEM_4), the AZERTY ones,
//     the British one (# beside Return, \ beside the left Shift), and the US codes of the place for
//     every other layout;
//   - a key that types but has no place Windows knows is VK_OEM_8.
// No two keys of a layout share a code the place tables give.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include <windows.h>

namespace nubo::x11 {

class LayoutKeys {
public:
    static constexpr unsigned kKeycodes = 256;
    enum class Kind : uint8_t { Us, European, Azerty, British };

    // Forgets every key.
    void Clear();
    // One key of the layout in use: its keycode, the name of its place (at
    // most four characters; empty where the keymap names none) and its
    // keysyms at the first two levels (unshifted, shifted; 0 for none).
    void Add(unsigned keycode, std::string_view place, unsigned long plain, unsigned long shifted);
    // After the last Add: the kind of layout and every key's code.
    void Finish();

    // The key's virtual-key code; 0 for a key that has none (no keysym, or
    // one Windows 3.1 has no key for).
    WORD VirtualKey(unsigned keycode) const { return keycode < kKeycodes ? vk_[keycode] : 0; }
    Kind LayoutKind() const { return kind_; }

private:
    struct Key {
        char place[4] = {};
        unsigned long plain = 0, shifted = 0;
    };
    bool Shows(const char* place, unsigned long keysym) const;

    std::array<Key, kKeycodes> keys_{};
    std::array<WORD, kKeycodes> vk_{};
    Kind kind_ = Kind::Us;
};

// Whether a keysym types something: a character, or a dead key that makes one
// of the next key.
bool KeysymTypes(unsigned long keysym);

}  // namespace nubo::x11
