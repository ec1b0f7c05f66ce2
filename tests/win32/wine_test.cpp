// nubo.scr, the Windows build of the saver, under Wine, for each architecture:
// what a user of Windows' Screen Saver Settings does with it.  It runs and
// draws, ends on input, keeps its settings and password, asks for the
// password, previews in a window of another program, runs once at a time,
// and is a file Windows can install (what it imports, its name, its manifest).

#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

#include "runner.h"
#include "tests/support/skip.h"
#include "wine.h"

using namespace win32e2e;

namespace {

constexpr uint32_t kDesktop = 0x336699;
constexpr int kStartMs = 30000;  // a Wine program's first start in a prefix takes seconds
constexpr int kDrawMs = 5000;

// The colours of the creature's 44 frames, black and white left out: white is
// the marks' colour on black, and black the screen's.
const std::set<uint32_t>& CreatureColours() {
    static const std::set<uint32_t> colours = [] {
        std::set<uint32_t> c;
        for (int id = 300; id < 344; ++id) {
            e2e::Picture pic;
            if (e2e::ReadBmp(std::string(NUBO_SOURCE_DIR) + "/saver/res/dib/" + std::to_string(id) + ".bmp", &pic))
                c.insert(pic.px.begin(), pic.px.end());
        }
        c.erase(0x000000);
        c.erase(0xFFFFFF);
        return c;
    }();
    return colours;
}

// How a picture of the screen is made up.
struct Census {
    size_t total = 0, background = 0, creature = 0;
    std::set<uint32_t> creatureColours;
};

Census CensusOf(const std::vector<uint32_t>& px, uint32_t background) {
    Census c;
    c.total = px.size();
    for (uint32_t p : px) {
        if (p == background) ++c.background;
        if (CreatureColours().count(p)) {
            ++c.creature;
            c.creatureColours.insert(p);
        }
    }
    return c;
}

// The creature shows when some hundreds of its pixels in several of its
// colours are on the screen, and the rest is mostly the background.
bool CreatureOn(const Census& c) {
    return c.creature >= 300 && c.creatureColours.size() >= 3 && c.background * 2 >= c.total;
}

class Windows : public ::testing::TestWithParam<Arch> {
protected:
    void SetUp() override {
        Wine& wine = Wine::Get();
        if (!wine.ok()) NUBO_SKIP_WITHOUT(wine.why());
        std::string why = wine.WhyNot(GetParam());
        if (!why.empty()) NUBO_SKIP_WITHOUT(why);
        wine.X().PaintRoot(kDesktop);
        wine.Xdotool("mousemove 400 300");
        // Each case starts from settings of its own.
        std::remove(wine.SettingsFile().c_str());
    }
    Wine& W() { return Wine::Get(); }
    std::string Scr() { return GetParam().scr; }
    std::string Shot(const std::string& what) { return std::string(GetParam().name) + "-" + what; }
    void Settings(const std::string& text) {
        std::string path = W().SettingsFile();
        std::system(("mkdir -p '" + path.substr(0, path.rfind('/')) + "'").c_str());
        ASSERT_TRUE(e2e::WriteFile(path, text));
    }
    std::vector<uint32_t> Screen() { return W().X().Grab(0, 0, Wine::kCx, Wine::kCy); }

    // nubo.scr /s, up and drawing: the creature on the background expected.
    Program StartSaver(uint32_t background = 0x000000) {
        Program saver = W().Start(Scr(), {"/s"});
        EXPECT_TRUE(x11e2e::WaitFor([&] { return W().SaverCovers() || !saver.Running(); }, kStartMs))
            << "no window of nubo.scr covers the screen";
        std::vector<uint32_t> px;
        bool drawn = x11e2e::WaitFor(
            [&] {
                px = Screen();
                return CreatureOn(CensusOf(px, background));
            },
            kDrawMs);
        Census c = CensusOf(px, background);
        EXPECT_TRUE(drawn) << "within " << kDrawMs << " ms: " << c.creature << " pixels in " << c.creatureColours.size()
                           << " of the creature's colours, " << c.background << " of " << c.total
                           << " in the background's; " << saver.Output();
        return saver;
    }
    // Waits for a window of that name; false when none came.
    bool WaitForWindow(const std::string& name, int count = 1) {
        bool came = x11e2e::WaitFor([&] { return W().CountNamed(name) == count; }, 10000);
        x11e2e::WaitFor([] { return false; }, 300);  // mapped, focused and drawn
        return came;
    }
};

std::string NameOf(const ::testing::TestParamInfo<Arch>& info) { return info.param.name; }

TEST_P(Windows, RunsTheCreatureOnBlack) {
    Program saver = StartSaver();
    KeepShot(Screen(), Wine::kCx, Wine::kCy, Shot("saver"));
    W().Xdotool("key space");
    EXPECT_EQ(saver.Wait(10000), 0);
}

TEST_P(Windows, ClearScreenOffShowsTheDesktopItFound) {
    Settings("[Screen Saver.Nubo]\r\nClear=0\r\n");
    // The desktop's colour stays under the creature: the screen was copied
    // before the saver's window covered it.
    Program saver = StartSaver(kDesktop);
    KeepShot(Screen(), Wine::kCx, Wine::kCy, Shot("desktop"));
    W().Xdotool("key space");
    EXPECT_EQ(saver.Wait(10000), 0);
}

TEST_P(Windows, OneSaverAtATime) {
    Program first = StartSaver();
    Program second = W().Start(Scr(), {"/s"});
    EXPECT_EQ(second.Wait(kStartMs), 0) << "a second saver ends at once, with 0";
    EXPECT_TRUE(first.Running());
    W().Xdotool("key space");
    EXPECT_EQ(first.Wait(10000), 0);
}

// The file as Windows gets it: nothing to install beside it.
class WindowsFile : public ::testing::TestWithParam<Arch> {};

TEST_P(WindowsFile, ImportsOnlyWindowsOwnLibraries) {
    if (!*GetParam().scr) NUBO_SKIP_WITHOUT(std::string("MinGW-w64 for ") + GetParam().name + " was not found");
    std::string scr = GetParam().scr;
    std::string cmd = std::string(GetParam().objdump) + " -p '" + scr + "'";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[512];
    std::set<std::string> dlls;
    while (fgets(buf, sizeof buf, p)) {
        std::string line = buf;
        size_t at = line.find("DLL Name: ");
        if (at == std::string::npos) continue;
        std::string dll = line.substr(at + 10);
        dll.erase(dll.find_last_not_of(" \r\n") + 1);
        std::transform(dll.begin(), dll.end(), dll.begin(), ::tolower);
        dlls.insert(dll);
    }
    pclose(p);
    const std::set<std::string> windows{"kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "msvcrt.dll"};
    EXPECT_FALSE(dlls.empty());
    for (const std::string& dll : dlls) EXPECT_TRUE(windows.count(dll)) << dll << " is no library of Windows";
}

TEST_P(Windows, NameAndManifestAsWindowsReadsThem) {
    Program host = W().Start(GetParam().host, {"resources", Wine::WindowsPath(Scr())});
    EXPECT_EQ(host.Wait(kStartMs), 0);
    std::string out = host.Output();
    EXPECT_NE(out.find("string 1: Nubo\n"), std::string::npos) << out;
    EXPECT_NE(out.find("FileDescription: Nubo\n"), std::string::npos) << out;
    EXPECT_NE(out.find("level=\"asInvoker\""), std::string::npos) << out;
    EXPECT_NE(out.find(">true</dpiAware>"), std::string::npos) << out;
}

// The preview of Screen Saver Settings: a child window of the host's, no
// dialog, and the end when the host's window goes.  What the child draws in
// another program's window Wine does not show, so the host checks windows
// and exit codes.
TEST_P(Windows, PreviewsInTheWindowItIsGiven) {
    Program host = W().Start(GetParam().host, {"preview", Wine::WindowsPath(Scr())});
    EXPECT_EQ(host.Wait(60000), 0) << host.Output();
    EXPECT_EQ(W().CountNamed("Nubo"), 0) << "no dialog";
    Program nowhere = W().Start(GetParam().host, {"preview-nowhere", Wine::WindowsPath(Scr())});
    EXPECT_EQ(nowhere.Wait(60000), 0) << nowhere.Output();
}

TEST_P(Windows, SettingsDialogOwnedByTheWindowItIsGiven) {
    Program host = W().Start(GetParam().host, {"owner", Wine::WindowsPath(Scr())});
    EXPECT_EQ(host.Wait(60000), 0) << host.Output();
}

// The settings dialog, by its keys: both check boxes flipped and OK; every
// other line of the file stays.
TEST_P(Windows, SettingsByKeysKeepTheOtherLines) {
    Settings(
        "; kept as it is\r\n[Other Program]\r\nSetting=kept\r\n\r\n"
        "[Screen Saver.Nubo]\r\nClear=1\r\nPWProtected=0\r\nExtra=kept too\r\n");
    Program config = W().Start(Scr(), {"/c"});
    ASSERT_TRUE(WaitForWindow("Nubo")) << config.Output();
    W().Xdotool("key alt+c");
    W().Xdotool("key alt+p");
    x11e2e::WaitFor([] { return false; }, 300);
    KeepShot(Screen(), Wine::kCx, Wine::kCy, Shot("configure"));
    W().Xdotool("key Return");
    EXPECT_EQ(config.Wait(10000), 1) << "a configure run ends with 1";

    std::string ini = e2e::ReadFile(W().SettingsFile());
    for (const char* line : {"; kept as it is", "[Other Program]", "Setting=kept", "[Screen Saver.Nubo]", "Clear=0",
                             "PWProtected=1", "Extra=kept too"})
        EXPECT_NE(ini.find(std::string(line) + "\r\n"), std::string::npos) << line << " in\n" << ini;
    EXPECT_EQ(ini.find("Clear=1"), std::string::npos) << ini;
}

// Set Password, as on Linux: the same password stores the same bytes.
TEST_P(Windows, SetPasswordStoresWhatLinuxStores) {
    e2e::TempDir linux;
    ASSERT_EQ(e2e::SetPasswordHunter2(linux).exitCode, 1);
    std::string linuxIni = e2e::ReadFile(linux.File("control.ini"));

    Program config = W().Start(Scr(), {"/c"});
    ASSERT_TRUE(WaitForWindow("Nubo")) << config.Output();
    W().Xdotool("key alt+p");
    W().Xdotool("key alt+s");
    ASSERT_TRUE(WaitForWindow("Change Password"));
    W().Xdotool("type Hunter2");
    W().Xdotool("key Tab");
    W().Xdotool("type hunter2");
    KeepShot(Screen(), Wine::kCx, Wine::kCy, Shot("password"));
    W().Xdotool("key Return");
    ASSERT_TRUE(WaitForWindow("Change Password", 0));
    W().Xdotool("key Return");
    EXPECT_EQ(config.Wait(10000), 1);

    auto passwordOf = [](const std::string& ini) {
        size_t at = ini.find("Password=");
        return at == std::string::npos ? std::string("(none)") : ini.substr(at, ini.find_first_of("\r\n", at) - at);
    };
    std::string ini = e2e::ReadFile(W().SettingsFile());
    EXPECT_EQ(passwordOf(ini), passwordOf(linuxIni)) << ini;
    EXPECT_NE(passwordOf(ini), "(none)");
    EXPECT_NE(ini.find("PWProtected=1"), std::string::npos) << ini;
}

// The prompt over the running saver, with the settings the Linux build wrote:
// a wrong password shows the notice and the saver runs on; the right one
// (in any letter case) ends it with 0.
TEST_P(Windows, PromptEndsTheSaverOnlyOnTheRightPassword) {
    e2e::TempDir linux;
    ASSERT_EQ(e2e::SetPasswordHunter2(linux).exitCode, 1);
    std::string ini = e2e::ReadFile(linux.File("control.ini"));
    for (size_t at; (at = ini.find('\n')) != std::string::npos && (at == 0 || ini[at - 1] != '\r');)
        ini.replace(at, 1, "\r\n");
    Settings(ini);

    Program saver = StartSaver();
    W().Xdotool("key space");
    ASSERT_TRUE(WaitForWindow("Nubo")) << "the prompt";
    W().Xdotool("type wrong");
    KeepShot(Screen(), Wine::kCx, Wine::kCy, Shot("prompt"));
    W().Xdotool("key Return");
    ASSERT_TRUE(WaitForWindow("Nubo", 2)) << "the notice over the prompt";
    KeepShot(Screen(), Wine::kCx, Wine::kCy, Shot("notice"));
    W().Xdotool("key Return");
    ASSERT_TRUE(WaitForWindow("Nubo", 0));
    x11e2e::WaitFor([] { return false; }, 1000);
    EXPECT_TRUE(saver.Running()) << "the saver runs on after a wrong password";
    EXPECT_TRUE(W().SaverCovers());

    // A click, not a key: once the notice and then the prompt have gone,
    // Wine keeps the saver as Windows' foreground window but leaves the X
    // focus with the window manager, so keys reach no window of Wine's.
    W().Xdotool("click 1");
    ASSERT_TRUE(WaitForWindow("Nubo")) << "a fresh prompt";
    W().Xdotool("type HUNTER2");
    W().Xdotool("key Return");
    EXPECT_EQ(saver.Wait(10000), 0);
}

INSTANTIATE_TEST_SUITE_P(Wine, Windows, ::testing::ValuesIn(Arches()), NameOf);
INSTANTIATE_TEST_SUITE_P(MinGW, WindowsFile, ::testing::ValuesIn(Arches()), NameOf);

// What ends the saver: a key, a click, a move of more than 3 pixels; a move
// of 2 does not.
struct Input {
    const char* name;
    const char* xdotool;
    bool ends;
};
void PrintTo(const Input& input, std::ostream* os) { *os << input.name; }

class Ending : public ::testing::TestWithParam<std::tuple<Arch, Input>> {};

TEST_P(Ending, TheSaver) {
    const auto& [arch, input] = GetParam();
    Wine& wine = Wine::Get();
    if (!wine.ok()) NUBO_SKIP_WITHOUT(wine.why());
    std::string why = wine.WhyNot(arch);
    if (!why.empty()) NUBO_SKIP_WITHOUT(why);
    std::remove(wine.SettingsFile().c_str());
    wine.X().PaintRoot(kDesktop);
    wine.Xdotool("mousemove 400 300");

    Program saver = wine.Start(arch.scr, {"/s"});
    ASSERT_TRUE(x11e2e::WaitFor([&] { return wine.SaverCovers(); }, kStartMs)) << saver.Output();
    x11e2e::WaitFor([] { return false; }, 500);
    // The first movement only sets where later ones are measured from.
    wine.Xdotool("mousemove 401 300");
    x11e2e::WaitFor([] { return false; }, 300);
    wine.Xdotool(input.xdotool);
    if (input.ends) {
        EXPECT_EQ(saver.Wait(10000), 0);
        return;
    }
    x11e2e::WaitFor([] { return false; }, 1500);
    EXPECT_TRUE(saver.Running()) << input.name << " ended the saver";
    wine.Xdotool("key space");
    EXPECT_EQ(saver.Wait(10000), 0);
}

// clang-format off
const Input kInputs[] = {
    {"Key", "key space", true},
    {"Click", "click 1", true},
    {"MoveOf4Pixels", "mousemove 405 300", true},
    {"MoveOf2Pixels", "mousemove 403 300", false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Wine, Ending, ::testing::Combine(::testing::ValuesIn(Arches()), ::testing::ValuesIn(kInputs)),
                         [](const ::testing::TestParamInfo<std::tuple<Arch, Input>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// Wine, openbox and Xvfb end with the test program.
class WineEnd : public ::testing::Environment {
public:
    void TearDown() override { Wine::End(); }
};
const auto* const g_end = ::testing::AddGlobalTestEnvironment(new WineEnd);

}  // namespace
