// The X11 backend's pure parts: keys, characters, window ids, the scale and
// the choice of backend.

#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "platform/run/choose.h"
#include "platform/backend/keymap/keymap.h"
#include "platform/backend/keymap/layout.h"
#include "platform/backend/x11/x11.h"

namespace {

using namespace nubo;

// Calls the backend's conversion and selection functions on fixed inputs and compares the results,
// with no display opened. Larger sets of cases are tables of rows, run by one loop that prints the
// row's input or name on failure, so a new case is a new row. The last two tests belong together:
// ParsePlatformOptions fills the same PlatformOptions that ChooseBackend reads along with the
// display variables.
TEST(X11Keys, KeysymsGiveTheirVirtualKeys) {
    struct Row {
        unsigned long keysym;
        WORD vk;
    } rows[] = {
        {XK_a, 'A'},
        {XK_z, 'Z'},
        {XK_Q, 'Q'},
        {XK_0, '0'},
        {XK_9, '9'},  // 1 letters, digits
        {XK_F1, VK_F1},
        {XK_F12, VK_F12},
        {XK_Return, VK_RETURN},
        {XK_KP_Enter, VK_RETURN},  // 2
        {XK_Escape, VK_ESCAPE},
        {XK_space, VK_SPACE},
        {XK_Tab, VK_TAB},
        {XK_BackSpace, VK_BACK},  // 3
        {XK_Alt_L, VK_MENU},
        {XK_Alt_R, VK_MENU},
        {XK_Shift_R, VK_SHIFT},
        {XK_Control_L, VK_CONTROL},  // 4 modifiers
        {XK_Left, VK_LEFT},
        {XK_Next, VK_NEXT},
        {XK_Delete, VK_DELETE},
        {XK_KP_5, VK_NUMPAD5},  // 5
        {XK_comma, 0xBC},
        {XK_bracketright, 0xDD},  // 6 punctuation
        {XK_Super_L, 0},
        {XK_VoidSymbol, 0},  // 7 none
    };
    for (const Row& r : rows) EXPECT_EQ(x11::VirtualKeyForKeysym(r.keysym), r.vk) << std::hex << r.keysym;
}

TEST(X11Keys, TextBecomesWindows1252) {
    EXPECT_EQ(x11::AnsiFromUtf8("aZ9 "), "aZ9 ");
    // Two bytes give one: C3 A9 decodes to (3 << 6) + 0x29 = 0xE9, and up to 0xFF from 0xA0 the
    // code point is the Windows-1252 byte itself.
    EXPECT_EQ(x11::AnsiFromUtf8("\xC3\xA9\xC3\x9F"), "\xE9\xDF");      // é ß: Latin-1
    // Here the code point is not the byte: E2 82 AC decodes to 0x20AC, which Windows-1252 keeps at
    // 0x80, and C5 93 to 0x153, kept at 0x9C.
    EXPECT_EQ(x11::AnsiFromUtf8("\xE2\x82\xAC\xC5\x93"), "\x80\x9C");  // € œ: the 0x80 row
    EXPECT_EQ(x11::AnsiFromUtf8("\xE2\x98\x83x"), "x");                // ☃ has no byte
    EXPECT_EQ(x11::AnsiFromUtf8("\r\x1B\x01\x7F"), "\r\x1B");          // Ctrl+A and Delete are no characters
    EXPECT_EQ(x11::AnsiFromUtf8("\xC3"), "");                          // cut short
    EXPECT_EQ(x11::AnsiFromUnicode(0x81), -1);                         // a hole in the 0x80 row
    EXPECT_EQ(x11::UnicodeForKeysym(XK_eacute), 0xE9u);
    EXPECT_EQ(x11::UnicodeForKeysym(XK_EuroSign), 0x20ACu);
    // A keysym of 0x1000000 plus a code point stands for that character: 0x1000153 - 0x1000000 =
    // 0x153.
    EXPECT_EQ(x11::UnicodeForKeysym(0x1000153), 0x153u);
    EXPECT_EQ(x11::UnicodeForKeysym(XK_F1), 0u);
}

TEST(X11Keys, RefusedCharactersAreCountedControlsAreNot) {
    int refused = 0;
    EXPECT_EQ(x11::AnsiFromUtf8("a\xE2\x98\x83\xC4\xB8\x01"
                                "b",
                                &refused),
              "ab");  // ☃ ĸ Ctrl+A
    EXPECT_EQ(refused, 2);
}

// A layout as the display compiles it (xkeyboard-config's rules), given to
// LayoutKeys key by key as both backends give it.
struct CompiledLayout {
    x11::LayoutKeys keys;
    std::map<std::string, unsigned> keycodeOf;  // place -> keycode
    std::map<unsigned, std::string> placeOf;
    bool ok = false;
};

CompiledLayout Compile(const char* layout) {
    CompiledLayout c;
    xkb_context* ctx = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!ctx) return c;
    xkb_context_set_log_level(ctx, XKB_LOG_LEVEL_CRITICAL);
    xkb_rule_names names{"evdev", "pc105", layout, "", ""};
    xkb_keymap* km = xkb_keymap_new_from_names(ctx, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (km) {
        for (xkb_keycode_t kc = xkb_keymap_min_keycode(km); kc <= xkb_keymap_max_keycode(km) && kc < 256; ++kc) {
            const xkb_keysym_t* syms = nullptr;
            unsigned long plain = xkb_keymap_key_get_syms_by_level(km, kc, 0, 0, &syms) > 0 ? syms[0] : 0;
            unsigned long shifted = xkb_keymap_key_get_syms_by_level(km, kc, 0, 1, &syms) > 0 ? syms[0] : 0;
            const char* name = xkb_keymap_key_get_name(km, kc);
            c.keys.Add(kc, name ? name : "", plain, shifted);
            if (name) {
                c.keycodeOf[name] = kc;
                c.placeOf[kc] = name;
            }
        }
        c.keys.Finish();
        c.ok = true;
        xkb_keymap_unref(km);
    }
    xkb_context_unref(ctx);
    return c;
}

struct LayoutCase {
    const char* layout;
    x11::LayoutKeys::Kind kind;
    std::vector<std::pair<const char*, WORD>> places;  // the codes Windows gives those keys there
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.layout; }

class X11Layouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(X11Layouts, KeysHaveTheCodesWindowsGivesThemOnThatLayoutAndNoTwoKeysShareOne) {
    const LayoutCase& lc = GetParam();
    CompiledLayout c = Compile(lc.layout);
    ASSERT_TRUE(c.ok) << "xkeyboard-config has no layout " << lc.layout;
    EXPECT_EQ(c.keys.LayoutKind(), lc.kind);
    for (const auto& [place, vk] : lc.places) {
        ASSERT_TRUE(c.keycodeOf.count(place)) << place;
        EXPECT_EQ(c.keys.VirtualKey(c.keycodeOf[place]), vk) << lc.layout << " " << place;
    }
    // Every key of the main block that types has a code, and a code of its own.
    std::map<WORD, std::string> owner;
    for (const auto& [kc, place] : c.placeOf) {
        bool main = place.size() == 4 && place[0] == 'A' && (place[1] >= 'B' && place[1] <= 'E');
        main = main || place == "TLDE" || place == "BKSL" || place == "LSGT" || place == "SPCE";
        if (!main) continue;
        WORD vk = c.keys.VirtualKey(kc);
        if (place == "AE00" || place == "AE13" || place == "AC12" || place == "AB11") continue;  // not on the board
        EXPECT_NE(vk, 0) << lc.layout << " " << place;
        auto [it, fresh] = owner.emplace(vk, place);
        EXPECT_TRUE(fresh) << lc.layout << ": " << place << " and " << it->second << " share 0x" << std::hex << vk;
    }
}

using Kind = x11::LayoutKeys::Kind;
INSTANTIATE_TEST_SUITE_P(
    Layouts, X11Layouts,
    ::testing::Values(
        LayoutCase{
            "us", Kind::Us, {{"TLDE", VK_OEM_3}, {"AE01", '1'},        {"AE11", VK_OEM_MINUS}, {"AE12", VK_OEM_PLUS},
                             {"AD01", 'Q'},      {"AD11", VK_OEM_4},   {"AD12", VK_OEM_6},     {"BKSL", VK_OEM_5},
                             {"AC10", VK_OEM_1}, {"AC11", VK_OEM_7},   {"AB08", VK_OEM_COMMA}, {"AB09", VK_OEM_PERIOD},
                             {"AB10", VK_OEM_2}, {"LSGT", VK_OEM_102}, {"RTRN", VK_RETURN},    {"LFSH", VK_SHIFT},
                             {"SPCE", VK_SPACE}, {"FK01", VK_F1},      {"KP1", VK_END},        {"ESC", VK_ESCAPE}}},
        LayoutCase{"de",
                   Kind::European,
                   {{"TLDE", VK_OEM_5},
                    {"AE11", VK_OEM_4},
                    {"AE12", VK_OEM_6},
                    {"AD06", 'Z'},
                    {"AD11", VK_OEM_1},
                    {"AD12", VK_OEM_PLUS},
                    {"AC10", VK_OEM_3},
                    {"AC11", VK_OEM_7},
                    {"BKSL", VK_OEM_2},
                    {"LSGT", VK_OEM_102},
                    {"AB01", 'Y'},
                    {"AB08", VK_OEM_COMMA},
                    {"AB09", VK_OEM_PERIOD},
                    {"AB10", VK_OEM_MINUS}}},
        LayoutCase{"fr",
                   Kind::Azerty,
                   {{"TLDE", VK_OEM_7},
                    {"AE01", '1'},
                    {"AE06", '6'},
                    {"AE11", VK_OEM_4},
                    {"AE12", VK_OEM_PLUS},
                    {"AD01", 'A'},
                    {"AD11", VK_OEM_6},
                    {"AD12", VK_OEM_1},
                    {"AC01", 'Q'},
                    {"AC10", 'M'},
                    {"AC11", VK_OEM_3},
                    {"BKSL", VK_OEM_5},
                    {"AB01", 'W'},
                    {"AB07", VK_OEM_COMMA},
                    {"AB08", VK_OEM_PERIOD},
                    {"AB09", VK_OEM_2},
                    {"AB10", VK_OEM_8}}},
        LayoutCase{"gb",
                   Kind::British,
                   {{"TLDE", VK_OEM_8},
                    {"AE11", VK_OEM_MINUS},
                    {"AC11", VK_OEM_3},
                    {"BKSL", VK_OEM_7},
                    {"AB10", VK_OEM_2},
                    {"LSGT", VK_OEM_5}}},
        LayoutCase{"es",
                   Kind::European,
                   {{"TLDE", VK_OEM_5},
                    {"AE11", VK_OEM_4},
                    {"AE12", VK_OEM_6},
                    {"AD11", VK_OEM_1},
                    {"AD12", VK_OEM_PLUS},
                    {"AC10", VK_OEM_3},
                    {"AC11", VK_OEM_7},
                    {"BKSL", VK_OEM_2}}},
        LayoutCase{"it",
                   Kind::European,
                   {{"TLDE", VK_OEM_5},
                    {"AE11", VK_OEM_4},
                    {"AE12", VK_OEM_6},
                    {"AD11", VK_OEM_1},
                    {"AD12", VK_OEM_PLUS},
                    {"AC10", VK_OEM_3},
                    {"AC11", VK_OEM_7},
                    {"BKSL", VK_OEM_2}}},
        LayoutCase{"be",
                   Kind::Azerty,
                   {{"AE11", VK_OEM_4}, {"AE12", VK_OEM_MINUS}, {"AD11", VK_OEM_6}, {"AB10", VK_OEM_PLUS}}},
        LayoutCase{"se", Kind::European, {{"AE11", VK_OEM_PLUS}, {"AC10", VK_OEM_3}, {"AC11", VK_OEM_7}}},
        LayoutCase{"ru", Kind::Us, {{"AD01", 'Q'}, {"AC01", 'A'}, {"AE01", '1'}}}),
    [](const ::testing::TestParamInfo<LayoutCase>& i) { return std::string(i.param.layout); });

TEST(X11Keys, AKeyThatTypesWithoutAPlaceIsOem8AndOneThatDoesNotHasNone) {
    x11::LayoutKeys k;
    k.Add(200, "", 0x1000151, 0);  // ő where the keymap names no place (a remapped spare key)
    k.Add(201, "", XK_adiaeresis, 0);
    k.Add(202, "", 0x1008FF11, 0);  // XF86AudioLowerVolume
    k.Add(203, "", XK_dead_acute, 0);
    k.Add(204, "", XK_semicolon, XK_colon);
    k.Finish();
    EXPECT_EQ(k.VirtualKey(200), VK_OEM_8);
    EXPECT_EQ(k.VirtualKey(201), VK_OEM_8);
    EXPECT_EQ(k.VirtualKey(202), 0);
    EXPECT_EQ(k.VirtualKey(203), VK_OEM_8);
    EXPECT_EQ(k.VirtualKey(204), VK_OEM_1);  // a US key by its character
    EXPECT_EQ(k.VirtualKey(300), 0);
}

// The whole text must be a number from 1 to 0xFFFFFFFF. unsigned long can have 64 bits, where
// 4294967296 would fit, so the upper limit needs a check of its own. strtoul alone would also take
// "-5" and " 5" and stop quietly after the 12 of "12ab"; all three are refused here.
TEST(X11WindowIds, HexOrDecimalUpTo32Bits) {
    struct Row {
        const char* text;
        bool ok;
        unsigned long id;
    } rows[] = {
        {"0x40000A", true, 0x40000A},
        {"0X1f", true, 0x1F},
        {"4194314", true, 4194314},  // 1
        {"0xFFFFFFFF", true, 0xFFFFFFFFul},
        {"4294967295", true, 0xFFFFFFFFul},  // 2 the largest
        {"4294967296", false, 0},
        {"0x100000000", false, 0},  // 3 too large
        {"0", false, 0},
        {"0x", false, 0},
        {"", false, 0},
        {"12ab", false, 0},  // 4
        {"-5", false, 0},
        {" 5", false, 0},
        {"0x12g", false, 0},  // 5
    };
    for (const Row& r : rows) {
        unsigned long id = 0;
        EXPECT_EQ(ParseWindowId(r.text, &id), r.ok) << r.text;
        // The id of a refused row is a filler and is not compared.
        if (r.ok) {
            EXPECT_EQ(id, r.id) << r.text;
        }
    }
}

// One side over its limit is enough: 2561 by 1440 doubles although 1440 is below 1600, while 2560
// by 1600 exactly does not.
TEST(X11Scale, AutoDoublesOnlyBeyond2560By1600) {
    EXPECT_EQ(AutoScale(1920, 1080), 1);
    EXPECT_EQ(AutoScale(2560, 1600), 1);
    EXPECT_EQ(AutoScale(2561, 1440), 2);
    EXPECT_EQ(AutoScale(2560, 1601), 2);
    EXPECT_EQ(AutoScale(3840, 2160), 2);
}

TEST(BackendChoice, OptionsThenTheDisplay) {
    // ok tells only that a backend was chosen, not that it can start: row 6 picks X11 with no
    // display. A null display or wayland is an unset variable. root and hostWindow turn the choice
    // to X11 only where a display is set, as rows 11 and 12 show against 13 and 15. In refused
    // rows kind is not compared.
    struct Row {
        const char* name;
        bool headless;
        const char* backend;
        const char* display;
        const char* wayland;
        bool ok;
        BackendKind kind;
        bool root = false;
        const char* hostWindow = nullptr;
    } rows[] = {
        {"display", false, "", ":0", nullptr, true, BackendKind::X11},                          // 1
        {"no display", false, "", nullptr, nullptr, true, BackendKind::Headless},               // 2
        {"empty display", false, "", "", "", true, BackendKind::Headless},                      // 3
        {"--headless", true, "", ":0", "wayland-0", true, BackendKind::Headless},               // 4
        {"--backend headless", false, "headless", ":0", nullptr, true, BackendKind::Headless},  // 5
        {"--backend x11", false, "x11", nullptr, "wayland-0", true, BackendKind::X11},          // 6 fails later, loudly
        {"--backend wayland", false, "wayland", ":0", nullptr, true, BackendKind::Wayland},     // 7 fails later, loudly
        {"both", true, "x11", ":0", nullptr, false, BackendKind::X11},                          // 8
        {"wayland before XWayland", false, "", ":0", "wayland-0", true, BackendKind::Wayland},  // 9
        {"wayland alone", false, "", nullptr, "wayland-1", true, BackendKind::Wayland},         // 10
        {"-root is X11's", false, "", ":0", "wayland-0", true, BackendKind::X11, true},         // 11
        {"a host's window is X11's", false, "", ":0", "wayland-0", true, BackendKind::X11, false, "0x42"},  // 12
        {"a host's window without X", false, "", nullptr, "wayland-0", true, BackendKind::Wayland, false,
         "0x42"},                                                                                  // 13
        {"-root on wayland", false, "wayland", ":0", "wayland-0", false, BackendKind::X11, true},  // 14
        {"-root without X", false, "", nullptr, "wayland-0", true, BackendKind::Wayland, true},    // 15 refused there
    };
    for (const Row& r : rows) {
        PlatformOptions o;
        o.headless = r.headless;
        o.backend = r.backend;
        o.root = r.root;
        // Fresh for each row, so a message found after a refusal comes from this call and not from
        // an earlier row.
        BackendKind k{};
        std::string err;
        EXPECT_EQ(ChooseBackend(o, DisplayEnv{r.display, r.wayland, r.hostWindow}, &k, &err), r.ok) << r.name;
        if (r.ok) {
            EXPECT_EQ(k, r.kind) << r.name;
        } else {
            EXPECT_FALSE(err.empty()) << r.name;
        }
    }
}

TEST(BackendChoice, TheHackOptionsParse) {
    // A value may follow its option after "=" or as the next argument; both forms are tried. What
    // is no platform option, here /s, ends up in cmdLine.
    const char* argv[] = {"nubo", "--root", "--window-id=0x42", "--backend", "x11", "/s"};
    PlatformOptions o;
    std::string err;
    ASSERT_TRUE(ParsePlatformOptions(6, argv, &o, &err)) << err;
    EXPECT_TRUE(o.root);
    EXPECT_EQ(o.windowId, "0x42");
    EXPECT_EQ(o.backend, "x11");
    EXPECT_EQ(o.cmdLine, "/s");
    const char* bad[] = {"nubo", "--backend", "gdi"};
    // o still holds the values of the first parse, so only the result and the exact message are
    // checked.
    EXPECT_FALSE(ParsePlatformOptions(3, bad, &o, &err));
    EXPECT_EQ(err, "bad value 'gdi' for --backend (expected headless, x11 or wayland)");
}

}  // namespace
