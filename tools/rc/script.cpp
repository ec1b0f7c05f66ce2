// The statements of a resource script and the Win16 binary forms they make.
#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "tools/rc/preprocessor.h"

namespace rc {

// Parses a resource script and builds each resource's Win16 bytes. Parser pulls tokens from the
// preprocessor, dispatches on the type word of each statement, and the handler encodes its data
// and hands it to Add, which refuses a second resource of the same type and name. Strings are the
// exception: they gather in a map across the whole script and become resources only when the input
// ends. Preprocessor and parser share one Script, the first recording the files read and the
// second the resources. An error throws, so a caller gets a complete Script or none.
std::string Upper(std::string s) {
    // toupper is undefined for negative values, and plain char may be signed, so bytes from 0x80
    // up go through unsigned char first.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Folding the case here is what makes names match regardless of case, since operator== compares
// the text exactly.
ResName ResName::Text(std::string s) { return ResName{false, 0, Upper(std::move(s))}; }

std::string ResName::Describe() const { return numeric ? std::to_string(id) : "\"" + text + "\""; }

namespace {

// Window and control styles the compiler adds by itself (values of windows.h).
constexpr uint32_t WS_POPUP = 0x80000000u, WS_CHILD = 0x40000000u, WS_VISIBLE = 0x10000000u, WS_CAPTION = 0x00C00000u,
                   WS_BORDER = 0x00800000u, WS_SYSMENU = 0x00080000u, WS_GROUP = 0x00020000u, WS_TABSTOP = 0x00010000u,
                   DS_SETFONT = 0x40u;
constexpr uint32_t SS_LEFT = 0, SS_CENTER = 1, SS_RIGHT = 2, SS_ICON = 3;
constexpr uint32_t BS_PUSHBUTTON = 0, BS_DEFPUSHBUTTON = 1, BS_CHECKBOX = 2, BS_AUTOCHECKBOX = 3, BS_RADIOBUTTON = 4,
                   BS_GROUPBOX = 7, BS_AUTORADIOBUTTON = 9;
constexpr uint32_t ES_LEFT = 0;

// The same codes as in PredefinedClasses. In a control's record such a byte stands where a class
// name would otherwise begin.
constexpr uint8_t kButton = 0x80, kEdit = 0x81, kStatic = 0x82;

// Looked up by the upper-cased class of a CONTROL statement. A class missing here is not an error;
// it is written out by name instead.
const std::map<std::string, uint8_t>& PredefinedClasses() {
    static const std::map<std::string, uint8_t> m = {{"BUTTON", 0x80},  {"EDIT", 0x81},      {"STATIC", 0x82},
                                                     {"LISTBOX", 0x83}, {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85}};
    return m;
}

// The short control statements: class, default style and what they take.
struct ControlForm {
    uint8_t cls;
    uint32_t style;
    // Text wants a quoted string before the id, NoText starts directly with the id, and Icon takes
    // a resource name or number as text and may leave out its size.
    enum Shape { Text, NoText, Icon } shape;
};

const std::map<std::string, ControlForm>& ControlForms() {
    static const std::map<std::string, ControlForm> m = {
        {"LTEXT", {kStatic, SS_LEFT | WS_GROUP, ControlForm::Text}},
        {"RTEXT", {kStatic, SS_RIGHT | WS_GROUP, ControlForm::Text}},
        {"CTEXT", {kStatic, SS_CENTER | WS_GROUP, ControlForm::Text}},
        {"PUSHBUTTON", {kButton, BS_PUSHBUTTON | WS_TABSTOP, ControlForm::Text}},
        {"DEFPUSHBUTTON", {kButton, BS_DEFPUSHBUTTON | WS_TABSTOP, ControlForm::Text}},
        {"CHECKBOX", {kButton, BS_CHECKBOX | WS_TABSTOP, ControlForm::Text}},
        {"AUTOCHECKBOX", {kButton, BS_AUTOCHECKBOX | WS_TABSTOP, ControlForm::Text}},
        {"RADIOBUTTON", {kButton, BS_RADIOBUTTON, ControlForm::Text}},
        {"AUTORADIOBUTTON", {kButton, BS_AUTORADIOBUTTON, ControlForm::Text}},
        {"GROUPBOX", {kButton, BS_GROUPBOX, ControlForm::Text}},
        {"EDITTEXT", {kEdit, ES_LEFT | WS_BORDER | WS_TABSTOP, ControlForm::NoText}},
        {"ICON", {kStatic, SS_ICON, ControlForm::Icon}},
    };
    return m;
}

// Words that cannot serve as a bare resource name. In the type position, those that Statement does
// not handle are refused as unsupported instead of being taken for a user-defined type. A quoted
// string is not checked against this set.
const std::set<std::string>& ResourceKeywords() {
    static const std::set<std::string> s = {
        "ACCELERATORS", "ANICURSOR",   "ANIICON",     "BITMAP",  "CURSOR",      "DIALOG", "DIALOGEX",     "DLGINIT",
        "FONT",         "FONTDIR",     "HTML",        "ICON",    "MENU",        "MENUEX", "MESSAGETABLE", "PLUGPLAY",
        "RCDATA",       "STRINGTABLE", "TEXTINCLUDE", "TOOLBAR", "VERSIONINFO", "VXD"};
    return s;
}

// Words that belong inside a statement or dialog. Meeting one where a name or type should be
// usually means a misplaced line, so it gets an error instead of quietly becoming a name.
const std::set<std::string>& StatementWords() {
    static const std::set<std::string> s = {
        "BEGIN",      "END",           "LANGUAGE", "VERSION",      "CHARACTERISTICS", "STYLE",           "EXSTYLE",
        "CAPTION",    "CLASS",         "CONTROL",  "NOT",          "LTEXT",           "RTEXT",           "CTEXT",
        "PUSHBUTTON", "DEFPUSHBUTTON", "CHECKBOX", "AUTOCHECKBOX", "RADIOBUTTON",     "AUTORADIOBUTTON", "GROUPBOX",
        "EDITTEXT",   "LISTBOX",       "COMBOBOX", "SCROLLBAR"};
    return s;
}

// Words accepted before a statement's operands and then dropped; SkipLoadOptions keeps no trace of
// them in the resource.
const std::set<std::string>& LoadOptions() {
    static const std::set<std::string> s = {"PRELOAD", "LOADONCALL", "FIXED",  "MOVEABLE", "DISCARDABLE",
                                            "PURE",    "IMPURE",     "SHARED", "NONSHARED"};
    return s;
}

// Only the token is upper-cased, so the word passed in must already be in upper case. A quoted
// string never matches, whatever its text.
bool IsWord(const Token& t, const char* upper) { return t.kind == Tok::Ident && Upper(t.text) == upper; }
bool IsBegin(const Token& t) { return IsWord(t, "BEGIN") || t.IsPunct("{"); }
bool IsEnd(const Token& t) { return IsWord(t, "END") || t.IsPunct("}"); }

std::string Where(const Token& t) { return t.file + ":" + std::to_string(t.line); }

// Reads a little-endian word: bytes 34 12 give 0x1234. The casts stop a signed char from spreading
// its sign bit over the high byte. There is no bounds check, so callers must first make sure that
// at + 1 lies inside the string.
uint16_t Get16(const std::string& b, std::size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
uint32_t Get32(const std::string& b, std::size_t at) {
    // The high half is widened before the shift because a uint16_t would promote to int, where a
    // value of 0x8000 or more would not fit after moving up 16 bits.
    return Get16(b, at) | static_cast<uint32_t>(Get16(b, at + 2)) << 16;
}

// Little-endian output.
struct Bytes {
    std::vector<uint8_t> v;
    // Keeps the low 8 bits only. Word and Dword rely on that, passing the whole value and then the
    // value shifted down: Word(0x1234) appends 34 12.
    void Byte(uint32_t b) { v.push_back(static_cast<uint8_t>(b)); }
    void Word(uint32_t w) {
        Byte(w);
        Byte(w >> 8);
    }
    void Dword(uint32_t d) {
        Word(d);
        Word(d >> 16);
    }
    // Writes no length, so a zero inside the string would end the field early and shift all that
    // follows. Dialog strings pass through DialogString to rule that out.
    void Sz(const std::string& s) {
        v.insert(v.end(), s.begin(), s.end());
        Byte(0);
    }
};

// A dialog string field: a zero-terminated string, or 0xFF and an ordinal.
struct NameOrOrdinal {
    bool ordinal = false;
    uint16_t id = 0;
    std::string text;
    void Put(Bytes& out) const {
        if (ordinal) {
            out.Byte(0xFF);
            out.Word(id);
        } else {
            out.Sz(text);
        }
    }
};

// The numbers have no initializers, so an Item has to be created with {} as Control does; an ICON
// without a size depends on cx and cy starting at 0.
struct Item {
    uint16_t x, y, cx, cy, id;
    uint32_t style;
    uint8_t cls;  // predefined class, or 0 for className
    std::string className;
    NameOrOrdinal text;
};

// A recursive descent parser with one token of lookahead. It is meant for a single Run, as the
// strings collected on the way are turned into resources at its end.
class Parser {
public:
    Parser(Preprocessor& pp, Script& out) : pp_(pp), out_(out) {}

    void Run() {
        while (pp_.Peek().kind != Tok::End) Statement();
        // Has to wait for the end of the input, because a later STRINGTABLE may still add ids to a
        // block that an earlier one began.
        FinishStrings();
    }

private:
    // Throws through FailAt, so code after a call can rely on the check having passed.
    [[noreturn]] void Unexpected(const Token& t, const std::string& wanted) {
        FailAt(t, "expected " + wanted + ", found " + t.Describe());
    }

    void Comma() {
        Token t = pp_.Next();
        if (!t.IsPunct(",")) Unexpected(t, "','");
    }

    std::string String(const std::string& what) {
        Token t = pp_.Next();
        if (t.kind != Tok::String) Unexpected(t, what + " in quotes");
        return t.text;
    }

    // A value stored in a 16-bit field: signed or unsigned 16 bits.
    uint16_t Word(const std::string& what) {
        // A copy taken before the expression is consumed, so that a range error points at the
        // start of the value and not at what follows it.
        Token at = pp_.Peek();
        int64_t v = ParseExpression(pp_);
        // Accepts both readings of a 16-bit field: -1 is stored as 65535, the same bits, while
        // 65536 and -32769 are refused.
        if (v < -32768 || v > 65535) FailAt(at, what + " " + std::to_string(v) + " does not fit in 16 bits");
        return static_cast<uint16_t>(v);
    }

    // Peeks before consuming, so the first token that is not an option stays in the stream for the
    // caller.
    void SkipLoadOptions() {
        while (pp_.Peek().kind == Tok::Ident && LoadOptions().count(Upper(pp_.Peek().text))) pp_.Next();
    }

    // Takes its arguments by value and moves them into the script, after the duplicate check has
    // used them for its message. FinishStrings appends directly and does not come through here.
    void Add(ResName type, ResName name, std::vector<uint8_t> data, const Token& at) {
        for (const Resource& r : out_.resources)
            if (r.type == type && r.name == name)
                FailAt(at, "resource " + name.Describe() + " of type " + type.Describe() + " is already defined at " +
                               r.where);
        out_.resources.push_back(Resource{std::move(type), std::move(name), std::move(data), Where(at)});
    }

    // Turns one token into a name; numbers are taken as they stand, not as expressions. It serves
    // both the start of a statement and a dialog's MENU, so both share the range and keyword
    // checks.
    ResName ResourceName(const Token& t) {
        if (t.kind == Tok::Number) {
            if (t.value < 1 || t.value > 0xFFFF) FailAt(t, "resource id " + t.text + " is not between 1 and 65535");
            return ResName::Number(static_cast<uint16_t>(t.value));
        }
        if (t.kind == Tok::String) {
            if (t.text.empty()) FailAt(t, "empty resource name");
            return ResName::Text(t.text);
        }
        if (t.kind == Tok::Ident) {
            std::string u = Upper(t.text);
            if (ResourceKeywords().count(u)) FailAt(t, u + " needs a resource name or number before it");
            if (StatementWords().count(u)) FailAt(t, "unknown statement " + t.text);
            return ResName::Text(t.text);
        }
        FailAt(t, "unknown statement starting with " + t.Describe());
    }

    void Statement() {
        Token first = pp_.Next();
        // STRINGTABLE is the one statement without a name in front, so it must be caught before
        // ResourceName, which would refuse the keyword.
        if (IsWord(first, "STRINGTABLE")) return StringTable(first);
        ResName name = ResourceName(first);
        Token type = pp_.Next();
        // The type has to be a bare word to reach the built-in handlers. A quoted "ICON" or a
        // numeric type goes to UserData, which stores the file unchanged.
        if (type.kind == Tok::Ident) {
            std::string u = Upper(type.text);
            if (u == "ICON") return Icon(name, type);
            if (u == "DIALOG") return Dialog(name, type);
            if (u == "BITMAP") return Bitmap(name, type);
            if (ResourceKeywords().count(u)) FailAt(type, "unsupported resource type " + u);
            if (StatementWords().count(u)) Unexpected(type, "a resource type after " + first.text);
            return UserData(ResName::Text(type.text), name, type);
        }
        if (type.kind == Tok::Number) {
            if (type.value < 1 || type.value > 0xFFFF)
                FailAt(type, "resource type " + type.text + " is not between 1 and 65535");
            return UserData(ResName::Number(static_cast<uint16_t>(type.value)), name, type);
        }
        if (type.kind == Tok::String && !type.text.empty()) return UserData(ResName::Text(type.text), name, type);
        Unexpected(type, "a resource type after " + first.Describe());
    }

    // Called once the type token has been read: it passes over load options, then takes the quoted
    // file name. Reading through the preprocessor also records the file as a dependency.
    std::string FileOf(const Token& statement) {
        SkipLoadOptions();
        Token f = pp_.Next();
        if (f.kind != Tok::String || f.text.empty())
            Unexpected(f, "a file name in quotes after " + Upper(statement.text));
        return pp_.ReadNamedFile(f.text, f);
    }

    // Any other type: the named file, byte for byte.
    void UserData(ResName type, ResName name, const Token& at) {
        std::string bytes = FileOf(at);
        Add(std::move(type), std::move(name), std::vector<uint8_t>(bytes.begin(), bytes.end()), at);
    }

    // A bitmap resource is its file without the 14-byte file header.
    void Bitmap(ResName name, const Token& at) {
        std::string bytes = FileOf(at);
        // Checking the size first keeps the two signature reads and the later cut of 14 bytes
        // inside the file.
        if (bytes.size() < 14 + 12 || bytes[0] != 'B' || bytes[1] != 'M') FailAt(at, "not a bitmap file");
        Add(ResName::Number(kRtBitmap), std::move(name), std::vector<uint8_t>(bytes.begin() + 14, bytes.end()), at);
    }

    // An icon file becomes one RT_ICON per image and the RT_GROUP_ICON
    // directory that names them.
    void Icon(ResName name, const Token& at) {
        std::string f = FileOf(at);
        if (f.size() < 6 || Get16(f, 0) != 0 || Get16(f, 2) != 1) FailAt(at, "not an icon file");
        uint16_t count = Get16(f, 4);
        if (count == 0) FailAt(at, "the icon file holds no images");
        // The file has a 6-byte header and 16 bytes per image, so a two-image icon needs at least
        // 38 bytes before any image data. This check makes every directory read in the loop valid.
        if (f.size() < 6u + 16u * count) FailAt(at, "the icon file's directory is cut short");
        Bytes group;
        group.Word(0);
        group.Word(1);
        group.Word(count);
        for (uint16_t i = 0; i < count; ++i) {
            std::size_t e = 6u + 16u * i;
            uint32_t size = Get32(f, e + 8), offset = Get32(f, e + 12);
            // Written as a subtraction because offset + size could wrap around in 32 bits. The
            // offset is tested first so that the subtraction cannot go below zero.
            if (offset > f.size() || size > f.size() - offset)
                FailAt(at, "image " + std::to_string(i + 1) + " of the icon file is cut short");
            // The size test comes first, as it guarantees that the 40-byte bitmap header, read
            // here and just below, lies inside the file.
            if (size < 40 || Get32(f, offset) != 40)
                FailAt(at, "image " + std::to_string(i + 1) + " of the icon file is not a Windows 3 bitmap");
            uint16_t planes = Get16(f, e + 4), bits = Get16(f, e + 6);
            // A directory entry may leave planes and bit count at 0; the image's own bitmap
            // header, at bytes 12 and 14, then supplies them.
            if (planes == 0) planes = Get16(f, offset + 12);
            if (bits == 0) bits = Get16(f, offset + 14);
            uint16_t id = NextIconId();
            auto begin = f.begin() + static_cast<std::ptrdiff_t>(offset);
            Add(ResName::Number(kRtIcon), ResName::Number(id), std::vector<uint8_t>(begin, begin + size), at);
            // A group entry takes 14 bytes where the file's entry takes 16: the fields keep their
            // order, but the 4-byte file offset gives way to the 2-byte id of the RT_ICON
            // resource.
            for (int k = 0; k < 3; ++k) group.Byte(static_cast<uint8_t>(f[e + k]));  // width, height, colours
            group.Byte(0);
            group.Word(planes);
            group.Word(bits);
            group.Dword(size);
            group.Word(id);
        }
        Add(ResName::Number(kRtGroupIcon), std::move(name), std::move(group.v), at);
    }

    // Hands out ids that no RT_ICON resource has yet, including one the script defined itself with
    // numeric type 3. The counter carries on between ICON statements, so images of different icons
    // never share an id.
    uint16_t NextIconId() {
        for (;; ++nextIconId_) {
            bool used = false;
            for (const Resource& r : out_.resources)
                used |= r.type == ResName::Number(kRtIcon) && r.name == ResName::Number(nextIconId_);
            if (!used) return nextIconId_++;
        }
    }

    void StringTable(const Token& kw) {
        SkipLoadOptions();
        Token b = pp_.Next();
        if (!IsBegin(b)) Unexpected(b, "BEGIN after STRINGTABLE");
        for (;;) {
            // A copy kept for its position: it is recorded as the place of the string and used
            // when a duplicate is reported.
            Token p = pp_.Peek();
            if (IsEnd(p)) {
                pp_.Next();
                return;
            }
            if (p.kind == Tok::End) FailAt(kw, "STRINGTABLE without END");
            uint16_t id = Word("string id");
            // The comma between id and text is optional.
            if (pp_.Peek().IsPunct(",")) pp_.Next();
            Token s = pp_.Next();
            if (s.kind != Tok::String) Unexpected(s, "the text of string " + std::to_string(id) + " in quotes");
            // The length is stored in one byte, so 255 is the largest that can be written.
            if (s.text.size() > 255)
                FailAt(s, "string " + std::to_string(id) + " has " + std::to_string(s.text.size()) +
                              " characters; at most 255 fit");
            // The map spans all STRINGTABLE statements, so an id repeated in a different table is
            // caught too.
            auto it = strings_.find(id);
            if (it != strings_.end())
                FailAt(p, "string " + std::to_string(id) + " is already defined at " + it->second.second);
            strings_[id] = {s.text, Where(p)};
        }
    }

    // Strings are stored in blocks of 16: block n holds ids (n - 1) * 16 to
    // n * 16 - 1, each a length byte and its characters.
    void FinishStrings() {
        std::map<uint16_t, std::string> firstOfBlock;
        // The ids come in ascending order and emplace keeps the first entry, so a block is
        // attributed to its lowest id. Id 35 gives 35 / 16 + 1 = block 3, which covers ids 32 to
        // 47.
        for (const auto& [id, entry] : strings_) firstOfBlock.emplace(static_cast<uint16_t>(id / 16 + 1), entry.second);
        for (const auto& [block, where] : firstOfBlock) {
            Bytes data;
            for (uint32_t k = 0; k < 16; ++k) {
                auto it = strings_.find(static_cast<uint16_t>((block - 1u) * 16u + k));
                // A missing id still writes a zero length byte, because a string is found by its
                // position within the block. An empty string is therefore stored just like a
                // missing one.
                const std::string text = it == strings_.end() ? std::string() : it->second.first;
                data.Byte(static_cast<uint32_t>(text.size()));
                data.v.insert(data.v.end(), text.begin(), text.end());
            }
            out_.resources.push_back(
                Resource{ResName::Number(kRtString), ResName::Number(block), std::move(data.v), where});
        }
    }

    // String table entries carry a length and may hold a zero; dialog fields end at the first one,
    // so they are checked here.
    std::string DialogString(const Token& at, std::string s) {
        if (s.find('\0') != std::string::npos) FailAt(at, "a dialog string cannot hold a zero character");
        return s;
    }

    // Reads the position, then header statements in any order up to BEGIN, then the controls.
    // Nothing is encoded until END, because the record starts with the final style and the number
    // of controls. A header statement given twice overrides the earlier one.
    void Dialog(ResName name, const Token& at) {
        SkipLoadOptions();
        uint16_t x = Word("x");
        Comma();
        uint16_t y = Word("y");
        Comma();
        uint16_t cx = Word("width");
        Comma();
        uint16_t cy = Word("height");

        bool styleGiven = false;
        uint32_t style = 0;
        std::string caption, className, face;
        bool hasCaption = false, hasFont = false;
        uint16_t points = 0;
        NameOrOrdinal menu;
        for (;;) {
            Token t = pp_.Next();
            if (IsBegin(t)) break;
            if (t.kind == Tok::End) FailAt(at, "DIALOG without BEGIN");
            // Left empty for tokens that are not identifiers, so a quoted "STYLE" matches none of
            // the statements below.
            std::string u = t.kind == Tok::Ident ? Upper(t.text) : std::string();
            if (u == "STYLE") {
                style = ParseStyle(pp_, 0);
                styleGiven = true;
            } else if (u == "CAPTION") {
                caption = DialogString(t, String("the caption"));
                hasCaption = true;
            } else if (u == "FONT") {
                points = Word("point size");
                Comma();
                face = DialogString(t, String("the font's face name"));
                hasFont = true;
            } else if (u == "CLASS") {
                Token c = pp_.Next();
                if (c.kind != Tok::String && c.kind != Tok::Ident) Unexpected(c, "a class name");
                className = DialogString(c, c.text);
            } else if (u == "MENU") {
                Token m = pp_.Next();
                if (m.kind == Tok::Number) {
                    // Going through ResourceName applies the 1 to 65535 range check to a menu
                    // number.
                    menu = NameOrOrdinal{true, ResourceName(m).id, {}};
                } else if (m.kind == Tok::Ident || m.kind == Tok::String) {
                    menu = NameOrOrdinal{false, 0, DialogString(m, ResourceName(m).text)};
                } else {
                    Unexpected(m, "a menu name");
                }
            } else if (t.kind == Tok::Ident) {
                FailAt(t, "unknown dialog statement " + t.text);
            } else {
                Unexpected(t, "BEGIN");
            }
        }
        // Without STYLE a dialog is a bordered popup with a system menu; a
        // caption brings its title bar, a font the flag that says so.
        if (!styleGiven) style = WS_POPUP | WS_BORDER | WS_SYSMENU;
        // Applied after the loop, so the order of STYLE, CAPTION and FONT does not matter and an
        // explicit STYLE gains these bits too. With a caption and a font but no STYLE, 0x80880000
        // becomes 0x80C80040.
        if (hasCaption) style |= WS_CAPTION;
        if (hasFont) style |= DS_SETFONT;

        std::vector<Item> items;
        for (;;) {
            Token t = pp_.Next();
            if (IsEnd(t)) break;
            if (t.kind == Tok::End) FailAt(at, "DIALOG without END");
            // The count goes into a single byte, so the 256th control is refused before it is
            // parsed.
            if (items.size() == 255) FailAt(t, "a dialog holds at most 255 controls");
            items.push_back(Control(t));
        }

        Bytes out;
        out.Dword(style);
        out.Byte(static_cast<uint32_t>(items.size()));
        out.Word(x);
        out.Word(y);
        out.Word(cx);
        out.Word(cy);
        menu.Put(out);
        out.Sz(className);
        out.Sz(caption);
        // Tests the style bit and not hasFont, since the bit tells a reader whether these fields
        // are present. A STYLE that sets it without a FONT statement writes size 0 and an empty
        // face name.
        if (style & DS_SETFONT) {
            out.Word(points);
            out.Sz(face);
        }
        for (const Item& it : items) {
            out.Word(it.x);
            out.Word(it.y);
            out.Word(it.cx);
            out.Word(it.cy);
            out.Word(it.id);
            out.Dword(it.style);
            // Zero means no predefined class, in which case the name is written as a string.
            if (it.cls)
                out.Byte(it.cls);
            else
                out.Sz(it.className);
            it.text.Put(out);
            out.Byte(0);  // no creation data
        }
        Add(ResName::Number(kRtDialog), std::move(name), std::move(out.v), at);
    }

    // A control's text: a string, or for icons and CONTROL a resource
    // number or name.
    NameOrOrdinal ControlText(bool ordinalAllowed) {
        Token t = pp_.Peek();
        if (t.kind == Tok::String) {
            pp_.Next();
            return NameOrOrdinal{false, 0, DialogString(t, t.text)};
        }
        if (!ordinalAllowed) Unexpected(t, "the control's text in quotes");
        if (t.kind == Tok::Ident) {
            pp_.Next();
            return NameOrOrdinal{false, 0, Upper(t.text)};
        }
        return NameOrOrdinal{true, Word("resource number"), {}};
    }

    // Parses one control, whose keyword the caller has already consumed. CONTROL spells out class
    // and style before the position; the short forms take both from ControlForms and allow a style
    // after the position.
    Item Control(const Token& kw) {
        if (kw.kind != Tok::Ident) Unexpected(kw, "a control statement or END");
        std::string u = Upper(kw.text);
        // The braces zero every number, which leaves cls at 0 for a named class and the size at 0
        // for an ICON that gives none.
        Item it{};
        if (u == "CONTROL") {
            it.text = ControlText(true);
            Comma();
            it.id = Word("control id");
            Comma();
            Token c = pp_.Next();
            if (c.kind != Tok::String && c.kind != Tok::Ident) Unexpected(c, "a control class");
            // The lookup ignores case, so "button" becomes 0x80; any other class name is kept as
            // written.
            auto pre = PredefinedClasses().find(Upper(c.text));
            if (pre != PredefinedClasses().end())
                it.cls = pre->second;
            else
                it.className = DialogString(c, c.text);
            Comma();
            // The two base bits are set before the expression is applied, so NOT WS_VISIBLE can
            // clear one: 0x50000000 becomes 0x40000000.
            it.style = ParseStyle(pp_, WS_CHILD | WS_VISIBLE);
            Comma();
            Position(it);
        } else {
            auto form = ControlForms().find(u);
            if (form == ControlForms().end()) FailAt(kw, "unknown control statement " + kw.text);
            const ControlForm& f = form->second;
            it.cls = f.cls;
            if (f.shape != ControlForm::NoText) {
                it.text = ControlText(f.shape == ControlForm::Icon);
                Comma();
            }
            it.id = Word("control id");
            Comma();
            it.style = WS_CHILD | WS_VISIBLE | f.style;
            if (f.shape == ControlForm::Icon) {
                // ICON text, id, x, y [, cx, cy [, style]]: the icon gives the size.
                it.x = Word("x");
                Comma();
                it.y = Word("y");
                if (pp_.Peek().IsPunct(",")) {
                    pp_.Next();
                    it.cx = Word("width");
                    Comma();
                    it.cy = Word("height");
                    OptionalStyle(it);
                }
            } else {
                Position(it);
                OptionalStyle(it);
            }
        }
        // All operands a control can take have been read by now, so a further comma can only
        // introduce one that this format has no field for.
        if (pp_.Peek().IsPunct(",")) FailAt(pp_.Peek(), "16-bit dialogs have no extended styles");
        return it;
    }

    void Position(Item& it) {
        it.x = Word("x");
        Comma();
        it.y = Word("y");
        Comma();
        it.cx = Word("width");
        Comma();
        it.cy = Word("height");
    }

    // A short control statement's style adds to its defaults; NOT takes
    // one of them away.
    void OptionalStyle(Item& it) {
        // With no comma the defaults stay as they are. For a PUSHBUTTON, NOT WS_TABSTOP turns
        // 0x50010000 into 0x50000000.
        if (!pp_.Peek().IsPunct(",")) return;
        pp_.Next();
        it.style = ParseStyle(pp_, it.style);
    }

    Preprocessor& pp_;
    Script& out_;
    // Ordered by id, which FinishStrings relies on to find the lowest id of each block.
    std::map<uint16_t, std::pair<std::string, std::string>> strings_;  // id -> text, where
    uint16_t nextIconId_ = 1;
};

}  // namespace

Script CompileScript(const std::string& path, const Options& options) {
    Script script;
    // Holds a reference to script, as Parser does, so script is declared first and outlives both.
    Preprocessor pp(options, script);
    // Must come before Run, which starts by peeking at the first token of the script.
    pp.Open(path);
    Parser(pp, script).Run();
    return script;
}

}  // namespace rc
