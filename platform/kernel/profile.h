// Private profile files as text: the reader and the one-line rewriter behind
// GetPrivateProfileString and WritePrivateProfileString, on bytes in memory.
//
// The layout is the usual one.  A line whose first non-blank character is '['
// starts a section, named by what stands before the first ']' (or up to the
// end of the line when there is none).  A line with an '=' is an entry: its
// key is what stands before the first '=', its value what follows.  A line
// starting with ';' is a comment; anything else is kept but means nothing.
// Blanks (spaces, tabs, stray carriage returns) around section names, keys
// and values do not count, names match ignoring Windows-1252 letter case, and
// only the first section of a name is looked at: the first match wins.
// Lines end with LF or CR LF; the last one may have no end at all.
//
// Everything here works on the caller's bytes and never reads outside them;
// NUL bytes and very long lines are ordinary bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nubo::profile {

// One question asked of a profile text that comes in pieces: the value of
// one key, or the keys of one section.  It keeps only what the answer needs
// (the current name, at most valueCap bytes of the value, at most listCap
// bytes of keys), so a file of any length costs the same memory, and it says
// when the rest of the text can no longer change the answer.
class Reader {
public:
    // The value of key in the first section named section, of which the
    // first valueCap bytes are kept (ValueInt still reads all of it).
    static Reader ForValue(std::string_view section, std::string_view key, std::size_t valueCap);
    // The keys of the first section named section, each once, in file order
    // (keys that are empty or hold a NUL byte are left out), until they fill
    // listCap bytes with a NUL after each; the key that overflows is the last
    // one kept, with at most listCap bytes of it.
    static Reader ForKeys(std::string_view section, std::size_t listCap);

    // Takes the next bytes; false once the answer is complete.
    bool Feed(std::string_view bytes);
    // The text ends here (its last line may have no LF).
    void End();

    bool SectionFound() const { return sectionFound_; }
    bool ValueFound() const { return valueFound_; }
    // The value, trimmed, cut to valueCap bytes.
    std::string_view Value() const;
    // The value read as ReadInt reads it.
    uint16_t ValueInt() const { return value_.number; }
    const std::vector<std::string>& KeyList() const { return keys_; }

    // The bytes of one name or value: blanks before it are skipped, at most
    // cap bytes are kept, and what follows is only looked at for whether it
    // holds more than blanks.
    struct Field {
        std::string kept;
        std::size_t cap = 0;
        bool started = false;  // a byte that is not blank has come
        bool more = false;     // a byte that is not blank came past cap
        bool nul = false;      // a NUL byte is in it
        bool digits = true;    // still in its leading decimal digits
        uint16_t number = 0;   // those digits as ReadInt reads them
        void Reset(std::size_t newCap);
        void Add(std::string_view bytes);
        // Trimmed, unless more than the kept bytes stand in it.
        std::string_view View() const;
    };

private:
    enum class State { LineStart, Skip, Section, Key, Value };
    Reader() = default;
    void EndSection();
    void EndKey();
    void EndValue();

    bool listing_ = false;
    std::string section_, key_;  // trimmed
    std::size_t valueCap_ = 0, listCap_ = 0;

    State state_ = State::LineStart;
    bool inSection_ = false;
    bool done_ = false;
    bool sectionFound_ = false;
    bool valueFound_ = false;
    Field name_, value_;
    std::vector<std::string> keys_;
    std::vector<std::string> upperKeys_;  // sorted, for telling repeats
    std::size_t listBytes_ = 0;
};

// The value of key in the first section named section; nothing when the
// section or the key is missing.
std::optional<std::string> Find(std::string_view text, std::string_view section, std::string_view key);

// The keys of the first section named section, each once, in file order
// (keys that are empty or hold a NUL byte are left out); nothing when the
// section is missing.
std::optional<std::vector<std::string>> Keys(std::string_view text, std::string_view section);

// A value as an unsigned 16-bit integer: its leading decimal digits, wrapping
// as a 16-bit sum does; 0 when it starts with anything else (a sign included,
// so a negative number reads as 0).
uint16_t ReadInt(std::string_view value);

// Whether a write can be stored so that it reads back as written and adds no
// other line: no CR or LF anywhere, no ']' in the section, and a key that is
// not blank, holds no '=' and does not start with '[' or ';'.  A missing key
// or value (a deletion) needs no check.
bool CanWrite(std::string_view section, std::optional<std::string_view> key, std::optional<std::string_view> value);

// The rule such a write breaks, in a few words ("a line break in the
// value"), or nullptr when CanWrite allows it.  It names the part, never
// quotes it: a value may be a scrambled password.
const char* WriteRefusal(std::string_view section, std::optional<std::string_view> key,
                         std::optional<std::string_view> value);

// The text after one write.  With key and value, the key's line in the first
// section of that name gets the new value (or the key is added at the end of
// that section, or the section is added at the end of the text).  Without a
// value the key's lines in that section go; without a key every section of
// that name goes.  Every other byte stays as it was.  New lines end the way
// the text's first line does, CR LF when there is none.  The names and the
// value must have passed CanWrite.
std::string Write(std::string_view text, std::string_view section, std::optional<std::string_view> key,
                  std::optional<std::string_view> value);

// Blanks trimmed from both ends, as names and values are compared and read.
std::string_view Trim(std::string_view s);

}  // namespace nubo::profile
