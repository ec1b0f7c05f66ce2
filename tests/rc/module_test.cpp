// Modules compiled by the build: a fixture module with pictures, an icon, a
// dialog and exports, and the saver's own resources.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/kernel/handles.h"
#include "platform/kernel/module.h"
#include "tests/rc/fixture/fixture_procs.h"

namespace nubo {
// FixtureResourcesOnly compares these two images directly: they agree on resources, but only the
// first one has exports.
extern const ModuleImage g_moduleFixture;
extern const ModuleImage g_moduleFixtureResources;
}  // namespace nubo

// The results 42 and 7 are markers: calling through a looked-up pointer and getting the right one
// proves which function was found. PlainProc returns nothing, so its export is checked by address
// instead.
LRESULT FAR PASCAL FixtureProc(HWND, UINT, WPARAM, LPARAM) { return 42; }
int FAR PASCAL fixtureOther(void) { return 7; }
void PlainProc(int) {}

namespace {

using nubo::Kind;

// Binary mode keeps every byte as stored. A file that cannot be opened reads as an empty string,
// so callers check a size or a prefix before they rely on a comparison.
std::string FileIn(const char* dir, const char* name) {
    std::ifstream in(std::string(dir) + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string FixtureFile(const char* name) { return FileIn(RC_FIXTURE_DIR, name); }

// The bytes of a resource as the program gets them.
std::string Load(HINSTANCE hinst, LPCSTR name, LPCSTR type) {
    HRSRC hr = FindResource(hinst, name, type);
    // Failures come back as marker text, so a failed comparison shows which step went wrong.
    if (!hr) return "<not found>";
    HGLOBAL h = LoadResource(hinst, hr);
    const char* p = static_cast<const char*>(LockResource(h));
    // The length comes from SizeofResource because the data may hold zero bytes. The copy is made
    // before FreeResource, after which p must not be used.
    std::string bytes = p ? std::string(p, SizeofResource(hinst, hr)) : "<not locked>";
    FreeResource(h);
    return bytes;
}

class FixtureModule : public ::testing::Test {
protected:
    void SetUp() override { hinst = nubo::ModuleRegister(&nubo::g_moduleFixture); }
    void TearDown() override {
        // The counts are read after unregistering, so a test that leaves a loaded resource or
        // another counted handle alive fails here even if its own checks passed.
        nubo::ModuleUnregister(hinst);
        EXPECT_EQ(nubo::HandleLiveCount(Kind::Resource), 0u);
        EXPECT_EQ(nubo::HandleLiveTotal(), 0u);
    }
    HINSTANCE hinst = 0;
};

TEST_F(FixtureModule, PicturesAreTheFilesByteForByte) {
    const std::string one = FixtureFile("tiny1.bmp"), four = FixtureFile("tiny4.bmp");
    ASSERT_EQ(one.size(), 70u);
    ASSERT_EQ(four.size(), 130u);
    // The same lookup is done three ways: by integer, by "#301" text that stands for the number
    // 301, and by name with the type in another letter case.
    EXPECT_EQ(Load(hinst, MAKEINTRESOURCE(300), "DIB"), one);
    EXPECT_EQ(Load(hinst, "#301", "DIB"), four);
    EXPECT_EQ(Load(hinst, "logo", "Dib"), four);
    // RT_BITMAP is a predefined numeric type and "DIB" a named one, so id 300 under one is not
    // found under the other.
    EXPECT_EQ(FindResource(hinst, MAKEINTRESOURCE(300), RT_BITMAP), 0);
    EXPECT_EQ(FindResource(hinst, MAKEINTRESOURCE(302), "DIB"), 0);
    const std::string all = FixtureFile("allbytes.bin");
    ASSERT_EQ(all.size(), 256u * 2 + 13);
    EXPECT_EQ(Load(hinst, MAKEINTRESOURCE(1), "RawData"), all);
}

TEST_F(FixtureModule, IconGroupNamesItsImages) {
    const std::string ico = FixtureFile("tiny.ico");
    std::string group = Load(hinst, MAKEINTRESOURCE(100), RT_GROUP_ICON);
    // A group is a 6-byte header and 14 bytes for each image, here 34 bytes.
    ASSERT_EQ(group.size(), 6u + 2u * 14u);
    // Reads a little-endian 16-bit value. The casts stop bytes of 0x80 and above from being
    // sign-extended: bytes 64 00 (hex) give 100.
    auto word = [&](std::size_t at) {
        return static_cast<uint8_t>(group[at]) | static_cast<uint8_t>(group[at + 1]) << 8;
    };
    EXPECT_EQ(word(4), 2);
    for (int i = 0; i < 2; ++i) {
        std::size_t e = 6 + 14 * static_cast<std::size_t>(i);
        EXPECT_EQ(static_cast<uint8_t>(group[e]), 16) << "width";
        EXPECT_EQ(word(e + 6), i == 0 ? 4 : 1) << "bits per pixel";
        // The image the directory names is the file's image.
        std::string image = Load(hinst, MAKEINTRESOURCE(word(e + 12)), RT_ICON);
        // Entries in the .ico file take 16 bytes, because they end in a 4-byte file offset where
        // the group has a 2-byte resource id. The second entry is therefore at 22 in the file and
        // at 20 in the group.
        std::size_t fileEntry = 6 + 16 * static_cast<std::size_t>(i);
        // Only the low 16 bits of the offset are read, so the fixture icon must keep its images
        // below 65536 bytes.
        uint32_t offset = static_cast<uint8_t>(ico[fileEntry + 12]) | static_cast<uint8_t>(ico[fileEntry + 13]) << 8;
        EXPECT_EQ(image, ico.substr(offset, image.size()));
        EXPECT_EQ(image.size(), static_cast<std::size_t>(word(e + 8)));
    }
}

TEST_F(FixtureModule, DialogTemplate) {
    std::string t = Load(hinst, MAKEINTRESOURCE(2003), RT_DIALOG);
    DWORD style;
    std::memcpy(&style, t.data(), 4);
    EXPECT_EQ(style, static_cast<DWORD>(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT));
    EXPECT_EQ(t[4], 4) << "four controls";
    // Menu, class, caption, point size, face.
    EXPECT_EQ(t.substr(13, 3 + 8), std::string("\0\0Fixture\0", 10) + "\x08");
    // 0x80 is the button class and the caption follows it. The explicit length 8 keeps the closing
    // zero in the search.
    EXPECT_NE(t.find(std::string("\x80&Clear\0", 8)), std::string::npos);
    // 0x82 is the static class; 0xff announces a number instead of text, and 64 00 is 100 in
    // little-endian order.
    EXPECT_NE(t.find(std::string("\x82\xff\x64\x00", 4)), std::string::npos) << "the icon control names icon 100";
}

TEST_F(FixtureModule, StringsFromHeaderDefines) {
    char buf[64];
    EXPECT_EQ(LoadString(hinst, 16, buf, sizeof buf), 12);
    EXPECT_STREQ(buf, "Hello, world");
    EXPECT_EQ(LoadString(hinst, 17, buf, sizeof buf), 12);
    EXPECT_STREQ(buf, "say \"hi\"\tnow");
    // 0xFFFF is the highest possible string id. Id 18 below shares a block of 16 with ids 16 and
    // 17 but has no text, so it gives 0.
    EXPECT_EQ(LoadString(hinst, 0xFFFF, buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "last");
    EXPECT_EQ(LoadString(hinst, 18, buf, sizeof buf), 0);
}

TEST_F(FixtureModule, DefinitionAndExports) {
    const nubo::ModuleImage* img = nubo::ModuleImageOf(hinst);
    EXPECT_STREQ(img->name, "FIXTURE");
    EXPECT_STREQ(img->description, "It's a \"fixture\" \\ ?\?= module");
    EXPECT_STREQ(img->exeType, "WINDOWS");
    EXPECT_EQ(img->heapSize, 1024);
    EXPECT_EQ(img->stackSize, 0x2000);
    EXPECT_EQ(GetModuleHandle("Fixture"), hinst);

    FARPROC p = GetProcAddress(hinst, "fixtureproc");
    ASSERT_NE(p, nullptr);
    // The pointer must be cast back to the function's real type before the call; the detour
    // through void (*)() changes only the type.
    EXPECT_EQ(reinterpret_cast<WNDPROC>(reinterpret_cast<void (*)()>(p))(0, 0, 0, 0), 42);
    EXPECT_EQ(GetProcAddress(hinst, MAKEINTRESOURCE(3)), p);
    FARPROC other = GetProcAddress(hinst, "OTHERENTRY");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other(), 7);
    EXPECT_EQ(GetProcAddress(hinst, MAKEINTRESOURCE(1)), other) << "first free ordinal";
    EXPECT_EQ(GetProcAddress(hinst, MAKEINTRESOURCE(2)),
              reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&PlainProc)));
    // Name lookup ignores case, so a match on the internal name would have succeeded here.
    EXPECT_EQ(GetProcAddress(hinst, "fixtureOther"), nullptr) << "found by export name, not by internal name";
}

TEST(FixtureResourcesOnly, SameResourcesWithoutExports) {
    const nubo::ModuleImage& a = nubo::g_moduleFixture;
    const nubo::ModuleImage& b = nubo::g_moduleFixtureResources;
    EXPECT_EQ(a.resources, b.resources);
    EXPECT_EQ(a.resourceCount, b.resourceCount);
    EXPECT_EQ(b.exportCount, 0u);
    EXPECT_EQ(a.exportCount, 3u);
}

// ---- the saver's own resources ----

class NuboResources : public ::testing::Test {
protected:
    void SetUp() override { hinst = nubo::ModuleRegister(&nubo::g_moduleNuboResources); }
    void TearDown() override { nubo::ModuleUnregister(hinst); }
    HINSTANCE hinst = 0;
};

TEST_F(NuboResources, TheTenStringsWordForWord) {
    struct Case {
        UINT id;
        int cb;  // the maximum the saver gives
        const char* text;
    };
    const Case cases[] = {
        {1000, 22, "PWProtected"},
        {1001, 13, "control.ini"},
        {1002, 22, "ScreenSaver"},
        {1003, 16, "Password"},
        {1004, 255, "The values for New Password and Retype New Password do not match.\n\nTry again."},
        {1005, 30, "Change Password"},
        {1006, 255,
         "The value for Old Password is not correct.\n\nCheck your screen-saver password, and then try again."},
        {1007, 40, "Screen Saver.Nubo"},
        {1008, 255,
         "Not enough memory to start Help.\n\nQuit one or more applications to increase available memory, and then "
         "try again."},
        {1009, 13, "control.hlp"},
    };
    for (const Case& c : cases) {
        char buf[256];
        // The '#' filling makes a missing terminator show up in the comparison.
        std::memset(buf, '#', sizeof buf);
        int n = LoadString(hinst, c.id, buf, c.cb);
        // Comparing the full text is what catches a string cut to cb - 1 characters.
        EXPECT_STREQ(buf, c.text) << c.id;
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.text))) << c.id;
        EXPECT_LT(n, c.cb) << c.id << " must fit its buffer";
    }
    char buf[256];
    EXPECT_EQ(LoadString(hinst, 1008, buf, sizeof buf), 113);
    // Ids 999 and 1010 lie just outside the range but in the same blocks of 16 as real strings, so
    // empty slots must give 0.
    EXPECT_EQ(LoadString(hinst, 999, buf, sizeof buf), 0);
    EXPECT_EQ(LoadString(hinst, 1010, buf, sizeof buf), 0);
}

TEST_F(NuboResources, TruncationKeepsTheStart) {
    char buf[16];
    // The size counts the terminator: 10 leaves room for the 9 characters of "The value".
    EXPECT_EQ(LoadString(hinst, 1004, buf, 10), 9);
    EXPECT_STREQ(buf, "The value");
    EXPECT_EQ(LoadString(hinst, 1007, buf, 7), 6);
    EXPECT_STREQ(buf, "Screen");
}

TEST_F(NuboResources, PicturesAndIconAreFoundByNumber) {
    std::vector<int> ids;
    for (int first : {300, 400})
        for (int i = 0; i < 44; ++i) ids.push_back(first + i);
    for (int i = 0; i < 8; ++i) ids.push_back(500 + i);
    for (int id : ids) {
        std::string bytes = Load(hinst, MAKEINTRESOURCE(id), "DIB");
        // Load's marker texts are far shorter than 62 bytes, so a missing picture stops the test
        // here with its id.
        ASSERT_GE(bytes.size(), 62u) << id;
        EXPECT_EQ(bytes.substr(0, 2), "BM") << id;
    }
    EXPECT_EQ(FindResource(hinst, MAKEINTRESOURCE(344), "DIB"), 0);

    // One 32 x 32 picture in 16 colours.
    std::string group = Load(hinst, MAKEINTRESOURCE(100), RT_GROUP_ICON);
    ASSERT_EQ(group.size(), 6u + 14u);
    EXPECT_EQ(static_cast<uint8_t>(group[6]), 32);
    EXPECT_EQ(static_cast<uint8_t>(group[7]), 32);
    EXPECT_EQ(static_cast<uint8_t>(group[8]), 16);
    EXPECT_EQ(static_cast<uint8_t>(group[12]), 4) << "bits per pixel";
    // The image's id is taken from the directory entry, which starts at 6 and holds the id at its
    // offset 12.
    WORD iconId = static_cast<WORD>(static_cast<uint8_t>(group[18]) | static_cast<uint8_t>(group[19]) << 8);
    std::string image = Load(hinst, MAKEINTRESOURCE(iconId), RT_ICON);
    ASSERT_GE(image.size(), 40u);
    BITMAPINFOHEADER bih;
    std::memcpy(&bih, image.data(), sizeof bih);
    EXPECT_EQ(bih.biWidth, 32);
    // An icon's header counts the colour rows and the mask rows together: 32 + 32.
    EXPECT_EQ(bih.biHeight, 64) << "image and mask";
    EXPECT_EQ(bih.biBitCount, 4);
}

// The help file WinHelp shows is the module's, as saver/res holds it, found
// by the name the string table gives it.
TEST_F(NuboResources, HelpFileIsTheFileByteForByte) {
    std::string file = FileIn(NUBO_SAVER_RES_DIR, "control.hlp");
    // Searching backwards from position 0 can only match at the start, so this is a prefix test,
    // and an unreadable file fails it.
    ASSERT_EQ(file.rfind("# control.hlp", 0), 0u);
    EXPECT_EQ(Load(hinst, "control.hlp", "HELPFILE"), file);
    EXPECT_EQ(Load(hinst, "CONTROL.HLP", "helpfile"), file) << "names and types ignore case";
    EXPECT_EQ(FindResource(hinst, "other.hlp", "HELPFILE"), 0);
}

TEST_F(NuboResources, ModuleDefinition) {
    const nubo::ModuleImage& m = nubo::g_moduleNuboResources;
    EXPECT_STREQ(m.name, "NUBO");
    EXPECT_STREQ(m.description, "SCRNSAVE :Nubo");
    EXPECT_STREQ(m.exeType, "WINDOWS");
    EXPECT_EQ(m.heapSize, 4000);
    EXPECT_EQ(m.stackSize, 8192);
    // The module is registered as "NUBO"; the lookup ignores case.
    EXPECT_EQ(GetModuleHandle("nubo"), hinst);
}

}  // namespace
