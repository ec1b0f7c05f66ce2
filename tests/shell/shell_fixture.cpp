/*
 * Builds a resource module in memory, runs the platform over it for the length of one test, and
 * keeps the process-wide records that tests compare afterwards. Strings and bitmaps are first made
 * as raw bytes, then tied to resource entries, and only then registered. The base class prepares
 * the directory, environment and globals before the platform starts, and undoes them in the
 * opposite order. Wrappers in the test binaries write to the call log and the name counters; both
 * are static, so each SetUp empties them before its test begins.
 */
#include "tests/shell/shell_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>

#include "platform/kernel/module.h"
#include "platform/user/user.h"

#include "cc/globals.h"
#include "nubo/nubo.h"
#include "scrnsave/scrnsave.h"

#include <windows.h>

namespace shelltest {

// ---- the fixture module ----

namespace {

// clang-format off
const char* const kStrings[10] = {
    "PWProtected",
    "control.ini",
    "ScreenSaver",
    "Password",
    "The values for New Password and Retype New Password do not match.\n\nTry again.",
    "Change Password",
    "The value for Old Password is not correct.\n\nCheck your screen-saver password, and then try again.",
    "Screen Saver.Nubo",
    "Not enough memory to start Help.\n\nQuit one or more applications to increase available memory, and then "
    "try again.",
    "control.hlp",
};
// clang-format on

void Put16(std::vector<BYTE>& v, unsigned x) {
    // Low byte first, as bitmap files need it; the casts drop anything above 16 bits, so a larger
    // x is cut without notice.
    v.push_back(static_cast<BYTE>(x));
    v.push_back(static_cast<BYTE>(x >> 8));
}
void Put32(std::vector<BYTE>& v, uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

// A bitmap file image, bottom-up; row(y) gives the packed bytes of row y
// counted from the top.
template <class RowFn>
std::vector<BYTE> BitmapFile(int cx, int cy, int bits, const std::vector<uint32_t>& colours, RowFn row) {
    // Bitmap rows are padded to whole 32-bit units. A picture 8 pixels wide at 4 bits fills one
    // unit, (32 + 31) / 32 = 1, so 4 bytes; at 1 bit the unit is mostly padding but still takes 4.
    const int stride = ((cx * bits + 31) / 32) * 4;
    // The pixels follow the 14-byte file header, the 40-byte info header and 4 bytes per colour:
    // 118 for sixteen colours, 62 for two.
    const uint32_t offBits = 14 + 40 + static_cast<uint32_t>(colours.size()) * 4;
    const uint32_t sizeImage = static_cast<uint32_t>(stride * cy);
    std::vector<BYTE> v;
    // Written low byte first, this gives the letters BM that open a bitmap file.
    Put16(v, 0x4D42);
    Put32(v, offBits + sizeImage);
    Put16(v, 0);
    Put16(v, 0);
    Put32(v, offBits);
    Put32(v, 40);
    Put32(v, static_cast<uint32_t>(cx));
    // A positive height says that the rows are stored from the bottom up, which is why the loop
    // below counts y down.
    Put32(v, static_cast<uint32_t>(cy));
    Put16(v, 1);
    Put16(v, static_cast<unsigned>(bits));
    Put32(v, 0);
    Put32(v, sizeImage);
    Put32(v, 0);
    Put32(v, 0);
    Put32(v, static_cast<uint32_t>(colours.size()));
    Put32(v, 0);
    for (uint32_t c : colours) {  // 0x00RRGGBB to RGBQUAD
        v.push_back(static_cast<BYTE>(c));
        v.push_back(static_cast<BYTE>(c >> 8));
        v.push_back(static_cast<BYTE>(c >> 16));
        v.push_back(0);
    }
    for (int y = cy - 1; y >= 0; y--) {
        std::vector<BYTE> r = row(y);
        // A row callback may return just its packed bytes; this pads them with zeros to the
        // stride. A row that is too long would be cut here, so the image always matches sizeImage.
        r.resize(static_cast<std::size_t>(stride), 0);
        v.insert(v.end(), r.begin(), r.end());
    }
    return v;
}

const std::vector<uint32_t> kVga16 = {0x000000, 0xBF0000, 0x00BF00, 0xBFBF00, 0x0000BF, 0xBF00BF, 0x00BFBF, 0xC0C0C0,
                                      0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
const std::vector<uint32_t> kMono = {0x000000, 0xFFFFFF};

// Two pixels share a byte, so the colour index goes into both halves. Frame 305 gives 1 + 305 % 15
// = 6 and bytes of 0x66. The index runs from 1 to 15, so no frame uses entry 0, the black one.
std::vector<BYTE> FramePicture(int id) {
    const BYTE c = static_cast<BYTE>(1 + id % 15);
    return BitmapFile(kPicSide, kPicSide, 4, kVga16,
                      [&](int) { return std::vector<BYTE>(kPicSide / 2, static_cast<BYTE>((c << 4) | c)); });
}

std::vector<BYTE> MonoPicture(int cx, int cy, bool markShape) {
    return BitmapFile(cx, cy, 1, kMono, [&](int y) {
        std::vector<BYTE> r(static_cast<std::size_t>((cx + 7) / 8), 0);
        // The highest bit is the leftmost pixel, so 0xF0 sets the first four pixels to colour 1,
        // white. Since y counts from the top, rows 0 to 3 form the upper-left square.
        if (markShape && y < 4) r[0] = 0xF0;
        return r;
    });
}

// One registered module's data; kept alive until the process ends.
struct FixtureData {
    // Entry i of resources describes blob i; AddResource is what keeps the two in step.
    std::vector<std::vector<BYTE>> blobs;
    std::vector<nubo::ResourceEntry> resources;
    nubo::ModuleImage image{};
};

// Leaves the entry's data and size at zero; RegisterFixtureModule fills them in once the whole
// list is built. An entry is found by type name when typeName is given, and otherwise carries a
// numeric type.
void AddResource(FixtureData& d, const char* typeName, WORD typeId, WORD id, std::vector<BYTE> bytes) {
    d.blobs.push_back(std::move(bytes));
    nubo::ResourceEntry e{};
    e.typeName = typeName;
    e.typeId = typeId;
    e.name = nullptr;
    e.id = id;
    d.resources.push_back(e);
}

// A string table block holds sixteen consecutive ids, each stored as a length byte and its
// characters without a terminator. Block 63 covers 992 to 1007 and block 64 covers 1008 to 1023.
// Ids outside the saver's ten still need their zero length byte, or the later strings would shift
// to wrong ids. A text must stay below 256 characters to fit the length.
std::vector<BYTE> StringBlock(WORD block) {
    std::vector<BYTE> v;
    for (int i = 0; i < 16; i++) {
        const int id = (block - 1) * 16 + i;
        const char* s = (id >= 1000 && id <= 1009) ? kStrings[id - 1000] : "";
        const std::size_t n = std::strlen(s);
        v.push_back(static_cast<BYTE>(n));
        v.insert(v.end(), s, s + n);
    }
    return v;
}

}  // namespace

HINSTANCE RegisterFixtureModule(const ModuleOptions& options) {
    // Each call adds an entry that is never removed, even after the module is unregistered. The
    // entries are held by pointer, so growth of this vector does not move an image that has been
    // registered.
    static std::vector<std::unique_ptr<FixtureData>> modules;
    auto d = std::make_unique<FixtureData>();
    if (options.strings) {
        // The ten ids straddle a block boundary: 1000 / 16 + 1 = 63 and 1009 / 16 + 1 = 64, so
        // both blocks are needed.
        AddResource(*d, nullptr, 6, 1000 / 16 + 1, StringBlock(1000 / 16 + 1));
        AddResource(*d, nullptr, 6, 1009 / 16 + 1, StringBlock(1009 / 16 + 1));
    }
    if (options.pictures) {
        for (int id = 300; id <= 343; id++) AddResource(*d, "DIB", 0, static_cast<WORD>(id), FramePicture(id));
        for (int id = 400; id <= 443; id++) {
            // A mask's id is its frame's id plus 100. With badMaskFrame 305, mask 405 becomes 16 x
            // 16 beside an 8 x 8 frame; the default 0 matches no mask.
            const int side = (id - 100 == options.badMaskFrame) ? kPicSide * 2 : kPicSide;
            AddResource(*d, "DIB", 0, static_cast<WORD>(id), MonoPicture(side, side, false));
        }
        for (int id = 500; id <= 507; id++)
            AddResource(*d, "DIB", 0, static_cast<WORD>(id), MonoPicture(kPicSide, kPicSide, true));
    }
    for (std::size_t i = 0; i < d->resources.size(); i++) {
        d->resources[i].data = d->blobs[i].data();
        d->resources[i].size = static_cast<DWORD>(d->blobs[i].size());
    }
    d->image.name = "SHELLFIX";
    d->image.description = "SCRNSAVE :Nubo";
    d->image.exeType = "WINDOWS";
    d->image.heapSize = 4000;
    d->image.stackSize = 8192;
    d->image.resources = d->resources.data();
    d->image.resourceCount = d->resources.size();
    d->image.exports = nullptr;
    d->image.exportCount = 0;
    HINSTANCE h = nubo::ModuleRegister(&d->image);
    modules.push_back(std::move(d));
    return h;
}

// ---- the test base ----

void ShellTest::SetUp() {
    // A writable array, because mkdtemp replaces the X characters in place with the name it chose.
    char tmpl[] = "/tmp/nubo-shell-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    setenv("NUBO_WINDIR", dir_.c_str(), 1);
    Log().clear();
    ClearWrappedCalls();
    // The globals outlive a test, so they are cleared before Start can run any platform code.
    ResetSaverGlobals();
    if (startInSetUp_) Start();
}

// Needed before MakeWindow, which takes its instance from hInst_. started_ is set last and tells
// TearDown that there is a platform to stop.
void ShellTest::Start(const ModuleOptions& options) {
    nubo::PlatformStart(backend_);
    hInst_ = RegisterFixtureModule(options);
    started_ = true;
}

void ShellTest::TearDown() {
    if (started_) {
        // The low-memory copies go back while the platform is still running, newest first.
        for (auto it = low_.rbegin(); it != low_.rend(); ++it) nubo::UserLowFree(*it);
        low_.clear();
        nubo::ModuleUnregister(hInst_);
        nubo::PlatformStop();
        started_ = false;
    }
    unsetenv("NUBO_WINDIR");
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of TearDown.
    std::filesystem::remove_all(dir_, ec);
}

void ShellTest::WriteIni(const std::string& text) const {
    std::ofstream f(IniPath(), std::ios::binary | std::ios::trunc);
    f << text;
}

// A missing file reads as an empty string, so a test cannot tell it from an empty file by this
// alone.
std::string ShellTest::ReadIni() const {
    std::ifstream f(IniPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The copy is a snapshot: later changes to msg do not reach it. It stays valid until TearDown,
// which frees it.
LPARAM ShellTest::LowMsg(const MSG& msg) {
    void* p = nubo::UserLowAlloc(sizeof(MSG));
    std::memcpy(p, &msg, sizeof(MSG));
    low_.push_back(p);
    return nubo::UserLParamFromPointer(p);
}

HWND ShellTest::MakeWindow(WNDPROC proc, DWORD style, int cx, int cy, HWND parent) {
    if (!proc) proc = DefWindowProc;
    // The class name carries the procedure's address, so windows with the same procedure share a
    // class and different procedures never collide.
    const std::string name = "ShellTest" + std::to_string(reinterpret_cast<uintptr_t>(proc));
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = hInst_;
    wc.lpszClassName = name.c_str();
    RegisterClass(&wc);  // the second time it fails: the class is there already
    return CreateWindowEx(0, name.c_str(), "", style, 0, 0, cx, cy, parent, 0, hInst_, nullptr);
}

// ---- the call log ----

const char* WhoName(Who who) {
    switch (who) {
    case Who::DefWindowProc: return "DefWindowProc";
    case Who::DefScreenSaverProc: return "DefScreenSaverProc";
    case Who::Gate: return "fnGetPassword";
    case Who::KillTimer: return "KillTimer";
    case Who::ShowCell: return "ShowCell";
    case Who::DrawDIB: return "DrawDIB";
    case Who::FillRect: return "FillRect";
    case Who::Advance: return "AdvanceCreature";
    case Who::Other: return "other";
    }
    // Reached only by a value outside the enumeration. The switch has no default, which lets a
    // compiler warn when a new enumerator lacks a name.
    return "?";
}

std::vector<Call>& Log() {
    static std::vector<Call> log;
    return log;
}

void Record(Who who, UINT msg, LONG a, LONG b, LONG c, std::string text) {
    // Entries are kept in call order, which is the order LogMatches compares.
    Log().push_back(Call{who, msg, a, b, c, std::move(text)});
}

namespace {

std::map<std::string, int>& WrapCounts() {
    static std::map<std::string, int> counts;
    return counts;
}

}  // namespace

void CountWrapped(const char* name) { WrapCounts()[name]++; }

// Looks the name up with find, since indexing the map would add an entry for a name that was never
// counted.
int WrappedCalls(const std::string& name) {
    auto it = WrapCounts().find(name);
    return it == WrapCounts().end() ? 0 : it->second;
}

void ClearWrappedCalls() { WrapCounts().clear(); }

std::vector<std::string> SplitNames(const char* commaSeparated) {
    std::vector<std::string> names;
    std::string name;
    for (const char* p = commaSeparated;; p++) {
        // The terminator ends a name just as a comma does, so the last one is not lost. Empty
        // names are dropped: "A,,B," gives A and B. Spaces are kept as part of a name.
        if (*p == ',' || *p == '\0') {
            if (!name.empty()) names.push_back(name);
            name.clear();
            if (!*p) break;
        } else {
            name += *p;
        }
    }
    return names;
}

std::string MsgName(UINT msg) {
    // clang-format off
    static const std::pair<UINT, const char*> names[] = {
        {WM_CREATE, "WM_CREATE"},         {WM_DESTROY, "WM_DESTROY"},       {WM_ACTIVATE, "WM_ACTIVATE"},
        {WM_SETFOCUS, "WM_SETFOCUS"},     {WM_KILLFOCUS, "WM_KILLFOCUS"},   {WM_PAINT, "WM_PAINT"},
        {WM_CLOSE, "WM_CLOSE"},           {WM_ERASEBKGND, "WM_ERASEBKGND"}, {WM_ACTIVATEAPP, "WM_ACTIVATEAPP"},
        {WM_SETCURSOR, "WM_SETCURSOR"},   {WM_NCACTIVATE, "WM_NCACTIVATE"}, {WM_KEYDOWN, "WM_KEYDOWN"},
        {WM_KEYUP, "WM_KEYUP"},           {WM_CHAR, "WM_CHAR"},             {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
        {WM_SYSKEYUP, "WM_SYSKEYUP"},     {WM_SYSCOMMAND, "WM_SYSCOMMAND"}, {WM_TIMER, "WM_TIMER"},
        {WM_MOUSEMOVE, "WM_MOUSEMOVE"},   {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"}, {WM_LBUTTONUP, "WM_LBUTTONUP"},
        {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"}, {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"}, {WM_RBUTTONUP, "WM_RBUTTONUP"},
        {WM_MBUTTONDOWN, "WM_MBUTTONDOWN"}, {WM_MBUTTONUP, "WM_MBUTTONUP"}, {WM_NCCREATE, "WM_NCCREATE"},
        {WM_NCDESTROY, "WM_NCDESTROY"},   {WM_SHOWWINDOW, "WM_SHOWWINDOW"}, {WM_SYSCHAR, "WM_SYSCHAR"},
        {WM_RBUTTONDBLCLK, "WM_RBUTTONDBLCLK"}, {WM_MBUTTONDBLCLK, "WM_MBUTTONDBLCLK"},
    };
    // clang-format on
    for (auto& n : names)
        if (n.first == msg) return n.second;
    // Messages outside the table show as hexadecimal, for example 0x0400. The buffer also has room
    // for all eight digits of a 32-bit value.
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", msg);
    return buf;
}

namespace {

std::string Describe(const Call& c) {
    std::ostringstream s;
    s << WhoName(c.who);
    if (c.msg) s << " " << MsgName(c.msg);
    s << " a=" << c.a << " b=" << c.b << " c=" << c.c;
    if (!c.text.empty()) s << " (" << c.text << ")";
    return s.str();
}

// Values that the row does not check print as a star, so a reader of a mismatch can see which ones
// could have caused it.
std::string Describe(const Expect& e) {
    std::ostringstream s;
    s << WhoName(e.who);
    if (e.msg) s << " " << MsgName(e.msg);
    s << " a=";
    if (e.checkA)
        s << e.a;
    else
        s << "*";
    s << " b=";
    if (e.checkB)
        s << e.b;
    else
        s << "*";
    s << " c=";
    if (e.checkC)
        s << e.c;
    else
        s << "*";
    return s.str();
}

// who and msg are always compared, so an expected msg of 0 is no wildcard: it matches only a call
// logged without a message. The text of a call is never compared.
bool Same(const Expect& e, const Call& c) {
    return e.who == c.who && e.msg == c.msg && (!e.checkA || e.a == c.a) && (!e.checkB || e.b == c.b) &&
           (!e.checkC || e.c == c.c);
}

}  // namespace

::testing::AssertionResult LogMatches(const std::vector<Expect>& expected, const std::vector<Call>& got) {
    bool ok = expected.size() == got.size();
    for (std::size_t i = 0; ok && i < expected.size(); i++) ok = Same(expected[i], got[i]);
    if (ok) return ::testing::AssertionSuccess();
    std::ostringstream s;
    s << "call sequences differ\n";
    const std::size_t n = expected.size() > got.size() ? expected.size() : got.size();
    // Runs to the longer length so that missing and surplus calls show as "(nothing)". Rows are
    // paired by position and not realigned, so one missing call can mark all the rows after it.
    for (std::size_t i = 0; i < n; i++) {
        const bool same = i < expected.size() && i < got.size() && Same(expected[i], got[i]);
        s << (same ? "   " : " ! ") << i << ": expected "
          << (i < expected.size() ? Describe(expected[i]) : std::string("(nothing)")) << "\n"
          << "      got      " << (i < got.size() ? Describe(got[i]) : std::string("(nothing)")) << "\n";
    }
    return ::testing::AssertionFailure() << s.str();
}

}  // namespace shelltest
