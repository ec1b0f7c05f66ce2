/*
 * Turns a resource script and its includes into one stream of tokens, and evaluates the integer
 * and style expressions read from such a stream. Open comes first and puts the script on a stack
 * of sources; Next and Peek then pull tokens from the lexer of the topmost source. A # that starts
 * a line is run as a directive, which may change the macro table, the open conditionals or the
 * stack of sources. Macro names are replaced through a queue that is emptied before more text is
 * read. Errors leave as exceptions carrying a file and, where known, a line.
 */
#include "tools/rc/preprocessor.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace rc {

// ---- errors and files ----

// A file that cannot be read at all has no line to name.
Error::Error(const std::string& f, int l, const std::string& m)
    : std::runtime_error(l > 0 ? f + ":" + std::to_string(l) + ": " + m : f + ": " + m), file(f), line(l), message(m) {}

std::optional<std::string> DiskFiles::Read(const std::string& path, std::string* why) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        if (why) *why = ec ? ec.message() : "No such file or directory";
        return std::nullopt;
    }
    if (!std::filesystem::is_regular_file(status)) {  // a folder would read as nothing
        if (why) *why = "not a file";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (why) *why = std::strerror(errno);
        return std::nullopt;
    }
    std::ostringstream s;
    s << in.rdbuf();
    // Inserting an empty file sets failbit on s but not badbit on in, so an empty file comes back
    // as an empty string and not as a failure.
    if (in.bad()) {
        if (why) *why = "read error";
        return std::nullopt;
    }
    return s.str();
}

std::optional<std::string> MemoryFiles::Read(const std::string& path, std::string* why) {
    auto it = files.find(path);
    if (it == files.end()) {
        if (why) *why = "No such file or directory";
        return std::nullopt;
    }
    return it->second;
}

// Throws on every call, so functions such as Unary can end with it and return no value. The place
// comes from the token, so tokens made by hand need file and line set first.
void FailAt(const Token& t, const std::string& message) { throw Error(t.file, t.line, message); }

std::string Token::Describe() const {
    switch (kind) {
    case Tok::End: return "end of file";
    case Tok::String: return "\"" + text + "\"";
    default: return "'" + text + "'";
    }
}

// ---- lexer ----

Lexer::Lexer(const std::string& text, std::string file, int line, bool lenient)
    : text_(text), file_(std::move(file)), line_(line), lenient_(lenient) {}

void Lexer::Fail(const std::string& message) const { throw Error(file_, tokenLine_, message); }

// A newline outside comments sets bol_, which lets a following # start a directive. A backslash
// before the line end joins two lines, so it counts in line_ but leaves bol_ alone, as do newlines
// inside a block comment.
void Lexer::SkipBlanks() {
    while (pos_ < text_.size()) {
        char c = text_[pos_];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++pos_;
        } else if (c == '\n') {
            ++line_;
            bol_ = true;
            ++pos_;
        } else if (c == '\\' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') {
            ++line_;
            pos_ += 2;
        } else if (c == '\\' && text_.compare(pos_, 3, "\\\r\n") == 0) {
            ++line_;
            pos_ += 3;
        } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
            while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
        } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
            tokenLine_ = line_;
            std::size_t close = text_.find("*/", pos_ + 2);
            if (close == std::string::npos) Fail("unterminated comment");
            for (std::size_t i = pos_; i < close; ++i)
                if (text_[i] == '\n') ++line_;
            pos_ = close + 2;
        } else {
            break;
        }
    }
}

// Called once pos_ is past the token, so end is the offset just behind it. Directive uses it to
// cut out the raw rest of a line and to see the character right after a macro name.
Token Lexer::Make(Tok kind, std::string text) {
    Token t;
    t.kind = kind;
    t.text = std::move(text);
    t.file = file_;
    t.line = tokenLine_;
    t.bol = tokenBol_;
    t.end = pos_;
    return t;
}

static bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
static bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

Token Lexer::Next() {
    SkipBlanks();
    tokenLine_ = line_;
    tokenBol_ = bol_;
    bol_ = false;
    if (pos_ >= text_.size()) {
        Token t = Make(Tok::End, "");
        t.bol = true;
        return t;
    }
    char c = text_[pos_];
    if (IsIdentStart(c)) {
        std::size_t start = pos_;
        while (pos_ < text_.size() && IsIdentChar(text_[pos_])) ++pos_;
        return Make(Tok::Ident, text_.substr(start, pos_ - start));
    }
    if (std::isdigit(static_cast<unsigned char>(c))) return LexNumber();
    if (c == '"') return LexString();
    if (c == '\'') return LexChar();
    // Pairs are tried before single characters, or << would come out as two < tokens. Characters
    // unknown to the lexer become Punct tokens too, and the parser has to reject them.
    static const char* const pairs[] = {"&&", "||", "==", "!=", "<=", ">=", "<<", ">>", "##"};
    for (const char* p : pairs) {
        if (text_.compare(pos_, 2, p) == 0) {
            pos_ += 2;
            return Make(Tok::Punct, p);
        }
    }
    ++pos_;
    return Make(Tok::Punct, std::string(1, c));
}

// Consumes the whole spelling before complaining, so 12ab is one bad number and not 12 followed by
// a name. A leading 0 means octal: 010 is 8, and 09 is bad. Strict mode limits values to 32 bits;
// lenient mode keeps up to 64 and gives a bad or overflowing number the value 0.
Token Lexer::LexNumber() {
    std::size_t start = pos_;
    uint64_t v = 0;
    bool bad = false, big = false;
    auto add = [&](unsigned base, unsigned digit) {
        // Tests before multiplying whether the result would pass 64 bits. For base 16 and digit 15
        // the largest v that fits is (2^64 - 16) / 16 = 2^60 - 1.
        if (v > (UINT64_MAX - digit) / base) big = true;
        v = v * base + digit;
    };
    if (text_[pos_] == '0' && pos_ + 1 < text_.size() && (text_[pos_ + 1] == 'x' || text_[pos_ + 1] == 'X')) {
        pos_ += 2;
        std::size_t digits = pos_;
        while (pos_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[pos_]))) {
            char d = static_cast<char>(std::tolower(static_cast<unsigned char>(text_[pos_++])));
            add(16, static_cast<unsigned>(d <= '9' ? d - '0' : d - 'a' + 10));
        }
        bad = pos_ == digits;
    } else {
        bool octal = text_[pos_] == '0';
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
            unsigned d = static_cast<unsigned>(text_[pos_++] - '0');
            if (octal && d > 7) bad = true;
            add(octal ? 8 : 10, d);
        }
    }
    while (pos_ < text_.size() && std::strchr("uUlL", text_[pos_])) ++pos_;
    if (pos_ < text_.size() && (IsIdentChar(text_[pos_]) || text_[pos_] == '.')) {
        bad = true;
        while (pos_ < text_.size() && (IsIdentChar(text_[pos_]) || text_[pos_] == '.')) ++pos_;
    }
    std::string spelling = text_.substr(start, pos_ - start);
    if (!lenient_) {
        if (bad) Fail("bad number '" + spelling + "'");
        if (big || v > 0xFFFFFFFFu) Fail("number '" + spelling + "' is too large");
    }
    Token t = Make(Tok::Number, spelling);
    t.value = (bad || big) ? 0 : v;
    return t;
}

// Reads the body of a string or character literal up to its closing quote.
// In a script, "" inside a string stands for one quote, as in the Windows
// resource compiler.
// One loop over the characters with a case per escape.
Token Lexer::LexString() {
    ++pos_;
    std::string s;
    for (;;) {
        if (pos_ >= text_.size() || text_[pos_] == '\n') {
            // The newline is not consumed, so SkipBlanks still sees it and a directive on the next
            // line is recognised.
            if (lenient_) break;
            Fail("unterminated string");
        }
        char c = text_[pos_];
        if (c == '"') {
            if (!lenient_ && pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
                s += '"';
                pos_ += 2;
                continue;
            }
            ++pos_;
            break;
        }
        if (c != '\\') {
            s += c;
            ++pos_;
            continue;
        }
        ++pos_;
        if (pos_ >= text_.size()) {
            if (lenient_) break;
            Fail("unterminated string");
        }
        char e = text_[pos_++];
        switch (e) {
        case 'n': s += '\n'; break;
        case 't': s += '\t'; break;
        case 'r': s += '\r'; break;
        case 'a': s += '\a'; break;
        case 'b': s += '\b'; break;
        case 'f': s += '\f'; break;
        case 'v': s += '\v'; break;
        case '\\':
        case '"':
        case '\'':
        case '?': s += e; break;
        case '\n': ++line_; break;  // continued on the next line
        case 'x':
        case 'X': {
            unsigned v = 0, n = 0;
            while (n < 2 && pos_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[pos_]))) {
                char d = static_cast<char>(std::tolower(static_cast<unsigned char>(text_[pos_++])));
                v = v * 16 + static_cast<unsigned>(d <= '9' ? d - '0' : d - 'a' + 10);
                ++n;
            }
            if (n == 0 && !lenient_) Fail("\\x without hex digits in string");
            s += static_cast<char>(v);
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                // The first digit is already in e: \101 is 1 * 64 + 0 * 8 + 1 = 65. Three digits
                // can reach 511, so \400, which is 256, does not fit in a byte and is refused in
                // strict mode.
                unsigned v = static_cast<unsigned>(e - '0'), n = 1;
                while (n < 3 && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '7') {
                    v = v * 8 + static_cast<unsigned>(text_[pos_++] - '0');
                    ++n;
                }
                if (v > 255 && !lenient_) Fail("octal escape out of range in string");
                s += static_cast<char>(v);
            } else if (lenient_) {
                s += '\\';
                s += e;
            } else {
                Fail(std::string("unknown escape \\") + e + " in string");
            }
        }
    }
    return Make(Tok::String, s);
}

// The text keeps its quotes and escapes and no value is worked out, so Unary rejects a character
// constant as not being a number. A backslash also skips the character after it, so an escaped
// quote does not close the constant.
Token Lexer::LexChar() {
    std::size_t start = pos_++;
    while (pos_ < text_.size() && text_[pos_] != '\'' && text_[pos_] != '\n') pos_ += text_[pos_] == '\\' ? 2 : 1;
    if (pos_ >= text_.size() || text_[pos_] != '\'') {
        if (!lenient_) Fail("unterminated character constant");
        return Make(Tok::Char, text_.substr(start, pos_ - start));
    }
    ++pos_;
    return Make(Tok::Char, text_.substr(start, pos_ - start));
}

std::string Lexer::RestOfLine() {
    std::string out;
    bool quoted = false;
    while (pos_ < text_.size() && text_[pos_] != '\n') {
        char c = text_[pos_];
        if (c == '\\' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') {
            ++line_;
            pos_ += 2;
            out += ' ';
        } else if (c == '\\' && text_.compare(pos_, 3, "\\\r\n") == 0) {
            ++line_;
            pos_ += 3;
            out += ' ';
        } else if (!quoted && text_.compare(pos_, 2, "//") == 0) {
            while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
        } else if (!quoted && text_.compare(pos_, 2, "/*") == 0) {
            std::size_t close = text_.find("*/", pos_ + 2);
            if (close == std::string::npos) Fail("unterminated comment");
            for (std::size_t i = pos_; i < close; ++i)
                if (text_[i] == '\n') ++line_;
            pos_ = close + 2;
            out += ' ';
        } else {
            if (c == '"') quoted = !quoted;
            if (c != '\r') out += c;
            ++pos_;
        }
    }
    return out;
}

// ---- expressions ----

namespace {

// Gives -1 for whatever cannot join two operands, such as a closing parenthesis or the end token.
// As minPrec is at least 1, Climb stops there and leaves the token to its caller.
int Precedence(const Token& t) {
    if (t.kind != Tok::Punct) return -1;
    static const std::map<std::string, int> table = {{"||", 1}, {"&&", 2}, {"|", 3}, {"^", 4},  {"&", 5},  {"==", 6},
                                                     {"!=", 6}, {"<", 7},  {">", 7}, {"<=", 7}, {">=", 7}, {"<<", 8},
                                                     {">>", 8}, {"+", 9},  {"-", 9}, {"*", 10}, {"/", 10}, {"%", 10}};
    auto it = table.find(t.text);
    return it == table.end() ? -1 : it->second;
}

// Arithmetic wraps as unsigned 64-bit numbers do; the results are cut to
// 16 or 32 bits where they are stored.
int64_t Apply(const Token& op, int64_t a, int64_t b) {
    auto ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
    const std::string& o = op.text;
    if (o == "||") return a || b;
    if (o == "&&") return a && b;
    if (o == "|") return static_cast<int64_t>(ua | ub);
    if (o == "^") return static_cast<int64_t>(ua ^ ub);
    if (o == "&") return static_cast<int64_t>(ua & ub);
    if (o == "==") return a == b;
    if (o == "!=") return a != b;
    if (o == "<") return a < b;
    if (o == ">") return a > b;
    if (o == "<=") return a <= b;
    if (o == ">=") return a >= b;
    // Shifting by 64 or more is undefined in C++, so only the low six bits of the count are used:
    // 1 << 65 gives 2.
    if (o == "<<") return static_cast<int64_t>(ua << (ub & 63));
    if (o == ">>") return a >> (ub & 63);
    if (o == "+") return static_cast<int64_t>(ua + ub);
    if (o == "-") return static_cast<int64_t>(ua - ub);
    if (o == "*") return static_cast<int64_t>(ua * ub);
    // Only / and % get this far. A divisor of -1 is handled apart because the smallest 64-bit
    // value divided by -1 does not fit; negating as unsigned wraps instead, and a remainder by -1
    // is 0.
    if (b == 0) FailAt(op, "division by zero");
    if (b == -1) return o == "/" ? static_cast<int64_t>(0 - ua) : 0;
    return o == "/" ? a / b : a % b;
}

int64_t Climb(TokenStream& in, int minPrec, bool zeroUnknown);

// Reads one operand with its prefix operators, which apply from the inside out: in - ~ 1, ~1 is -2
// and the result is 2. Parentheses start a new Climb at the lowest level. With zeroUnknown a name
// counts as 0, the C rule for #if; otherwise it is an error.
int64_t Unary(TokenStream& in, bool zeroUnknown) {
    Token t = in.Next();
    if (t.IsPunct("-")) return static_cast<int64_t>(0 - static_cast<uint64_t>(Unary(in, zeroUnknown)));
    if (t.IsPunct("+")) return Unary(in, zeroUnknown);
    if (t.IsPunct("~")) return static_cast<int64_t>(~static_cast<uint64_t>(Unary(in, zeroUnknown)));
    if (t.IsPunct("!")) return !Unary(in, zeroUnknown);
    if (t.IsPunct("(")) {
        int64_t v = Climb(in, 1, zeroUnknown);
        Token close = in.Next();
        if (!close.IsPunct(")")) FailAt(close, "expected ')', found " + close.Describe());
        return v;
    }
    if (t.kind == Tok::Number) return static_cast<int64_t>(t.value);
    if (t.kind == Tok::Ident) {
        if (zeroUnknown) return 0;
        std::string upper = t.text;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper == "NOT") FailAt(t, "NOT is allowed only in a style");
        FailAt(t, t.text + " is not defined");
    }
    FailAt(t, "expected a number, found " + t.Describe());
}

// Precedence climbing: an operator is taken if it binds at least as tightly as minPrec, and its
// right side is read one level higher, which groups equal operators to the left. In 10 - 4 - 3 the
// first right side stops at the second minus, giving 6 - 3 = 3. In 1 + 2 * 3 the right side runs
// on through * and is 6 before the addition.
int64_t Climb(TokenStream& in, int minPrec, bool zeroUnknown) {
    int64_t lhs = Unary(in, zeroUnknown);
    for (;;) {
        int p = Precedence(in.Peek());
        if (p < minPrec) return lhs;
        Token op = in.Next();
        int64_t rhs = Climb(in, p + 1, zeroUnknown);
        lhs = Apply(op, lhs, rhs);
    }
}

bool IsNot(const Token& t) {
    if (t.kind != Tok::Ident || t.text.size() != 3) return false;
    return std::toupper(static_cast<unsigned char>(t.text[0])) == 'N' &&
           std::toupper(static_cast<unsigned char>(t.text[1])) == 'O' &&
           std::toupper(static_cast<unsigned char>(t.text[2])) == 'T';
}

// Feeds a collected list of tokens to the expression parser. Past the last one it hands out end_
// however often it is asked, so an error there still has a file and line.
class VectorStream : public TokenStream {
public:
    VectorStream(std::vector<Token> tokens, Token end) : tokens_(std::move(tokens)), end_(std::move(end)) {}
    Token Next() override { return pos_ < tokens_.size() ? tokens_[pos_++] : end_; }
    const Token& Peek() override { return pos_ < tokens_.size() ? tokens_[pos_] : end_; }
    bool AtEnd() const { return pos_ >= tokens_.size(); }

private:
    std::vector<Token> tokens_;
    Token end_;
    std::size_t pos_ = 0;
};

}  // namespace

int64_t ParseExpression(TokenStream& in, bool zeroUnknown) { return Climb(in, 1, zeroUnknown); }

// Just above the precedence of '|', so an operand ends at the next '|'.
int64_t ParseStyleOperand(TokenStream& in) { return Climb(in, 4, false); }

// Applies operands to base from left to right, setting bits or, after NOT, clearing them. With
// base 3, NOT 1 | 8 first gives 2 and then 2 | 8 = 10. Order counts, as a later NOT can remove
// bits set before it. NOT reaches only to the next |.
uint32_t ParseStyle(TokenStream& in, uint32_t base) {
    uint32_t value = base;
    for (;;) {
        bool clear = false;
        if (IsNot(in.Peek())) {
            in.Next();
            clear = true;
        }
        auto v = static_cast<uint32_t>(ParseStyleOperand(in));
        value = clear ? (value & ~v) : (value | v);
        if (!in.Peek().IsPunct("|")) return value;
        in.Next();
    }
}

// ---- preprocessor ----

struct Preprocessor::Source {
    std::string path;
    std::string dir;
    std::string text;
    bool header = false;
    // Number of conditionals open when this source was pushed. Those belong to the including
    // files, so this source may not continue or close them, and it must close its own before its
    // text ends.
    std::size_t condBase = 0;
    std::unique_ptr<Lexer> lex;
};

namespace {

std::string DirOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string Join(const std::string& dir, const std::string& name) {
    if (name.empty() || name[0] == '/' || dir.empty()) return name;
    return dir + "/" + name;
}

// Decides by extension whether a source is read for its directives only. The dot must be in the
// last part of the path, so inc.h/menu does not count as a header.
bool IsHeaderName(const std::string& path) {
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == "h" || ext == "hh" || ext == "hpp" || ext == "hxx" || ext == "c" || ext == "cc" || ext == "cpp" ||
           ext == "cxx";
}

// Scripts written for Windows separate folders with backslashes.
std::string Slashes(std::string name) {
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}

// Counts the sources open at once, the script included, so a file that includes itself ends in an
// error and not in endless recursion.
constexpr std::size_t kMaxIncludeDepth = 32;

}  // namespace

Preprocessor::Preprocessor(const Options& options, Script& script)
    : options_(options), script_(script), files_(options.files) {
    // As the Windows resource compiler does, so headers can tell who reads them.
    Token one;
    one.kind = Tok::Number;
    one.text = "1";
    one.value = 1;
    macros_["RC_INVOKED"].body.push_back(one);
    if (!files_) {
        static DiskFiles disk;
        files_ = &disk;
    }
}

Preprocessor::~Preprocessor() = default;

void Preprocessor::Open(const std::string& path) {
    // The end of the input is reported where the last token was.
    lastFile_ = path;
    lastLine_ = 1;
    Push(path, path, nullptr);
}

// path has two meanings: it receives the path that was read on success and the reason on failure.
// A quoted name is tried in fromDir before the include folders, an absolute name is tried alone,
// and the first readable candidate wins. The file is listed once in the dependencies, however
// often it is found.
std::optional<std::string> Preprocessor::Find(const std::string& rawName, const std::string& fromDir, bool quoted,
                                              std::string* path) {
    std::string name = Slashes(rawName);
    std::vector<std::string> candidates;
    if (!name.empty() && name[0] == '/') {
        candidates.push_back(name);
    } else {
        if (quoted) candidates.push_back(Join(fromDir, name));
        for (const std::string& dir : options_.includeDirs) candidates.push_back(Join(dir, name));
    }
    std::string firstWhy;
    for (const std::string& c : candidates) {
        std::string why;
        auto bytes = files_->Read(c, &why);
        if (bytes) {
            *path = c;
            if (std::find(script_.dependencies.begin(), script_.dependencies.end(), c) == script_.dependencies.end())
                script_.dependencies.push_back(c);
            return bytes;
        }
        if (firstWhy.empty()) firstWhy = why;
    }
    *path = firstWhy.empty() ? "not on the include path" : firstWhy;
    return std::nullopt;
}

// from is null for the main script, which is read without a search. Otherwise it stands for the
// #include, and its text is the opening delimiter, which tells quoted names from those in angle
// brackets. The source goes on the stack only after its file was read; Fetch then continues in it
// and returns to the including file once it is popped.
void Preprocessor::Push(const std::string& name, const std::string& shown, const Token* from) {
    if (stack_.size() >= kMaxIncludeDepth) FailAt(*from, "#include nested too deeply (is a file including itself?)");
    auto src = std::make_unique<Source>();
    if (!from) {
        std::string why;
        auto bytes = files_->Read(name, &why);
        if (!bytes) throw Error(name, 0, "cannot open: " + why);
        src->text = std::move(*bytes);
        src->path = name;
        script_.dependencies.push_back(name);
    } else {
        std::string pathOrWhy;
        auto bytes = Find(name, stack_.back()->dir, from->text == "\"", &pathOrWhy);
        if (!bytes) FailAt(*from, "cannot open include file " + shown + ": " + pathOrWhy);
        if (onceOnly_.count(pathOrWhy)) return;
        src->text = std::move(*bytes);
        src->path = pathOrWhy;
    }
    src->dir = DirOf(src->path);
    src->header = IsHeaderName(src->path);
    src->condBase = conds_.size();
    src->lex = std::make_unique<Lexer>(src->text, src->path, 1, src->header);
    stack_.push_back(std::move(src));
}

// Works on raw text because the string lexer would decode escapes: in "res\new.h" the \n would
// become a newline. Comments are already gone, so only blanks may follow the closing delimiter.
void Preprocessor::Include(const std::string& rest, const std::string& file, int line) {
    std::size_t i = rest.find_first_not_of(" \t");
    Token at;
    at.file = file;
    at.line = line;
    if (i == std::string::npos || (rest[i] != '"' && rest[i] != '<')) FailAt(at, "#include needs \"file\" or <file>");
    char close = rest[i] == '"' ? '"' : '>';
    std::size_t j = rest.find(close, i + 1);
    if (j == std::string::npos) FailAt(at, "#include: missing closing " + std::string(1, close));
    std::string name = rest.substr(i + 1, j - i - 1);
    if (rest.find_first_not_of(" \t", j + 1) != std::string::npos) FailAt(at, "junk after #include file name");
    at.text = std::string(1, rest[i]);
    std::string shown = rest.substr(i, j - i + 1);
    // A name in angle brackets that a header asks for may be missing; in a script the same line
    // fails in Push. This probe reads files directly and records no dependency, which is left to
    // Find when Push repeats the search.
    if (close == '>' && stack_.back()->header) {
        std::string pathOrWhy;
        // A system header: skipped when it is not on our include path.
        bool found = false;
        for (const std::string& dir : options_.includeDirs) {
            std::string why;
            if (files_->Read(Join(dir, Slashes(name)), &why)) found = true;
        }
        if (!found) return;
    }
    Push(name, shown, &at);
}

// Appends the full expansion of use to out, nested macros included. active holds the names being
// expanded: with A defined as B and B as A, a use of A ends as the plain name A and does not
// recurse forever. The name is removed at the end, so a macro can still appear twice in another
// one's body.
void Preprocessor::Expand(const Token& use, std::set<std::string>& active, std::vector<Token>& out) {
    const Macro& m = macros_.at(use.text);
    if (m.functionLike) FailAt(use, "function-like macro " + use.text + " cannot be used in a resource script");
    active.insert(use.text);
    for (Token t : m.body) {
        // Tokens take the place of the use, so errors point into the script, and ReadNamedFile
        // searches from the script's folder even when the #define sits in a header.
        t.file = use.file;
        t.line = use.line;
        t.bol = false;
        if (t.kind == Tok::Ident && macros_.count(t.text) && !active.count(t.text))
            Expand(t, active, out);
        else
            out.push_back(t);
    }
    active.erase(use.text);
}

// Handles defined before any expansion, so that its name is tested and not replaced by its value.
// For defined(X), n is i + 2 and i ends on the closing parenthesis, which the loop step then
// passes. Names of function-like macros are left as they are and count as 0.
bool Preprocessor::Evaluate(std::vector<Token> tokens, const std::string& file, int line) {
    std::vector<Token> out;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.Is(Tok::Ident, "defined")) {
            bool paren = i + 1 < tokens.size() && tokens[i + 1].IsPunct("(");
            std::size_t n = i + (paren ? 2 : 1);
            if (n >= tokens.size() || tokens[n].kind != Tok::Ident) FailAt(t, "defined needs a name");
            if (paren && (n + 1 >= tokens.size() || !tokens[n + 1].IsPunct(")"))) FailAt(t, "defined: missing ')'");
            Token v = t;
            v.kind = Tok::Number;
            v.value = macros_.count(tokens[n].text) ? 1 : 0;
            out.push_back(v);
            i = n + (paren ? 1 : 0);
        } else if (t.kind == Tok::Ident && macros_.count(t.text) && !macros_[t.text].functionLike) {
            std::set<std::string> active;
            Expand(t, active, out);
        } else {
            out.push_back(t);
        }
    }
    Token end;
    end.file = file;
    end.line = line;
    // Reached by a bare #if, and also when the macros in the expression expand to nothing.
    if (out.empty()) FailAt(end, "#if needs an expression");
    VectorStream s(std::move(out), end);
    int64_t v = ParseExpression(s, true);
    if (!s.AtEnd()) FailAt(s.Peek(), "unexpected " + s.Peek().Describe() + " in #if");
    return v != 0;
}

// One branch per directive, in the order the C preprocessor lists them.
void Preprocessor::Directive(const std::string& text, const std::string& file, int line) {
    // text starts right behind the #, so the end offsets of tokens from lx are positions in text.
    // They carry the line of the #, even if the directive was continued over several lines.
    Lexer lx(text, file, line, true);
    Token d = lx.Next();
    if (d.kind == Tok::End) return;  // a lone '#'
    Token at = d;
    const std::string& name = d.text;
    auto rest = [&] {
        std::vector<Token> v;
        for (Token t = lx.Next(); t.kind != Tok::End; t = lx.Next()) v.push_back(t);
        return v;
    };
    auto ownConds = [&] { return conds_.size() > stack_.back()->condBase; };

    if (name == "if" || name == "ifdef" || name == "ifndef") {
        bool parent = Active();
        bool value = false;
        // In skipped text the condition is not read, so it may be invalid there. The entry is
        // still pushed, because the matching #endif will remove one.
        if (parent) {
            if (name == "if") {
                value = Evaluate(rest(), file, line);
            } else {
                Token n = lx.Next();
                if (n.kind != Tok::Ident) FailAt(at, "#" + name + " needs a name");
                value = (macros_.count(n.text) != 0) == (name == "ifdef");
            }
        }
        conds_.push_back(Cond{parent && value, value, false, parent, file, line});
        return;
    }
    if (name == "elif") {
        if (!ownConds()) FailAt(at, "#elif without #if");
        Cond& c = conds_.back();
        if (c.elseSeen) FailAt(at, "#elif after #else");
        // At most one branch of a chain runs. After #if 0, a first #elif 1 sets taken, so a second
        // #elif 1 is not even evaluated and the #else stays inactive.
        if (c.parentActive && !c.taken) {
            c.active = Evaluate(rest(), file, line);
            c.taken = c.active;
        } else {
            c.active = false;
        }
        return;
    }
    if (name == "else") {
        if (!ownConds()) FailAt(at, "#else without #if");
        Cond& c = conds_.back();
        if (c.elseSeen) FailAt(at, "#else after #else");
        c.elseSeen = true;
        c.active = c.parentActive && !c.taken;
        c.taken = true;
        return;
    }
    if (name == "endif") {
        if (!ownConds()) FailAt(at, "#endif without #if");
        conds_.pop_back();
        return;
    }
    // Conditionals are dealt with above because nesting has to be followed in skipped text too;
    // the directives below act only in active text.
    if (!Active()) return;

    if (name == "include") {
        Include(text.substr(d.end), file, line);
    } else if (name == "define") {
        Token n = lx.Next();
        if (n.kind != Tok::Ident) FailAt(at, "#define needs a name");
        Macro m;
        // The parenthesis must touch the name: A(x) is function-like, while A (1) has a blank at
        // n.end and gets the body (1). A function-like macro is stored without a body and fails
        // only when a script uses it, so headers are free to define them.
        m.functionLike = n.end < text.size() && text[n.end] == '(';
        if (!m.functionLike) m.body = rest();
        macros_[n.text] = std::move(m);
    } else if (name == "undef") {
        Token n = lx.Next();
        if (n.kind != Tok::Ident) FailAt(at, "#undef needs a name");
        macros_.erase(n.text);
    } else if (name == "error") {
        std::string msg = text.substr(d.end);
        msg.erase(0, msg.find_first_not_of(" \t"));
        FailAt(at, "#error " + msg);
    } else if (name == "pragma") {
        Token what = lx.Next();
        if (what.Is(Tok::Ident, "once")) onceOnly_.insert(stack_.back()->path);
    } else if (name == "line" || name == "ident" || name == "warning") {
        // nothing to do for resources
    } else if (!stack_.back()->header) {
        // A header may hold directives of the C compiler's own; a script may not.
        FailAt(at, "unknown directive #" + name);
    }
}

// Tokens come from the queued expansion first, then from the top source, and the end token follows
// when no source is left. Queued tokens are returned without another macro lookup, or a macro that
// names itself would be expanded again without end. The loop goes round for whatever yields no
// token, such as directives, skipped text and header code.
Token Preprocessor::Fetch() {
    for (;;) {
        if (!pending_.empty()) {
            Token t = pending_.front();
            pending_.pop_front();
            return t;
        }
        if (stack_.empty()) {
            Token end;
            end.file = lastFile_;
            end.line = lastLine_;
            return end;
        }
        Source& src = *stack_.back();
        // Text that is skipped, or a header's C code, need not be valid
        // resource-script text.
        src.lex->SetLenient(src.header || !Active());
        Token t = src.lex->Next();
        if (t.kind == Tok::End) {
            if (conds_.size() > src.condBase) {
                const Cond& c = conds_.back();
                throw Error(c.file, c.line, "#if without #endif");
            }
            stack_.pop_back();
            continue;
        }
        if (t.IsPunct("#") && t.bol) {
            // The line is consumed before the directive runs, so after an #include this lexer
            // already stands at the line end and resumes there once the included source is popped.
            std::string line = src.lex->RestOfLine();
            Directive(line, t.file, t.line);
            continue;
        }
        if (!Active() || src.header) continue;
        // Stored before expansion, so the end token gets the place of the last script token even
        // if that was a macro with an empty body.
        lastFile_ = t.file;
        lastLine_ = t.line;
        if (t.kind == Tok::Ident && macros_.count(t.text)) {
            std::set<std::string> active;
            std::vector<Token> out;
            Expand(t, active, out);
            pending_.insert(pending_.begin(), out.begin(), out.end());
            continue;
        }
        return t;
    }
}

// Moves the token out of peeked_, so a reference obtained from Peek must not be used after this
// call.
Token Preprocessor::Next() {
    if (hasPeeked_) {
        hasPeeked_ = false;
        return std::move(peeked_);
    }
    return Fetch();
}

// Looks one token ahead, which can run directives and open files, as Fetch does the work. The flag
// is set after Fetch, so an exception leaves no token behind for Next.
const Token& Preprocessor::Peek() {
    if (!hasPeeked_) {
        peeked_ = Fetch();
        hasPeeked_ = true;
    }
    return peeked_;
}

// Searches from the folder of the file that at names, then through the include folders. Going
// through Find also lists the file as a dependency. The bytes are returned as read, without
// passing through a lexer.
std::string Preprocessor::ReadNamedFile(const std::string& name, const Token& at) {
    std::string pathOrWhy;
    auto bytes = Find(name, DirOf(at.file), true, &pathOrWhy);
    if (!bytes) FailAt(at, "cannot open \"" + name + "\": " + pathOrWhy);
    return *bytes;
}

}  // namespace rc
