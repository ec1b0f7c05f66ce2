// The module definition (.def) and the functions its exports name.
//
//   NAME        NUBO
//   DESCRIPTION 'SCRNSAVE :Nubo'
//   EXETYPE     WINDOWS
//   STUB        'WINSTUB.EXE'
//   CODE        MOVEABLE DISCARDABLE
//   DATA        MOVEABLE MULTIPLE
//   HEAPSIZE    4000
//   STACKSIZE   8192
//   EXPORTS
//       SCREENSAVERPROC             @1
//       SOMEPROC = InternalName     @2
//
// An export line is "ExportName [= InternalName] [@ordinal] [RESIDENTNAME]
// [NODATA] [parameter words]".  Pascal-convention names are upper case in a
// Win16 module, so ExportName (or InternalName) names the C++ function of the
// same name ignoring case among those the declaration headers declare.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "tools/rc/preprocessor.h"

namespace rc {
namespace {

// One piece of a definition file. Newlines are not kept as tokens; bol marks the first token of a
// line instead, and the parser finds the end of a statement by it. For Quoted, text holds the
// contents without the quotes.
struct DefToken {
    enum Kind { Word, Quoted, Equals, At } kind;
    std::string text;
    int line;
    bool bol;
};

// Splits the text into tokens and drops comments, which run from ';' to the end of the line. Line
// numbers are carried along for error messages.
std::vector<DefToken> DefTokens(const std::string& path, const std::string& text) {
    std::vector<DefToken> out;
    int line = 1;
    bool bol = true;
    for (std::size_t i = 0; i < text.size();) {
        char c = text[i];
        if (c == '\n') {
            ++line;
            bol = true;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            // bol is left alone here, so an indented word still counts as the first on its line.
            ++i;
        } else if (c == ';') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == '\'' || c == '"') {
            std::string s;
            std::size_t j = i + 1;
            for (;; ++j) {
                // A string must close on the line it opens on; otherwise one missing quote would
                // swallow the statements after it.
                if (j >= text.size() || text[j] == '\n') throw Error(path, line, "unterminated string");
                if (text[j] == c) {
                    if (j + 1 < text.size() && text[j + 1] == c) {  // a doubled quote stands for one
                        s += c;
                        // Steps onto the second quote of the pair, and the loop's own step then
                        // passes it: 'it''s' is read as it's.
                        ++j;
                        continue;
                    }
                    break;
                }
                s += text[j];
            }
            out.push_back({DefToken::Quoted, s, line, bol});
            bol = false;
            i = j + 1;
        } else if (c == '=' || c == '@') {
            out.push_back({c == '=' ? DefToken::Equals : DefToken::At, std::string(1, c), line, bol});
            bol = false;
            ++i;
        } else {
            std::size_t j = i;
            // A word ends at white space or at a character that starts another token, so "A=B@2"
            // needs no spaces and gives A, =, B, @ and 2. A dot is part of a word, which keeps
            // "3.1" in one piece.
            while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j])) &&
                   !std::strchr("=@;'\"", text[j]))
                ++j;
            out.push_back({DefToken::Word, text.substr(i, j - i), line, bol});
            bol = false;
            i = j;
        }
    }
    return out;
}

// The words that start a statement. They also end an EXPORTS list, so an export can't bear one of
// these names. Some are listed though the parser has no branch for them: LIBRARY or IMPORTS is
// then reported as unsupported, not as unknown or as one more export.
const std::set<std::string>& Statements() {
    static const std::set<std::string> s = {"NAME",     "LIBRARY",  "DESCRIPTION", "EXETYPE", "STUB",    "CODE",
                                            "DATA",     "HEAPSIZE", "STACKSIZE",   "EXPORTS", "IMPORTS", "SEGMENTS",
                                            "PROTMODE", "REALMODE", "APPLOADER",   "OLD"};
    return s;
}

// Reads a decimal number, or a hexadecimal one after 0x, no greater than limit. On failure it
// returns false and leaves *out as it was. A lone "0x" is too short for the hexadecimal case and
// fails at the x.
bool ParseNumber(const std::string& s, uint32_t limit, uint32_t* out) {
    if (s.empty()) return false;
    uint64_t v = 0;
    std::size_t i = 0;
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        i = 2;
    }
    for (; i < s.size(); ++i) {
        // A hexadecimal letter is lowered first, so F and f both give 'f' - 'a' + 10 = 15. In base
        // 10 a letter gives -1 and ends the parse.
        int d = std::isdigit(static_cast<unsigned char>(s[i])) ? s[i] - '0'
                : (base == 16 && std::isxdigit(static_cast<unsigned char>(s[i])))
                    ? std::tolower(static_cast<unsigned char>(s[i])) - 'a' + 10
                    : -1;
        if (d < 0) return false;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        // Checked after each digit, so v stays far below the 64-bit range however long the text
        // is. With a limit of 65535, "65536" fails at its last digit.
        if (v > limit) return false;
    }
    *out = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

// One loop over the statements with a branch for each keyword.
ModuleDefinition ParseModuleDefinition(const std::string& path, const std::string& text) {
    ModuleDefinition def;
    std::vector<DefToken> toks = DefTokens(path, text);
    std::size_t i = 0;
    // Does not return. The branches below rely on that: after a failed check for a null token they
    // go on to use the pointer.
    auto fail = [&](int line, const std::string& m) -> void { throw Error(path, line, m); };
    // The next token on the same line as the statement, if any.
    auto sameLine = [&]() -> const DefToken* { return i < toks.size() && !toks[i].bol ? &toks[i] : nullptr; };
    bool seenName = false;

    while (i < toks.size()) {
        const DefToken st = toks[i++];
        std::string u = Upper(st.text);
        // The kind is tested as well as the text, so a quoted 'NAME' is not taken for the keyword.
        // A leftover token after a finished statement also arrives here and is normally reported
        // as unknown.
        if (st.kind != DefToken::Word || !Statements().count(u)) fail(st.line, "unknown statement " + st.text);
        if (u == "NAME") {
            const DefToken* n = sameLine();
            if (!n || n->kind != DefToken::Word) fail(st.line, "NAME needs the module name");
            if (seenName) fail(st.line, "NAME given twice");
            def.name = n->text;
            seenName = true;
            ++i;
            // The attributes are checked for spelling and then dropped; nothing of them reaches
            // def.
            while (const DefToken* t = sameLine()) {
                std::string a = Upper(t->text);
                if (a != "WINDOWAPI" && a != "WINDOWCOMPAT" && a != "NOTWINDOWCOMPAT")
                    fail(t->line, "unknown NAME attribute " + t->text);
                ++i;
            }
        } else if (u == "DESCRIPTION") {
            const DefToken* d = sameLine();
            if (!d || d->kind != DefToken::Quoted) fail(st.line, "DESCRIPTION needs a quoted text");
            // A later DESCRIPTION replaces an earlier one, whereas a second NAME is an error.
            def.description = d->text;
            ++i;
        } else if (u == "EXETYPE") {
            const DefToken* t = sameLine();
            if (!t || Upper(t->text) != "WINDOWS") fail(st.line, "only EXETYPE WINDOWS is supported");
            def.exeType = "WINDOWS";
            ++i;
            if (const DefToken* v = sameLine(); v && v->kind == DefToken::Word) ++i;  // a version, e.g. 3.1
        } else if (u == "STUB") {
            const DefToken* t = sameLine();
            if (!t || (t->kind != DefToken::Quoted && t->kind != DefToken::Word))
                fail(st.line, "STUB needs a file name");
            ++i;  // the real-mode stub has no part in this system
        } else if (u == "CODE" || u == "DATA") {
            static const std::set<std::string> code = {
                "PRELOAD",        "LOADONCALL", "MOVEABLE",      "MOVABLE", "FIXED",  "DISCARDABLE",
                "NONDISCARDABLE", "SHARED",     "NONSHARED",     "PURE",    "IMPURE", "EXECUTEONLY",
                "EXECUTEREAD",    "CONFORMING", "NONCONFORMING", "IOPL",    "NOIOPL"};
            static const std::set<std::string> data = {"PRELOAD", "LOADONCALL", "MOVEABLE", "MOVABLE",  "FIXED",
                                                       "NONE",    "SINGLE",     "MULTIPLE", "READONLY", "READWRITE",
                                                       "SHARED",  "NONSHARED",  "IOPL",     "NOIOPL"};
            // CODE and DATA share this branch and differ in the words they accept: DISCARDABLE
            // belongs to CODE alone, MULTIPLE to DATA alone. The words are checked and not stored.
            const auto& allowed = u == "CODE" ? code : data;
            if (!sameLine()) fail(st.line, u + " needs attributes");
            while (const DefToken* t = sameLine()) {
                if (!allowed.count(Upper(t->text))) fail(t->line, "unknown " + u + " attribute " + t->text);
                ++i;
            }
        } else if (u == "HEAPSIZE" || u == "STACKSIZE") {
            const DefToken* t = sameLine();
            uint32_t v = 0;
            // The limit of 0xFFFF is what makes the narrowing to uint16_t below lossless.
            if (!t || !ParseNumber(t->text, 0xFFFF, &v)) fail(st.line, u + " needs a number from 0 to 65535");
            (u == "HEAPSIZE" ? def.heapSize : def.stackSize) = static_cast<uint16_t>(v);
            ++i;
        } else if (u == "EXPORTS") {
            if (sameLine()) fail(st.line, "exports begin on the line after EXPORTS");
            // An export uses up its whole line before the loop comes round, so the token tested
            // here is the first on its line. The list ends at the next statement keyword or at the
            // end of the file, and blank lines don't matter.
            while (i < toks.size() && !(toks[i].kind == DefToken::Word && Statements().count(Upper(toks[i].text)))) {
                const DefToken& n = toks[i++];
                if (n.kind != DefToken::Word) fail(n.line, "expected an export name, found " + n.text);
                Export e;
                e.name = n.text;
                e.file = path;
                e.line = n.line;
                // Without '=' the internal name stays empty, which ResolveExports takes to mean
                // the export name itself.
                if (const DefToken* t = sameLine(); t && t->kind == DefToken::Equals) {
                    ++i;
                    const DefToken* in = sameLine();
                    if (!in || in->kind != DefToken::Word) fail(n.line, "expected the internal name after '='");
                    e.internal = in->text;
                    ++i;
                }
                if (const DefToken* t = sameLine(); t && t->kind == DefToken::At) {
                    ++i;
                    const DefToken* o = sameLine();
                    uint32_t v = 0;
                    // Zero is refused because an ordinal of 0 marks an export that was given none.
                    // The '@' is a token of its own, so "@ 3" reads the same as "@3".
                    if (!o || !ParseNumber(o->text, 0xFFFF, &v) || v == 0)
                        fail(n.line, "an ordinal is a number from 1 to 65535");
                    e.ordinal = static_cast<uint16_t>(v);
                    ++i;
                }
                // What is left on the line may be RESIDENTNAME, NODATA or numbers up to 255, in
                // any order. They are checked and dropped; words is there just to receive the
                // number.
                while (const DefToken* t = sameLine()) {
                    uint32_t words = 0;
                    std::string a = Upper(t->text);
                    if (a != "RESIDENTNAME" && a != "NODATA" && !ParseNumber(t->text, 255, &words))
                        fail(t->line, "unknown export attribute " + t->text);
                    ++i;
                }
                // Compares with the exports already taken. Names clash regardless of case, and
                // ordinals are compared only if this export has one, since several may still be
                // waiting for theirs.
                for (const Export& o : def.exports) {
                    if (Upper(o.name) == Upper(e.name))
                        fail(n.line, "export " + e.name + " is already defined on line " + std::to_string(o.line));
                    if (e.ordinal && o.ordinal == e.ordinal)
                        fail(n.line, "ordinal @" + std::to_string(e.ordinal) + " is already used by " + o.name);
                }
                def.exports.push_back(e);
            }
        } else {
            fail(st.line, "unsupported statement " + u);
        }
    }
    // Exports without an ordinal take the lowest free ones, in order.
    std::set<uint16_t> used;
    // Done after the whole file is read, so a number given further down is already reserved.
    // Exports without one put 0 into the set, which does no harm as the search starts at 1.
    for (const Export& e : def.exports) used.insert(e.ordinal);
    uint16_t next = 1;
    for (Export& e : def.exports) {
        // For A @2, B and C in that order, A keeps 2, B takes 1, and C finds 1 and 2 used and
        // takes 3.
        if (e.ordinal) continue;
        while (used.count(next)) ++next;
        e.ordinal = next;
        used.insert(next);
    }
    return def;
}

// A small tokenizer and the scan over its tokens, kept together because
// the scan depends on exactly what the tokenizer drops.
std::vector<std::string> DeclaredFunctions(const std::string& text) {
    // Strip comments, preprocessor lines and literals, keeping only what
    // tells a declaration: identifiers and brackets.
    struct T {
        bool ident;
        std::string s;
    };
    std::vector<T> toks;
    // True until the line yields a token. A '#' starts a preprocessor line only then, so one in
    // the middle of a line is an ordinary character.
    bool bol = true;
    for (std::size_t i = 0; i < text.size();) {
        char c = text[i];
        if (c == '\n') {
            bol = true;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (text.compare(i, 2, "//") == 0) {
            // Stops at the newline without passing it, so the next round sees it and sets bol
            // again.
            i = text.find('\n', i);
            if (i == std::string::npos) i = text.size();
        } else if (text.compare(i, 2, "/*") == 0) {
            std::size_t e = text.find("*/", i + 2);
            // bol is not changed, so a '#' after a leading block comment still starts a
            // preprocessor line. A comment that is not closed runs to the end of the text.
            i = e == std::string::npos ? text.size() : e + 2;
        } else if (c == '#' && bol) {
            while (i < text.size() && text[i] != '\n') i += (text[i] == '\\' && i + 1 < text.size()) ? 2 : 1;
        } else if (c == '"' || c == '\'') {
            std::size_t j = i + 1;
            while (j < text.size() && text[j] != c && text[j] != '\n') j += text[j] == '\\' ? 2 : 1;
            // The contents are dropped but a marker stays, because the scan below needs to see
            // that a literal stood between extern and the brace.
            toks.push_back({false, "\"\""});
            i = j + 1;
            bol = false;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t j = i;
            while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_')) ++j;
            toks.push_back({true, text.substr(i, j - i)});
            i = j;
            bol = false;
        } else {
            toks.push_back({false, std::string(1, c)});
            ++i;
            bol = false;
        }
    }
    // Words that can stand before "(" without naming a function. In "__declspec(dllexport) void
    // Foo(int)" the first bracket is passed over and Foo is taken at the second.
    static const std::set<std::string> notNames = {
        "if",       "while",    "for",     "switch",        "return",        "sizeof",     "alignof",
        "decltype", "noexcept", "alignas", "static_assert", "__attribute__", "__declspec", "operator"};
    std::vector<std::string> names;
    int parens = 0;
    std::vector<bool> counted;  // braces: true when inside a body, false for extern "C" and namespaces
    // The number of open braces that count. Names are taken only while it is 0, so calls inside
    // inline functions and the members of a class or struct are left out.
    int bodies = 0;
    for (std::size_t k = 0; k < toks.size(); ++k) {
        const std::string& s = toks[k].s;
        if (s == "(") {
            // A name is an identifier right before a bracket that opens outside other brackets and
            // bodies; in "void Foo(int (*cb)(int))" just Foo qualifies. A repeated name, such as
            // an overload, is listed once, as ResolveExports treats two matches as ambiguous.
            if (parens == 0 && bodies == 0 && k > 0 && toks[k - 1].ident && !notNames.count(toks[k - 1].s) &&
                std::find(names.begin(), names.end(), toks[k - 1].s) == names.end())
                names.push_back(toks[k - 1].s);
            ++parens;
        } else if (s == ")") {
            // Held at zero, since a stray ")" would otherwise make the count negative and stop the
            // next declaration from being seen.
            parens = std::max(0, parens - 1);
        } else if (s == "{") {
            // Three forms let declarations through: extern with a literal, a namespace without a
            // name, and a namespace with a one-word name. Other braces hide what they hold.
            bool transparent = (k >= 2 && toks[k - 1].s == "\"\"" && toks[k - 2].s == "extern") ||
                               (k >= 1 && toks[k - 1].s == "namespace") || (k >= 2 && toks[k - 2].s == "namespace");
            counted.push_back(!transparent);
            if (!transparent) ++bodies;
        } else if (s == "}") {
            // The stack tells which kind of brace is closing, so leaving a namespace doesn't lower
            // bodies. A "}" without a partner is ignored.
            if (!counted.empty()) {
                if (counted.back()) --bodies;
                counted.pop_back();
            }
        }
    }
    return names;
}

// Puts the C++ spelling of the function into each export's internal name. An exact match wins,
// then a single match ignoring case: SCREENSAVERPROC finds ScreenSaverProc. The first export that
// can't be settled throws, pointing at its own line in the definition.
void ResolveExports(ModuleDefinition& def, const std::vector<std::string>& declared, const std::string& whereDeclared) {
    for (Export& e : def.exports) {
        std::string want = e.internal.empty() ? e.name : e.internal;
        // Both are empty when no header was given, and then the name is taken on trust. Headers
        // that declare nothing leave whereDeclared filled, so the export goes on to the error
        // below.
        if (declared.empty() && whereDeclared.empty()) {
            e.internal = want;
            continue;
        }
        // Tried before the looser search, so that with both Foo and FOO declared, writing one of
        // them exactly settles the choice.
        if (std::find(declared.begin(), declared.end(), want) != declared.end()) {
            e.internal = want;
            continue;
        }
        // Gathers the candidates instead of stopping at the first, so that an ambiguous name is
        // reported and not decided by the order of the headers.
        std::vector<std::string> found;
        for (const std::string& d : declared)
            if (Upper(d) == Upper(want)) found.push_back(d);
        if (found.empty())
            throw Error(e.file, e.line, "no function named " + want + " is declared in " + whereDeclared);
        if (found.size() > 1)
            throw Error(e.file, e.line,
                        "export " + want + " could be " + found[0] + " or " + found[1] + "; name one with " + e.name +
                            " = InternalName");
        e.internal = found[0];
    }
}

}  // namespace rc
