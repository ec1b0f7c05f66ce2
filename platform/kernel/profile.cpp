// The private profile reader and rewriter on memory.
#include "platform/kernel/profile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/kernel/text.h"

namespace nubo::profile {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

enum class LineKind { Blank, Comment, Section, Entry, Other };

struct Line {
    std::size_t begin = 0;    // first byte of the line
    std::size_t end = 0;      // end of its content, before CR LF or LF
    std::size_t next = 0;     // first byte of the next line (the text's size at the end)
    bool terminated = false;  // ends with LF
    LineKind kind = LineKind::Other;
    std::string_view name;       // section name or key, trimmed
    std::size_t afterEq = 0;     // entries: just after the '='
    std::size_t valueBegin = 0;  // entries: where the value starts, after '=' and blanks
    std::string_view value;      // entries: the value, trimmed
};

// Reads the line starting at pos.  pos must be below text.size().
Line ReadLine(std::string_view text, std::size_t pos) {
    Line ln;
    ln.begin = pos;
    std::size_t nl = text.find('\n', pos);
    ln.terminated = nl != std::string_view::npos;
    ln.end = ln.terminated ? nl : text.size();
    ln.next = ln.terminated ? nl + 1 : text.size();
    if (ln.end > ln.begin && text[ln.end - 1] == '\r') --ln.end;

    std::string_view content = text.substr(ln.begin, ln.end - ln.begin);
    std::string_view t = Trim(content);
    if (t.empty()) {
        ln.kind = LineKind::Blank;
    } else if (t[0] == ';') {
        ln.kind = LineKind::Comment;
    } else if (t[0] == '[') {
        ln.kind = LineKind::Section;
        std::string_view inner = t.substr(1);
        ln.name = Trim(inner.substr(0, inner.find(']')));
    } else if (std::size_t eq = content.find('='); eq != std::string_view::npos) {
        ln.kind = LineKind::Entry;
        ln.name = Trim(content.substr(0, eq));
        std::size_t v = eq + 1;
        ln.afterEq = ln.begin + v;
        while (v < content.size() && IsBlank(content[v])) ++v;
        ln.valueBegin = ln.begin + v;
        ln.value = Trim(content.substr(eq + 1));
    }
    return ln;
}

// Calls fn(line) for each line in order until fn returns false.
template <class Fn>
void ForEachLine(std::string_view text, Fn fn) {
    for (std::size_t pos = 0; pos < text.size();) {
        Line ln = ReadLine(text, pos);
        if (!fn(ln)) return;
        pos = ln.next;
    }
}

// The first section named section: its header, and the line after which a
// new key goes (its last line that is not blank, else the header).  Calls
// fn(line) for each line of its body until fn returns false.
struct SectionSpan {
    bool found = false;
    Line header;
    Line lastFull;
};

template <class Fn>
SectionSpan FirstSection(std::string_view text, std::string_view section, Fn fn) {
    SectionSpan s;
    section = Trim(section);
    bool more = true;
    ForEachLine(text, [&](const Line& ln) {
        if (ln.kind == LineKind::Section) {
            if (s.found) return false;  // the next section ends it
            if (AnsiEqualNoCase(ln.name, section)) {
                s.found = true;
                s.header = ln;
                s.lastFull = ln;
            }
            return true;
        }
        if (s.found) {
            if (ln.kind != LineKind::Blank) s.lastFull = ln;
            if (more) more = fn(ln);
        }
        return true;
    });
    return s;
}

std::string_view EndOfLine(std::string_view text) {
    std::size_t nl = text.find('\n');
    if (nl != std::string_view::npos && (nl == 0 || text[nl - 1] != '\r')) return "\n";
    return "\r\n";
}

std::string EntryLine(std::string_view key, std::string_view value, std::string_view eol) {
    std::string s;
    s.reserve(key.size() + value.size() + 3);
    s.append(key).append("=").append(value).append(eol);
    return s;
}

}  // namespace

std::string_view Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

void Reader::Field::Reset(std::size_t newCap) {
    kept.clear();
    cap = newCap;
    started = more = nul = false;
    digits = true;
    number = 0;
}

void Reader::Field::Add(std::string_view bytes) {
    for (char c : bytes) {
        if (!started) {
            if (IsBlank(c)) continue;
            started = true;
        }
        if (digits) {
            if (c >= '0' && c <= '9')
                number = static_cast<uint16_t>(number * 10u + static_cast<unsigned>(c - '0'));
            else
                digits = false;
        }
        if (c == '\0') nul = true;
        if (kept.size() < cap)
            kept.push_back(c);
        else if (!IsBlank(c))
            more = true;
    }
}

std::string_view Reader::Field::View() const {
    std::string_view v = kept;
    if (!more) v = Trim(v);
    return v;
}

Reader Reader::ForValue(std::string_view section, std::string_view key, std::size_t valueCap) {
    Reader r;
    r.section_ = Trim(section);
    r.key_ = Trim(key);
    r.valueCap_ = valueCap;
    return r;
}

Reader Reader::ForKeys(std::string_view section, std::size_t listCap) {
    Reader r;
    r.listing_ = true;
    r.section_ = Trim(section);
    r.listCap_ = listCap;
    return r;
}

std::string_view Reader::Value() const { return value_.View(); }

void Reader::EndSection() {
    // Only a header can end here, and a second one has already ended the scan.
    std::string_view name = name_.View();
    if (!name_.more && AnsiEqualNoCase(name, section_)) {
        inSection_ = true;
        sectionFound_ = true;
    }
}

void Reader::EndKey() {
    std::string_view name = name_.View();
    if (!listing_) {
        if (!name_.more && AnsiEqualNoCase(name, key_)) {
            value_.Reset(valueCap_);
            state_ = State::Value;
        } else {
            state_ = State::Skip;
        }
        return;
    }
    state_ = State::Skip;
    if (name.empty() || name_.nul) return;
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(AnsiToUpper(static_cast<unsigned char>(c)));
    auto at = std::lower_bound(upperKeys_.begin(), upperKeys_.end(), upper);
    if (at != upperKeys_.end() && *at == upper) return;
    upperKeys_.insert(at, std::move(upper));
    keys_.emplace_back(name);
    // The list is full once a key does not fit with its NUL and the final one.
    listBytes_ += name.size() + 1;
    if (listBytes_ + 1 > listCap_) done_ = true;
}

void Reader::EndValue() {
    valueFound_ = true;
    done_ = true;
}

// One loop over the states of the line being read, each case a few lines:
// longer than a screen, but split into functions the cases would no longer
// show in one place which state follows which.
bool Reader::Feed(std::string_view bytes) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    // Moves i to the first of stop1 or stop2 (or the end), giving what it
    // passed to the field.
    auto take = [&](char stop1, char stop2) {
        std::size_t j = i;
        while (j < n && bytes[j] != stop1 && bytes[j] != stop2) ++j;
        name_.Add(bytes.substr(i, j - i));
        i = j;
    };
    while (i < n && !done_) {
        switch (state_) {
        case State::LineStart: {
            char c = bytes[i];
            if (c == '\n' || IsBlank(c)) {
                ++i;
            } else if (c == '[') {
                if (inSection_) {
                    done_ = true;  // only the first section of the name counts
                } else {
                    name_.Reset(section_.size());
                    state_ = State::Section;
                    ++i;
                }
            } else if (c == ';' || !inSection_) {
                state_ = State::Skip;
            } else {
                name_.Reset(listing_ ? listCap_ : key_.size());
                state_ = State::Key;
            }
            break;
        }
        case State::Skip: {
            const void* nl = std::memchr(bytes.data() + i, '\n', n - i);
            if (!nl) {
                i = n;
            } else {
                i = static_cast<std::size_t>(static_cast<const char*>(nl) - bytes.data()) + 1;
                state_ = State::LineStart;
            }
            break;
        }
        case State::Section:
            take(']', '\n');
            if (i < n) {
                EndSection();
                state_ = bytes[i] == ']' ? State::Skip : State::LineStart;
                ++i;
            }
            break;
        case State::Key:
            take('=', '\n');
            if (i < n) {
                if (bytes[i] == '=')
                    EndKey();
                else
                    state_ = State::LineStart;  // no '=': not an entry
                ++i;
            }
            break;
        case State::Value: {
            const void* nl = std::memchr(bytes.data() + i, '\n', n - i);
            std::size_t j = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - bytes.data()) : n;
            value_.Add(bytes.substr(i, j - i));
            i = j;
            if (i < n) EndValue();
            break;
        }
        }
    }
    return !done_;
}

void Reader::End() {
    if (done_) return;
    if (state_ == State::Section) EndSection();
    if (state_ == State::Value) EndValue();
    done_ = true;
}

std::optional<std::string> Find(std::string_view text, std::string_view section, std::string_view key) {
    Reader r = Reader::ForValue(section, key, SIZE_MAX);
    r.Feed(text);
    r.End();
    if (!r.ValueFound()) return std::nullopt;
    return std::string(r.Value());
}

std::optional<std::vector<std::string>> Keys(std::string_view text, std::string_view section) {
    Reader r = Reader::ForKeys(section, SIZE_MAX);
    r.Feed(text);
    r.End();
    if (!r.SectionFound()) return std::nullopt;
    return r.KeyList();
}

uint16_t ReadInt(std::string_view value) {
    uint16_t v = 0;
    for (char c : value) {
        if (c < '0' || c > '9') break;
        v = static_cast<uint16_t>(v * 10u + static_cast<unsigned>(c - '0'));
    }
    return v;
}

const char* WriteRefusal(std::string_view section, std::optional<std::string_view> key,
                         std::optional<std::string_view> value) {
    auto hasLineBreak = [](std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; };
    if (hasLineBreak(section)) return "a line break in the section name";
    if (section.find(']') != std::string_view::npos) return "a ']' in the section name";
    if (key) {
        std::string_view k = Trim(*key);
        if (hasLineBreak(*key)) return "a line break in the key";
        if (k.empty()) return "a blank key";
        if (k.find('=') != std::string_view::npos) return "a '=' in the key";
        if (k[0] == '[' || k[0] == ';') return "a key that starts with '[' or ';'";
    }
    if (value && hasLineBreak(*value)) return "a line break in the value";
    return nullptr;
}

bool CanWrite(std::string_view section, std::optional<std::string_view> key, std::optional<std::string_view> value) {
    return WriteRefusal(section, key, value) == nullptr;
}

std::string Write(std::string_view text, std::string_view section, std::optional<std::string_view> key,
                  std::optional<std::string_view> value) {
    section = Trim(section);
    std::string out;

    if (!key) {
        // Every section of the name goes, header to the next header.
        out.reserve(text.size());
        bool dropping = false;
        ForEachLine(text, [&](const Line& ln) {
            if (ln.kind == LineKind::Section) dropping = AnsiEqualNoCase(ln.name, section);
            if (!dropping) out.append(text.substr(ln.begin, ln.next - ln.begin));
            return true;
        });
        return out;
    }

    std::string_view k = Trim(*key);
    auto isKey = [&](const Line& ln) { return ln.kind == LineKind::Entry && AnsiEqualNoCase(ln.name, k); };

    if (!value) {
        // Every line of the key in the first section goes.
        out.reserve(text.size());
        std::size_t from = 0;
        FirstSection(text, section, [&](const Line& ln) {
            if (isKey(ln)) {
                out.append(text.substr(from, ln.begin - from));
                from = ln.next;
            }
            return true;
        });
        out.append(text.substr(from));
        return out;
    }

    std::optional<Line> line;  // the key's first line in the section
    SectionSpan s = FirstSection(text, section, [&](const Line& ln) {
        if (isKey(ln)) line = ln;
        return !line;
    });

    std::string_view eol = EndOfLine(text);
    if (!s.found) {
        // A new section at the end, after a blank line.
        out.reserve(text.size() + section.size() + k.size() + value->size() + 12);
        out.append(text);
        if (!text.empty()) {
            Line last;
            ForEachLine(text, [&](const Line& ln) {
                last = ln;
                return true;
            });
            if (!last.terminated) out.append(eol);
            if (last.kind != LineKind::Blank) out.append(eol);
        }
        out.append("[").append(section).append("]").append(eol);
        out.append(EntryLine(k, *value, eol));
        return out;
    }

    if (line) {
        // Only the value changes; the key keeps its spelling and spacing.
        // A value that brings blanks of its own replaces the old ones, so
        // writing it again changes nothing.
        bool ownBlanks = !value->empty() && IsBlank((*value)[0]);
        out.reserve(text.size() + value->size());
        out.append(text.substr(0, ownBlanks ? line->afterEq : line->valueBegin));
        out.append(*value);
        out.append(text.substr(line->end));
        return out;
    }

    // A new key after the section's last line that is not blank.
    const Line& last = s.lastFull;
    out.reserve(text.size() + k.size() + value->size() + 4);
    out.append(text.substr(0, last.next));
    if (!last.terminated) out.append(eol);
    out.append(EntryLine(k, *value, eol));
    out.append(text.substr(last.next));
    return out;
}

}  // namespace nubo::profile
