// Keys from the compositor's keymap.

#include "platform/backend/wayland/keyboard.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

// Keysyms are X11's and xkb's alike: the X11 backend's table serves both.
#include "platform/backend/keymap/keymap.h"

namespace nubo::wl {

Keyboard::Keyboard() : ctx_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {
    // A keymap that does not compile is said by SetKeymap's result, not on standard error.
    if (ctx_) xkb_context_set_log_level(ctx_, XKB_LOG_LEVEL_CRITICAL);
}

Keyboard::~Keyboard() {
    if (compose_) xkb_compose_state_unref(compose_);
    if (composeTable_) xkb_compose_table_unref(composeTable_);
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    if (ctx_) xkb_context_unref(ctx_);
}

bool Keyboard::SetKeymap(const std::string& text) {
    if (!ctx_) return false;
    xkb_keymap* km = xkb_keymap_new_from_buffer(ctx_, text.data(), text.size(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!km) return false;
    xkb_state* st = xkb_state_new(km);
    if (!st) {
        xkb_keymap_unref(km);
        return false;
    }
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    keymap_ = km;
    state_ = st;
    repeatKey_ = 0;
    downVk_ = {};
    ReadLayout(0);
    return true;
}

bool Keyboard::SetKeymapFd(int fd, uint32_t size) {
    bool ok = false;
    if (size > 0) {
        // Private: from version 7 the compositor's map is read-only to us.
        void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) {
            const char* s = static_cast<const char*>(p);
            ok = SetKeymap(std::string(s, strnlen(s, size)));
            munmap(p, size);
        }
    }
    close(fd);
    return ok;
}

void Keyboard::SetModifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
    if (!state_) return;
    xkb_state_update_mask(state_, depressed, latched, locked, 0, 0, group);
    const xkb_layout_index_t now = xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE);
    if (now != XKB_LAYOUT_INVALID && now != group_) ReadLayout(now);
}

void Keyboard::SetRepeatInfo(int32_t rate, int32_t delayMs) {
    rate_ = rate > 0 ? rate : 0;
    delay_ = delayMs > 0 ? delayMs : 0;
    if (!rate_) repeatKey_ = 0;
}

bool Keyboard::AltHeld() const {
    return state_ && xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0;
}

// The locale's compose table, read at the first key: most runs end on it,
// and reading the table costs more than the rest of the start.
std::string Keyboard::TextOf(uint32_t keycode, uint32_t keysym, bool repeat, int* refused) {
    if (!composeTried_) {
        composeTried_ = true;
        const char* locale = nullptr;
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
            if ((locale = std::getenv(name)) && *locale) break;
        if (!locale || !*locale) locale = "C";
        composeTable_ = xkb_compose_table_new_from_locale(ctx_, locale, XKB_COMPOSE_COMPILE_NO_FLAGS);
        if (composeTable_) compose_ = xkb_compose_state_new(composeTable_, XKB_COMPOSE_STATE_NO_FLAGS);
    }
    char buf[64];
    if (compose_ && !repeat && xkb_compose_state_feed(compose_, keysym) == XKB_COMPOSE_FEED_ACCEPTED) {
        switch (xkb_compose_state_get_status(compose_)) {
        case XKB_COMPOSE_COMPOSING: return {};
        case XKB_COMPOSE_COMPOSED: {
            int n = xkb_compose_state_get_utf8(compose_, buf, sizeof buf);
            xkb_compose_state_reset(compose_);
            return n > 0 ? x11::AnsiFromUtf8(std::string_view(buf, size_t(n)), refused) : std::string();
        }
        case XKB_COMPOSE_CANCELLED: xkb_compose_state_reset(compose_); return {};
        case XKB_COMPOSE_NOTHING: break;
        }
    }
    int n = xkb_state_key_get_utf8(state_, keycode, buf, sizeof buf);
    return n > 0 ? x11::AnsiFromUtf8(std::string_view(buf, size_t(std::min<int>(n, sizeof buf - 1))), refused)
                 : std::string();
}

// The codes of the keymap's keys in one of its layouts (groups): what the
// key shows, unshifted and shifted, and where it is.  A key the layout
// leaves out keeps the first layout's.
void Keyboard::ReadLayout(uint32_t group) {
    group_ = group;
    layout_.Clear();
    const xkb_keycode_t lo = xkb_keymap_min_keycode(keymap_), hi = xkb_keymap_max_keycode(keymap_);
    for (xkb_keycode_t kc = lo; kc <= hi && kc < x11::LayoutKeys::kKeycodes; ++kc) {
        auto level = [&](xkb_layout_index_t g, xkb_level_index_t l) -> unsigned long {
            const xkb_keysym_t* syms = nullptr;
            return xkb_keymap_key_get_syms_by_level(keymap_, kc, g, l, &syms) > 0 ? syms[0] : 0;
        };
        xkb_layout_index_t g = group < xkb_keymap_num_layouts_for_key(keymap_, kc) ? group : 0;
        unsigned long plain = level(g, 0), shifted = level(g, 1);
        if (!plain && g != 0) plain = level(0, 0), shifted = level(0, 1);
        const char* place = xkb_keymap_key_get_name(keymap_, kc);
        layout_.Add(kc, place ? std::string_view(place) : std::string_view(), plain, shifted);
    }
    layout_.Finish();
}

// A key goes down as Windows sends it: the key's code on the layout, then
// the characters it types (through the compose table: a dead key types
// nothing, the key after it the composed letter), each a Char, and a
// refusal for each character Windows-1252 has no byte for.  The program
// makes no characters of its own (TypesCharacters).  Control characters are
// no characters, but for Tab, Return, Backspace and Escape.  A key that
// types but has no code of its own still goes down (VK_OEM_8), so that it
// ends a saver and reaches a prompt; it comes up with the code it went down
// with.
void Keyboard::AppendPress(uint32_t keycode, std::deque<InputEvent>* out, bool repeat) {
    int refused = 0;
    const std::string text = TextOf(keycode, xkb_state_key_get_one_sym(state_, keycode), repeat, &refused);
    InputEvent e;
    e.alt = AltHeld();
    e.vk = layout_.VirtualKey(keycode);
    if (!e.vk && (!text.empty() || refused > 0)) e.vk = VK_OEM_8;
    if (keycode < downVk_.size() && !repeat) downVk_[keycode] = e.vk;
    if (e.vk) {
        e.type = InputEvent::Type::KeyDown;
        out->push_back(e);
    }
    for (char c : text) {
        InputEvent ch;
        ch.type = InputEvent::Type::Char;
        ch.ch = c;
        ch.alt = e.alt;
        out->push_back(ch);
    }
    for (int i = 0; i < refused; ++i) {
        InputEvent no;
        no.type = InputEvent::Type::Char;
        no.refused = true;
        no.alt = e.alt;
        out->push_back(no);
    }
}

void Keyboard::TranslateKey(uint32_t key, bool down, uint32_t now, std::deque<InputEvent>* out) {
    if (!state_) return;
    const uint32_t keycode = key + 8;  // evdev to xkb
    if (!down) {
        if (keycode == repeatKey_) repeatKey_ = 0;
        InputEvent e;
        e.type = InputEvent::Type::KeyUp;
        e.alt = AltHeld();
        e.vk = keycode < downVk_.size() && downVk_[keycode] ? downVk_[keycode] : layout_.VirtualKey(keycode);
        if (keycode < downVk_.size()) downVk_[keycode] = 0;
        if (e.vk) out->push_back(e);
        return;
    }
    AppendPress(keycode, out, false);
    if (rate_ > 0 && xkb_keymap_key_repeats(keymap_, keycode)) {
        repeatKey_ = keycode;
        repeatAt_ = now + uint32_t(delay_);
    } else {
        repeatKey_ = 0;
    }
}

bool Keyboard::NextRepeat(uint32_t* at) const {
    if (!repeatKey_ || !rate_) return false;
    *at = repeatAt_;
    return true;
}

void Keyboard::AppendRepeats(uint32_t now, std::deque<InputEvent>* out) {
    if (!repeatKey_ || !rate_ || !state_) return;
    const uint32_t period = std::max<uint32_t>(1, 1000u / uint32_t(rate_));
    // A late wake repeats once, not for every period it slept through.
    if (int32_t(now - repeatAt_) < 0) return;
    AppendPress(repeatKey_, out, true);
    repeatAt_ = int32_t(now - (repeatAt_ + period)) >= 0 ? now + period : repeatAt_ + period;
}

}  // namespace nubo::wl
