// WinHelp and its viewer: the topic of a context number from a help file of
// ours in the Windows directory, the module's control.hlp written when it is
// missing, a viewer that says what it could not find or open, HELP_QUIT,
// Escape and Close, and FALSE only when no viewer can be made.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>

#include "platform/kernel/fail.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/module.h"
#include "platform/user/user.h"
#include "tests/controls/controls_fixture.h"

#include <windows.h>

namespace nubo::user {
bool HelpFindTopic(const std::string& fileText, unsigned long context, std::string* title, std::string* body);
std::string HelpViewerText();
}  // namespace nubo::user

namespace ctltest {
namespace {

class Help : public ControlsTest {
protected:
    // The parent stands for a window of the saver's module, whose resources
    // hold control.hlp.
    void SetUp() override {
        ControlsTest::SetUp();
        module_ = nubo::ModuleRegister(&nubo::g_moduleNuboResources);
        ASSERT_NE(module_, 0);
        SetWindowWord(parent_, GWW_HINSTANCE, module_);
    }
    void TearDown() override {
        ControlsTest::TearDown();
        nubo::ModuleUnregister(module_);
    }
    // The viewer: the one top-level window of the help class.
    HWND Viewer() const {
        for (HWND h : nubo::UserTopLevelWindows())
            if (h != parent_ && IsWindowVisible(h)) return h;
        return 0;
    }
    std::string Caption(HWND h) const { return Text(h); }
    void WriteFile(const char* name, const std::string& text) const { std::ofstream(dir_ + "/" + name) << text; }
    std::string Path(const char* name) const { return dir_ + "/" + name; }
    std::string ReadFile(const char* name) const {
        std::ifstream f(dir_ + "/" + name);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    // The first line of what the viewer shows: its topic's title.
    static std::string Title() {
        std::string t = nubo::user::HelpViewerText();
        return t.substr(0, t.find('\n'));
    }
    // How much of the viewer's client area is text (not white).
    int Ink(HWND h) const {
        const nubo::Pixmap* pm = nubo::UserWindowPixmap(h);
        int n = 0;
        for (int y = 40; y < pm->cy - 50; ++y)
            for (int x = 10; x < pm->cx - 10; ++x) n += (pm->At(x, y) & 0xFFFFFF) == kBlack;
        return n;
    }
    HINSTANCE module_ = 0;
};

TEST_F(Help, ContextOpensTheTopicAndWritesTheBuiltInFile) {
    ASSERT_TRUE(ReadFile("control.hlp").empty());
    EXPECT_NE(WinHelp(parent_, "control.hlp", HELP_CONTEXT, 9000), FALSE);
    Pump();
    EXPECT_EQ(ReadFile("control.hlp").rfind("# control.hlp", 0), 0u) << "the built-in file, written in place";
    HWND v = Viewer();
    ASSERT_NE(v, 0);
    EXPECT_EQ(Caption(v), "Control Panel Help");
    EXPECT_EQ(GetActiveWindow(), v);
    EXPECT_GT(Ink(v), 500) << "the topic's text is drawn";
    // A second request reuses the viewer.
    EXPECT_NE(WinHelp(parent_, "control.hlp", HELP_CONTEXT, 9000), FALSE);
    EXPECT_EQ(Viewer(), v);
    EXPECT_NE(WinHelp(parent_, "control.hlp", HELP_QUIT, 0), FALSE);
    Pump();
    EXPECT_FALSE(IsWindow(v));
    EXPECT_EQ(Viewer(), 0);
}

TEST_F(Help, AFileOfTheUsersOwnIsKept) {
    WriteFile("control.hlp", "@title Mine\n@topic 9000 Passwords\nMy own words.\n");
    EXPECT_NE(WinHelp(parent_, "control.hlp", HELP_CONTEXT, 9000), FALSE);
    EXPECT_EQ(ReadFile("control.hlp"), "@title Mine\n@topic 9000 Passwords\nMy own words.\n");
    EXPECT_EQ(Caption(Viewer()), "Mine");
}

TEST_F(Help, MissingFileOrTopicIsSaidInTheViewer) {
    EXPECT_NE(WinHelp(parent_, "other.hlp", HELP_CONTEXT, 9000), FALSE);
    Pump();
    HWND v = Viewer();
    ASSERT_NE(v, 0);
    EXPECT_EQ(Caption(v), "Help - OTHER.HLP");
    EXPECT_GT(Ink(v), 100) << "it says so";
    EXPECT_TRUE(ReadFile("other.hlp").empty()) << "only control.hlp is built in";
    EXPECT_NE(WinHelp(parent_, "control.hlp", HELP_CONTEXT, 1234), FALSE);
    EXPECT_EQ(Viewer(), v);
    EXPECT_EQ(Caption(v), "Control Panel Help");
}

// Only the asking window's module holds a help file of its own: a window
// of no module, or of a module without it, finds none to write.
TEST_F(Help, TheFileComesFromTheAskingWindowsModule) {
    SetWindowWord(parent_, GWW_HINSTANCE, 0);
    EXPECT_NE(WinHelp(parent_, "control.hlp", HELP_CONTEXT, 9000), FALSE);
    EXPECT_EQ(Title(), "Help File Not Found");
    EXPECT_EQ(access(Path("control.hlp").c_str(), F_OK), -1);
    EXPECT_NE(WinHelp(0, "control.hlp", HELP_CONTEXT, 9000), FALSE);
    EXPECT_EQ(Title(), "Help File Not Found");
    EXPECT_EQ(access(Path("control.hlp").c_str(), F_OK), -1);
    SetWindowWord(parent_, GWW_HINSTANCE, module_);
    EXPECT_NE(WinHelp(parent_, "control.hlp", HELP_CONTEXT, 9000), FALSE);
    EXPECT_EQ(Title(), "Screen Saver Passwords");
    EXPECT_EQ(ReadFile("control.hlp").rfind("# control.hlp", 0), 0u);
}

// A help file that is not a regular file, or is larger than any help file,
// is refused before it is read, and the viewer says why: F1 neither waits
// for a FIFO's writer nor reads a device without end.
struct RefusedCase {
    const char* name;
    std::function<bool(const std::string& path)> make;  // puts the trouble at path
    const char* title;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class HelpRefused : public Help, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(HelpRefused, TheViewerSaysWhyAndNothingIsRead) {
    const RefusedCase& c = GetParam();
    ASSERT_TRUE(c.make(Path("control.hlp")));
    EXPECT_NE(WinHelp(parent_, "control.hlp", HELP_CONTEXT, 9000), FALSE);
    Pump();
    HWND v = Viewer();
    ASSERT_NE(v, 0);
    EXPECT_EQ(Caption(v), "Help - CONTROL.HLP");
    EXPECT_EQ(Title(), c.title);
    std::string text = nubo::user::HelpViewerText();
    EXPECT_NE(text.find("CONTROL.HLP"), std::string::npos) << text;
    EXPECT_GT(Ink(v), 100) << "it says so";
    struct stat st {};
    ASSERT_EQ(lstat(Path("control.hlp").c_str(), &st), 0) << "what stands there is left alone";
    EXPECT_FALSE(S_ISREG(st.st_mode) && st.st_size == 0) << "nothing is written over it";
    Key(VK_ESCAPE);
    EXPECT_FALSE(IsWindow(v));
}

bool Linked(const char* target, const std::string& path) { return symlink(target, path.c_str()) == 0; }
bool Sparse(off_t size, const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok = fd >= 0 && ftruncate(fd, size) == 0;
    if (fd >= 0) close(fd);
    return ok;
}

INSTANTIATE_TEST_SUITE_P(
    Table, HelpRefused,
    ::testing::Values(
        // 1. a FIFO: an open for reading waits for a writer
        RefusedCase{"Fifo", [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; },
                    "Help File Cannot Be Opened"},
        // 2. and 3. devices that never end
        RefusedCase{"LinkToDevZero", [](const std::string& p) { return Linked("/dev/zero", p); },
                    "Help File Cannot Be Opened"},
        RefusedCase{"LinkToDevUrandom", [](const std::string& p) { return Linked("/dev/urandom", p); },
                    "Help File Cannot Be Opened"},
        // 4. a folder
        RefusedCase{"Folder", [](const std::string& p) { return mkdir(p.c_str(), 0700) == 0; },
                    "Help File Cannot Be Opened"},
        // 5. and 6. past the cap of 1 MiB, sparse or through a link
        RefusedCase{"Sparse300MB", [](const std::string& p) { return Sparse(300 << 20, p); }, "Help File Too Large"},
        RefusedCase{
            "LinkToOneByteTooMany",
            [](const std::string& p) { return Sparse((1 << 20) + 1, p + ".big") && Linked("control.hlp.big", p); },
            "Help File Too Large"}),
    [](const ::testing::TestParamInfo<RefusedCase>& i) { return std::string(i.param.name); });

// What the viewer can show is read: a file at the cap, through a link, is.
TEST_F(Help, AFileAtTheCapThroughALinkIsShown) {
    std::string text = "@title Big\n@topic 9000 Passwords\nWords.\n";
    text += "# " + std::string((1 << 20) - text.size() - 3, 'x') + "\n";
    ASSERT_EQ(text.size(), std::size_t(1) << 20);
    WriteFile("mine.hlp", text);
    ASSERT_EQ(symlink("mine.hlp", Path("control.hlp").c_str()), 0);
    EXPECT_NE(WinHelp(parent_, "control.hlp", HELP_CONTEXT, 9000), FALSE);
    EXPECT_EQ(Caption(Viewer()), "Big");
    EXPECT_EQ(nubo::user::HelpViewerText(), "Passwords\n\nWords.");
}

// A module's file that cannot be loaded is not written: the viewer says it
// is missing.
TEST_F(Help, AModulesFileThatCannotBeLoadedIsNotWritten) {
    nubo::FailNth("LoadResource", 1);
    EXPECT_NE(WinHelp(parent_, "control.hlp", HELP_CONTEXT, 9000), FALSE);
    EXPECT_EQ(Title(), "Help File Not Found") << "the module's file could not be had";
    EXPECT_EQ(access(Path("control.hlp").c_str(), F_OK), -1);
}

TEST_F(Help, NoViewerNoHelp) {
    nubo::FailNth("WinHelp", 1);
    EXPECT_EQ(WinHelp(parent_, "control.hlp", HELP_CONTEXT, 9000), FALSE);
    EXPECT_EQ(Viewer(), 0);
    nubo::FailReset();
    nubo::FailNth("CreateWindowEx", 1);
    EXPECT_EQ(WinHelp(parent_, "control.hlp", HELP_CONTEXT, 9000), FALSE);
    EXPECT_EQ(Viewer(), 0);
    nubo::FailNth("CreateWindowEx", 2);  // the viewer, then not its button
    EXPECT_EQ(WinHelp(parent_, "control.hlp", HELP_CONTEXT, 9000), FALSE);
    EXPECT_EQ(Viewer(), 0);
    EXPECT_NE(WinHelp(parent_, "control.hlp", HELP_QUIT, 0), FALSE) << "quitting with nothing open is fine";
}

TEST_F(Help, EscapeOrCloseEndsTheViewer) {
    std::size_t fonts = nubo::HandleLiveCount(nubo::Kind::Font);
    WinHelp(parent_, "control.hlp", HELP_CONTEXT, 9000);
    Pump();
    HWND v = Viewer();
    ASSERT_NE(v, 0);
    Key(VK_ESCAPE);
    EXPECT_FALSE(IsWindow(v));
    WinHelp(parent_, "control.hlp", HELP_CONTEXT, 9000);
    Pump();
    v = Viewer();
    HWND close = GetDlgItem(v, 1);
    ASSERT_NE(close, 0);
    EXPECT_EQ(Text(close), "Close");
    RECT rc;
    GetWindowRect(close, &rc);
    Click((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    EXPECT_FALSE(IsWindow(v));
    // Its fonts went with it.
    EXPECT_EQ(nubo::HandleLiveCount(nubo::Kind::Font), fonts);
}

TEST(HelpFormat, TopicsParagraphsAndPoints) {
    const std::string file =
        "# a comment\n"
        "@title T\n"
        "@topic 1 First\n"
        "one\n"
        "two\n"
        "\n"
        "three\n"
        "- a point\n"
        "- another\n"
        "# skipped\n"
        "@topic 90000 Second\n"
        "  x  \r\n";
    std::string title, body;
    ASSERT_TRUE(nubo::user::HelpFindTopic(file, 1, &title, &body));
    EXPECT_EQ(title, "First");
    EXPECT_EQ(body, "one two\n\nthree\n\n- a point\n\n- another");
    ASSERT_TRUE(nubo::user::HelpFindTopic(file, 90000, &title, &body));
    EXPECT_EQ(title, "Second");
    EXPECT_EQ(body, "x");
    EXPECT_FALSE(nubo::user::HelpFindTopic(file, 2, &title, &body));
    EXPECT_FALSE(nubo::user::HelpFindTopic("", 1, &title, &body));
}

}  // namespace
}  // namespace ctltest

namespace ctltest {
namespace {

// With NUBO_HELP_PNG set, the viewer's picture is written there to look at.
TEST_F(Help, ViewerPicture) {
    WinHelp(parent_, "control.hlp", HELP_CONTEXT, 9000);
    Pump();
    if (const char* path = std::getenv("NUBO_HELP_PNG")) {
        EXPECT_TRUE(WriteScreen(path));
    }
    EXPECT_NE(Viewer(), 0);
}

}  // namespace
}  // namespace ctltest
