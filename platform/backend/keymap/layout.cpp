// A layout's virtual keys: the rules of layout.h, over the places' names.

#include "platform/backend/keymap/layout.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstring>

#include "platform/backend/keymap/keymap.h"

namespace nubo::x11 {
namespace {

struct PlaceRow {
    const char* place;
    WORD vk;
};

// The codes Windows gives each place on the US layout, letters included (a
// layout of other letters, Cyrillic or Greek, keeps the US letter of the place).
// clang-format off
constexpr PlaceRow kUs[] = {
    {"TLDE", VK_OEM_3},      {"AE11", VK_OEM_MINUS},  {"AE12", VK_OEM_PLUS}, {"AD11", VK_OEM_4},
    {"AD12", VK_OEM_6},      {"BKSL", VK_OEM_5},      {"AC12", VK_OEM_5},    {"AC10", VK_OEM_1},
    {"AC11", VK_OEM_7},      {"AB08", VK_OEM_COMMA},  {"AB09", VK_OEM_PERIOD}, {"AB10", VK_OEM_2},
    {"LSGT", VK_OEM_102},
    {"AD01", 'Q'}, {"AD02", 'W'}, {"AD03", 'E'}, {"AD04", 'R'}, {"AD05", 'T'}, {"AD06", 'Y'}, {"AD07", 'U'},
    {"AD08", 'I'}, {"AD09", 'O'}, {"AD10", 'P'}, {"AC01", 'A'}, {"AC02", 'S'}, {"AC03", 'D'}, {"AC04", 'F'},
    {"AC05", 'G'}, {"AC06", 'H'}, {"AC07", 'J'}, {"AC08", 'K'}, {"AC09", 'L'}, {"AB01", 'Z'}, {"AB02", 'X'},
    {"AB03", 'C'}, {"AB04", 'V'}, {"AB05", 'B'}, {"AB06", 'N'}, {"AB07", 'M'},
};

// The European layouts with - beside the right Shift: German ^ ß ´ ü + ö ä #
// <, and the Spanish, Italian and Nordic keys at those places.
constexpr PlaceRow kEuropean[] = {
    {"TLDE", VK_OEM_5}, {"AE11", VK_OEM_4}, {"AE12", VK_OEM_6}, {"AD11", VK_OEM_1},     {"AD12", VK_OEM_PLUS},
    {"AC10", VK_OEM_3}, {"AC11", VK_OEM_7}, {"BKSL", VK_OEM_2}, {"AC12", VK_OEM_2},     {"AB08", VK_OEM_COMMA},
    {"AB09", VK_OEM_PERIOD}, {"AB10", VK_OEM_MINUS}, {"LSGT", VK_OEM_102},
};

// AZERTY: French ² ) = ^ $ ù * , ; : ! <.
constexpr PlaceRow kAzerty[] = {
    {"TLDE", VK_OEM_7}, {"AE11", VK_OEM_4}, {"AE12", VK_OEM_PLUS}, {"AD11", VK_OEM_6},     {"AD12", VK_OEM_1},
    {"AC11", VK_OEM_3}, {"BKSL", VK_OEM_5}, {"AC12", VK_OEM_5},    {"AB07", VK_OEM_COMMA}, {"AB08", VK_OEM_PERIOD},
    {"AB09", VK_OEM_2}, {"AB10", VK_OEM_8}, {"LSGT", VK_OEM_102},
};

// British: ` ' # and the \ beside the left Shift differ from the US codes.
constexpr PlaceRow kBritish[] = {
    {"TLDE", VK_OEM_8}, {"AC11", VK_OEM_3}, {"BKSL", VK_OEM_7}, {"AC12", VK_OEM_7}, {"LSGT", VK_OEM_5},
};
// clang-format on

template <size_t N>
WORD PlaceCode(const PlaceRow (&table)[N], const char* place) {
    for (const PlaceRow& r : table)
        if (std::strncmp(r.place, place, 4) == 0) return r.vk;
    return 0;
}

WORD KindCode(LayoutKeys::Kind kind, const char* place) {
    switch (kind) {
    case LayoutKeys::Kind::European: return PlaceCode(kEuropean, place);
    case LayoutKeys::Kind::Azerty: return PlaceCode(kAzerty, place);
    case LayoutKeys::Kind::British: return PlaceCode(kBritish, place);
    case LayoutKeys::Kind::Us: break;
    }
    return 0;
}

// The code of the place on this kind of layout, else on the US one.
WORD TableCode(LayoutKeys::Kind kind, const char* place) {
    if (!place[0]) return 0;
    WORD vk = KindCode(kind, place);
    return vk ? vk : PlaceCode(kUs, place);
}

// The four characters whose keys have the same code on every layout.
WORD EveryLayoutsCode(unsigned long keysym) {
    switch (keysym) {
    case XK_plus: return VK_OEM_PLUS;
    case XK_comma: return VK_OEM_COMMA;
    case XK_minus: return VK_OEM_MINUS;
    case XK_period: return VK_OEM_PERIOD;
    default: return 0;
    }
}

// 1 to 10 for the digit row's places AE01 to AE10, else 0.
int DigitRowPlace(const char* place) {
    if (place[0] != 'A' || place[1] != 'E' || place[2] < '0' || place[2] > '9' || place[3] < '0' || place[3] > '9')
        return 0;
    int n = (place[2] - '0') * 10 + (place[3] - '0');
    return n >= 1 && n <= 10 ? n : 0;
}

bool IsDeadKey(unsigned long ks) { return ks >= 0xFE50 && ks <= 0xFE93; }

}  // namespace

bool KeysymTypes(unsigned long ks) {
    // Below 0xFE00 every keysym is a character (Latin-1 and the older sets);
    // 0xFE00 to 0xFFFF are the keyboard's functions, 0x1000000 on Unicode.
    return (ks > 0 && ks < 0xFE00) || IsDeadKey(ks) || (ks >= 0x01000000ul && ks <= 0x0110FFFFul);
}

void LayoutKeys::Clear() {
    keys_ = {};
    vk_ = {};
    kind_ = Kind::Us;
}

void LayoutKeys::Add(unsigned keycode, std::string_view place, unsigned long plain, unsigned long shifted) {
    if (keycode >= kKeycodes) return;
    Key& k = keys_[keycode];
    std::memset(k.place, 0, sizeof k.place);
    std::memcpy(k.place, place.data(), std::min(place.size(), sizeof k.place));
    k.plain = plain;
    k.shifted = shifted;
}

bool LayoutKeys::Shows(const char* place, unsigned long keysym) const {
    for (const Key& k : keys_)
        if (std::strncmp(k.place, place, 4) == 0 && k.plain == keysym) return true;
    return false;
}

void LayoutKeys::Finish() {
    if (Shows("AD01", XK_a))
        kind_ = Kind::Azerty;
    else if (Shows("AB10", XK_minus))
        kind_ = Kind::European;
    else if (Shows("BKSL", XK_numbersign) && Shows("TLDE", XK_grave))
        kind_ = Kind::British;
    else
        kind_ = Kind::Us;

    std::array<bool, kKeycodes> byCharacter{};
    for (unsigned kc = 0; kc < kKeycodes; ++kc) {
        const Key& k = keys_[kc];
        const unsigned long ks = k.plain;
        WORD vk = 0;
        if (ks == 0) {
            vk = 0;
        } else if (!KeysymTypes(ks)) {
            vk = VirtualKeyForKeysym(ks);
        } else if ((ks >= XK_a && ks <= XK_z) || (ks >= XK_A && ks <= XK_Z)) {
            vk = VirtualKeyForKeysym(ks);
        } else if (int n = DigitRowPlace(k.place)) {
            vk = WORD(n == 10 ? '0' : '0' + n);
        } else if ((vk = EveryLayoutsCode(ks)) || (vk = EveryLayoutsCode(k.shifted))) {
            byCharacter[kc] = true;
        } else if (!(vk = TableCode(kind_, k.place)) && !(vk = VirtualKeyForKeysym(ks))) {
            vk = VK_OEM_8;  // it types, and Windows has no place for it
        }
        vk_[kc] = vk;
    }
    // A key that took its code by its character leaves its place's code to
    // the key that would otherwise share the character's code.
    for (unsigned a = 0; a < kKeycodes; ++a) {
        if (!byCharacter[a]) continue;
        WORD own = TableCode(kind_, keys_[a].place);
        if (!own || own == vk_[a]) continue;
        for (unsigned b = 0; b < kKeycodes; ++b)
            if (b != a && !byCharacter[b] && vk_[b] == vk_[a] && KeysymTypes(keys_[b].plain)) vk_[b] = own;
    }
}

}  // namespace nubo::x11
