// Packed DIBs: loading from resources and files, what the header is made
// to say, refusing bad pictures without reading out of bounds, every failure
// path of the loaders, copying, measuring and freeing.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "tests/saver/dib_fixture.h"

#include <windows.h>

#include "dib/dib.h"
#include "platform/kernel/fail.h"
#include "platform/kernel/files.h"
#include "platform/kernel/memory.h"

namespace {

using saver_test::BitsByte;
using saver_test::Bmp;
using saver_test::DibModule;
using saver_test::LiveGlobals;
using saver_test::LiveResources;
using saver_test::MakeBmp;
using saver_test::TableByte;
using saver_test::TempDir;

enum class From { Resource, File };

const char* Name(From f) { return f == From::Resource ? "Resource" : "File"; }
void PrintTo(From f, std::ostream* os) { *os << Name(f); }

// Loads the bytes as resource 1 of a module of their own, or as a file.
HDIB Load(From from, const std::vector<uint8_t>& bytes) {
    if (from == From::Resource) {
        DibModule mod({bytes});
        return LoadDIB(mod.Instance(), MAKEINTRESOURCE(1));
    }
    TempDir dir;
    return LoadDIBFile(dir.Write("pic.bmp", bytes).c_str());
}

// Nothing of a failed load stays behind.
void ExpectNothingLeft() {
    EXPECT_EQ(LiveGlobals(), 0u) << "a block leaked";
    EXPECT_EQ(LiveResources(), 0u) << "a resource stayed loaded";
    EXPECT_EQ(nubo::OpenFileCount(), 0) << "a file stayed open";
}

struct Block {
    BITMAPINFOHEADER bi{};
    std::vector<uint8_t> bytes;  // the whole block, GlobalSize long
};

Block Read(HDIB h) {
    Block b;
    const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(h));
    if (!p) return b;
    b.bytes.assign(p, p + GlobalSize(h));
    std::memcpy(&b.bi, p, sizeof b.bi);
    GlobalUnlock(h);
    return b;
}

// ---- the header made explicit, and the copies of table and bits ----

struct DeriveCase {
    const char* name;
    Bmp bmp;
    uint32_t clrUsed;    // in the block
    uint32_t sizeImage;  // in the block
};

void PrintTo(const DeriveCase& c, std::ostream* os) { *os << c.name; }

class DibDerive : public ::testing::TestWithParam<std::tuple<From, DeriveCase>> {};

Bmp Pic(int32_t w, int32_t h, uint16_t bits, uint32_t clrUsed = 0, uint32_t sizeImage = 0) {
    Bmp b;
    b.width = w;
    b.height = h;
    b.bits = bits;
    b.clrUsed = clrUsed;
    b.sizeImage = sizeImage;
    return b;
}

TEST_P(DibDerive, MakesTheHeaderExplicitAndCopies) {
    const auto& [from, c] = GetParam();
    HDIB h = Load(from, MakeBmp(c.bmp));
    ASSERT_NE(h, 0);
    EXPECT_EQ(nubo::GlobalLockCount(h), 0u) << "unlocked between calls";
    Block b = Read(h);
    EXPECT_EQ(b.bi.biSize, 40u);
    EXPECT_EQ(b.bi.biWidth, c.bmp.width);
    EXPECT_EQ(b.bi.biHeight, c.bmp.height);
    EXPECT_EQ(b.bi.biBitCount, c.bmp.bits);
    EXPECT_EQ(b.bi.biXPelsPerMeter, 2835) << "the rest of the header is copied";
    EXPECT_EQ(b.bi.biClrUsed, c.clrUsed);
    EXPECT_EQ(b.bi.biSizeImage, c.sizeImage);
    const std::size_t table = 4u * c.clrUsed, total = 40u + table + c.sizeImage;
    ASSERT_GE(b.bytes.size(), total);
    for (std::size_t i = 0; i < table; ++i) ASSERT_EQ(b.bytes[40 + i], TableByte(i)) << "table byte " << i;
    for (std::size_t i = 0; i < c.sizeImage; ++i) ASSERT_EQ(b.bytes[40 + table + i], BitsByte(i)) << "bit byte " << i;
    for (std::size_t i = total; i < b.bytes.size(); ++i) ASSERT_EQ(b.bytes[i], 0) << "slack byte " << i;
    DeleteDIB(h);
    ExpectNothingLeft();
}

// clang-format off
const DeriveCase kDerived[] = {
    // 1-4. The saver's own kinds: 16 or 2 entries, rows rounded to 32-bit words.
    {"Four150x200", Pic(150, 200, 4), 16, 15200},
    {"Four200x150", Pic(200, 150, 4), 16, 15000},
    {"One150x200", Pic(150, 200, 1), 2, 4000},
    {"One200x150", Pic(200, 150, 1), 2, 4200},
    // 5. 8 bits: 256 entries; rows of 3 bytes round to 4.
    {"Eight3x2", Pic(3, 2, 8), 256, 8},
    // 6-7. 16 and 24 bits: two to the bit count falls out of a 16-bit word.
    {"Sixteen5x3", Pic(5, 3, 16), 0, 36},
    {"TwentyFour10x10", Pic(10, 10, 24), 0, 320},
    // 8-9. Values in the file are kept, even when they differ from the dimensions.
    {"KeepsClrUsed", Pic(8, 2, 4, 3), 3, 8},
    {"KeepsLargerSizeImage", Pic(150, 200, 4, 0, 16000), 16, 16000},
    // 10. A 24-bit picture may carry a table if it says so.
    {"TwentyFourWithTable", Pic(2, 2, 24, 4), 4, 16},
    // 11. A top-down picture that states its size.
    {"TopDownWithSize", Pic(4, -2, 4, 0, 8), 16, 8},
    // 12. More than 64 KB of bits.
    {"Large", Pic(1000, 300, 4), 16, 150000},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Derivations, DibDerive,
                         ::testing::Combine(::testing::Values(From::Resource, From::File),
                                            ::testing::ValuesIn(kDerived)),
                         [](const auto& info) {
                             return std::string(Name(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
                         });

// ---- pictures refused by both loaders ----

struct BadCase {
    const char* name;
    Bmp bmp;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

Bmp With(void (*edit)(Bmp&)) {
    Bmp b;
    edit(b);
    return b;
}

// clang-format off
const BadCase kBad[] = {
    // 1-3. Not a bitmap file, or cut inside its headers.
    {"NotBM", With([](Bmp& b) { b.type = 0x4142; })},
    {"CutInFileHeader", With([](Bmp& b) { b.truncateTo = 10; })},
    {"CutInInfoHeader", With([](Bmp& b) { b.truncateTo = 14 + 20; })},
    {"Empty", With([](Bmp& b) { b.truncateTo = 0; })},
    // 4-5. A header of another size: an OS/2 core header, a version 4 header.
    {"CoreHeader", With([](Bmp& b) { b.biSize = 12; })},
    {"V4Header", With([](Bmp& b) { b.biSize = 108; })},
    // 6. Bit counts outside 1, 4, 8, 16, 24.
    {"ZeroBits", With([](Bmp& b) { b.bits = 0; b.sizeImage = 8; b.tableEntries = 0; b.bitsBytes = 8; })},
    {"TwoBits", With([](Bmp& b) { b.bits = 2; b.tableEntries = 4; b.bitsBytes = 8; })},
    {"ThirtyTwoBits", With([](Bmp& b) { b.bits = 32; })},
    {"HugeBitCount", With([](Bmp& b) { b.bits = 0xFFFF; b.sizeImage = 8; b.tableEntries = 0; b.bitsBytes = 8; })},
    // 7. A colour table of 16,384 entries or more would not fit its 16-bit byte count.
    {"ClrUsed16384", With([](Bmp& b) { b.clrUsed = 16384; b.tableEntries = 2; })},
    {"ClrUsedHuge", With([](Bmp& b) { b.clrUsed = 0x40000001u; b.tableEntries = 2; })},
    // 8. Widths and heights that no row or packed size can hold.
    {"ZeroWidth", With([](Bmp& b) { b.width = 0; b.sizeImage = 8; b.bitsBytes = 8; })},
    {"NegativeWidth", With([](Bmp& b) { b.width = -4; b.sizeImage = 8; b.bitsBytes = 8; })},
    {"ZeroHeight", With([](Bmp& b) { b.height = 0; b.sizeImage = 8; b.bitsBytes = 8; })},
    {"WidthBeyond16Bits", With([](Bmp& b) { b.width = 40000; b.height = 1; b.bits = 1; })},
    {"TopDownWithoutSize", With([](Bmp& b) { b.height = -2; b.bitsBytes = 8; })},
    // 9. biSizeImage smaller than the rows need.
    {"SizeImageShort", With([](Bmp& b) { b.sizeImage = 7; })},
    {"SizeImageShortTopDown", With([](Bmp& b) { b.height = -2; b.sizeImage = 4; })},
    // 10. Sizes whose 32-bit product would wrap, and a block over the 16 MB limit.
    {"DimensionsOverflow32Bits", With([](Bmp& b) { b.width = 32767; b.height = 32767; b.bits = 24; b.bitsBytes = 16; })},
    {"BlockOver16MB", With([](Bmp& b) { b.width = 8192; b.height = 4096; b.bits = 8; b.bitsBytes = 16; })},
};
// clang-format on

class DibBad : public ::testing::TestWithParam<std::tuple<From, BadCase>> {};

TEST_P(DibBad, IsRefusedAndLeavesNothing) {
    const auto& [from, c] = GetParam();
    EXPECT_EQ(Load(from, MakeBmp(c.bmp)), 0);
    ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(BadHeaders, DibBad,
                         ::testing::Combine(::testing::Values(From::Resource, From::File), ::testing::ValuesIn(kBad)),
                         [](const auto& info) {
                             return std::string(Name(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
                         });

// ---- short data: a resource is refused, a file loads with zeros ----

struct ShortCase {
    const char* name;
    Bmp bmp;
    std::size_t tableGiven;  // table bytes present in the file
    std::size_t bitsGiven;   // bytes of bits present in the file
};

void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const ShortCase kShort[] = {
    // 1. The bits stop half way (the last rows are missing).
    {"BitsEndEarly", With([](Bmp& b) { b.width = 150; b.height = 200; b.bitsBytes = 7600; }), 64, 7600},
    // 2. The file ends inside the colour table: no bits at all.
    {"TableCutShort", With([](Bmp& b) { b.bits = 8; b.truncateTo = 54 + 100; }), 100, 0},
    // 3. bfOffBits beyond the end of the file.
    {"OffBitsBeyondEnd", With([](Bmp& b) { b.offBits = 5000; b.truncateTo = 54 + 64; }), 64, 0},
};
// clang-format on

class DibShort : public ::testing::TestWithParam<ShortCase> {};

TEST_P(DibShort, ResourceIsRefused) {
    EXPECT_EQ(Load(From::Resource, MakeBmp(GetParam().bmp)), 0);
    ExpectNothingLeft();
}

TEST_P(DibShort, FileLoadsWithTheMissingBytesZero) {
    const ShortCase& c = GetParam();
    HDIB h = Load(From::File, MakeBmp(c.bmp));
    ASSERT_NE(h, 0);
    Block b = Read(h);
    const std::size_t table = 4u * c.bmp.Colors();
    ASSERT_EQ(b.bi.biClrUsed, c.bmp.Colors());
    ASSERT_EQ(b.bi.biSizeImage, c.bmp.Image());
    ASSERT_GE(b.bytes.size(), 40 + table + c.bmp.Image());
    for (std::size_t i = 0; i < table; ++i)
        ASSERT_EQ(b.bytes[40 + i], i < c.tableGiven ? TableByte(i) : 0) << "table byte " << i;
    for (std::size_t i = 0; i < c.bmp.Image(); ++i)
        ASSERT_EQ(b.bytes[40 + table + i], i < c.bitsGiven ? BitsByte(i) : 0) << "bit byte " << i;
    DeleteDIB(h);
    ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(ShortData, DibShort, ::testing::ValuesIn(kShort),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DibResource, TableOrBitsBeyondTheEndAreRefused) {
    // The header itself is whole, but what it points to is not all there:
    // the table runs past the end, or bfOffBits + biSizeImage does.
    Bmp table = Pic(4, 2, 8);
    table.truncateTo = 54 + 4 * 255;
    Bmp bits = Pic(4, 2, 4);
    bits.offBits = 54 + 64 + 1;     // 8 bytes of bits from 119 ...
    bits.truncateTo = 54 + 64 + 8;  // ... but the resource ends at 126
    for (const Bmp& b : {table, bits}) {
        EXPECT_EQ(Load(From::Resource, MakeBmp(b)), 0);
        ExpectNothingLeft();
    }
    // Exactly up to the last byte is fine.
    Bmp exact = Pic(4, 2, 4);
    HDIB h = Load(From::Resource, MakeBmp(exact));
    EXPECT_NE(h, 0);
    DeleteDIB(h);
}

TEST(DibResource, NamesAndMissingResources) {
    std::vector<uint8_t> bytes = MakeBmp(Pic(4, 2, 4));
    nubo::ResourceEntry entries[] = {
        {"DIB", 0, "FACE", 0, bytes.data(), static_cast<DWORD>(bytes.size())},
        {nullptr, 10 /* RCDATA */, nullptr, 7, bytes.data(), static_cast<DWORD>(bytes.size())},
    };
    nubo::ModuleImage image{"NAMES", "names", "WINDOWS", 0, 0, entries, 2, nullptr, 0};
    HINSTANCE hinst = nubo::ModuleRegister(&image);
    HDIB h = LoadDIB(hinst, "face");
    EXPECT_NE(h, 0) << "a string name";
    DeleteDIB(h);
    EXPECT_EQ(LoadDIB(hinst, MAKEINTRESOURCE(7)), 0) << "not of type DIB";
    EXPECT_EQ(LoadDIB(hinst, MAKEINTRESOURCE(8)), 0) << "no such resource";
    EXPECT_EQ(LoadDIB(0, MAKEINTRESOURCE(1)), 0) << "no module";
    nubo::ModuleUnregister(hinst);
    ExpectNothingLeft();
}

// ---- every failure of the loaders' own calls ----

struct FailCase {
    const char* name;
    const char* service;
    int nth;
    bool loads;  // the file loader does not test its last reads
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class DibResourceFails : public ::testing::TestWithParam<FailCase> {
    void TearDown() override { nubo::FailReset(); }
};

TEST_P(DibResourceFails, ReturnsNullAndFreesWhatItHad) {
    const FailCase& c = GetParam();
    DibModule mod({MakeBmp(Pic(150, 200, 4))});
    nubo::FailNth(c.service, c.nth);
    HDIB h = LoadDIB(mod.Instance(), MAKEINTRESOURCE(1));
    EXPECT_GE(nubo::FailCalls(c.service), c.nth) << "the call was made";
    nubo::FailReset();
    EXPECT_EQ(h, 0);
    ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(ResourceFailures, DibResourceFails,
                         ::testing::Values(FailCase{"LoadResource", "LoadResource", 1, false},
                                           FailCase{"LockResource", "LockResource", 1, false},
                                           FailCase{"HeaderAlloc", "GlobalAlloc", 1, false},
                                           FailCase{"HeaderLock", "GlobalLock", 1, false},
                                           FailCase{"Grow", "GlobalReAlloc", 1, false},
                                           FailCase{"LockAfterGrow", "GlobalLock", 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class DibFileFails : public ::testing::TestWithParam<FailCase> {
    void TearDown() override { nubo::FailReset(); }
};

TEST_P(DibFileFails, ReturnsNullOrZeroFilledAndClosesTheFile) {
    const FailCase& c = GetParam();
    TempDir dir;
    std::string path = dir.Write("pic.bmp", MakeBmp(Pic(150, 200, 4)));
    nubo::FailNth(c.service, c.nth);
    HDIB h = LoadDIBFile(path.c_str());
    EXPECT_GE(nubo::FailCalls(c.service), c.nth) << "the call was made";
    nubo::FailReset();
    EXPECT_EQ(nubo::OpenFileCount(), 0);
    if (!c.loads) {
        EXPECT_EQ(h, 0);
        ExpectNothingLeft();
        return;
    }
    ASSERT_NE(h, 0);
    Block b = Read(h);
    EXPECT_EQ(b.bi.biClrUsed, 16u);
    EXPECT_EQ(b.bi.biSizeImage, 15200u);
    // The part whose read failed is zero; the other part arrived.
    const bool tableFailed = std::string(c.service) == "_lread";
    EXPECT_EQ(b.bytes[40 + 5], tableFailed ? 0 : TableByte(5));
    EXPECT_EQ(b.bytes[40 + 64 + 9], tableFailed ? BitsByte(9) : 0);
    DeleteDIB(h);
    ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(
    FileFailures, DibFileFails,
    ::testing::Values(FailCase{"Open", "OpenFile", 1, false}, FailCase{"FileHeaderRead", "_lread", 1, false},
                      FailCase{"HeaderAlloc", "GlobalAlloc", 1, false}, FailCase{"HeaderLock", "GlobalLock", 1, false},
                      FailCase{"InfoHeaderRead", "_lread", 2, false}, FailCase{"Grow", "GlobalReAlloc", 1, false},
                      FailCase{"LockAfterGrow", "GlobalLock", 2, false}, FailCase{"TableRead", "_lread", 3, true},
                      FailCase{"BitsRead", "_hread", 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DibFile, NullPathAndMissingFile) {
    EXPECT_EQ(LoadDIBFile(nullptr), 0);
    TempDir dir;
    EXPECT_EQ(LoadDIBFile((dir.Path() + "/none.bmp").c_str()), 0);
    EXPECT_EQ(LoadDIBFile(dir.Path().c_str()), 0) << "a directory";
    ExpectNothingLeft();
}

// ---- copying, measuring, freeing ----

TEST(DibDuplicate, CopiesTheWholeBlock) {
    // 3 x 1 at 1 bit: 40 + 8 + 4 = 52 bytes asked for; the heap may give more.
    HDIB h = Load(From::Resource, MakeBmp(Pic(3, 1, 1)));
    ASSERT_NE(h, 0);
    const DWORD cb = GlobalSize(h);
    ASSERT_GE(cb, 52u);
    uint8_t* p = static_cast<uint8_t*>(GlobalLock(h));
    for (DWORD i = 52; i < cb; ++i) p[i] = static_cast<uint8_t>(0xC0 + i);  // the slack too
    GlobalUnlock(h);

    HDIB copy = DuplicateDIB(h);
    ASSERT_NE(copy, 0);
    EXPECT_NE(copy, h);
    EXPECT_GE(GlobalSize(copy), cb);
    EXPECT_EQ(nubo::GlobalLockCount(h), 0u);
    EXPECT_EQ(nubo::GlobalLockCount(copy), 0u);
    Block a = Read(h), b = Read(copy);
    EXPECT_TRUE(std::equal(a.bytes.begin(), a.bytes.end(), b.bytes.begin()));
    EXPECT_EQ(GetDIBSize(copy), GetDIBSize(h));

    DeleteDIB(h);
    EXPECT_EQ(GetDIBSize(copy), static_cast<DWORD>(MAKELONG(3, 1))) << "the copy is independent";
    DeleteDIB(copy);
    ExpectNothingLeft();
}

TEST(DibDuplicate, FailuresLeaveNothing) {
    HDIB h = Load(From::Resource, MakeBmp(Pic(4, 2, 4)));
    ASSERT_NE(h, 0);
    EXPECT_EQ(DuplicateDIB(0), 0);
    struct {
        const char* service;
        int nth;
    } rows[] = {{"GlobalLock", 1}, {"GlobalAlloc", 1}, {"GlobalLock", 2}};
    for (const auto& r : rows) {
        nubo::FailNth(r.service, r.nth);
        EXPECT_EQ(DuplicateDIB(h), 0) << r.service << " " << r.nth;
        nubo::FailReset();
        EXPECT_EQ(LiveGlobals(), 1u) << r.service << " " << r.nth;
        EXPECT_EQ(nubo::GlobalLockCount(h), 0u) << "source unlocked after " << r.service;
    }
    DeleteDIB(h);
    ExpectNothingLeft();
}

TEST(DibSize, PacksWidthLowHeightHigh) {
    HDIB h = Load(From::Resource, MakeBmp(Pic(150, 200, 1)));
    EXPECT_EQ(GetDIBSize(h), static_cast<DWORD>(150 | (200 << 16)));
    HDIB td = Load(From::Resource, MakeBmp(Pic(4, -2, 4, 0, 8)));
    EXPECT_EQ(HIWORD(GetDIBSize(td)), static_cast<WORD>(-2)) << "the height's low word, signed";
    EXPECT_EQ(nubo::GlobalLockCount(h), 0u);

    EXPECT_EQ(GetDIBSize(0), 0xFFFFFFFFu);
    nubo::FailNth("GlobalLock", 1);
    EXPECT_EQ(GetDIBSize(h), 0xFFFFFFFFu) << "a failed lock";
    nubo::FailReset();
    DeleteDIB(h);
    DeleteDIB(td);
    EXPECT_EQ(GetDIBSize(h), 0xFFFFFFFFu) << "a freed handle";
    DeleteDIB(0);
    DeleteDIB(h);  // twice: the stale handle is refused
    ExpectNothingLeft();
}

}  // namespace
