// The private profile reader and rewriter on memory.
#include "platform/kernel/profile.h"

#include "platform/kernel/text.h"

namespace nubo::profile {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

enum class LineKind { Blank, Comment, Section, Entry, Other };

struct Line {
    std::size_t begin = 0;  // first byte of the line
    std::size_t end = 0;    // end of its content, before CR LF or LF
    std::size_t next = 0;   // first byte of the next line (the text's size at the end)
    bool terminated = false;  // ends with LF
    LineKind kind = LineKind::Other;
    std::string_view name;  // section name or key, trimmed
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

// The lines of the first section named section, its header included.
struct SectionSpan {
    bool found = false;
    Line header;
    std::vector<Line> body;
};

SectionSpan FirstSection(std::string_view text, std::string_view section) {
    SectionSpan s;
    section = Trim(section);
    ForEachLine(text, [&](const Line& ln) {
        if (ln.kind == LineKind::Section) {
            if (s.found) return false;  // the next section ends it
            if (AnsiEqualNoCase(ln.name, section)) {
                s.found = true;
                s.header = ln;
            }
            return true;
        }
        if (s.found) s.body.push_back(ln);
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

std::optional<std::string_view> Find(std::string_view text, std::string_view section, std::string_view key) {
    SectionSpan s = FirstSection(text, section);
    if (!s.found) return std::nullopt;
    key = Trim(key);
    for (const Line& ln : s.body) {
        if (ln.kind == LineKind::Entry && AnsiEqualNoCase(ln.name, key)) return ln.value;
    }
    return std::nullopt;
}

std::optional<std::vector<std::string_view>> Keys(std::string_view text, std::string_view section) {
    SectionSpan s = FirstSection(text, section);
    if (!s.found) return std::nullopt;
    std::vector<std::string_view> keys;
    for (const Line& ln : s.body) {
        if (ln.kind != LineKind::Entry || ln.name.empty() || ln.name.find('\0') != std::string_view::npos) continue;
        bool seen = false;
        for (std::string_view k : keys) seen = seen || AnsiEqualNoCase(k, ln.name);
        if (!seen) keys.push_back(ln.name);
    }
    return keys;
}

uint16_t ReadInt(std::string_view value) {
    uint16_t v = 0;
    for (char c : value) {
        if (c < '0' || c > '9') break;
        v = static_cast<uint16_t>(v * 10u + static_cast<unsigned>(c - '0'));
    }
    return v;
}

bool CanWrite(std::string_view section, std::optional<std::string_view> key,
              std::optional<std::string_view> value) {
    auto hasLineBreak = [](std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; };
    if (hasLineBreak(section) || section.find(']') != std::string_view::npos) return false;
    if (key) {
        std::string_view k = Trim(*key);
        if (hasLineBreak(*key) || k.empty() || k.find('=') != std::string_view::npos || k[0] == '[' ||
            k[0] == ';')
            return false;
    }
    if (value && hasLineBreak(*value)) return false;
    return true;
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
    SectionSpan s = FirstSection(text, section);

    if (!value) {
        out.reserve(text.size());
        std::size_t from = 0;
        if (s.found) {
            for (const Line& ln : s.body) {
                if (ln.kind == LineKind::Entry && AnsiEqualNoCase(ln.name, k)) {
                    out.append(text.substr(from, ln.begin - from));
                    from = ln.next;
                }
            }
        }
        out.append(text.substr(from));
        return out;
    }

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

    for (const Line& ln : s.body) {
        if (ln.kind == LineKind::Entry && AnsiEqualNoCase(ln.name, k)) {
            // Only the value changes; the key keeps its spelling and spacing.
            // A value that brings blanks of its own replaces the old ones, so
            // writing it again changes nothing.
            bool ownBlanks = !value->empty() && IsBlank((*value)[0]);
            out.reserve(text.size() + value->size());
            out.append(text.substr(0, ownBlanks ? ln.afterEq : ln.valueBegin));
            out.append(*value);
            out.append(text.substr(ln.end));
            return out;
        }
    }

    // A new key after the section's last line that is not blank.
    const Line* last = &s.header;
    for (const Line& ln : s.body) {
        if (ln.kind != LineKind::Blank) last = &ln;
    }
    out.reserve(text.size() + k.size() + value->size() + 4);
    out.append(text.substr(0, last->next));
    if (!last->terminated) out.append(eol);
    out.append(EntryLine(k, *value, eol));
    out.append(text.substr(last->next));
    return out;
}

}  // namespace nubo::profile
