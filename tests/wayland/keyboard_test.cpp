// Keys through an xkb keymap: virtual keys, Windows-1252 text, Alt, dead
// keys through the compose table, and the repeat.  Every key that types
// goes down with its virtual key and then its characters, as Windows sends
// them: the program makes none of its own.

#include <linux/input-event-codes.h>
#include <stdlib.h>

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/backend/wayland/keyboard.h"

namespace {

using nubo::InputEvent;
using nubo::wl::Keyboard;

// A keymap as a compositor would send it, and the masks of its modifiers.
class Keymap {
public:
    // Compiles the layout with libxkbcommon and keeps it as text, the form Keyboard::SetKeymap
    // takes. If the layout cannot be compiled, km_ stays null and text_ empty, so a test asserts
    // on Text() before it asks for a Mask.
    explicit Keymap(const char* layout, const char* variant = "") {
        ctx_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        xkb_rule_names names{"evdev", "pc105", layout, variant, nullptr};
        km_ = xkb_keymap_new_from_names(ctx_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (km_) {
            // The library allocates this string for its caller, so it is copied into text_ and
            // then freed.
            char* s = xkb_keymap_get_as_string(km_, XKB_KEYMAP_FORMAT_TEXT_V1);
            text_ = s;
            free(s);
        }
    }
    ~Keymap() {
        if (km_) xkb_keymap_unref(km_);
        xkb_context_unref(ctx_);
    }
    const std::string& Text() const { return text_; }
    // Turns the modifier's index into its bit, so index 3 gives 8. It needs a compiled keymap that
    // knows the name, since the index for an unknown name is no valid shift count.
    uint32_t Mask(const char* mod) const { return 1u << xkb_keymap_mod_get_index(km_, mod); }

private:
    xkb_context* ctx_;
    xkb_keymap* km_ = nullptr;
    std::string text_;
};

std::string Describe(const std::deque<InputEvent>& events) {
    std::string s;
    for (const InputEvent& e : events) {
        char buf[32];
        switch (e.type) {
        case InputEvent::Type::KeyDown: std::snprintf(buf, sizeof buf, "down %02X", e.vk); break;
        case InputEvent::Type::KeyUp: std::snprintf(buf, sizeof buf, "up %02X", e.vk); break;
        case InputEvent::Type::Char:
            if (e.refused)
                std::snprintf(buf, sizeof buf, "refused");
            else
                std::snprintf(buf, sizeof buf, "char %02X", unsigned(uint8_t(e.ch)));
            break;
        default: std::snprintf(buf, sizeof buf, "other"); break;
        }
        if (!s.empty()) s += ", ";
        s += buf;
        if (e.alt) s += " alt";
    }
    return s;
}

class WaylandKeys : public ::testing::Test {
protected:
    std::string Press(Keyboard& kb, uint32_t key, uint32_t mods = 0) {
        std::deque<InputEvent> ev;
        kb.SetModifiers(mods, 0, 0, 0);
        kb.TranslateKey(key, true, 1000, &ev);
        kb.TranslateKey(key, false, 1010, &ev);
        kb.SetModifiers(0, 0, 0, 0);
        return Describe(ev);
    }
};

TEST_F(WaylandKeys, KeysGiveVirtualKeysAndWindows1252Characters) {
    Keymap us("us");
    ASSERT_FALSE(us.Text().empty()) << "no xkb data (xkb-data)";
    Keyboard kb;
    ASSERT_TRUE(kb.SetKeymap(us.Text()));
    struct Row {
        const char* name;
        uint32_t key;
        uint32_t mods;
        const char* want;
    } rows[] = {
        {"a", KEY_A, 0, "down 41, char 61, up 41"},
        {"Shift held where the program saw no Shift key: the layout's 'A'", KEY_A, us.Mask(XKB_MOD_NAME_SHIFT),
         "down 41, char 41, up 41"},
        {"Alt+x is a system key", KEY_X, us.Mask(XKB_MOD_NAME_ALT), "down 58 alt, char 78 alt, up 58 alt"},
        {"Return", KEY_ENTER, 0, "down 0D, char 0D, up 0D"},
        {"Escape", KEY_ESC, 0, "down 1B, char 1B, up 1B"},
        {"Backspace", KEY_BACKSPACE, 0, "down 08, char 08, up 08"},
        {"Tab", KEY_TAB, 0, "down 09, char 09, up 09"},
        {"F1 has no character", KEY_F1, 0, "down 70, up 70"},
        {"Ctrl+a is no character", KEY_A, us.Mask(XKB_MOD_NAME_CTRL), "down 41, up 41"},
        {"comma", KEY_COMMA, 0, "down BC, char 2C, up BC"},
    };
    for (const Row& r : rows) EXPECT_EQ(Press(kb, r.key, r.mods), r.want) << r.name;
    // Shift as a key: the program sees it, and makes 'A' of the key A itself.
    std::deque<InputEvent> ev;
    kb.TranslateKey(KEY_LEFTSHIFT, true, 0, &ev);
    kb.SetModifiers(us.Mask(XKB_MOD_NAME_SHIFT), 0, 0, 0);
    kb.TranslateKey(KEY_A, true, 0, &ev);
    kb.TranslateKey(KEY_A, false, 0, &ev);
    kb.TranslateKey(KEY_LEFTSHIFT, false, 0, &ev);
    kb.SetModifiers(0, 0, 0, 0);
    EXPECT_EQ(Describe(ev), "down 10, down 41, char 41, up 41, up 10");
    // Delete's control character is no character.
    EXPECT_EQ(Press(kb, KEY_DELETE), "down 2E, up 2E");
}

TEST_F(WaylandKeys, OtherLayoutsAndDeadKeys) {
    Keymap de("de");
    ASSERT_FALSE(de.Text().empty());
    Keyboard kb;
    ASSERT_TRUE(kb.SetKeymap(de.Text()));
    // The codes Windows gives the German keys.
    EXPECT_EQ(Press(kb, KEY_SEMICOLON), "down C0, char F6, up C0");  // ö: VK_OEM_3
    EXPECT_EQ(Press(kb, KEY_MINUS), "down DB, char DF, up DB");      // ß: VK_OEM_4
    Keyboard acute;  // a keyboard of its own: the dead key waits for its letter
    ASSERT_TRUE(acute.SetKeymap(de.Text()));
    EXPECT_EQ(Press(acute, KEY_EQUAL), "down DD, up DD");  // dead acute: VK_OEM_6, no character yet
    Keyboard shifted;
    ASSERT_TRUE(shifted.SetKeymap(de.Text()));
    std::deque<InputEvent> sev;
    shifted.TranslateKey(KEY_LEFTSHIFT, true, 0, &sev);
    shifted.SetModifiers(de.Mask(XKB_MOD_NAME_SHIFT), 0, 0, 0);
    shifted.TranslateKey(KEY_7, true, 0, &sev);
    shifted.TranslateKey(KEY_7, false, 0, &sev);
    EXPECT_EQ(Describe(sev), "down 10, down 37, char 2F, up 37");             // Shift+7 is '/', not the US '&'
    EXPECT_EQ(Press(kb, KEY_Y), "down 5A, char 7A, up 5A");                   // the German Z
    EXPECT_EQ(Press(kb, KEY_E, de.Mask("Mod5")), "down 45, char 80, up 45");  // AltGr+E: the euro, 0x80

    Keymap intl("us", "intl");
    ASSERT_FALSE(intl.Text().empty());
    const char* saved = getenv("LC_ALL");
    std::string keep = saved ? saved : "";
    setenv("LC_ALL", "en_US.UTF-8", 1);
    Keyboard dead;
    ASSERT_TRUE(dead.SetKeymap(intl.Text()));
    std::deque<InputEvent> ev;
    dead.TranslateKey(KEY_APOSTROPHE, true, 0, &ev);  // dead acute
    dead.TranslateKey(KEY_APOSTROPHE, false, 0, &ev);
    dead.TranslateKey(KEY_E, true, 0, &ev);
    if (saved)
        setenv("LC_ALL", keep.c_str(), 1);
    else
        unsetenv("LC_ALL");
    EXPECT_EQ(Describe(ev), "down DE, up DE, down 45, char E9");  // the dead key types nothing, its letter é

    // A layout of letters without codes of their own: each key has the code
    // of its place on a US keyboard, as Windows gives them; a character that
    // Windows-1252 lacks is refused (the program beeps), not dropped.
    Keymap ru("ru");
    ASSERT_FALSE(ru.Text().empty());
    Keyboard cyrillic;
    ASSERT_TRUE(cyrillic.SetKeymap(ru.Text()));
    EXPECT_EQ(Press(cyrillic, KEY_Q), "down 51, refused, up 51");  // й
    EXPECT_EQ(Press(cyrillic, KEY_1), "down 31, char 31, up 31");
}

TEST_F(WaylandKeys, AHeldKeyRepeatsAsTheCompositorAsksUntilItIsReleased) {
    Keymap us("us");
    Keyboard kb;
    ASSERT_TRUE(kb.SetKeymap(us.Text()));
    kb.SetRepeatInfo(25, 600);
    std::deque<InputEvent> ev;
    kb.TranslateKey(KEY_B, true, 1000, &ev);
    uint32_t at = 0;
    ASSERT_TRUE(kb.NextRepeat(&at));
    EXPECT_EQ(at, 1600u);
    ev.clear();
    kb.AppendRepeats(1599, &ev);
    EXPECT_TRUE(ev.empty());
    kb.AppendRepeats(1600, &ev);
    EXPECT_EQ(Describe(ev), "down 42, char 62");
    ASSERT_TRUE(kb.NextRepeat(&at));
    EXPECT_EQ(at, 1640u);
    // A late wake repeats once and looks ahead from now.
    ev.clear();
    kb.AppendRepeats(5000, &ev);
    EXPECT_EQ(Describe(ev), "down 42, char 62");
    ASSERT_TRUE(kb.NextRepeat(&at));
    EXPECT_EQ(at, 5040u);
    kb.TranslateKey(KEY_B, false, 5010, &ev);
    EXPECT_FALSE(kb.NextRepeat(&at));
    // Modifiers do not repeat; a rate of 0 turns the repeat off.
    kb.TranslateKey(KEY_LEFTSHIFT, true, 6000, &ev);
    EXPECT_FALSE(kb.NextRepeat(&at));
    kb.SetRepeatInfo(0, 600);
    kb.TranslateKey(KEY_B, true, 7000, &ev);
    EXPECT_FALSE(kb.NextRepeat(&at));
}

TEST_F(WaylandKeys, AKeymapThatDoesNotCompileLeavesTheOldOne) {
    Keymap us("us");
    Keyboard kb;
    std::deque<InputEvent> ev;
    kb.TranslateKey(KEY_A, true, 0, &ev);
    EXPECT_TRUE(ev.empty()) << "keys before any keymap";
    EXPECT_FALSE(kb.SetKeymap("xkb_keymap { nonsense"));
    EXPECT_FALSE(kb.HasKeymap());
    ASSERT_TRUE(kb.SetKeymap(us.Text()));
    EXPECT_FALSE(kb.SetKeymap(""));
    EXPECT_EQ(Press(kb, KEY_A), "down 41, char 61, up 41");
}

}  // namespace
