// Module and resource services on a module image written out by hand, the
// way the resource compiler lays it out.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>

#include <windows.h>

#include "platform/kernel/fail.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/module.h"

namespace {

using nubo::ExportEntry;
using nubo::Kind;
using nubo::ModuleImage;
using nubo::ResourceEntry;

const BYTE kPicture[] = {'B', 'M', 1, 2, 3, 4, 5, 6};
// Used by two entries of kResources with different lengths, 2 and 1, so that their sizes tell them
// apart.
const BYTE kData[] = {0xDE, 0xAD};
// Strings 16..18 (block 2): "one", "", "three"; the rest of the block empty.
const BYTE kBlock2[] = {3, 'o', 'n', 'e', 0, 5, 't', 'h', 'r', 'e', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Block 3 is cut short after string 32, so 33 and later are missing.
const BYTE kBlock3[] = {2, 'h', 'i'};
// Block 4: string 48 claims more characters than the block holds.
const BYTE kBlock4[] = {9, 'a', 'b'};

// A null string in the type or name column means that the number beside it counts. The
// FindResource table refers to entries by index, so their order matters, and the sizes of the
// first four (8, 2, 1 and 0) must stay different because the size is how a test recognises the
// entry it got. Type 10 is RT_RCDATA and type 6 is RT_STRING, whose block n holds the ids from 16
// * (n - 1) on.
const ResourceEntry kResources[] = {
    {"DIB", 0, nullptr, 300, kPicture, sizeof kPicture},
    {"DIB", 0, "PLAIN", 0, kData, sizeof kData},
    {nullptr, 10, "PLAIN", 0, kData, 1},
    {nullptr, 10, nullptr, 7, nullptr, 0},
    {nullptr, 6, nullptr, 2, kBlock2, sizeof kBlock2},
    {nullptr, 6, nullptr, 3, kBlock3, sizeof kBlock3},
    {nullptr, 6, nullptr, 4, kBlock4, sizeof kBlock4},
};

// The tests compare First and Second by address and do not call them.
int CALLBACK First() { return 1; }
int CALLBACK Second() { return 2; }

// The ordinals 1 and 5 leave a gap, so ordinal 2 can be asked for and not found. One name is
// stored in mixed case to show that case is ignored on the stored side too.
const ExportEntry kExports[] = {
    {"FIRSTPROC", 1, &First},
    {"SecondProc", 5, &Second},
};

const ModuleImage kImage = {"FIXTURE", "Fixture module",   "WINDOWS", 1024, 4096, kResources, std::size(kResources),
                            kExports,  std::size(kExports)};
// Shares kResources with kImage on purpose: only the module differs, so a resource info refused by
// the wrong module is refused for its owner and not for its contents. It has no exports.
const ModuleImage kOther = {"OTHER", "", "WINDOWS", 0, 0, kResources, std::size(kResources), nullptr, 0};

class Services : public ::testing::Test {
protected:
    void SetUp() override {
        hinst = nubo::ModuleRegister(&kImage);
        ASSERT_NE(hinst, 0);
    }
    void TearDown() override {
        // Armed failures are cleared first, so that they reach neither the clean-up nor the next
        // test.
        nubo::FailReset();
        nubo::ModuleUnregister(hinst);
        // Unregistering the module takes its resource infos away but not loaded resources, which
        // live on as copies. Each test must free what it loads.
        EXPECT_EQ(nubo::HandleLiveCount(Kind::Resource), 0u) << "a loaded resource was not freed";
        EXPECT_EQ(nubo::HandleLiveCount(Kind::ResInfo), 0u) << "resource infos outlived their module";
        EXPECT_EQ(nubo::HandleLiveCount(Kind::Module), 0u);
    }
    HINSTANCE hinst = 0;
};

// ---- FindResource ----

TEST_F(Services, FindResourceByNumberStringAndHashNumber) {
    struct Case {
        LPCSTR name;
        LPCSTR type;
        int index;  // into kResources, -1 for not found
    };
    // The case numbers in the comments are the index plus one, as the failure messages print them.
    // A null name has the same pointer value as MAKEINTRESOURCE(0), and no entry answers to it.
    const Case cases[] = {
        {MAKEINTRESOURCE(300), "DIB", 0},       // 1 numeric id, string type
        {"#300", "DIB", 0},                     // 2 "#id" is the number
        {MAKEINTRESOURCE(300), "dib", 0},       // 3 type ignores case
        {"plain", "DIB", 1},                    // 4 name ignores case
        {"PLAIN", MAKEINTRESOURCE(10), 2},      // 5 same name, numeric type
        {"PLAIN", "#10", 2},                    // 6 "#type"
        {MAKEINTRESOURCE(7), RT_RCDATA, 3},     // 7 empty resource
        {MAKEINTRESOURCE(300), RT_RCDATA, -1},  // 8 right id, wrong type
        {MAKEINTRESOURCE(301), "DIB", -1},      // 9 no such id
        {"300", "DIB", -1},                     // 10 a string name is not a number
        {"#300x", "DIB", -1},                   // 11 not all digits: a name
        {"#", "DIB", -1},                       // 12
        {"#70000", "DIB", -1},                  // 13 beyond 16 bits
        {"PLAIN", "DIBS", -1},                  // 14
        {MAKEINTRESOURCE(7), "#10x", -1},       // 15
        {nullptr, "DIB", -1},                   // 16 null name
        {MAKEINTRESOURCE(300), nullptr, -1},    // 17 null type
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        HRSRC h = FindResource(hinst, c.name, c.type);
        if (c.index < 0) {
            EXPECT_EQ(h, 0) << "case " << i + 1;
        } else {
            ASSERT_NE(h, 0) << "case " << i + 1;
            EXPECT_EQ(nubo::HandleKind(h), Kind::ResInfo);
            // The handle does not say which entry it stands for, so the size identifies it.
            EXPECT_EQ(SizeofResource(hinst, h), kResources[c.index].size) << "case " << i + 1;
        }
    }
}

TEST_F(Services, FindResourceGivesOneStableHandlePerResource) {
    HRSRC a = FindResource(hinst, MAKEINTRESOURCE(300), "DIB");
    HRSRC b = FindResource(hinst, "#300", "dib");
    HRSRC c = FindResource(hinst, "PLAIN", "DIB");
    EXPECT_NE(a, 0);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // Three lookups leave two handles: the second lookup spells number and type differently but
    // reaches the same entry and gets the handle already made.
    EXPECT_EQ(nubo::HandleLiveCount(Kind::ResInfo), 2u);
}

TEST_F(Services, NullInvalidAndWrongKindInstancesFail) {
    HGLOBAL hmem = GlobalAlloc(GHND, 16);
    // The three cases are null, a number that is no handle, and a live handle of another kind.
    for (HINSTANCE bad : {HINSTANCE(0), HINSTANCE(0xFFFF), HINSTANCE(hmem)}) {
        EXPECT_EQ(FindResource(bad, MAKEINTRESOURCE(300), "DIB"), 0);
        // The buffer starts non-empty so that the check below can see LoadString put an empty
        // string there even when the instance is bad.
        char buf[8] = "x";
        EXPECT_EQ(LoadString(bad, 16, buf, sizeof buf), 0);
        EXPECT_EQ(buf[0], '\0');
        EXPECT_EQ(GetProcAddress(bad, "FIRSTPROC"), nullptr);
        EXPECT_EQ(GetModuleFileName(bad, buf, sizeof buf), 0);
    }
    GlobalFree(hmem);
}

// ---- LoadResource, LockResource, FreeResource, SizeofResource ----

TEST_F(Services, LoadedResourceIsAWritableCopyOfTheBytes) {
    HRSRC hr = FindResource(hinst, MAKEINTRESOURCE(300), "DIB");
    HGLOBAL h1 = LoadResource(hinst, hr);
    ASSERT_NE(h1, 0);
    EXPECT_EQ(nubo::HandleKind(h1), Kind::Resource);
    auto* p = static_cast<BYTE*>(LockResource(h1));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, kPicture, sizeof kPicture), 0);
    p[0] = 'X';  // the module's own bytes must not change
    // The second load happens while the first is still held, so different pointers prove separate
    // copies.
    HGLOBAL h2 = LoadResource(hinst, hr);
    auto* q = static_cast<BYTE*>(LockResource(h2));
    ASSERT_NE(q, nullptr);
    EXPECT_NE(p, q);
    EXPECT_EQ(q[0], 'B');
    EXPECT_EQ(nubo::HandleLiveCount(Kind::Resource), 2u);
    EXPECT_EQ(FreeResource(h1), FALSE);  // zero means freed
    EXPECT_EQ(FreeResource(h2), FALSE);
}

TEST_F(Services, EmptyResourceStillLocksToAPointer) {
    HRSRC hr = FindResource(hinst, MAKEINTRESOURCE(7), RT_RCDATA);
    // A size of 0 is also what a bad handle gives, so only the load and the lock below show that
    // the empty resource was found.
    EXPECT_EQ(SizeofResource(hinst, hr), 0u);
    HGLOBAL h = LoadResource(hinst, hr);
    ASSERT_NE(h, 0);
    EXPECT_NE(LockResource(h), nullptr);
    FreeResource(h);
}

TEST_F(Services, FreedAndBogusResourceHandlesFailCleanly) {
    HGLOBAL h = LoadResource(hinst, FindResource(hinst, "PLAIN", "DIB"));
    ASSERT_NE(h, 0);
    EXPECT_EQ(FreeResource(h), FALSE);
    // FreeResource returns zero on success, so anything other than FALSE means failure.
    EXPECT_NE(FreeResource(h), FALSE) << "a second free must report failure";
    EXPECT_EQ(LockResource(h), nullptr);
    EXPECT_EQ(LockResource(0), nullptr);
    EXPECT_NE(FreeResource(0), FALSE);
    // A global block is not a resource, nor a resource info a loaded resource.
    HGLOBAL hmem = GlobalAlloc(GHND, 4);
    EXPECT_EQ(LockResource(hmem), nullptr);
    EXPECT_NE(FreeResource(hmem), FALSE);
    // GlobalFree returns 0 on success, which shows that the refused FreeResource left the global
    // block alive.
    EXPECT_EQ(GlobalFree(hmem), 0);
    HRSRC hr = FindResource(hinst, "PLAIN", "DIB");
    EXPECT_EQ(LockResource(hr), nullptr);
    EXPECT_EQ(LoadResource(hinst, 0), 0);
    EXPECT_EQ(LoadResource(hinst, hinst), 0);
    EXPECT_EQ(SizeofResource(hinst, 0), 0u);
}

TEST_F(Services, ResourceInfoBelongsToItsOwnModuleAndGoesStaleWithIt) {
    HINSTANCE other = nubo::ModuleRegister(&kOther);
    HRSRC hr = FindResource(other, MAKEINTRESOURCE(300), "DIB");
    ASSERT_NE(hr, 0);
    EXPECT_EQ(LoadResource(hinst, hr), 0) << "info of another module";
    EXPECT_EQ(SizeofResource(hinst, hr), 0u);
    HGLOBAL loaded = LoadResource(other, hr);
    ASSERT_NE(loaded, 0);

    // From here on both other and hr are stale, and each call that takes them must fail.
    nubo::ModuleUnregister(other);
    EXPECT_EQ(nubo::HandleKind(hr), Kind::None);
    EXPECT_EQ(LoadResource(other, hr), 0);
    EXPECT_EQ(SizeofResource(other, hr), 0u);
    EXPECT_EQ(FindResource(other, MAKEINTRESOURCE(300), "DIB"), 0);
    // What was loaded is a copy and outlives the module.
    auto* p = static_cast<const BYTE*>(LockResource(loaded));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, kPicture, sizeof kPicture), 0);
    FreeResource(loaded);
}

TEST_F(Services, InjectedLoadAndLockFailures) {
    HRSRC hr = FindResource(hinst, MAKEINTRESOURCE(300), "DIB");
    // The count starts when the failure is armed: the first load succeeds and the second fails.
    // With 1, as for LockResource below, the very next call fails and the one after it works
    // again.
    nubo::FailNth("LoadResource", 2);
    HGLOBAL h1 = LoadResource(hinst, hr);
    EXPECT_NE(h1, 0);
    EXPECT_EQ(LoadResource(hinst, hr), 0);
    EXPECT_EQ(nubo::HandleLiveCount(Kind::Resource), 1u) << "a failed load leaves nothing behind";

    nubo::FailNth("LockResource", 1);
    EXPECT_EQ(LockResource(h1), nullptr);
    EXPECT_NE(LockResource(h1), nullptr);
    FreeResource(h1);
}

// ---- LoadString ----

TEST_F(Services, LoadStringCopiesAtMostCountLessOneAndAZero) {
    struct Case {
        UINT id;
        int cb;
        int result;
        const char* text;
    };
    // An id maps to block id / 16 + 1 and slot id % 16, and each slot is a length byte followed by
    // that many characters. Id 18 is block 2, slot 2: skipping 3 + 1 bytes for "one" and 1 for the
    // empty string leads to offset 5, where the length 5 precedes "three". Id 33 is slot 1 of
    // block 3, whose three bytes are used up by "hi". Id 48 claims 9 characters, but only two
    // bytes follow.
    const Case cases[] = {
        {16, 10, 3, "one"},    // 1 first of a block
        {18, 10, 5, "three"},  // 2 after an empty string
        {18, 6, 5, "three"},   // 3 exactly fits
        {18, 5, 4, "thre"},    // 4 cut to cb - 1
        {18, 2, 1, "t"},       // 5
        {18, 1, 0, ""},        // 6 room for the zero only
        {17, 10, 0, ""},       // 7 empty string in the block
        {31, 10, 0, ""},       // 8 last slot of a block, empty
        {32, 10, 2, "hi"},     // 9
        {33, 10, 0, ""},       // 10 block cut short
        {47, 10, 0, ""},       // 11
        {48, 10, 2, "ab"},     // 12 length byte beyond the block: what is there
        {0, 10, 0, ""},        // 13 no block 1
        {1000, 10, 0, ""},     // 14 no such block
        {65535, 10, 0, ""},    // 15 the last block id
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        char buf[16];
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(LoadString(hinst, c.id, buf, c.cb), c.result) << "case " << i + 1;
        EXPECT_STREQ(buf, c.text) << "case " << i + 1;
        // The byte just after the allowed count must still be the filler. This needs cb to stay
        // below the 16 bytes of buf; the largest in the table is 10.
        EXPECT_EQ(buf[c.cb], '#') << "case " << i + 1 << " wrote past the count";
    }
}

TEST_F(Services, LoadStringWithoutRoomWritesNothing) {
    char buf[4] = "abc";
    // With a count of 0 or less not even the closing zero may be written, unlike a count of 1,
    // which gives an empty string.
    EXPECT_EQ(LoadString(hinst, 16, buf, 0), 0);
    EXPECT_EQ(LoadString(hinst, 16, buf, -5), 0);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(LoadString(hinst, 16, nullptr, 10), 0);
    EXPECT_EQ(nubo::HandleLiveCount(Kind::Resource), 0u);
    EXPECT_EQ(nubo::HandleLiveCount(Kind::ResInfo), 0u) << "strings are read in place";
}

TEST_F(Services, LoadStringIgnoresInjectedResourceFailures) {
    nubo::FailNth("LoadResource", 1, -1);
    nubo::FailNth("LockResource", 1, -1);
    char buf[8];
    EXPECT_EQ(LoadString(hinst, 16, buf, sizeof buf), 3);
    // A count of 0 proves that LoadString does not go through LoadResource, so tests that fail the
    // nth resource load need not reckon with strings loaded in between.
    EXPECT_EQ(nubo::FailCalls("LoadResource"), 0) << "loading a string must not count as a resource load";
}

// ---- modules and procedures ----

TEST_F(Services, GetModuleHandleByNameIgnoringCase) {
    EXPECT_EQ(GetModuleHandle("FIXTURE"), hinst);
    EXPECT_EQ(GetModuleHandle("fixture"), hinst);
    // Directory and extension are dropped before the names are compared, which leaves "Fixture".
    EXPECT_EQ(GetModuleHandle("C:\\WINDOWS\\Fixture.EXE"), hinst);
    EXPECT_EQ(GetModuleHandle("fixture.dll"), hinst);
    // A handle passed in place of a name is accepted while its module is registered; the same call
    // with an unregistered one gives 0 further down.
    EXPECT_EQ(GetModuleHandle(MAKEINTRESOURCE(hinst)), hinst);
    // Neither a shorter nor a longer name may match, so a prefix comparison would fail here.
    EXPECT_EQ(GetModuleHandle("FIXTUR"), 0);
    EXPECT_EQ(GetModuleHandle("FIXTURES"), 0);
    EXPECT_EQ(GetModuleHandle(""), 0);
    EXPECT_EQ(GetModuleHandle(nullptr), 0);
    EXPECT_EQ(nubo::ModuleImageOf(hinst), &kImage);

    HINSTANCE other = nubo::ModuleRegister(&kOther);
    EXPECT_EQ(GetModuleHandle("Other"), other);
    nubo::ModuleUnregister(other);
    EXPECT_EQ(GetModuleHandle("OTHER"), 0);
    EXPECT_EQ(GetModuleHandle(MAKEINTRESOURCE(other)), 0);
    EXPECT_EQ(nubo::ModuleImageOf(other), nullptr);
    nubo::ModuleUnregister(other);  // twice: nothing happens
    EXPECT_EQ(nubo::ModuleRegister(nullptr), 0);
}

TEST_F(Services, GetModuleFileNameGivesTheExecutable) {
    char expected[4096];
    // readlink does not write a closing zero, hence the byte kept free and the zero stored below.
    ssize_t n = readlink("/proc/self/exe", expected, sizeof expected - 1);
    // Catches the -1 of a failed call, and makes sure that the path is longer than the 4
    // characters that fit into small.
    ASSERT_GT(n, 4);
    expected[n] = '\0';
    char buf[4096];
    EXPECT_EQ(GetModuleFileName(hinst, buf, sizeof buf), n);
    EXPECT_STREQ(buf, expected);
    char small[5];
    EXPECT_EQ(GetModuleFileName(hinst, small, sizeof small), 4);
    EXPECT_EQ(std::string(small), std::string(expected, 4));
    EXPECT_EQ(GetModuleFileName(hinst, small, 0), 0);
}

TEST_F(Services, GetProcAddressByNameOrOrdinal) {
    EXPECT_EQ(GetProcAddress(hinst, "FIRSTPROC"), &First);
    EXPECT_EQ(GetProcAddress(hinst, "firstproc"), &First);
    EXPECT_EQ(GetProcAddress(hinst, "SECONDPROC"), &Second);
    EXPECT_EQ(GetProcAddress(hinst, MAKEINTRESOURCE(1)), &First);
    EXPECT_EQ(GetProcAddress(hinst, MAKEINTRESOURCE(5)), &Second);
    // Ordinal 2 falls into the gap between the exports and must not be taken for the second entry.
    EXPECT_EQ(GetProcAddress(hinst, MAKEINTRESOURCE(2)), nullptr);
    EXPECT_EQ(GetProcAddress(hinst, MAKEINTRESOURCE(0)), nullptr);
    EXPECT_EQ(GetProcAddress(hinst, "FIRST"), nullptr);
    EXPECT_EQ(GetProcAddress(hinst, "RegisterPenApp"), nullptr);
    // What the saver asks when Pen Windows is absent.
    EXPECT_EQ(GetProcAddress(0, "RegisterPenApp"), nullptr);
    HINSTANCE other = nubo::ModuleRegister(&kOther);
    EXPECT_EQ(GetProcAddress(other, "FIRSTPROC"), nullptr) << "a module without exports";
    nubo::ModuleUnregister(other);
}

TEST_F(Services, ProcInstancesAreCountedUntilFreed) {
    FARPROC a = MakeProcInstance(&First, hinst);
    FARPROC b = MakeProcInstance(&First, hinst);
    FARPROC c = MakeProcInstance(&Second, hinst);
    // The instance is the procedure's own address, so a and b are equal and the count has to be
    // kept per address: two for First and one for Second.
    EXPECT_EQ(a, &First);
    EXPECT_EQ(b, &First);
    EXPECT_EQ(c, &Second);
    EXPECT_EQ(nubo::ProcInstanceLiveCount(), 3u);
    FreeProcInstance(a);
    FreeProcInstance(c);
    EXPECT_EQ(nubo::ProcInstanceLiveCount(), 1u);
    // Second has no instance left, so this call must not take away the one that b still holds on
    // First.
    FreeProcInstance(c);  // freed twice: not counted again
    FreeProcInstance(nullptr);
    EXPECT_EQ(nubo::ProcInstanceLiveCount(), 1u);
    FreeProcInstance(b);
    EXPECT_EQ(nubo::ProcInstanceLiveCount(), 0u);

    EXPECT_EQ(MakeProcInstance(nullptr, hinst), nullptr);
    // The failed call must leave the count alone, and the next call works again because only one
    // failure was armed.
    nubo::FailNth("MakeProcInstance", 1);
    EXPECT_EQ(MakeProcInstance(&First, hinst), nullptr);
    EXPECT_EQ(nubo::ProcInstanceLiveCount(), 0u) << "a failed instance is not counted";
    FARPROC d = MakeProcInstance(&First, hinst);
    EXPECT_EQ(d, &First);
    FreeProcInstance(d);
}

}  // namespace
