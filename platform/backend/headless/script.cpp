// The input script reader: a strict line grammar, one error per bad line.

#include "platform/backend/headless/script.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/backend/headless/decimal.h"
#include "platform/kernel/quote.h"

#include <windows.h>

namespace nubo {
namespace {

// Turns a text script into a time-ordered list of input events, either whole or with one error
// naming the line. LoadInputScript reads the file into memory under a size cap and hands the text
// to ParseInputScript, which cuts it into lines and passes those that hold an event to a single
// LineParser. The parser outlives the loop, so the time of one line is the lower bound for the
// next. Words are string_views into the script text, which must therefore stay alive while parsing
// runs. The first bad line ends the work, leaving events of earlier lines in the vector.
struct KeyName {
    const char* name;
    WORD vk;
};

// Named keys; letters, digits and F1..F24 are handled by rule below.
// clang-format off
constexpr KeyName kKeyNames[] = {
    {"CANCEL", VK_CANCEL},     {"BACK", VK_BACK},         {"TAB", VK_TAB},
    {"CLEAR", VK_CLEAR},       {"RETURN", VK_RETURN},     {"SHIFT", VK_SHIFT},
    {"CONTROL", VK_CONTROL},   {"MENU", VK_MENU},         {"PAUSE", VK_PAUSE},
    {"CAPITAL", VK_CAPITAL},   {"ESCAPE", VK_ESCAPE},     {"SPACE", VK_SPACE},
    {"PRIOR", VK_PRIOR},       {"NEXT", VK_NEXT},         {"END", VK_END},
    {"HOME", VK_HOME},         {"LEFT", VK_LEFT},         {"UP", VK_UP},
    {"RIGHT", VK_RIGHT},       {"DOWN", VK_DOWN},         {"SELECT", VK_SELECT},
    {"PRINT", VK_PRINT},       {"EXECUTE", VK_EXECUTE},   {"SNAPSHOT", VK_SNAPSHOT},
    {"INSERT", VK_INSERT},     {"DELETE", VK_DELETE},     {"HELP", VK_HELP},
    {"MULTIPLY", VK_MULTIPLY}, {"ADD", VK_ADD},           {"SEPARATOR", VK_SEPARATOR},
    {"SUBTRACT", VK_SUBTRACT}, {"DECIMAL", VK_DECIMAL},   {"DIVIDE", VK_DIVIDE},
    {"NUMLOCK", VK_NUMLOCK},   {"SCROLL", VK_SCROLL},
};
// clang-format on

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Folds ASCII letters only, so the result does not depend on the locale and bytes above 0x7F must
// match exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

// A decimal number of at most `max`, digits only.
bool ParseUnsigned(std::string_view s, uint32_t max, uint32_t* out) {
    uint64_t v = 0;
    // On failure *out keeps its old value. The narrowing below loses nothing, since v is at most
    // max, which itself fits 32 bits.
    if (!ParseDecimal(s, max, &v)) return false;
    *out = uint32_t(v);
    return true;
}

// Splits off the next blank-separated word; advances `rest`.
std::string_view NextWord(std::string_view* rest) {
    size_t i = 0;
    while (i < rest->size() && ((*rest)[i] == ' ' || (*rest)[i] == '\t')) ++i;
    size_t j = i;
    while (j < rest->size() && (*rest)[j] != ' ' && (*rest)[j] != '\t') ++j;
    // The blank that ended the word stays at the front of rest. The type verb relies on this to
    // tell its one separating blank from blanks that are to be typed. When nothing but blanks is
    // left, the word comes back empty, which callers use as their sign of a missing argument.
    std::string_view w = rest->substr(i, j - i);
    *rest = rest->substr(j);
    return w;
}

bool OnlyBlanks(std::string_view s) {
    for (char c : s)
        if (c != ' ' && c != '\t') return false;
    return true;
}

// Windows-1252 code points 0x80..0x9F; 0 where the code page has a hole.
// clang-format off
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0,
};
// clang-format on

bool AnsiFromCodePoint(uint32_t cp, char* out) {
    // In these two ranges Windows-1252 and Unicode agree, so the code point is the byte. Code
    // points 0x80 to 0x9F are left out on purpose: they are control characters in Unicode, appear
    // nowhere in the table, and so end up refused.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        *out = char(uint8_t(cp));
        return true;
    }
    // The table is searched by value and the index gives the byte: U+201E stands at index 4 and
    // becomes 0x84.
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] != 0 && kCp1252High[i] == cp) {
            *out = char(uint8_t(0x80 + i));
            return true;
        }
    return false;
}

// UTF-8 text to the ANSI (Windows-1252) characters it names.
bool AnsiFromUtf8(std::string_view s, std::string* out, std::string* what) {
    size_t i = 0;
    while (i < s.size()) {
        uint8_t b = uint8_t(s[i]);
        uint32_t cp;
        int extra;
        // The lead byte tells how many continuation bytes follow and gives the top bits of the
        // code point. A stray continuation byte (0x80 to 0xBF) or a byte from 0xF8 up matches no
        // case and is refused.
        if (b < 0x80) {
            cp = b;
            extra = 0;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1Fu;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0Fu;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07u;
            extra = 3;
        } else {
            *what = "text is not valid UTF-8";
            return false;
        }
        // The last continuation byte sits at i + extra, so that index must lie inside the text
        // before the loop below reads it.
        if (i + size_t(extra) >= s.size() && extra > 0) {
            *what = "text is not valid UTF-8";
            return false;
        }
        for (int k = 1; k <= extra; ++k) {
            uint8_t c = uint8_t(s[i + size_t(k)]);
            if ((c & 0xC0) != 0x80) {
                *what = "text is not valid UTF-8";
                return false;
            }
            // Each continuation byte adds six bits. The euro sign E2 82 AC starts as 0x2, becomes
            // 0x82, then 0x20AC, which AnsiFromCodePoint turns into the byte 0x80.
            cp = (cp << 6) | (c & 0x3Fu);
        }
        // The smallest code point that needs each length, indexed by extra. A lower value is an
        // overlong form: C0 80 decodes to 0 but needs at least 0x80, so it is refused. Surrogates
        // and values past 0x10FFFF, which four bytes could still express, are refused with it.
        static constexpr uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            *what = "text is not valid UTF-8";
            return false;
        }
        char ch;
        if (cp == 0 || !AnsiFromCodePoint(cp, &ch)) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "character U+%04X is not in the ANSI character set", unsigned(cp));
            *what = buf;
            return false;
        }
        out->push_back(ch);
        i += size_t(extra) + 1;
    }
    return true;
}

InputEvent KeyEvent(WORD vk, bool down, bool alt) {
    InputEvent e;
    e.type = down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
    e.vk = vk;
    e.alt = alt;
    return e;
}

// Carries no position of its own: a button event applies where the cursor already is, so click has
// to add its move first.
InputEvent ButtonEvent(int button, bool down) {
    InputEvent e;
    e.type = down ? InputEvent::Type::ButtonDown : InputEvent::Type::ButtonUp;
    e.button = button;
    return e;
}

// Parses one line at a time and appends its events to out. Each verb checks its whole line before
// the first Add, so a bad line contributes no events. ParseInputScript initialises the members by
// position, so their order matters.
struct LineParser {
    int cxScreen, cyScreen;
    // Time of the latest line parsed, stamped on every event that Add appends; it never goes down.
    uint32_t ms = 0;
    std::vector<ScriptEvent>* out;
    std::string what;

    void Add(const InputEvent& e) { out->push_back(ScriptEvent{ms, e}); }

    // Returns false so that callers can store the message and leave in one statement.
    bool Fail(std::string w) {
        what = std::move(w);
        return false;
    }

    // [alt+|shift+|ctrl+]...NAME; each modifier at most once.
    bool ParseKey(std::string_view spec, std::vector<WORD>* mods, bool* alt, WORD* vk) {
        *alt = false;
        for (;;) {
            size_t plus = spec.find('+');
            // A plus at the very front ends the modifiers instead of naming an empty one; what is
            // left then fails as an unknown key. "alt+" alone leaves an empty spec and is reported
            // as a missing key name.
            if (plus == std::string_view::npos || plus == 0) break;
            std::string_view m = spec.substr(0, plus);
            WORD mvk;
            if (EqualNoCase(m, "alt")) {
                mvk = VK_MENU;
                *alt = true;
            } else if (EqualNoCase(m, "shift"))
                mvk = VK_SHIFT;
            else if (EqualNoCase(m, "ctrl"))
                mvk = VK_CONTROL;
            else
                return Fail("unknown modifier " + Quoted(std::string(m) + "+") + " (alt+, shift+ or ctrl+)");
            // mods keeps the order in which the modifiers were written, since Parse presses them
            // in that order. The caller must pass it in empty, or old entries would count as
            // duplicates.
            for (WORD have : *mods)
                if (have == mvk) return Fail("modifier " + Quoted(std::string(m) + "+") + " given twice");
            mods->push_back(mvk);
            spec = spec.substr(plus + 1);
        }
        if (spec.empty()) return Fail("missing key name");
        std::optional<WORD> k = VirtualKeyFromName(spec);
        if (!k) return Fail("unknown key " + Quoted(spec));
        *vk = *k;
        return true;
    }

    bool ParseButton(std::string_view w, int* button) {
        if (EqualNoCase(w, "left"))
            *button = 0;
        else if (EqualNoCase(w, "right"))
            *button = 1;
        else if (EqualNoCase(w, "middle"))
            *button = 2;
        else if (w.empty())
            return Fail("missing button (left, right or middle)");
        else
            return Fail("unknown button " + Quoted(w) + " (left, right or middle)");
        return true;
    }

    bool ParsePoint(std::string_view* rest, int* x, int* y) {
        // The two declarators are evaluated left to right, so X is taken before Y. As two
        // arguments of one call they would have no fixed order.
        std::string_view sx = NextWord(rest), sy = NextWord(rest);
        if (sx.empty() || sy.empty()) return Fail("expected X Y");
        uint32_t ux, uy;
        // The limit is the largest int, so the casts to int below cannot overflow.
        if (!ParseUnsigned(sx, 0x7FFFFFFF, &ux) || !ParseUnsigned(sy, 0x7FFFFFFF, &uy))
            return Fail("bad coordinates " + Quoted(std::string(sx) + " " + std::string(sy)));
        // Coordinates count from 0: on a 640x480 screen 639,479 is the last point accepted, and
        // 640,0 is refused. The comparison is unsigned, which supposes a screen size that is not
        // negative.
        if (ux >= uint32_t(cxScreen) || uy >= uint32_t(cyScreen))
            return Fail("point " + std::string(sx) + "," + std::string(sy) + " is outside the " +
                        std::to_string(cxScreen) + "x" + std::to_string(cyScreen) + " screen");
        *x = int(ux);
        *y = int(uy);
        return true;
    }

    bool NoMore(std::string_view rest) {
        // Trailing blanks pass, but a '#' here does not start a comment: "100 move 5 5 # note"
        // fails with an unexpected '#'.
        if (!OnlyBlanks(rest)) {
            std::string_view r = rest;
            return Fail("unexpected " + Quoted(NextWord(&r)) + " at the end of the line");
        }
        return true;
    }

    bool Parse(std::string_view line) {
        std::string_view rest = line;
        std::string_view sms = NextWord(&rest);
        uint32_t t;
        if (!ParseUnsigned(sms, 0xFFFFFFFFu, &t)) return Fail("expected a time in milliseconds, found " + Quoted(sms));
        // Equal times are allowed, so several lines can share one millisecond; their events keep
        // the order of the script.
        if (t < ms) return Fail("time " + std::to_string(t) + " is before the line above (" + std::to_string(ms) + ")");
        ms = t;
        std::string_view verb = NextWord(&rest);
        if (verb.empty()) return Fail("missing event after the time");

        if (EqualNoCase(verb, "key") || EqualNoCase(verb, "keydown") || EqualNoCase(verb, "keyup")) {
            std::vector<WORD> mods;
            bool alt;
            WORD vk;
            if (!ParseKey(NextWord(&rest), &mods, &alt, &vk) || !NoMore(rest)) return false;
            // Plain "key" is neither of the two other verbs, so both flags are true and it presses
            // and releases.
            bool press = !EqualNoCase(verb, "keyup");
            bool release = !EqualNoCase(verb, "keydown");
            if (press) {
                // Modifiers go down before the key and come up after it in reverse order. "key
                // ctrl+shift+A" gives control, shift, A down, then A, shift, control up. With
                // alt+, every event of the line carries the alt flag, even the release of the alt
                // key itself. After keydown the modifiers stay down until a later line releases
                // them.
                for (WORD m : mods) Add(KeyEvent(m, true, alt));
                Add(KeyEvent(vk, true, alt));
            }
            if (release) {
                Add(KeyEvent(vk, false, alt));
                for (size_t i = mods.size(); i-- > 0;) Add(KeyEvent(mods[i], false, alt));
            }
            return true;
        }
        if (EqualNoCase(verb, "type")) {
            // Exactly one blank separates the verb from the text; more are typed.
            if (rest.empty()) return Fail("missing text to type");
            // The check above is needed because substr(1) on an empty view throws. For "100 type
            // a" with two blanks, rest is two blanks and the letter, and " a" is typed.
            std::string_view text = rest.substr(1);
            if (text.empty()) return Fail("missing text to type");
            std::string ansi;
            // The whole text is converted before any event is added. On failure the converter has
            // already put its message in what, so Fail is not called.
            if (!AnsiFromUtf8(text, &ansi, &what)) return false;
            for (char c : ansi) {
                InputEvent e;
                e.type = InputEvent::Type::Char;
                e.ch = c;
                Add(e);
            }
            return true;
        }
        if (EqualNoCase(verb, "move") || EqualNoCase(verb, "click")) {
            // Click shares this branch: it is a move followed by left down and left up, all at the
            // same millisecond.
            InputEvent e;
            e.type = InputEvent::Type::MouseMove;
            if (!ParsePoint(&rest, &e.x, &e.y) || !NoMore(rest)) return false;
            Add(e);
            if (EqualNoCase(verb, "click")) {
                Add(ButtonEvent(0, true));
                Add(ButtonEvent(0, false));
            }
            return true;
        }
        if (EqualNoCase(verb, "down") || EqualNoCase(verb, "up")) {
            int button;
            if (!ParseButton(NextWord(&rest), &button) || !NoMore(rest)) return false;
            Add(ButtonEvent(button, EqualNoCase(verb, "down")));
            return true;
        }
        return Fail("unknown event " + Quoted(verb) + " (key, keydown, keyup, type, move, down, up, click)");
    }
};

// The file, up to kMaxScriptBytes: a larger one (or one without end, like
// /dev/zero or a pipe that never closes) is an error as soon as a byte more
// has come.
bool ReadScriptFile(const char* path, std::string* text, std::string* what) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *what = std::string("cannot read: ") + std::strerror(errno);
        return false;
    }
    char buf[16384];
    bool tooLarge = false;
    int e = 0;
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        // A signal that interrupts the read is not an error; the read is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        // Saved at once, because the close below may overwrite errno.
        if (n < 0) e = errno;
        if (n <= 0) break;
        // Checked before appending, so text never grows past the limit. A file of exactly
        // kMaxScriptBytes still passes.
        if (text->size() + size_t(n) > kMaxScriptBytes) {
            tooLarge = true;
            break;
        }
        text->append(buf, size_t(n));
    }
    close(fd);
    if (tooLarge)
        *what = "larger than " + std::to_string(kMaxScriptBytes >> 20) + " MiB, the most a script may hold";
    else if (e)
        *what = std::string("cannot read: ") + std::strerror(e);
    return !tooLarge && !e;
}

}  // namespace

std::optional<WORD> VirtualKeyFromName(std::string_view name) {
    // Single characters are settled first, which makes "F" the letter key and leaves the rule
    // below to names such as "F1".
    if (name.size() == 1) {
        char c = Upper(name[0]);
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return WORD(c);  // VK_A.. and VK_0.. are ASCII
    }
    if (name.size() >= 2 && Upper(name[0]) == 'F') {
        uint32_t n;
        // A leading zero is refused, so "F01" is no key. The function keys have consecutive codes:
        // "F12" gives VK_F1 + 11. A name that fails here, such as "F25", goes on to the table and
        // is not found there either.
        if (name[1] != '0' && ParseUnsigned(name.substr(1), 24, &n) && n >= 1) return WORD(VK_F1 + n - 1);
    }
    if (name.size() == 7 && EqualNoCase(name.substr(0, 6), "NUMPAD") && name[6] >= '0' && name[6] <= '9')
        return WORD(VK_NUMPAD0 + (name[6] - '0'));
    for (const KeyName& k : kKeyNames)
        if (EqualNoCase(name, k.name)) return k.vk;
    return std::nullopt;
}

bool ParseInputScript(std::string_view text, int cxScreen, int cyScreen, std::vector<ScriptEvent>* events,
                      ScriptError* err) {
    // Events from an earlier call are dropped first; on success *err is left untouched.
    events->clear();
    LineParser p{cxScreen, cyScreen, 0, events, {}};
    int lineNo = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        // The last line needs no line end, and a final '\n' does not start another empty line.
        pos = (nl == std::string_view::npos) ? text.size() : nl + 1;
        // Blank and comment lines are counted too, so the number in an error matches what an
        // editor shows.
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Measured after the CR is dropped, and before comments are skipped, so an overlong
        // comment is an error as well.
        if (line.size() > kMaxScriptLine) {
            err->line = lineNo;
            err->what = "line longer than " + std::to_string(kMaxScriptLine) + " characters";
            return false;
        }
        // NextWord advances its argument, so it works on a copy and line stays whole for Parse.
        // Leading blanks are skipped, which lets an indented '#' start a comment too.
        std::string_view probe = line;
        std::string_view first = NextWord(&probe);
        if (first.empty() || first[0] == '#') continue;
        if (line.find('\0') != std::string_view::npos) {
            err->line = lineNo;
            err->what = "NUL character in the line";
            return false;
        }
        if (!p.Parse(line)) {
            err->line = lineNo;
            err->what = p.what;
            return false;
        }
    }
    return true;
}

bool LoadInputScript(const char* path, int cxScreen, int cyScreen, std::vector<ScriptEvent>* events, ScriptError* err) {
    try {
        std::string text;
        if (!ReadScriptFile(path, &text, &err->what)) {
            err->line = 0;
            return false;
        }
        // Parsing stays inside the try block because the event list and the messages allocate as
        // well as the file text.
        return ParseInputScript(text, cxScreen, cyScreen, events, err);
    } catch (const std::bad_alloc&) {
        events->clear();
        err->line = 0;
        err->what = "out of memory";
        return false;
    }
}

}  // namespace nubo
