// A Wayland keyboard as the platform's input: the compositor's xkb keymap
// and modifier state, keys as the virtual keys Windows gives them on the
// layout (the shared LayoutKeys, as on X11), the text each key types through
// the locale's compose table (dead keys and compose sequences, in every
// mode) as Windows-1252 characters of their own, a refusal for each
// character Windows-1252 lacks, Alt as system keys, and the repeat the
// compositor asks for (Wayland sends a key once; the client repeats it).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/backend.h"
#include "platform/backend/keymap/layout.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct xkb_compose_table;
struct xkb_compose_state;

namespace nubo::wl {

class Keyboard {
public:
    Keyboard();
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // A keymap in xkb's text format; false (the old one kept) when it does
    // not compile.
    bool SetKeymap(const std::string& text);
    // The keymap the compositor sends: `size` bytes of `fd`, which is closed.
    bool SetKeymapFd(int fd, uint32_t size);
    bool HasKeymap() const { return state_ != nullptr; }

    void SetModifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);
    // Keys per second and the delay before the first repeat; rate 0: none.
    void SetRepeatInfo(int32_t rate, int32_t delayMs);

    // A key (evdev code) went down or up at `now`: its events, appended.
    void TranslateKey(uint32_t key, bool down, uint32_t now, std::deque<InputEvent>* out);
    // The keyboard left our surfaces: no more repeat.
    void StopRepeat() { repeatKey_ = 0; }
    // When the held key repeats next, if it does.
    bool NextRepeat(uint32_t* at) const;
    // The repeats due by `now`, appended.
    void AppendRepeats(uint32_t now, std::deque<InputEvent>* out);

private:
    void AppendPress(uint32_t keycode, std::deque<InputEvent>* out, bool repeat);
    void ReadLayout(uint32_t group);
    std::string TextOf(uint32_t keycode, uint32_t keysym, bool repeat, int* refused);
    bool AltHeld() const;

    xkb_context* ctx_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    xkb_compose_table* composeTable_ = nullptr;
    xkb_compose_state* compose_ = nullptr;
    bool composeTried_ = false;
    x11::LayoutKeys layout_;  // the codes of the keymap's keys in its layout `group_`
    uint32_t group_ = 0;
    std::array<WORD, x11::LayoutKeys::kKeycodes> downVk_{};  // each key's code as it went down
    int32_t rate_ = 25, delay_ = 600;
    uint32_t repeatKey_ = 0;  // xkb keycode; 0: none
    uint32_t repeatAt_ = 0;
};

}  // namespace nubo::wl
