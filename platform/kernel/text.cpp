// ANSI text: the lstr* family, case conversion and character classes over
// Windows-1252.
#include "platform/kernel/text.h"

#include <array>
#include <cstdint>

#include <windows.h>

namespace nubo {
namespace {

enum : uint8_t { kUpper = 1, kLower = 2, kAlpha = 4 };

struct CaseTable {
    std::array<uint8_t, 256> upper{};
    std::array<uint8_t, 256> lower{};
    std::array<uint8_t, 256> cls{};
};

// Pairs one upper-case letter with its lower-case partner.
constexpr void Pair(CaseTable& t, int up, int low) {
    t.upper[low] = static_cast<uint8_t>(up);
    t.lower[up] = static_cast<uint8_t>(low);
    t.cls[up] = kUpper | kAlpha;
    t.cls[low] = kLower | kAlpha;
}

constexpr CaseTable MakeTable() {
    CaseTable t;
    for (int c = 0; c < 256; ++c) {
        t.upper[c] = static_cast<uint8_t>(c);
        t.lower[c] = static_cast<uint8_t>(c);
    }
    for (int c = 'A'; c <= 'Z'; ++c) Pair(t, c, c + 0x20);
    Pair(t, 0x8A, 0x9A);  // S caron
    Pair(t, 0x8C, 0x9C);  // OE ligature
    Pair(t, 0x8E, 0x9E);  // Z caron
    Pair(t, 0x9F, 0xFF);  // Y diaeresis
    for (int c = 0xC0; c <= 0xDE; ++c) {
        if (c != 0xD7) Pair(t, c, c + 0x20);  // 0xD7 and 0xF7 are the multiplication and division signs
    }
    // Lower-case letters that have no upper case in this character set:
    // f with hook, the ordinal indicators, micro sign and sharp s.
    for (int c : {0x83, 0xAA, 0xB5, 0xBA, 0xDF}) t.cls[c] = kLower | kAlpha;
    return t;
}

constexpr CaseTable kCase = MakeTable();

inline unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

// Win16 passed a single character to AnsiUpper/AnsiLower as a far pointer
// whose selector is zero: the character sits in the low byte.
inline bool IsCharArgument(LPCSTR p) { return IS_INTRESOURCE(p); }

}  // namespace

unsigned char AnsiToUpper(unsigned char ch) { return kCase.upper[ch]; }
unsigned char AnsiToLower(unsigned char ch) { return kCase.lower[ch]; }

bool AnsiEqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (kCase.lower[Byte(a[i])] != kCase.lower[Byte(b[i])]) return false;
    }
    return true;
}

char32_t AnsiToUnicode(unsigned char ch) {
    // Windows-1252 is ISO 8859-1 but for 0x80..0x9F, where 1252 puts
    // typographic marks and a few letters instead of control codes.
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
    };
    if (ch >= 0x80 && ch < 0xA0) return kHigh[ch - 0x80];
    return ch;
}

int AnsiCharOfKey(WORD vk, bool shift, bool ctrl, bool caps) {
    if (vk >= 'A' && vk <= 'Z') {
        if (ctrl) return vk - 'A' + 1;
        return (shift != caps) ? vk : vk - 'A' + 'a';
    }
    if (ctrl) {
        switch (vk) {
        case VK_BACK: return 0x7F;
        case VK_RETURN: return '\n';
        case VK_ESCAPE:
        case 0xDB: return 0x1B;
        case 0xDC: return 0x1C;
        case 0xDD: return 0x1D;
        default: return 0;
        }
    }
    if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : vk;
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return '0' + (vk - VK_NUMPAD0);
    static constexpr struct {
        WORD vk;
        char plain, shifted;
    } kKeys[] = {{VK_SPACE, ' ', ' '},    {VK_RETURN, '\r', '\r'}, {VK_BACK, '\b', '\b'}, {VK_TAB, '\t', '\t'},
                 {VK_ESCAPE, 0x1B, 0x1B}, {VK_MULTIPLY, '*', '*'}, {VK_ADD, '+', '+'},    {VK_SUBTRACT, '-', '-'},
                 {VK_DECIMAL, '.', '.'},  {VK_DIVIDE, '/', '/'},   {0xBA, ';', ':'},      {0xBB, '=', '+'},
                 {0xBC, ',', '<'},        {0xBD, '-', '_'},        {0xBE, '.', '>'},      {0xBF, '/', '?'},
                 {0xC0, '`', '~'},        {0xDB, '[', '{'},        {0xDC, '\\', '|'},     {0xDD, ']', '}'},
                 {0xDE, '\'', '"'}};
    for (const auto& k : kKeys)
        if (k.vk == vk) return shift ? k.shifted : k.plain;
    return 0;
}

}  // namespace nubo

using namespace nubo;

namespace {

// Both comparisons order by character code (after folding to lower case for
// the case-insensitive one, so that punctuation sorts before letters).  A null
// pointer sorts before every string.
template <class Fold>
int Compare(LPCSTR a, LPCSTR b, Fold fold) {
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    for (;; ++a, ++b) {
        unsigned char ca = fold(Byte(*a));
        unsigned char cb = fold(Byte(*b));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}

}  // namespace

int WINAPI lstrcmp(LPCSTR lpszString1, LPCSTR lpszString2) {
    return Compare(lpszString1, lpszString2, [](unsigned char c) { return c; });
}

int WINAPI lstrcmpi(LPCSTR lpszString1, LPCSTR lpszString2) {
    return Compare(lpszString1, lpszString2, [](unsigned char c) { return AnsiToLower(c); });
}

LPSTR WINAPI lstrcpy(LPSTR lpszString1, LPCSTR lpszString2) {
    if (!lpszString1 || !lpszString2) return NULL;
    return std::strcpy(lpszString1, lpszString2);
}

LPSTR WINAPI lstrcat(LPSTR lpszString1, LPCSTR lpszString2) {
    if (!lpszString1 || !lpszString2) return NULL;
    return std::strcat(lpszString1, lpszString2);
}

int WINAPI lstrlen(LPCSTR lpszString) { return lpszString ? static_cast<int>(std::strlen(lpszString)) : 0; }

namespace {

template <class Conv>
LPSTR ConvertInPlace(LPSTR p, Conv conv) {
    if (IsCharArgument(p)) {
        auto ch = static_cast<unsigned char>(reinterpret_cast<uintptr_t>(p) & 0xFF);
        return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(conv(ch)));
    }
    for (char* s = p; *s; ++s) *s = static_cast<char>(conv(Byte(*s)));
    return p;
}

}  // namespace

LPSTR WINAPI AnsiUpper(LPSTR lpszString) { return ConvertInPlace(lpszString, AnsiToUpper); }

LPSTR WINAPI AnsiLower(LPSTR lpszString) { return ConvertInPlace(lpszString, AnsiToLower); }

BOOL WINAPI IsCharAlpha(char chTest) { return (kCase.cls[Byte(chTest)] & kAlpha) != 0; }
BOOL WINAPI IsCharUpper(char chTest) { return (kCase.cls[Byte(chTest)] & kUpper) != 0; }
BOOL WINAPI IsCharLower(char chTest) { return (kCase.cls[Byte(chTest)] & kLower) != 0; }
