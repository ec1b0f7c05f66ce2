// Keysyms to virtual keys, and text to Windows-1252.

#include "platform/backend/keymap/keymap.h"

#include <X11/keysym.h>

namespace nubo::x11 {
namespace {

// Turns keysyms and text into what the program takes, by arithmetic where the two numberings run
// in step and by a scan of a small table elsewhere. Keys and text go separate ways:
// LayoutKeys::Finish asks for virtual keys here, for letters, for keys that type nothing and as a
// last resort for other keys. UTF-8 is decoded one character at a time, each then looked up in
// Windows-1252. Nothing is kept between calls, so their order does not matter.
struct KeyRow {
    unsigned long keysym;
    WORD vk;
};

// Keys whose code is not their character's.
// clang-format off
constexpr KeyRow kKeys[] = {
    {XK_BackSpace, VK_BACK},   {XK_Tab, VK_TAB},          {XK_ISO_Left_Tab, VK_TAB},  {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN},  {XK_Pause, VK_PAUSE},      {XK_Caps_Lock, VK_CAPITAL}, {XK_Escape, VK_ESCAPE},
    {XK_space, VK_SPACE},      {XK_Prior, VK_PRIOR},      {XK_Next, VK_NEXT},         {XK_End, VK_END},
    {XK_Home, VK_HOME},        {XK_Left, VK_LEFT},        {XK_Up, VK_UP},             {XK_Right, VK_RIGHT},
    {XK_Down, VK_DOWN},        {XK_Print, VK_SNAPSHOT},   {XK_Insert, VK_INSERT},     {XK_Delete, VK_DELETE},
    {XK_Help, VK_HELP},        {XK_Shift_L, VK_SHIFT},    {XK_Shift_R, VK_SHIFT},     {XK_Control_L, VK_CONTROL},
    {XK_Control_R, VK_CONTROL}, {XK_Alt_L, VK_MENU},      {XK_Alt_R, VK_MENU},        {XK_Meta_L, VK_MENU},
    {XK_Meta_R, VK_MENU},      {XK_ISO_Level3_Shift, VK_MENU}, {XK_Num_Lock, VK_NUMLOCK}, {XK_Scroll_Lock, VK_SCROLL},
    {XK_KP_Multiply, VK_MULTIPLY}, {XK_KP_Add, VK_ADD},   {XK_KP_Separator, VK_SEPARATOR}, {XK_KP_Subtract, VK_SUBTRACT},
    {XK_KP_Decimal, VK_DECIMAL}, {XK_KP_Delete, VK_DECIMAL}, {XK_KP_Divide, VK_DIVIDE}, {XK_KP_Home, VK_HOME},
    {XK_KP_End, VK_END},       {XK_KP_Prior, VK_PRIOR},   {XK_KP_Next, VK_NEXT},      {XK_KP_Left, VK_LEFT},
    {XK_KP_Up, VK_UP},         {XK_KP_Right, VK_RIGHT},   {XK_KP_Down, VK_DOWN},      {XK_KP_Insert, VK_INSERT},
    {XK_KP_Begin, VK_CLEAR},   {XK_Clear, VK_CLEAR},
    // The punctuation keys of a US keyboard, by the codes Windows gives them.
    {XK_semicolon, 0xBA},      {XK_equal, 0xBB},          {XK_comma, 0xBC},           {XK_minus, 0xBD},
    {XK_period, 0xBE},         {XK_slash, 0xBF},          {XK_grave, 0xC0},           {XK_bracketleft, 0xDB},
    {XK_backslash, 0xDC},      {XK_bracketright, 0xDD},   {XK_apostrophe, 0xDE},
};
// clang-format on

// Windows-1252's bytes 0x80 to 0x9F; 0: none.
// clang-format off
constexpr uint16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};
// clang-format on

}  // namespace

WORD VirtualKeyForKeysym(unsigned long ks) {
    // Both cases give the capital's code, since a virtual key names the key and not the character:
    // XK_c is 'A' + 2, which is 'C'.
    if (ks >= XK_a && ks <= XK_z) return WORD('A' + (ks - XK_a));
    if (ks >= XK_A && ks <= XK_Z) return WORD(ks);
    if (ks >= XK_0 && ks <= XK_9) return WORD(ks);
    if (ks >= XK_F1 && ks <= XK_F12) return WORD(VK_F1 + (ks - XK_F1));
    if (ks >= XK_KP_0 && ks <= XK_KP_9) return WORD(VK_NUMPAD0 + (ks - XK_KP_0));
    for (const KeyRow& r : kKeys)
        if (r.keysym == ks) return r.vk;
    // LayoutKeys::Finish relies on this 0 to fall back to VK_OEM_8 for a key that types.
    return 0;
}

int AnsiFromUnicode(uint32_t cp) {
    // These code points equal their bytes. 0x80 to 0x9F are left out because Windows-1252 has
    // other characters there; as no table entry is that low, they end in -1.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] != 0 && kHigh[i] == cp) return 0x80 + i;
    return -1;
}

// Adds to *refused without clearing it, so the caller sets the starting count. Malformed bytes are
// dropped uncounted.
std::string AnsiFromUtf8(std::string_view s, int* refused) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp;
        size_t n;
        if (c < 0x80)
            cp = c, n = 1;
        else if ((c & 0xE0) == 0xC0)
            cp = c & 0x1F, n = 2;
        else if ((c & 0xF0) == 0xE0)
            cp = c & 0x0F, n = 3;
        else if ((c & 0xF8) == 0xF0)
            cp = c & 0x07, n = 4;
        else {
            ++i;  // a stray continuation byte
            continue;
        }
        // A sequence cut short by the end of the text ends the loop, which keeps the reads below
        // inside s.
        if (i + n > s.size()) break;
        bool ok = true;
        for (size_t k = 1; k < n; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) ok = false;
            // Each continuation byte adds six bits: E2 82 AC gives 0x2, 0x82, then 0x20AC, which
            // becomes byte 0x80.
            cp = (cp << 6) | (d & 0x3F);
        }
        // After a bad sequence only its lead byte is skipped, so a good character behind it
        // survives: C3 41 still gives 'A'.
        i += ok ? n : 1;
        if (!ok) continue;
        // Line feed is among those dropped; Return arrives as '\r'.
        if (cp < 0x20 && cp != '\t' && cp != '\r' && cp != '\b' && cp != 0x1B) continue;
        if (cp == 0x7F) continue;
        int a = AnsiFromUnicode(cp);
        if (a >= 0)
            out += char(a);
        else if (refused)
            ++*refused;
    }
    return out;
}

uint32_t UnicodeForKeysym(unsigned long ks) {
    if ((ks >= 0x20 && ks <= 0x7E) || (ks >= 0xA0 && ks <= 0xFF)) return uint32_t(ks);
    // The low 24 bits are the code point: 0x010020AC is 0x20AC.
    if ((ks & 0xFF000000ul) == 0x01000000ul) return uint32_t(ks & 0x00FFFFFFul);
    if (ks == XK_EuroSign) return 0x20AC;
    if (ks == XK_Return || ks == XK_KP_Enter) return '\r';
    if (ks == XK_BackSpace) return '\b';
    if (ks == XK_Tab) return '\t';
    if (ks == XK_Escape) return 0x1B;
    if (ks >= XK_KP_0 && ks <= XK_KP_9) return uint32_t('0' + (ks - XK_KP_0));
    return 0;
}

}  // namespace nubo::x11
