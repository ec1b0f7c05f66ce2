// WinHelp and its viewer: the topic of a context number from a help file of
// ours in the Windows directory, the built-in control.hlp written when it is
// missing, a viewer that says what it could not find, HELP_QUIT, Escape and
// Close, and FALSE only when no viewer can be made.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/kernel/fail.h"
#include "platform/kernel/handles.h"
#include "platform/user/user.h"
#include "tests/controls/controls_fixture.h"

#include <windows.h>

namespace nubo::user {
bool HelpFindTopic(const std::string& fileText, unsigned long context, std::string* title, std::string* body);
}

namespace ctltest {
namespace {

class Help : public ControlsTest {
protected:
    // The viewer: the one top-level window of the help class.
    HWND Viewer() const {
        for (HWND h : nubo::UserTopLevelWindows())
            if (h != parent_ && IsWindowVisible(h)) return h;
        return 0;
    }
    std::string Caption(HWND h) const { return Text(h); }
    void WriteFile(const char* name, const std::string& text) const { std::ofstream(dir_ + "/" + name) << text; }
    std::string ReadFile(const char* name) const {
        std::ifstream f(dir_ + "/" + name);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    // How much of the viewer's client area is text (not white).
    int Ink(HWND h) const {
        const nubo::Pixmap* pm = nubo::UserWindowPixmap(h);
        int n = 0;
        for (int y = 40; y < pm->cy - 50; ++y)
            for (int x = 10; x < pm->cx - 10; ++x) n += (pm->At(x, y) & 0xFFFFFF) == kBlack;
        return n;
    }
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
