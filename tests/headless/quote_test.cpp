// Outside text in messages: quoted, cut, and harmless to a terminal.

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/quote.h"

namespace nubo {
namespace {

// Checks the text Quoted returns for outside strings, each row pairing an input with the exact
// expected output. Control characters, backslashes, malformed UTF-8 and a direction override come
// back as visible escapes, while ordinary UTF-8 letters stay as they are. Input beyond 80
// characters is cut, with dots after the closing quote.
TEST(Quoted, EscapesWhatATerminalWouldObeyAndCutsLongText) {
    struct Case {
        // These are std::string because row 5 holds a NUL, which a plain C string would end at.
        // Some literals are split in two since a hex escape takes every hex digit that follows, so
        // the 2 of "2J" would join it.
        std::string in, out;
    } cases[] = {
        {"", "''"},                                                  // 1
        {"in.txt", "'in.txt'"},                                      // 2
        {"a\rb\nc\td", "'a\\rb\\nc\\td'"},                           // 3
        {"\x1b[31mred", "'\\x1b[31mred'"},                           // 4: ESC
        {std::string("a\0b", 3), "'a\\x00b'"},                       // 5
        {"\x7f\x01", "'\\x7f\\x01'"},                                // 6
        {"back\\slash", "'back\\\\slash'"},                          // 7
        {"caf\xc3\xa9 \xe2\x82\xac", "'caf\xc3\xa9 \xe2\x82\xac'"},  // 8: UTF-8 letters stay
        {"\xc2\x9b"
         "2J",
         "'\\xc2\\x9b2J'"},  // 9: C1 CSI
        {"\x9b"
         "2J",
         "'\\x9b2J'"},  // 10: a lone byte, not UTF-8
        {"\xe2\x80\xae"
         "txt.exe",
         "'\\xe2\\x80\\xaetxt.exe'"},                                 // 11: right-to-left override
        {"\xc0\xaf", "'\\xc0\\xaf'"},                                 // 12: overlong
        {"\xe2\x82", "'\\xe2\\x82'"},                                 // 13: cut short
        {std::string(80, 'x'), "'" + std::string(80, 'x') + "'"},     // 14: just fits
        {std::string(81, 'x'), "'" + std::string(80, 'x') + "'..."},  // 15
        {std::string(1 << 20, '\r'), "'" +
                                         [] {  // 16: 80 characters, each escaped
                                             std::string s;
                                             // The limit counts input characters, not output: 80
                                             // carriage returns become 160 characters here. Row 17
                                             // likewise counts a two-byte letter as one, so 79
                                             // plus one fits and the second is cut.
                                             for (int i = 0; i < 80; ++i) s += "\\r";
                                             return s;
                                         }() +
                                         "'..."},
        {std::string(79, 'x') + "\xc3\xa9\xc3\xa9", "'" + std::string(79, 'x') + "\xc3\xa9'..."},  // 17
    };
    int row = 0;
    for (const Case& c : cases) {
        ++row;
        // The row number matches the table's comments and is short, while an input can be a
        // mebibyte long.
        EXPECT_EQ(Quoted(c.in), c.out) << "row " << row;
    }
}

}  // namespace
}  // namespace nubo
