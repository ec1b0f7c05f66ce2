// The X11 backend's pure parts: keys, characters, window ids, the scale and
// the choice of backend.

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include "platform/run/choose.h"
#include "platform/backend/keymap/keymap.h"
#include "platform/backend/x11/x11.h"

namespace {

using namespace nubo;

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
    EXPECT_EQ(x11::AnsiFromUtf8("\xC3\xA9\xC3\x9F"), "\xE9\xDF");      // é ß: Latin-1
    EXPECT_EQ(x11::AnsiFromUtf8("\xE2\x82\xAC\xC5\x93"), "\x80\x9C");  // € œ: the 0x80 row
    EXPECT_EQ(x11::AnsiFromUtf8("\xE2\x98\x83x"), "x");                // ☃ has no byte
    EXPECT_EQ(x11::AnsiFromUtf8("\r\x1B\x01\x7F"), "\r\x1B");          // Ctrl+A and Delete are no characters
    EXPECT_EQ(x11::AnsiFromUtf8("\xC3"), "");                          // cut short
    EXPECT_EQ(x11::AnsiFromUnicode(0x81), -1);                         // a hole in the 0x80 row
    EXPECT_EQ(x11::UnicodeForKeysym(XK_eacute), 0xE9u);
    EXPECT_EQ(x11::UnicodeForKeysym(XK_EuroSign), 0x20ACu);
    EXPECT_EQ(x11::UnicodeForKeysym(0x1000153), 0x153u);
    EXPECT_EQ(x11::UnicodeForKeysym(XK_F1), 0u);
}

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
        if (r.ok) {
            EXPECT_EQ(id, r.id) << r.text;
        }
    }
}

TEST(X11Scale, AutoDoublesOnlyBeyond2560By1600) {
    EXPECT_EQ(AutoScale(1920, 1080), 1);
    EXPECT_EQ(AutoScale(2560, 1600), 1);
    EXPECT_EQ(AutoScale(2561, 1440), 2);
    EXPECT_EQ(AutoScale(2560, 1601), 2);
    EXPECT_EQ(AutoScale(3840, 2160), 2);
}

TEST(BackendChoice, OptionsThenTheDisplay) {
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
    const char* argv[] = {"nubo", "--root", "--window-id=0x42", "--backend", "x11", "/s"};
    PlatformOptions o;
    std::string err;
    ASSERT_TRUE(ParsePlatformOptions(6, argv, &o, &err)) << err;
    EXPECT_TRUE(o.root);
    EXPECT_EQ(o.windowId, "0x42");
    EXPECT_EQ(o.backend, "x11");
    EXPECT_EQ(o.cmdLine, "/s");
    const char* bad[] = {"nubo", "--backend", "gdi"};
    EXPECT_FALSE(ParsePlatformOptions(3, bad, &o, &err));
    EXPECT_EQ(err, "bad value 'gdi' for --backend (expected headless, x11 or wayland)");
}

}  // namespace
