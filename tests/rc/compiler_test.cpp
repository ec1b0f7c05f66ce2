// The resource compiler on scripts held in memory: syntax, the binary forms
// it writes, the module definition, and its error messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tools/rc/rc.h"

namespace {

using Files = std::map<std::string, std::string>;
using Bytes = std::vector<uint8_t>;

// Each map needs an "a.rc" entry, since that root name is fixed here; the other keys are the paths
// that includes and named files resolve to. The file store is a local that options points at, so
// it has to outlive CompileScript, and the returned Script, used after the store is gone, must own
// its bytes.
rc::Script Compile(const Files& files, std::vector<std::string> includeDirs = {}) {
    rc::MemoryFiles mem;
    mem.files = files;
    rc::Options options;
    options.files = &mem;
    // Directories are tried as prefixes of the map's keys: with "inc" on the path, <windows.h> is
    // found under the key "inc/windows.h".
    options.includeDirs = std::move(includeDirs);
    return rc::CompileScript("a.rc", options);
}

// The message of the error compiling gives, or "" when it compiles.
std::string ErrorOf(const Files& files, std::vector<std::string> includeDirs = {}) {
    // Catching just rc::Error keeps other failures apart: a std::out_of_range from the compiler,
    // say, escapes to gtest and fails the test instead of being compared as a message.
    try {
        Compile(files, std::move(includeDirs));
    } catch (const rc::Error& e) {
        return e.what();
    }
    return "";
}

// Returns the first match in the order of s.resources, or null. The pointer goes into the Script's
// own vector, so the Script must stay alive and unchanged while the result is used; calling this
// on a temporary Script would leave it dangling.
const rc::Resource* Find(const rc::Script& s, const rc::ResName& type, const rc::ResName& name) {
    for (const rc::Resource& r : s.resources)
        if (r.type == type && r.name == name) return &r;
    return nullptr;
}

// Throws where Find gives null, so a missing resource fails the test with its name and type in the
// message instead of crashing on a null dereference. The reference returned lives as long as s.
const rc::Resource& Get(const rc::Script& s, const rc::ResName& type, const rc::ResName& name) {
    const rc::Resource* r = Find(s, type, name);
    if (!r) throw std::runtime_error("no resource " + name.Describe() + " of type " + type.Describe());
    return *r;
}

rc::ResName N(uint16_t n) { return rc::ResName::Number(n); }
// Lookups compare against names as the compiler stores them, which for names written in a script
// is upper case: the resource written as Logo dib is found with S("LOGO") and S("DIB").
rc::ResName S(const char* s) { return rc::ResName::Text(s); }

// Taking a std::string lets the expected bytes include zeros, provided the caller builds it with
// an explicit length. A bare literal ends at its first zero.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The text of string id in a compiled script, read back from its block the
// way the kernel reads it; nullopt when the block is missing.
std::optional<std::string> StringOf(const rc::Script& s, uint16_t id) {
    // Sixteen ids share a block and blocks count from 1. Id 1000 gives 1000 / 16 + 1 = 63 and slot
    // 1000 % 16 = 8; id 65535 gives block 4096, slot 15.
    const rc::Resource* r = Find(s, N(rc::kRtString), N(static_cast<uint16_t>(id / 16 + 1)));
    if (!r) return std::nullopt;
    std::size_t pos = 0;
    // A slot is a length byte and that many characters, with no index, so the slots before the
    // wanted one are walked in turn. An empty slot still takes its one length byte. at() throws if
    // the block ends early.
    for (int k = id % 16; k > 0; --k) pos += 1 + r->data.at(pos);
    // The length byte sets the end, so a zero inside the string survives. An id that is unused in
    // an existing block comes back as "" and not as nullopt.
    return std::string(r->data.begin() + static_cast<long>(pos) + 1,
                       r->data.begin() + static_cast<long>(pos) + 1 + r->data.at(pos));
}

std::string Table(const std::string& entries) { return "STRINGTABLE\nBEGIN\n" + entries + "\nEND\n"; }

// ---- a reader of Win16 dialog templates, to check what the compiler wrote ----

struct Field {
    // Tells which of the other two members counts. The unused one keeps its default, so that the
    // memberwise == works: Field{} equals an empty text, and {true, 77, ""} an ordinal 77.
    bool ordinal = false;
    uint16_t id = 0;
    std::string text;
    bool operator==(const Field&) const = default;
};

// One control as read back from a template. Its class is held either as a byte in cls or as a name
// in className; the other member stays zero or empty.
struct DlgItem {
    uint16_t x, y, cx, cy, id;
    uint32_t style;
    uint8_t cls;  // 0: className
    std::string className;
    Field text;
    // The count of creation-data bytes after the control. ReadDialog reads no such data, so it
    // fits templates in which this is 0.
    uint8_t extra;
};

struct Dlg {
    uint32_t style;
    uint8_t count;
    uint16_t x, y, cx, cy;
    Field menu;
    std::string className, caption;
    // Set, like face, when the style has the DS_SETFONT bit; a template without that bit has no
    // font fields and leaves 0 and "" here.
    uint16_t points = 0;
    std::string face;
    std::vector<DlgItem> items;
};

// A forward cursor over little-endian data. Each call consumes what it returns, so calls must
// follow the order of the format. Reads go through at(), so a template that is too short throws
// std::out_of_range instead of reading past the end.
class Reader {
public:
    explicit Reader(const Bytes& b) : b_(b) {}
    uint8_t Byte() { return b_.at(pos_++); }
    uint16_t Word() {
        // The low byte is read in a statement of its own because C++ leaves the order of
        // evaluation of the two sides of | open; two Byte() calls in one expression could come out
        // swapped. Bytes FB FF give 0xFFFB.
        uint16_t lo = Byte();
        return static_cast<uint16_t>(lo | Byte() << 8);
    }
    uint32_t Dword() {
        uint32_t lo = Word();
        // The high word is widened before the shift. As a uint16_t it would be promoted to int,
        // and 0x8000 << 16 does not fit a signed 32-bit int; WS_POPUP needs exactly that bit.
        return lo | static_cast<uint32_t>(Word()) << 16;
    }
    // Consumes the closing zero but leaves it out of the result, so an empty string costs one byte
    // and the cursor stands on the next field afterwards.
    std::string Sz() {
        std::string s;
        for (uint8_t c = Byte(); c; c = Byte()) s += static_cast<char>(c);
        return s;
    }
    Field NameOrOrdinal() {
        Field f;
        // The byte is looked at without consuming it, because if it is not the 0xFF marker it is
        // already the first character of the text. FF 4D 00 reads as ordinal 77; a lone 00 reads
        // as empty text.
        if (b_.at(pos_) == 0xFF) {
            ++pos_;
            f.ordinal = true;
            f.id = Word();
        } else {
            f.text = Sz();
        }
        return f;
    }
    bool AtEnd() const { return pos_ == b_.size(); }

private:
    // Held by reference, so the bytes passed in must outlive the Reader.
    const Bytes& b_;
    std::size_t pos_ = 0;
};

// The template has no offsets: a field is found by having read all those before it. One field
// written in the wrong size or place therefore shifts all that follow, and shows up as wrong
// values, an exception or a failure of the end check.
Dlg ReadDialog(const Bytes& bytes) {
    Reader r(bytes);
    Dlg d;
    d.style = r.Dword();
    d.count = r.Byte();
    d.x = r.Word();
    d.y = r.Word();
    d.cx = r.Word();
    d.cy = r.Word();
    d.menu = r.NameOrOrdinal();
    d.className = r.Sz();
    d.caption = r.Sz();
    // The DS_SETFONT bit alone tells whether a point size and face name follow. If the compiler
    // set the bit without writing them, or wrote them without the bit, the first item would be
    // read from the wrong place.
    if (d.style & 0x40) {
        d.points = r.Word();
        d.face = r.Sz();
    }
    for (int i = 0; i < d.count; ++i) {
        // The braces zero the item, which matters because just one of cls and className is
        // assigned below.
        DlgItem it{};
        it.x = r.Word();
        it.y = r.Word();
        it.cx = r.Word();
        it.cy = r.Word();
        it.id = r.Word();
        it.style = r.Dword();
        uint8_t c = r.Byte();
        // A byte with the high bit set is a predefined class and the whole of the field, such as
        // 0x80 for a button. Any other byte belongs to a class name and is kept for the branch
        // below.
        if (c & 0x80) {
            it.cls = c;
        } else {
            // The first character has already been consumed, so it is put back in front: for
            // NuboThing, c is 'N' and Sz() returns "uboThing". When c is 0 it was the terminator
            // itself, and calling Sz() would eat into the next field.
            std::string name(1, static_cast<char>(c));
            if (c)
                name += r.Sz();
            else
                name.clear();
            it.className = name;
        }
        it.text = r.NameOrOrdinal();
        it.extra = r.Byte();
        d.items.push_back(it);
    }
    // Catches surplus bytes, which the field checks in the tests would miss. It does not stop the
    // test, so the parsed dialog is still compared.
    EXPECT_TRUE(r.AtEnd()) << "bytes after the last item";
    return d;
}

// The same values as the script header below defines, so a test can state the expected style by
// name. DS_SETFONT is missing from that header because scripts get it through the FONT statement
// and do not write it.
constexpr uint32_t WS_POPUP = 0x80000000u, WS_CHILD = 0x40000000u, WS_VISIBLE = 0x10000000u, WS_CAPTION = 0x00C00000u,
                   WS_BORDER = 0x00800000u, WS_SYSMENU = 0x00080000u, WS_GROUP = 0x00020000u, WS_TABSTOP = 0x00010000u,
                   WS_DISABLED = 0x08000000u, DS_SETFONT = 0x40u, DS_MODALFRAME = 0x80u;

// Defines the constants a script uses, as windows.h does.
const char kWindowsH[] =
    "#ifndef WINDOWS_H\n#define WINDOWS_H\n#include <cstddef>\n"
    "#define WS_POPUP 0x80000000L\n#define WS_CHILD 0x40000000L\n#define WS_VISIBLE 0x10000000L\n"
    "#define WS_DISABLED 0x08000000L\n#define WS_CAPTION 0x00C00000L\n#define WS_BORDER 0x00800000L\n"
    "#define WS_SYSMENU 0x00080000L\n#define WS_GROUP 0x00020000L\n#define WS_TABSTOP 0x00010000L\n"
    "#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)\n"
    "#define DS_MODALFRAME 0x80L\n#define BS_AUTOCHECKBOX 0x03L\n#define ES_PASSWORD 0x0020L\n"
    "#define ES_AUTOHSCROLL 0x0080L\n#define IDOK 1\n#define IDCANCEL 2\n"
    "#define MAKEINTRESOURCE(i) ((LPCSTR)(uintptr_t)(WORD)(i))\n#define RT_ICON MAKEINTRESOURCE(3)\n"
    "typedef unsigned short WORD;\nstatic_assert(sizeof(WORD) == 2, \"it's 16 bits\");\n"
    "extern \"C\" int rand(void) noexcept;\n#endif\n";

// Adds the header under "inc/", so callers must also pass {"inc"} as include directory for
// <windows.h> to be found. Besides macros, the header holds a typedef, a static_assert and a
// prototype, which the compiler must pass over while keeping the defines.
Files WithWindows(Files f) {
    f["inc/windows.h"] = kWindowsH;
    return f;
}

// ---- string tables ----

TEST(RcStringTable, BlocksOfSixteenWithLengthBytes) {
    // The entry for id 1 has no comma, which is accepted as well. Ids 0, 1 and 15 fall in block 1
    // and id 16 opens block 2, hence two resources.
    rc::Script s = Compile({{"a.rc", Table("0, \"zero\"\n1 \"one\"\n15, \"fifteen\"\n16, \"sixteen\"")}});
    ASSERT_EQ(s.resources.size(), 2u);
    const rc::Resource& b1 = Get(s, N(rc::kRtString), N(1));
    Bytes expected = B("\4zero\3one");
    expected.insert(expected.end(), 13, 0);  // ids 2 to 14 are empty
    Bytes fifteen = B("\7fifteen");
    expected.insert(expected.end(), fifteen.begin(), fifteen.end());
    EXPECT_EQ(b1.data, expected);
    Bytes b2 = B("\7sixteen");
    // Blocks are padded to sixteen slots even when just the first is used: 8 bytes for the string
    // and 15 zero lengths make 23.
    b2.insert(b2.end(), 15, 0);
    EXPECT_EQ(Get(s, N(rc::kRtString), N(2)).data, b2);
}

TEST(RcStringTable, TablesMergeAndIdsComeFromDefines) {
    // The three tables differ in memory options and in BEGIN/END, braces and letter case. Ids are
    // full expressions: BASE + 7 is 1007, and BASE | 1 is 1001 because 1000 is even.
    rc::Script s = Compile({{"a.rc",
                             "#define BASE 1000\n#define IDS_B (BASE + 7)\n"
                             "STRINGTABLE DISCARDABLE { BASE, \"a\" }\n"
                             "STRINGTABLE MOVEABLE PURE\nBEGIN\n  IDS_B, \"b\"\n  BASE | 1, \"c\"\nEND\n"
                             "STRINGTABLE begin 65535, \"last\" end\n"}});
    EXPECT_EQ(StringOf(s, 1000), "a");
    EXPECT_EQ(StringOf(s, 1001), "c");
    EXPECT_EQ(StringOf(s, 1007), "b");
    // Id 1002 is in no table, but its block exists, so its slot is empty and not missing.
    EXPECT_EQ(StringOf(s, 1002), "");
    EXPECT_EQ(StringOf(s, 65535), "last");
    EXPECT_EQ(s.resources.size(), 2u) << "1000 to 1007 share block 63; 65535 is in block 4096";
    EXPECT_NE(Find(s, N(rc::kRtString), N(63)), nullptr);
    EXPECT_NE(Find(s, N(rc::kRtString), N(4096)), nullptr);
}

TEST(RcStringTable, StringLiterals) {
    // Most literals are raw strings so that the escapes reach the resource compiler unprocessed;
    // cases 13 and 16 need a real byte or line break and are ordinary ones. In case 9, \123 is
    // octal for 83, 'S', and the 4 stays a character. The expected bytes are a std::string because
    // case 11 contains a zero.
    struct Case {
        const char* literal;
        std::string bytes;
    };
    // clang-format off
    const Case cases[] = {
        {R"("plain")", "plain"},                          // 1
        {R"("line\nfeed")", "line\nfeed"},                // 2 one LF, no CR
        {R"("tab\there")", "tab\there"},                  // 3
        {R"("back\\slash")", "back\\slash"},              // 4
        {R"("a \"quote\"")", "a \"quote\""},              // 5
        {R"("say ""hi""")", "say \"hi\""},                // 6 doubled quote
        {R"("""")", "\""},                                // 7
        {R"("\101\60")", "A0"},                           // 8 octal
        {R"("\1234")", "S4"},                             // 9 at most three octal digits
        {R"("\x41\x4a\x4g")", std::string("AJ\x04g")},    // 10 at most two hex digits
        {R"("\0end")", std::string("\0end", 4)},          // 11
        {R"("\r\a\b\f\v\'\?")", "\r\a\b\f\v'?"},          // 12
        {"\"caf\xe9\"", "caf\xe9"},                       // 13 Windows-1252 bytes pass through
        {R"("")", ""},                                    // 14
        {R"("// not a comment /* nor this */")", "// not a comment /* nor this */"},  // 15
        {"\"joined \\\nline\"", "joined line"},           // 16 backslash-newline continues
    };
    // clang-format on
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        rc::Script s = Compile({{"a.rc", Table(std::string("1, ") + cases[i].literal)}});
        EXPECT_EQ(StringOf(s, 1), cases[i].bytes) << "case " << i + 1 << ": " << cases[i].literal;
    }
}

TEST(RcStringTable, LongestStringFitsItsLengthByte) {
    // 255 is the largest value a length byte holds. The error tests cover 256 characters, which
    // are refused and not cut or wrapped to 0.
    rc::Script s = Compile({{"a.rc", Table("7, \"" + std::string(255, 'x') + "\"")}});
    EXPECT_EQ(StringOf(s, 7)->size(), 255u);
}

// ---- preprocessing ----

TEST(RcPreprocessor, CommentsConditionalsAndMacros) {
    // The skipped #if 0 group has unbalanced quotes and an include of a file that does not exist;
    // it must be passed over by lines, looking for directives alone, or this script would not
    // compile. The same holds for the quote in the line comment.
    rc::Script s = Compile({{"a.rc",
                             "// line comment \"not a string\n"
                             "/* block\n   comment 1 DIB \"x\" */\n"
                             "#define ONE 1\n#define TWO (ONE + ONE)\n#define SELF SELF\n"
                             "#ifdef ONE\n#define A 10\n#else\n#define A 20\n#endif\n"
                             "#ifndef ONE\n#error never\n#endif\n"
                             "#if defined(TWO) && TWO == 2 && !defined NOPE\n#define B 30\n"
                             "#elif 1\n#define B 40\n#else\n#define B 50\n#endif\n"
                             "#if 0\n this is skipped: don't \"mind ' it\n#include \"missing.rc\"\n#endif\n"
                             "#if UNKNOWN_NAME\n#define C 1\n#else\n#define C 2\n#endif\n"
                             "#define GONE 5\n#undef GONE\n#ifdef GONE\n#error gone\n#endif\n"
                             "#pragma code_page(1252)\n"
                             "STRINGTABLE BEGIN\n A, \"a\" /* inline */ B, \"b\" // trailing\n C \"c\"\n"
                             " TWO * 3 - 1, \"five\"\nEND\n"}});
    // ONE is defined, so A is 10 and the #else value 20 is dropped.
    EXPECT_EQ(StringOf(s, 10), "a");
    // TWO == 2 holds and NOPE is undefined, so B is 30. The #elif 1 that follows is true too, but
    // must not be taken once a branch has been.
    EXPECT_EQ(StringOf(s, 30), "b");
    // An unknown name counts as 0 in #if, so C is 2. In a string table the same kind of name is an
    // error, as IDS_MISSING shows in the error tests.
    EXPECT_EQ(StringOf(s, 2), "c");
    // The parentheses in TWO count: (1 + 1) * 3 - 1 is 5, where plain text without them would give
    // 3. The multiplication also has to bind tighter than the subtraction.
    EXPECT_EQ(StringOf(s, 5), "five");
}

TEST(RcPreprocessor, IncludesResolveBesideTheIncluderThenOnThePath) {
    // ids.h is found in sub/, next to part.rc, while shared.rc is not there and comes from inc/.
    // <cstddef> and <vector> are in no folder, yet these headers may name them; the same form in
    // a.rc itself is an error. The prototype in ids.h must not be taken for a resource statement.
    Files files = WithWindows({
        {"a.rc", "#include <windows.h>\n#include \"sub/part.rc\"\nSTRINGTABLE BEGIN IDOK, \"ok\" END\n"},
        {"sub/part.rc", "#include \"ids.h\"\n#include \"shared.rc\"\n"},
        {"sub/ids.h", "#include <windows.h>\n#include <vector>\nint NotForTheCompiler(void);\n#define IDS_X 42\n"},
        {"inc/shared.rc", "STRINGTABLE BEGIN IDS_X, \"x\" END\n"},
    });
    rc::Script s = Compile(files, {"inc"});
    EXPECT_EQ(StringOf(s, 1), "ok");
    EXPECT_EQ(StringOf(s, 42), "x");
    // Files are listed in the order they are first opened, with the path they were found under.
    // windows.h is included twice but appears once, and headers that were not found do not appear.
    const std::vector<std::string> deps = {"a.rc", "inc/windows.h", "sub/part.rc", "sub/ids.h", "inc/shared.rc"};
    EXPECT_EQ(s.dependencies, deps);
}

TEST(RcPreprocessor, HeadersAsTheCompilerOfCWritesThem) {
    // The cycle ends when b.h asks for a.h a second time, so FROM_B is defined first and FROM_A
    // after b.h returns. RC_INVOKED must be predefined and nonzero: the #error would fire without
    // it, and GUARDED would stay undefined. #include_next and #sccs are passed over here.
    rc::Script s = Compile({
        {"a.rc", "#include \"a.h\"\nSTRINGTABLE BEGIN FROM_A, \"a\" FROM_B, \"b\" GUARDED, \"g\" END\n"},
        // Each includes the other, guarded only by #pragma once.
        {"a.h", "#pragma once\n#include \"b.h\"\n#define FROM_A 1\n"},
        {"b.h",
         "#pragma once\n#include \"a.h\"\n#define FROM_B 2\n#include_next <b.h>\n#sccs \"id\"\n"
         "#ifndef RC_INVOKED\n#error the C compiler's part\n#endif\n"
         "#if RC_INVOKED\n#define GUARDED 3\n#endif\n"},
    });
    EXPECT_EQ(StringOf(s, 1), "a");
    EXPECT_EQ(StringOf(s, 2), "b");
    EXPECT_EQ(StringOf(s, 3), "g");
}

TEST(RcPreprocessor, BackslashesInFileNamesAreFolderSeparators) {
    // After C++ has read these literals, the #include name holds one backslash and the DIB name
    // two. The latter is a string with escapes, so its doubled backslash stands for one; both end
    // up as paths with "/".
    rc::Script s = Compile({{"a.rc", "#include \"sub\\part.rc\"\n1 DIB \"sub\\\\data.bin\"\n"},
                            {"sub/part.rc", "2 DIB \"data.bin\"\n"},
                            {"sub/data.bin", "xyz"}});
    EXPECT_EQ(Get(s, S("DIB"), N(1)).data, B("xyz"));
    EXPECT_EQ(Get(s, S("DIB"), N(2)).data, B("xyz")) << "named files resolve beside the file naming them";
}

// ---- user-defined and bitmap resources ----

TEST(RcUserTypes, FilesAreCopiedByteForByte) {
    // The length is given because the literal contains a zero. Line ends and 0x1A are bytes that
    // text handling tends to change, and the loop adds each possible byte value once.
    std::string binary("BM\0\xff\r\n\x1a\n", 8);
    for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
    rc::Script s = Compile({{"a.rc",
                             "300 DIB \"pic.bmp\"\n"
                             "301 DIB PRELOAD DISCARDABLE \"pic.bmp\"\n"
                             "Logo dib \"pic.bmp\"\n"
                             "\"Quoted Name\" \"My Type\" \"pic.bmp\"\n"
                             "7 256 \"pic.bmp\"\n"
                             "8 DIB \"empty.bin\"\n"},
                            {"pic.bmp", binary},
                            {"empty.bin", ""}});
    // The pairs are type first, then name. They show that names and types are stored in upper case
    // whether quoted or not, and that a numeric type such as 256 stays a number.
    for (const auto& [type, name] : {std::pair{S("DIB"), N(300)},
                                     {S("DIB"), N(301)},
                                     {S("DIB"), S("LOGO")},
                                     {S("MY TYPE"), S("QUOTED NAME")},
                                     {N(256), N(7)}})
        EXPECT_EQ(Get(s, type, name).data, B(binary)) << name.Describe();
    // An empty file gives a resource with no bytes; it is neither left out nor an error.
    EXPECT_TRUE(Get(s, S("DIB"), N(8)).data.empty());
    // The place of the statement, as file:line. The messages about duplicate resources quote a
    // place in this form.
    EXPECT_EQ(Get(s, S("DIB"), N(300)).where, "a.rc:1");
}

TEST(RcUserTypes, BitmapDropsTheFileHeader) {
    // The first 14 bytes are the BITMAPFILEHEADER, which Win16 bitmap resources leave out. What
    // remains is the 40-byte info header and "bits", 44 bytes.
    std::string file = "BM" + std::string(12, '\x01') + std::string(40, '\x02') + "bits";
    rc::Script s = Compile({{"a.rc", "5 BITMAP \"b.bmp\"\n"}, {"b.bmp", file}});
    EXPECT_EQ(Get(s, N(rc::kRtBitmap), N(5)).data, B(file.substr(14)));
}

// ---- icons ----

std::string Le16(uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
// Low word first, and each word low byte first, so Le32(40) is 28 00 00 00.
std::string Le32(uint32_t v) { return Le16(static_cast<uint16_t>(v)) + Le16(static_cast<uint16_t>(v >> 16)); }

// An icon image: a BITMAPINFOHEADER with the given bit count, then filler.
std::string IconImage(uint16_t bits, std::size_t extra) {
    // The fields before the filler add up to the header's 40 bytes: 4 + 4 + 4 + 2 + 2 + 24. The
    // height is 32 for a 16-pixel icon because it counts the colour rows and the mask rows
    // together. Filling with the bit count makes images of different depth differ in content.
    return Le32(40) + Le32(16) + Le32(32) + Le16(1) + Le16(bits) + std::string(24, '\0') +
           std::string(extra, static_cast<char>(bits));
}

// An .ico file; each entry: image, colours, planes, bits as the directory says.
std::string IcoFile(const std::vector<std::tuple<std::string, uint8_t, uint16_t, uint16_t>>& images) {
    std::string dir = Le16(0) + Le16(1) + Le16(static_cast<uint16_t>(images.size()));
    std::string data;
    // Image data begins after the 6-byte header and one 16-byte entry per image. For two images
    // that is 38, and a first image of 140 bytes puts the second at 178.
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (const auto& [img, colours, planes, bits] : images) {
        // data.size() is the image's position in the data part, so the entry has to be built
        // before the image is appended.
        dir += std::string{16, 16, static_cast<char>(colours), 0} + Le16(planes) + Le16(bits) +
               Le32(static_cast<uint32_t>(img.size())) + Le32(offset + static_cast<uint32_t>(data.size()));
        data += img;
    }
    return dir + data;
}

TEST(RcIcon, EachImageIsAnIconAndTheGroupNamesThem) {
    std::string colour = IconImage(4, 100), mono = IconImage(1, 30);
    // The mono entry leaves planes and bits at 0 to make the compiler look them up; the colour
    // entry states both.
    std::string ico = IcoFile({{colour, 16, 1, 4}, {mono, 2, 0, 0}});
    rc::Script s = Compile({{"a.rc", "100 ICON \"n.ico\"\nSecond ICON DISCARDABLE \"one.ico\"\n"},
                            {"n.ico", ico},
                            {"one.ico", IcoFile({{mono, 2, 1, 1}})}});
    // Images are numbered from 1 across the whole script, not per icon statement: n.ico takes 1
    // and 2, and one.ico goes on with 3. These numbers are separate from the names 100 and SECOND,
    // which belong to the groups.
    EXPECT_EQ(Get(s, N(rc::kRtIcon), N(1)).data, B(colour));
    EXPECT_EQ(Get(s, N(rc::kRtIcon), N(2)).data, B(mono));
    EXPECT_EQ(Get(s, N(rc::kRtIcon), N(3)).data, B(mono));
    // Planes and bit count left 0 in the file come from the image's header.
    std::string group = Le16(0) + Le16(1) + Le16(2) + std::string{16, 16, 16, 0} + Le16(1) + Le16(4) +
                        Le32(static_cast<uint32_t>(colour.size())) + Le16(1) + std::string{16, 16, 2, 0} + Le16(1) +
                        Le16(1) + Le32(static_cast<uint32_t>(mono.size())) + Le16(2);
    // A group entry is the .ico entry with the 4-byte file offset replaced by the 2-byte number of
    // the icon resource, so 14 bytes and not 16. The last words of the two entries are therefore 1
    // and 2.
    EXPECT_EQ(Get(s, N(rc::kRtGroupIcon), N(100)).data, B(group));
    EXPECT_EQ(Get(s, N(rc::kRtGroupIcon), S("SECOND")).data.size(), 6u + 14u);
}

// ---- dialogs ----

TEST(RcDialog, TemplateHeaderAndItems) {
    // CAPTION, FONT, CLASS and MENU stand in another order than the template stores them, so the
    // compiler has to collect them before it writes the header.
    rc::Script s = Compile(
        WithWindows({{"a.rc",
                      "#include <windows.h>\n"
                      "2003 DIALOG LOADONCALL MOVEABLE DISCARDABLE 10, 20, 160, -5\n"
                      "STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\n"
                      "CAPTION \"Nubo Setup\"\n"
                      "FONT 8, \"Helv\"\n"
                      "CLASS \"MyDlgClass\"\n"
                      "MENU 77\n"
                      "BEGIN\n"
                      "  CONTROL \"&Clear Screen\", 200, \"button\", BS_AUTOCHECKBOX | WS_TABSTOP, 5, 6, 70, 12\n"
                      "  CONTROL \"\", 201, \"NuboThing\", WS_BORDER, 1, 2, 3, 4\n"
                      "  CONTROL 100, -1, STATIC, 3 | WS_GROUP, 7, 8, 0, 0\n"
                      "END\n"}}),
        {"inc"});
    Dlg d = ReadDialog(Get(s, N(rc::kRtDialog), N(2003)).data);
    // STYLE replaces the default style, and the FONT statement adds DS_SETFONT by itself.
    // ReadDialog relies on that bit to find the font.
    EXPECT_EQ(d.style, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT);
    EXPECT_EQ(d.count, 3);
    EXPECT_EQ(d.x, 10);
    EXPECT_EQ(d.y, 20);
    EXPECT_EQ(d.cx, 160);
    // Negative numbers are stored as 16-bit two's complement: 65536 - 5 = 65531, or 0xFFFB.
    EXPECT_EQ(d.cy, 0xFFFB);
    EXPECT_EQ(d.menu, (Field{true, 77, ""}));
    EXPECT_EQ(d.className, "MyDlgClass");
    EXPECT_EQ(d.caption, "Nubo Setup");
    EXPECT_EQ(d.points, 8);
    EXPECT_EQ(d.face, "Helv");
    ASSERT_EQ(d.items.size(), 3u);
    const DlgItem& a = d.items[0];
    EXPECT_EQ((std::vector<int>{a.x, a.y, a.cx, a.cy, a.id}), (std::vector<int>{5, 6, 70, 12, 200}));
    // CONTROL adds WS_CHILD and WS_VISIBLE to the style written in the script. The 3 is
    // BS_AUTOCHECKBOX.
    EXPECT_EQ(a.style, WS_CHILD | WS_VISIBLE | WS_TABSTOP | 3u);
    // The quoted "button" is recognised as a predefined class regardless of case and written as
    // one byte, like the unquoted STATIC below. NuboThing is no predefined class, so its name is
    // stored as it was written.
    EXPECT_EQ(a.cls, 0x80);
    EXPECT_EQ(a.text, (Field{false, 0, "&Clear Screen"}));
    EXPECT_EQ(a.extra, 0);
    EXPECT_EQ(d.items[1].cls, 0);
    EXPECT_EQ(d.items[1].className, "NuboThing");
    EXPECT_EQ(d.items[1].text, Field{});
    EXPECT_EQ(d.items[2].cls, 0x82);
    EXPECT_EQ(d.items[2].id, 0xFFFF);
    // A number in place of the control's text is stored as an ordinal, whereas the "" of the item
    // before it is an empty text.
    EXPECT_EQ(d.items[2].text, (Field{true, 100, ""}));
    EXPECT_EQ(d.items[2].style, WS_CHILD | WS_VISIBLE | WS_GROUP | 3u);
}

TEST(RcDialog, ExactBytesOfASmallTemplate) {
    // Checks the layout against bytes written out by hand, without ReadDialog, so a mistake shared
    // by the compiler and that reader would still be noticed. The style is a plain number, so no
    // header is needed.
    rc::Script s = Compile({{"a.rc",
                             "1 DIALOG 1, 2, 3, 4\nSTYLE 0x80000000\nBEGIN\n"
                             "  PUSHBUTTON \"Go\", 9, 5, 6, 7, 8\nEND\n"}});
    const Bytes expected = {
        0x00, 0x00, 0x00, 0x80,                    // style WS_POPUP
        1,                                         // one item
        1,    0,    2,    0,    3, 0, 4, 0,        // x, y, cx, cy
        0,    0,    0,                             // no menu, default class, no caption
        5,    0,    6,    0,    7, 0, 8, 0, 9, 0,  // item x, y, cx, cy, id
        0x00, 0x00, 0x01, 0x50,                    // WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
        0x80, 'G',  'o',  0,    0,                 // button, "Go", no creation data
    };
    // The absent menu, class and caption take one zero byte each, and with no FONT statement
    // nothing stands between them and the item. In the last row the first zero ends "Go" and the
    // second is the creation-data count.
    EXPECT_EQ(Get(s, N(rc::kRtDialog), N(1)).data, expected);
}

TEST(RcDialog, DefaultStyles) {
    // Without STYLE the dialog starts from popup, border and system menu. CAPTION and FONT add
    // their bits to whatever style there is, so case 5 has WS_CAPTION even after STYLE 0. In case
    // 4, NOT clears a bit of the combined constant: 0x80880000 without 0x00080000 leaves
    // 0x80800000.
    struct Case {
        const char* script;
        uint32_t style;
    };
    // clang-format off
    const Case cases[] = {
        {"1 DIALOG 0,0,1,1 BEGIN END", WS_POPUP | WS_BORDER | WS_SYSMENU},                           // 1
        {"1 DIALOG 0,0,1,1 CAPTION \"t\" BEGIN END", WS_POPUP | WS_BORDER | WS_SYSMENU | WS_CAPTION}, // 2
        {"1 DIALOG 0,0,1,1 FONT 8, \"Helv\" { }", WS_POPUP | WS_BORDER | WS_SYSMENU | DS_SETFONT},    // 3
        {"1 DIALOG 0,0,1,1 STYLE WS_POPUPWINDOW | NOT WS_SYSMENU BEGIN END", WS_POPUP | WS_BORDER},   // 4
        {"1 DIALOG 0,0,1,1 STYLE 0 CAPTION \"t\" BEGIN END", WS_CAPTION},                            // 5
    };
    // clang-format on
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        rc::Script s =
            Compile(WithWindows({{"a.rc", std::string("#include <windows.h>\n") + cases[i].script}}), {"inc"});
        EXPECT_EQ(ReadDialog(Get(s, N(rc::kRtDialog), N(1)).data).style, cases[i].style) << "case " << i + 1;
    }
}

TEST(RcDialog, ShortControlStatements) {
    // The numbers of a short statement are id, x, y, width, height, then an optional style.
    // EDITTEXT has no text, so its first number is the id. ICON may leave out its size, which is
    // then 0. An unquoted icon name is stored in upper case, a quoted one as written.
    struct Case {
        const char* line;
        uint8_t cls;
        uint32_t style;
        Field text;
        uint16_t id, cx, cy;
    };
    // The bits each control starts with. Each keyword adds its own, and a style in the statement
    // works on that sum: in case 17 the two NOTs remove WS_VISIBLE and WS_TABSTOP, so only
    // WS_CHILD is left.
    const uint32_t base = WS_CHILD | WS_VISIBLE;
    // clang-format off
    const Case cases[] = {
        {"LTEXT \"l\", 1, 2, 3, 4, 5", 0x82, base | WS_GROUP | 0, {false, 0, "l"}, 1, 4, 5},             // 1
        {"RTEXT \"r\", 1, 2, 3, 4, 5", 0x82, base | WS_GROUP | 2, {false, 0, "r"}, 1, 4, 5},             // 2
        {"CTEXT \"c\", 1, 2, 3, 4, 5", 0x82, base | WS_GROUP | 1, {false, 0, "c"}, 1, 4, 5},             // 3
        {"PUSHBUTTON \"p\", 2, 2, 3, 4, 5", 0x80, base | WS_TABSTOP | 0, {false, 0, "p"}, 2, 4, 5},      // 4
        {"DEFPUSHBUTTON \"OK\", IDOK, 2, 3, 4, 5", 0x80, base | WS_TABSTOP | 1, {false, 0, "OK"}, 1, 4, 5}, // 5
        {"CHECKBOX \"c\", 3, 2, 3, 4, 5", 0x80, base | WS_TABSTOP | 2, {false, 0, "c"}, 3, 4, 5},        // 6
        {"AUTOCHECKBOX \"a\", 3, 2, 3, 4, 5", 0x80, base | WS_TABSTOP | 3, {false, 0, "a"}, 3, 4, 5},    // 7
        {"RADIOBUTTON \"r\", 3, 2, 3, 4, 5", 0x80, base | 4, {false, 0, "r"}, 3, 4, 5},                  // 8
        {"AUTORADIOBUTTON \"r\", 3, 2, 3, 4, 5", 0x80, base | 9, {false, 0, "r"}, 3, 4, 5},              // 9
        {"GROUPBOX \"g\", -1, 2, 3, 4, 5", 0x80, base | 7, {false, 0, "g"}, 0xFFFF, 4, 5},              // 10
        {"EDITTEXT 4, 2, 3, 4, 5", 0x81, base | WS_BORDER | WS_TABSTOP, {}, 4, 4, 5},                   // 11
        {"EDITTEXT 4, 2, 3, 4, 5, ES_PASSWORD | ES_AUTOHSCROLL", 0x81,
         base | WS_BORDER | WS_TABSTOP | 0x20 | 0x80, {}, 4, 4, 5},                                     // 12
        {"ICON 100, -1, 2, 3", 0x82, base | 3, {true, 100, ""}, 0xFFFF, 0, 0},                          // 13
        {"ICON \"Nubo\", 5, 2, 3, 18, 20", 0x82, base | 3, {false, 0, "Nubo"}, 5, 18, 20},              // 14
        {"ICON NuboIcon, 5, 2, 3, 0, 0, WS_BORDER", 0x82, base | 3 | WS_BORDER, {false, 0, "NUBOICON"}, 5, 0, 0},  // 15
        {"LTEXT \"n\", 1, 2, 3, 4, 5, NOT WS_GROUP | WS_DISABLED", 0x82, base | WS_DISABLED, {false, 0, "n"}, 1, 4, 5},  // 16
        {"PUSHBUTTON \"h\", 2, 2, 3, 4, 5, NOT WS_VISIBLE | NOT WS_TABSTOP", 0x80, WS_CHILD, {false, 0, "h"}, 2, 4, 5}, // 17
        {"pushbutton \"lower\", 2, 2, 3, 4, 5", 0x80, base | WS_TABSTOP, {false, 0, "lower"}, 2, 4, 5},  // 18 keywords ignore case
    };
    // clang-format on
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        rc::Script s = Compile(
            WithWindows({{"a.rc", std::string("#include <windows.h>\n1 DIALOG 0,0,9,9 BEGIN\n") + c.line + "\nEND\n"}}),
            {"inc"});
        Dlg d = ReadDialog(Get(s, N(rc::kRtDialog), N(1)).data);
        // Has to stop the test, because items[0] is used next.
        ASSERT_EQ(d.items.size(), 1u) << "case " << i + 1;
        const DlgItem& it = d.items[0];
        EXPECT_EQ(it.cls, c.cls) << "case " << i + 1;
        EXPECT_EQ(it.style, c.style) << "case " << i + 1 << std::hex << " got 0x" << it.style;
        EXPECT_EQ(it.text, c.text) << "case " << i + 1;
        EXPECT_EQ(it.id, c.id) << "case " << i + 1;
        // All cases place their control at 2, 3, so the position needs no column in the table.
        EXPECT_EQ(it.x, 2) << "case " << i + 1;
        EXPECT_EQ(it.y, 3) << "case " << i + 1;
        EXPECT_EQ(it.cx, c.cx) << "case " << i + 1;
        EXPECT_EQ(it.cy, c.cy) << "case " << i + 1;
    }
}

TEST(RcDialog, MenuByName) {
    // An unquoted menu name follows the rule for resource names and is stored in upper case, so
    // that it matches the menu as the compiler would store its name.
    rc::Script s = Compile({{"a.rc", "1 DIALOG 0,0,1,1 MENU MainMenu BEGIN END\n"}});
    EXPECT_EQ(ReadDialog(Get(s, N(rc::kRtDialog), N(1)).data).menu, (Field{false, 0, "MAINMENU"}));
}

TEST(RcDialog, TwoHundredFiftyFiveControlsFit) {
    std::string body;
    // 255 is the limit because the template counts its items in one byte; a 256th would wrap the
    // count to 0.
    for (int i = 0; i < 255; ++i) body += "LTEXT \"x\", " + std::to_string(i) + ", 0, 0, 1, 1\n";
    rc::Script s = Compile({{"a.rc", "1 DIALOG 0,0,1,1 BEGIN\n" + body + "END\n"}});
    EXPECT_EQ(ReadDialog(Get(s, N(rc::kRtDialog), N(1)).data).count, 255);
    // Checks just that one more control is refused. The wording and line of that error are case 22
    // of the error tests.
    EXPECT_NE(ErrorOf({{"a.rc", "1 DIALOG 0,0,1,1 BEGIN\n" + body + "LTEXT \"y\", 1, 0, 0, 1, 1\nEND\n"}}), "");
}

// ---- errors ----

TEST(RcErrors, MessagesNameFileAndLine) {
    // An unclosed construct is reported where it was opened (cases 5, 6, 14 and 34), other errors
    // at the token that did not fit, so the missing comma of case 33 is reported at the END on the
    // next line. Lines inside comments and after a backslash still count, as cases 7 and 31 show.
    struct Case {
        Files files;
        std::string message;
    };
    // One character more than a length byte can count, for case 9.
    const std::string tooLong = std::string(256, 'y');
    std::string controls;
    for (int i = 0; i < 256; ++i) controls += "LTEXT \"x\", 1, 0, 0, 1, 1\n";
    // clang-format off
    const Case cases[] = {
        {{{"a.rc", "LANGUAGE 9, 1\n"}}, "a.rc:1: unknown statement LANGUAGE"},                         // 1
        {{{"a.rc", "\n100 MENU BEGIN END\n"}}, "a.rc:2: unsupported resource type MENU"},              // 2
        {{{"a.rc", "1 DIB \"nope.bin\"\n"}}, "a.rc:1: cannot open \"nope.bin\": No such file or directory"},  // 3
        {{{"a.rc", "STRINGTABLE BEGIN\n1, \"abc\nEND\n"}}, "a.rc:2: unterminated string"},              // 4
        {{{"a.rc", "/* a\n\n"}}, "a.rc:1: unterminated comment"},                                        // 5
        {{{"a.rc", "STRINGTABLE BEGIN\n1, \"a\"\n"}}, "a.rc:1: STRINGTABLE without END"},               // 6
        {{{"a.rc", "STRINGTABLE BEGIN 1, \"a\" END\n/* x\n */ STRINGTABLE BEGIN 1, \"b\" END\n"}},
         "a.rc:3: string 1 is already defined at a.rc:1"},                                               // 7
        {{{"a.rc", "1 DIB \"f\"\n1 dib \"f\"\n"}, {"f", ""}},
         "a.rc:2: resource 1 of type \"DIB\" is already defined at a.rc:1"},                             // 8
        {{{"a.rc", Table("3, \"" + tooLong + "\"")}}, "a.rc:3: string 3 has 256 characters; at most 255 fit"},  // 9
        {{{"a.rc", Table("IDS_MISSING, \"a\"")}}, "a.rc:3: IDS_MISSING is not defined"},                // 10
        {{{"a.rc", Table("1, \"bad \\q\"")}}, "a.rc:3: unknown escape \\q in string"},                   // 11
        {{{"a.rc", "#include \"gone.rc\"\n"}}, "a.rc:1: cannot open include file \"gone.rc\": No such file or directory"},  // 12
        {{{"a.rc", "#include <gone.h>\n"}}, "a.rc:1: cannot open include file <gone.h>: not on the include path"},  // 13
        {{{"a.rc", "\n#ifdef X\n"}}, "a.rc:2: #if without #endif"},                                      // 14
        {{{"a.rc", "#endif\n"}}, "a.rc:1: #endif without #if"},                                           // 15
        {{{"a.rc", "#if 1\n#else\n#else\n#endif\n"}}, "a.rc:3: #else after #else"},                       // 16
        {{{"a.rc", "#error stop \"here\"\n"}}, "a.rc:1: #error stop \"here\""},                          // 17
        {{{"a.rc", "#frobnicate\n"}}, "a.rc:1: unknown directive #frobnicate"},                          // 18
        {{{"a.rc", "#include \"a.rc\"\n"}}, "a.rc:1: #include nested too deeply (is a file including itself?)"},  // 19
        {{{"a.rc", "1 DIALOG 0,0,1,1\nEXSTYLE 1\nBEGIN END\n"}}, "a.rc:2: unknown dialog statement EXSTYLE"},  // 20
        {{{"a.rc", "1 DIALOG 0,0,1,1\nBEGIN\nLISTBOX 1, 0, 0, 1, 1\nEND\n"}}, "a.rc:3: unknown control statement LISTBOX"},  // 21
        {{{"a.rc", "1 DIALOG 0,0,1,1 BEGIN\n" + controls + "END\n"}}, "a.rc:257: a dialog holds at most 255 controls"},  // 22
        {{{"a.rc", "1 DIALOG 0, 0, 70000, 10 BEGIN END\n"}}, "a.rc:1: width 70000 does not fit in 16 bits"},  // 23
        {{{"a.rc", "1 ICON \"x.ico\"\n"}, {"x.ico", "BM not an icon"}}, "a.rc:1: not an icon file"},      // 24
        {{{"a.rc", "ICON \"x.ico\"\n"}}, "a.rc:1: ICON needs a resource name or number before it"},       // 25
        {{{"a.rc", "0 DIB \"f\"\n"}, {"f", ""}}, "a.rc:1: resource id 0 is not between 1 and 65535"},     // 26
        {{{"a.rc", "#define F(x) x\nSTRINGTABLE BEGIN F(1), \"a\" END\n"}},
         "a.rc:2: function-like macro F cannot be used in a resource script"},                            // 27
        {{{"a.rc", Table("1 / 0, \"a\"")}}, "a.rc:3: division by zero"},                                  // 28
        {{{"a.rc", Table("12ab, \"a\"")}}, "a.rc:3: bad number '12ab'"},                                  // 29
        {{{"a.rc", "#include \"sub/inc.rc\"\n"}, {"sub/inc.rc", "// fine\n5 BOGUS\n"}},
         "sub/inc.rc:2: expected a file name in quotes after BOGUS, found end of file"},                  // 30
        {{{"a.rc", "1 DIB \\\n \"f\" xyz\n"}, {"f", ""}},
         "a.rc:2: expected a resource type after 'xyz', found end of file"},                              // 31
        {{{"a.rc", "1 DIALOG 0,0,1,1 BEGIN\nLTEXT 5, 1, 0, 0, 1, 1\nEND\n"}},
         "a.rc:2: expected the control's text in quotes, found '5'"},                                     // 32
        {{{"a.rc", "1 DIALOG 0,0,1,1 BEGIN\nLTEXT \"x\", 1, 0, 0, 1\nEND\n"}}, "a.rc:3: expected ',', found 'END'"},  // 33
        {{{"a.rc", "1 DIALOG 0,0,1,1 BEGIN\n"}}, "a.rc:1: DIALOG without END"},                             // 34
        {{{"a.rc", "1 DIALOG 0,0,1,1 CAPTION \"a\\0b\" BEGIN END\n"}},
         "a.rc:1: a dialog string cannot hold a zero character"},                                         // 35
        {{{"a.rc", "1 DIALOG 0,0,1,1 BEGIN\nCONTROL \"x\", 1, \"button\", 0, 0, 0, 1, 1, 0\nEND\n"}},
         "a.rc:2: 16-bit dialogs have no extended styles"},                                               // 36
        {{{"a.rc", Table("NOT 1, \"a\"")}}, "a.rc:3: NOT is allowed only in a style"},                    // 37
        {{{"a.rc", "1 ICON \"x.ico\"\n"}, {"x.ico", std::string("\0\0\1\0\1\0", 6) + std::string(16, '\xff')}},
         "a.rc:1: image 1 of the icon file is cut short"},                                                // 38
        {{{"a.rc", "STRINGTABLE\n"}}, "a.rc:1: expected BEGIN after STRINGTABLE, found end of file"},     // 39
        {{{"a.rc", "}\n"}}, "a.rc:1: unknown statement starting with '}'"},                                // 40
    };
    // clang-format on
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ErrorOf(cases[i].files), cases[i].message) << "case " << i + 1;
}

// No line number here: the script itself could not be opened, so there is no statement to point
// at.
TEST(RcErrors, MissingScript) { EXPECT_EQ(ErrorOf({}), "a.rc: cannot open: No such file or directory"); }

// ---- module definitions ----

TEST(RcModuleDefinition, StatementsAndExports) {
    // Covers keywords in lower case, a comment after a value, and an export written without spaces
    // around = and @. STUB, the CODE and DATA attributes, RESIDENTNAME and NODATA 4 are accepted,
    // but nothing is checked about them below.
    rc::ModuleDefinition def = rc::ParseModuleDefinition("m.def",
                                                         "; comment\n"
                                                         "NAME  Nubo WINDOWAPI\n"
                                                         "description 'SCRNSAVE :Nubo'  ; trailing comment\n"
                                                         "EXETYPE WINDOWS 3.1\n"
                                                         "STUB 'WINSTUB.EXE'\n"
                                                         "CODE MOVEABLE DISCARDABLE PRELOAD\n"
                                                         "DATA MOVEABLE MULTIPLE\n"
                                                         "HEAPSIZE 4000\n"
                                                         "STACKSIZE 0x2000\n"
                                                         "EXPORTS\n"
                                                         "    FIRST @5\n"
                                                         "    Second = SecondImpl\n"
                                                         "    THIRD=ThirdImpl@1 RESIDENTNAME NODATA 4\n"
                                                         "    fourth\n");
    EXPECT_EQ(def.name, "Nubo");
    EXPECT_EQ(def.description, "SCRNSAVE :Nubo");
    // The version after WINDOWS is accepted but is not part of exeType.
    EXPECT_EQ(def.exeType, "WINDOWS");
    EXPECT_EQ(def.heapSize, 4000);
    // Sizes may be hexadecimal: 0x2000 is 8192.
    EXPECT_EQ(def.stackSize, 8192);
    ASSERT_EQ(def.exports.size(), 4u);
    // Exports without an ordinal get free numbers, after all the written ones are known. With 5
    // and 1 taken, Second gets 2 and fourth gets 3; Second must not get 1, although THIRD claims
    // it on a later line. An export without "=" has an empty internal name until ResolveExports
    // fills it in.
    struct Want {
        const char* name;
        const char* internal;
        uint16_t ordinal;
        int line;
    };
    const Want want[] = {
        {"FIRST", "", 5, 11}, {"Second", "SecondImpl", 2, 12}, {"THIRD", "ThirdImpl", 1, 13}, {"fourth", "", 3, 14}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(def.exports[i].name, want[i].name);
        EXPECT_EQ(def.exports[i].internal, want[i].internal);
        EXPECT_EQ(def.exports[i].ordinal, want[i].ordinal) << want[i].name;
        EXPECT_EQ(def.exports[i].line, want[i].line);
    }
}

TEST(RcModuleDefinition, QuotedTextKeepsEverything) {
    // The same quote doubled inside a text stands for one quote. The other kind of quote and the
    // semicolon, which would begin a comment elsewhere, are plain characters there.
    rc::ModuleDefinition def = rc::ParseModuleDefinition("m.def", "DESCRIPTION 'It''s \"x\" ; not a comment'\n");
    EXPECT_EQ(def.description, "It's \"x\" ; not a comment");
    EXPECT_EQ(rc::ParseModuleDefinition("m.def", "DESCRIPTION \"say \"\"hi\"\"\"\n").description, "say \"hi\"");
}

TEST(RcModuleDefinition, Errors) {
    struct Case {
        const char* text;
        const char* message;
    };
    // clang-format off
    const Case cases[] = {
        {"NAME X\nFROB 1\n", "m.def:2: unknown statement FROB"},                                     // 1
        {"LIBRARY X\n", "m.def:1: unsupported statement LIBRARY"},                                   // 2
        {"HEAPSIZE 70000\n", "m.def:1: HEAPSIZE needs a number from 0 to 65535"},                    // 3
        {"STACKSIZE big\n", "m.def:1: STACKSIZE needs a number from 0 to 65535"},                    // 4
        {"EXETYPE OS2\n", "m.def:1: only EXETYPE WINDOWS is supported"},                             // 5
        {"DESCRIPTION 'open\n", "m.def:1: unterminated string"},                                     // 6
        {"DESCRIPTION\n'late'\n", "m.def:1: DESCRIPTION needs a quoted text"},                        // 7
        {"EXPORTS\n A @1\n B @1\n", "m.def:3: ordinal @1 is already used by A"},                      // 8
        {"EXPORTS\n Proc\n PROC @2\n", "m.def:3: export PROC is already defined on line 2"},         // 9
        {"EXPORTS\n A @0\n", "m.def:2: an ordinal is a number from 1 to 65535"},                     // 10
        {"EXPORTS\n A @\n", "m.def:2: an ordinal is a number from 1 to 65535"},                      // 11
        {"EXPORTS\n A =\n", "m.def:2: expected the internal name after '='"},                        // 12
        {"EXPORTS\n A SHARED\n", "m.def:2: unknown export attribute SHARED"},                        // 13
        {"DATA MOVEABLE WRITABLE\n", "m.def:1: unknown DATA attribute WRITABLE"},                    // 14
        {"NAME\n", "m.def:1: NAME needs the module name"},                                           // 15
        {"EXPORTS A\n", "m.def:1: exports begin on the line after EXPORTS"},                         // 16
    };
    // clang-format on
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Stays empty when nothing is thrown, which then differs from the expected message and
        // fails the case.
        std::string got;
        try {
            rc::ParseModuleDefinition("m.def", cases[i].text);
        } catch (const rc::Error& e) {
            got = e.what();
        }
        EXPECT_EQ(got, cases[i].message) << "case " << i + 1;
    }
}

TEST(RcModuleDefinition, ExportsNameDeclaredFunctionsIgnoringCase) {
    // Most lines set a trap for a scanner of plain text: a prototype in a comment, a call in a
    // macro body, a function pointer type, words between the return type and the name, a call
    // inside an inline body, and a parameter that is itself a function pointer.
    const char* header =
        "/* int CommentedOut(void); */\n"
        "#define MACRO(x) Called(x)\n"
        "#include <windows.h>\n"
        "typedef long (*PROCTYPE)(int);\n"
        "extern \"C\" {\n"
        "LRESULT FAR PASCAL _export ScreenSaverProc(HWND, UINT, WPARAM, LPARAM);\n"
        "}\n"
        "namespace inner { void TimerProc(void); }\n"
        "inline int Helper(void) { return Hidden(1); }\n"
        "BOOL dup(void);\nBOOL DUP(int);\n"
        "int Takes(void (*callback)(int));\n";
    std::vector<std::string> declared = rc::DeclaredFunctions(header);
    // Functions inside extern "C" and namespace blocks count, and so does one defined in place.
    // dup and DUP are both kept, because names are told apart by case here.
    for (const char* yes : {"ScreenSaverProc", "TimerProc", "Helper", "dup", "DUP", "Takes"})
        EXPECT_NE(std::find(declared.begin(), declared.end(), yes), declared.end()) << yes;
    for (const char* no : {"CommentedOut", "Called", "Hidden", "callback", "MACRO"})
        EXPECT_EQ(std::find(declared.begin(), declared.end(), no), declared.end()) << no;

    rc::ModuleDefinition def =
        rc::ParseModuleDefinition("m.def", "EXPORTS\n SCREENSAVERPROC @1\n TIMERPROC\n ALIAS = helper\n dup\n");
    // Fills in the definition in place. An export without an internal name is looked up by its own
    // name, and one with it by that name, so ALIAS = helper becomes Helper. The last argument
    // serves as the header's name in messages.
    rc::ResolveExports(def, declared, "h.h");
    EXPECT_EQ(def.exports[0].internal, "ScreenSaverProc");
    EXPECT_EQ(def.exports[1].internal, "TimerProc");
    EXPECT_EQ(def.exports[2].internal, "Helper");
    EXPECT_EQ(def.exports[3].internal, "dup") << "an exact match wins over other cases";

    // Parses afresh on each call because ResolveExports changes its argument. The parsing is
    // outside the try, so a syntax error in the test's own text escapes and is not mistaken for a
    // resolving error.
    auto errorOf = [&](const char* exports) {
        rc::ModuleDefinition d = rc::ParseModuleDefinition("m.def", exports);
        try {
            rc::ResolveExports(d, declared, "h.h");
        } catch (const rc::Error& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(errorOf("EXPORTS\n  MISSINGPROC\n"), "m.def:2: no function named MISSINGPROC is declared in h.h");
    // Dup equals neither declared spelling exactly but matches both when case is ignored, so the
    // compiler must not pick one. The "dup" above had an exact match and was accepted.
    EXPECT_EQ(errorOf("EXPORTS\n  Dup\n"), "m.def:2: export Dup could be dup or DUP; name one with Dup = InternalName");
}

TEST(RcModuleDefinition, TheSaversDefinitionNamesTheSaversProcedures) {
    // Reads the whole file in binary mode, so its line ends reach the parser unchanged. A file
    // that cannot be opened gives "" here, and the failure shows in the steps that follow.
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    };
    // NUBO_SOURCE_DIR must be defined as a string literal, since it is joined to the path by
    // placing the two side by side. These are the project's real files, so renaming an export or a
    // procedure there has to be followed in the list below.
    rc::ModuleDefinition def = rc::ParseModuleDefinition("nubo.def", read(NUBO_SOURCE_DIR "/saver/res/nubo.def"));
    rc::ResolveExports(def, rc::DeclaredFunctions(read(NUBO_SOURCE_DIR "/saver/scrnsave/scrnsave.h")), "scrnsave.h");
    EXPECT_EQ(def.name, "NUBO");
    EXPECT_EQ(def.description, "SCRNSAVE :Nubo");
    EXPECT_EQ(def.heapSize, 4000);
    EXPECT_EQ(def.stackSize, 8192);
    const std::vector<std::pair<std::string, std::string>> want = {
        {"SCREENSAVERPROC", "ScreenSaverProc"},
        {"SCREENSAVERCONFIGUREDIALOG", "ScreenSaverConfigureDialog"},
        {"DLGCHANGEPASSWORD", "DlgChangePassword"},
        {"DLGGETPASSWORD", "DlgGetPassword"},
        {"DLGINVALIDPASSWORD", "DlgInvalidPassword"},
        {"HELPMESSAGEFILTERHOOKFUNCTION", "HelpMessageFilterHookFunction"},
        {"TIMERPROC", "TimerProc"}};
    // Compared in the order of the file. The size check stops the test first, because the loop
    // indexes def.exports by the length of want.
    ASSERT_EQ(def.exports.size(), want.size());
    std::set<uint16_t> ordinals;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(def.exports[i].name, want[i].first);
        EXPECT_EQ(def.exports[i].internal, want[i].second);
        ordinals.insert(def.exports[i].ordinal);
    }
    // The set drops repeats, so equal sizes mean that no two exports share an ordinal. The numbers
    // themselves are left open.
    EXPECT_EQ(ordinals.size(), want.size());
}

// ---- the program, as the build runs it ----

struct RunResult {
    // The program's exit code, or -1 when it did not end by exiting, for example when a signal
    // stopped it. A crash therefore cannot pass for an ordinary error status.
    int status;
    std::string err;
};

// The arguments become part of a shell command as they are, so they must hold no spaces or shell
// characters other than those meant to separate them; the fixture's paths meet this. Standard
// output is thrown away, and standard error goes through a temporary file.
RunResult RunRc(const std::string& args) {
    // A modifiable array, because mkstemp writes the chosen name over the X's.
    char errPath[] = "/tmp/nubo_rc_errXXXXXX";
    int fd = mkstemp(errPath);
    // Just the name is needed: the shell opens the file again for 2>.
    close(fd);
    int status = std::system((std::string(NUBO_RC_EXE) + " " + args + " 2>" + errPath + " >/dev/null").c_str());
    std::ifstream in(errPath);
    std::ostringstream s;
    s << in.rdbuf();
    // By now the text is in s, so the file can go although the stream is still open.
    std::remove(errPath);
    // std::system returns a wait status and not the exit code, so it has to be unpacked.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, s.str()};
}

// gtest builds a new fixture object for each test, so each one works in a folder of its own and
// finds no output left by another.
class RcProgram : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/nubo_rc_testXXXXXX";
        // If this fails, gtest skips the test body. That matters because dir would still be empty,
        // and Write would build paths from the root folder.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::system(("rm -rf " + dir).c_str()); }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the program is started. An existing file is replaced.
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir + "/" + name) << text; }
    bool Exists(const std::string& name) { return std::ifstream(dir + "/" + name).good(); }
    std::string dir;
};

TEST_F(RcProgram, ErrorsFailTheBuildWithFileAndLine) {
    Write("bad.rc", "STRINGTABLE BEGIN\n  1, \"ok\"\n  2 \"unterminated\nEND\n");
    // Both outputs are asked for, so that the checks below can show that neither is created when
    // the script has an error.
    RunResult r = RunRc(dir + "/bad.rc --resources " + dir + "/out.cpp --exports " + dir + "/exp.cpp");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, dir + "/bad.rc:3: unterminated string\n");
    EXPECT_FALSE(Exists("out.cpp"));
    EXPECT_FALSE(Exists("exp.cpp"));

    // This script compiles, so the failure that follows has to come from the module definition and
    // its check against the declarations.
    Write("good.rc", "1 DIB \"data.bin\"\n");
    Write("data.bin", "x");
    Write("bad.def", "NAME GOOD\nEXPORTS\n  NOSUCHPROC\n");
    Write("procs.h", "void SomeProc(void);\n");
    r = RunRc(dir + "/good.rc --def " + dir + "/bad.def --declarations " + dir + "/procs.h --exports " + dir +
              "/exp.cpp");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, dir + "/bad.def:3: no function named NOSUCHPROC is declared in " + dir + "/procs.h\n");

    // A folder is not an empty picture.
    ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0700), 0);
    Write("folder.rc", "\n1 DIB \"folder\"\n");
    r = RunRc(dir + "/folder.rc --resources " + dir + "/out.cpp");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, dir + "/folder.rc:2: cannot open \"folder\": not a file\n");
    EXPECT_FALSE(Exists("out.cpp"));
}

TEST_F(RcProgram, WritesSourcesAndDependencies) {
    // data.bin is named by both scripts, to check that it is listed once among the dependencies.
    Write("m.rc", "#include \"more.rc\"\n1 DIB \"data.bin\"\n");
    Write("more.rc", "2 DIB \"data.bin\"\n");
    Write("data.bin", "x");
    Write("m.def", "NAME M\n");
    RunResult r = RunRc(dir + "/m.rc --def " + dir + "/m.def --variable g_moduleM --resources " + dir +
                        "/res.cpp --exports " + dir + "/exp.cpp --depfile " + dir + "/m.d");
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream dep(dir + "/m.d");
    std::ostringstream s;
    s << dep.rdbuf();
    // The depfile is a make rule whose target is the --resources file. The prerequisites come in
    // the order of first use: the script, its include, the data file, and the module definition
    // last. A missing entry would mean that a change to that file causes no rebuild.
    EXPECT_EQ(s.str(), dir + "/res.cpp: \\\n  " + dir + "/m.rc \\\n  " + dir + "/more.rc \\\n  " + dir +
                           "/data.bin \\\n  " + dir + "/m.def\n");
    EXPECT_TRUE(Exists("res.cpp"));
    EXPECT_TRUE(Exists("exp.cpp"));
}

// The exit status separates a wrong command line, 2, from errors in the input files, 1. Giving no
// script at all is a usage error, while naming one that does not exist is an input error.
TEST_F(RcProgram, UsageErrors) {
    EXPECT_EQ(RunRc("").status, 2);
    EXPECT_EQ(RunRc("--frob x.rc").status, 2);
    // The variable name must be usable as a C++ identifier, and one that starts with a digit is
    // not.
    EXPECT_EQ(RunRc("--variable 9lives x.rc").status, 2);
    EXPECT_EQ(RunRc("--help").status, 0);
    RunResult r = RunRc(dir + "/missing.rc");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, dir + "/missing.rc: cannot open: No such file or directory\n");
}

}  // namespace
