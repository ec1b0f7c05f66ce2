// The resource compiler's lexer and preprocessor: comments, string literals,
// #include, #define (object-like), #undef and the conditionals.
//
// Files named *.h (and other C or C++ sources) are read as headers, the way
// the Windows resource compiler reads them: only their preprocessor lines
// count, so a script may include <windows.h> or the program's own headers
// for their constants.  A <header> found nowhere on the include path is
// skipped inside a header (a standard library header carries nothing for a
// resource script) and is an error in a script, and so is a directive the
// compiler does not know.  RC_INVOKED is defined, and #pragma once is kept.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tools/rc/rc.h"

namespace rc {

enum class Tok { End, Ident, Number, String, Char, Punct };

struct Token {
    Tok kind = Tok::End;
    std::string text;    // identifier, punctuator, or the decoded string
    uint64_t value = 0;  // numbers
    std::string file;
    int line = 0;
    bool bol = false;     // first token of its line
    std::size_t end = 0;  // offset just past the token in its buffer

    bool Is(Tok k, const char* t) const { return kind == k && text == t; }
    bool IsPunct(const char* t) const { return Is(Tok::Punct, t); }
    std::string Describe() const;  // for messages: 'x', "text", end of file
};

// Turns one buffer into raw tokens.
class Lexer {
public:
    Lexer(const std::string& text, std::string file, int line, bool lenient);
    Token Next();
    // After a '#' that starts a line: the rest of the logical line, with
    // continuations joined and comments blanked.
    std::string RestOfLine();
    int line() const { return line_; }
    void SetLenient(bool lenient) { lenient_ = lenient; }

private:
    void SkipBlanks();
    Token Make(Tok kind, std::string text);
    Token LexString();
    Token LexChar();
    Token LexNumber();
    [[noreturn]] void Fail(const std::string& message) const;

    const std::string& text_;
    std::string file_;
    std::size_t pos_ = 0;
    int line_;
    bool lenient_;  // headers and skipped text: nothing is refused
    bool bol_ = true;
    int tokenLine_ = 0;
    bool tokenBol_ = false;
};

// Something expressions are parsed from.
class TokenStream {
public:
    virtual ~TokenStream() = default;
    virtual Token Next() = 0;
    virtual const Token& Peek() = 0;
};

class Preprocessor : public TokenStream {
public:
    Preprocessor(const Options& options, Script& script);
    ~Preprocessor() override;
    void Open(const std::string& path);  // the script itself
    Token Next() override;
    const Token& Peek() override;

    // Finds a file a statement names: beside the file that names it, then on
    // the include path.  Records it as a dependency and returns its bytes.
    std::string ReadNamedFile(const std::string& name, const Token& at);

private:
    struct Source;
    struct Cond {
        bool active;  // this branch is being read
        bool taken;   // some branch of this #if was taken
        bool elseSeen;
        bool parentActive;
        std::string file;
        int line;
    };
    struct Macro {
        std::vector<Token> body;
        bool functionLike = false;
    };

    Token Fetch();
    void Push(const std::string& path, const std::string& shown, const Token* from);
    void Directive(const std::string& text, const std::string& file, int line);
    void Include(const std::string& rest, const std::string& file, int line);
    bool Evaluate(std::vector<Token> tokens, const std::string& file, int line);
    void Expand(const Token& use, std::set<std::string>& active, std::vector<Token>& out);
    bool Active() const { return conds_.empty() || conds_.back().active; }
    std::optional<std::string> Find(const std::string& name, const std::string& fromDir, bool quoted,
                                    std::string* path);

    const Options& options_;
    Script& script_;
    FileSource* files_;
    std::vector<std::unique_ptr<Source>> stack_;
    std::vector<Cond> conds_;
    std::map<std::string, Macro> macros_;
    std::set<std::string> onceOnly_;  // files that said #pragma once
    std::deque<Token> pending_;
    Token peeked_;
    bool hasPeeked_ = false;
    std::string lastFile_;
    int lastLine_ = 0;
};

// Integer expressions as C writes them (| & ^ + - * / % << >> ~ ! unary -,
// comparisons, && || and parentheses).  Stops at the first token that cannot
// continue the expression.  Identifiers left after macro expansion are
// refused, or read as 0 when zeroUnknown (as #if does).
int64_t ParseExpression(TokenStream& in, bool zeroUnknown = false);

// One operand of a style: an expression without a top-level '|'.
int64_t ParseStyleOperand(TokenStream& in);

// A style expression: base, then each '|'-separated operand ORed in, or
// cleared when preceded by NOT, from left to right.
uint32_t ParseStyle(TokenStream& in, uint32_t base);

[[noreturn]] void FailAt(const Token& t, const std::string& message);

// ASCII upper case, as the resource compiler stores names.
std::string Upper(std::string s);

}  // namespace rc
