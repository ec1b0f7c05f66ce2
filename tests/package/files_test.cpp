// What a packager reads and ships beside the program: the manual page (every
// option of --help, the exit codes and the environment as the program has
// them, no complaint from man), nubo.xml (the options it passes are the
// program's, "Clear screen first" unchecked reaches the saver without
// writing control.ini), --version, and `cmake --install` in the layouts
// GNUInstallDirs allows.

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/gdi/png.h"
#include "process.h"
#include "runner.h"
#include "shell.h"
#include "tests/support/skip.h"

using namespace e2e;
using pkgtest::Quote;
using pkgtest::Sh;

namespace {

// The option names a text shows: words that begin with - or -- and a letter,
// after a blank, a bracket, a comma or a quote (not "./--name").
std::set<std::string> OptionWords(const std::string& text) {
    std::set<std::string> names;
    // The leading blank, bracket, comma or quote is matched outside the group, so group 1 holds
    // the bare name. "(-h, --help)" gives -h and --help, and "--seconds=5" gives --seconds because
    // = ends the name. A number such as -1 is passed over, since a lower-case letter must follow
    // the dashes.
    static const std::regex word(R"((?:^|[\s(,'"])(--?[a-z][a-z0-9-]*))");
    for (std::sregex_iterator i(text.begin(), text.end(), word), end; i != end; ++i) names.insert((*i)[1]);
    return names;
}

std::set<std::string> OptionsOfHelp() {
    Result r = RunNubo({"--help"});
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a failed run the callers still get whatever names standard output held.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return OptionWords(r.out);
}

// The manual page's source with roff's escapes for - and ' undone.
std::string ManPage() {
    std::string s = ReadFile(NUBO_SOURCE_DIR "/docs/nubo.6"), out;
    for (size_t i = 0; i < s.size(); ++i) {
        // compare() cuts the piece short at the end of the text, so a lone backslash there is
        // copied as it is. Each branch skips one character less than the escape is long, since the
        // loop's own step takes the last: four characters for \(aq, so i += 3. "\-\-root" becomes
        // "--root".
        if (s.compare(i, 2, "\\-") == 0) {
            out += '-';
            ++i;
        } else if (s.compare(i, 4, "\\(aq") == 0) {
            out += '\'';
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The lines of one section (.SH NAME up to the next .SH).
std::vector<std::string> Section(const std::string& page, const std::string& name) {
    std::vector<std::string> lines, all = Lines(page);
    bool in = false;
    for (const std::string& l : all) {
        // Each heading decides anew whether the lines after it are wanted, and is itself left out.
        // The name may stand bare or in quotes, as a name of two words such as EXIT STATUS can be
        // written either way. A name the page lacks gives an empty list.
        if (l.rfind(".SH ", 0) == 0) {
            in = l == ".SH " + name || l == ".SH \"" + name + "\"";
            continue;
        }
        if (in) lines.push_back(l);
    }
    return lines;
}

// The terms of a section's tagged paragraphs: each line after a .TP.
std::vector<std::string> Terms(const std::string& page, const std::string& name) {
    std::vector<std::string> lines = Section(page, name), terms;
    // Written as i + 1 < size() so that a .TP on the last line reads nothing beyond it, and an
    // empty section does not wrap around as size() - 1 would. A term keeps its macro, as in ".B
    // 124", and the tests below compare it in that form.
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i] == ".TP") terms.push_back(lines[i + 1]);
    return terms;
}

// Takes names from the tagged terms alone: an option mentioned only in running text does not count
// as described. A term that shows two spellings gives both.
std::set<std::string> OptionsOfManPage() {
    std::set<std::string> names;
    for (const std::string& term : Terms(ManPage(), "OPTIONS"))
        for (const std::string& n : OptionWords(term)) names.insert(n);
    return names;
}

std::string Joined(const std::set<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += (s.empty() ? "" : " ") + n;
    return s;
}

TEST(ManPage, DescribesEveryOptionOfHelp) {
    std::set<std::string> help = OptionsOfHelp(), page = OptionsOfManPage();
    // Without this floor an empty or cut-off help text would let the loop below pass with little
    // or nothing to compare.
    ASSERT_GE(help.size(), 10u) << "--help shows too few options: " << Joined(help);
    for (const std::string& o : help) EXPECT_TRUE(page.count(o)) << o << " is not under OPTIONS in docs/nubo.6";
}

// The other half of the comparison: with the test above it makes the two sets equal. It needs no
// floor of its own, as an empty help set fails here for each name of the page, and an empty page
// fails above.
TEST(ManPage, DescribesNoOptionThatHelpLacks) {
    std::set<std::string> help = OptionsOfHelp();
    for (const std::string& o : OptionsOfManPage())
        EXPECT_TRUE(help.count(o)) << "docs/nubo.6 describes " << o << ", which nubo --help does not show";
}

TEST(ManPage, ManReadsItWithoutAWarning) {
    if (!HaveProgram("man")) NUBO_SKIP_WITHOUT("man is not installed (.ci/deps --tests installs man-db)");
    int code = -1;
    std::string out =
        Sh("LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l " NUBO_SOURCE_DIR "/docs/nubo.6 >/dev/null", &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "");
}

// What names the version beside the program: the page's title and the change
// log's newest entry, which the .deb ships.
TEST(ManPage, AndTheChangeLogCarryTheProjectsVersion) {
    // The whole first line is compared, the year included, so nothing may come before the title.
    // The version macro is joined to its neighbours as a string literal.
    EXPECT_EQ(Lines(ManPage())[0], ".TH NUBO 6 2026 \"Nubo " NUBO_VERSION "\" \"Games Manual\"");
    EXPECT_EQ(Lines(ReadFile(NUBO_SOURCE_DIR "/docs/changelog"))[0],
              "nubo (" NUBO_VERSION ") unstable; urgency=medium");
}

TEST(ManPage, NamesTheEnvironmentTheProgramReads) {
    // Each term ends in a newline so that the search below can ask for the end of the name too.
    // With ".B " before it, DISPLAY is not found inside WAYLAND_DISPLAY, nor would it match a
    // longer name that begins with it.
    std::string terms;
    for (const std::string& t : Terms(ManPage(), "ENVIRONMENT")) terms += t + "\n";
    for (const char* name :
         {"NUBO_WINDIR", "XDG_CONFIG_HOME", "NUBO_DEBUG", "WAYLAND_DISPLAY", "DISPLAY", "XSCREENSAVER_WINDOW"})
        EXPECT_NE(terms.find(".B " + std::string(name) + "\n"), std::string::npos) << name;
}

// Each exit code of the page, given by the program as the page says.
TEST(ManPage, NamesEachExitCodeAsTheProgramGivesIt) {
    std::vector<std::string> terms = Terms(ManPage(), "EXIT STATUS");
    // One run for each exit code: the control.ini it starts with and the arguments that bring the
    // code about.
    struct Row {
        int code;
        const char* ini;
        std::vector<std::string> args;
    };
    const std::string prompt = NUBO_SOURCE_DIR "/docs/dialogs/prompt.in";
    const Row rows[] = {
        {0, "", {"--headless", "--steps", "3", "--screenshot", "shot.png", "/s"}},
        {1, "", {"--headless", "--seconds", "0.5", "/c"}},
        {2, "", {"--no-such-option"}},
        // The prompt of a protected saver that nobody answers.
        {124, "[Screen Saver.Nubo]\nPWProtected=1\n", {"--headless", "--seconds", "2", "--input", prompt, "/s"}},
    };
    // The codes in the table are all different, so equal counts here and a term found for each row
    // below mean that the page lists these codes and no others. A new code needs both a term and a
    // row.
    ASSERT_EQ(terms.size(), std::size(rows)) << "the page's exit codes and this table differ";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        // find() compares whole terms, so ".B 1" is not satisfied by ".B 124".
        EXPECT_NE(std::find(terms.begin(), terms.end(), ".B " + std::to_string(row.code)), terms.end());
        // A fresh folder for each row keeps the protected control.ini of one run away from the
        // others.
        TempDir dir;
        WriteFile(dir.File("control.ini"), row.ini);
        Result r = RunNubo(row.args, At(dir.path, dir.path));
        EXPECT_EQ(r.exitCode, row.code) << r.err;
    }
}

TEST(Version, IsOneLineWithTheProjectsVersion) {
    Result r = RunNubo({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "nubo " NUBO_VERSION "\n");
}

std::string Xml() { return ReadFile(NUBO_SOURCE_DIR "/saver/res/xscreensaver/nubo.xml"); }

// The value of `attr` in each element of nubo.xml that has it.
std::vector<std::string> XmlAttributes(const std::string& attr) {
    std::vector<std::string> values;
    std::string xml = Xml();
    // A plain text search, not an XML parser: entities stay as written and the value must be in
    // double quotes. The blank before the name and the = after it keep the match exact, so "arg"
    // does not pick up arg-set, nor "label" the end of _label.
    std::regex re("\\s" + attr + "=\"([^\"]*)\"");
    for (std::sregex_iterator i(xml.begin(), xml.end(), re), end; i != end; ++i) values.push_back((*i)[1]);
    return values;
}

TEST(XscreensaverXml, IsWrittenAsTheShippedOnesAre) {
    std::string xml = Xml();
    // These are literal pieces of the file, so the order of attributes, the line breaks and the
    // indentation all count. Reformatting nubo.xml can fail this test without any change of
    // meaning.
    EXPECT_NE(xml.find("<screensaver name=\"nubo\" _label=\"Nubo\">"), std::string::npos);
    EXPECT_NE(xml.find("<command arg=\"--root\"/>"), std::string::npos);
    EXPECT_NE(xml.find("\n\nWritten by the Nubo authors; 2026.\n  </_description>"), std::string::npos);
    EXPECT_NE(xml.find("<boolean id=\"clear\" _label=\"Clear screen first\""), std::string::npos);
}

TEST(XscreensaverXml, PassesOnlyOptionsThatHelpShows) {
    // Checked in one direction: the program may have options that nubo.xml never passes.
    std::set<std::string> help = OptionsOfHelp();
    for (const char* attr : {"arg", "arg-set", "arg-unset"})
        for (const std::string& v : XmlAttributes(attr))
            for (const std::string& o : OptionWords(v))
                EXPECT_TRUE(help.count(o)) << "nubo.xml passes " << o << " (" << attr << "=\"" << v << "\")";
}

// The words the shell makes of the "Clear screen first" box's arg-unset.
std::vector<std::string> ClearUncheckedArgs() {
    std::string xml = Xml();
    std::smatch m;
    // [^>]* keeps the match inside the one element, so the arg-unset of a later box is not taken
    // for this one. No match gives an empty list, which the caller asserts against. The match
    // points into xml, which must outlive m.
    if (!std::regex_search(xml, m, std::regex("<boolean id=\"clear\"[^>]*arg-unset=\"([^\"]*)\""))) return {};
    TempDir dir;
    // The shell splits the value itself and printf puts each word on its own line, so quotes in
    // the value count as they would on a command line. Going through a script file avoids a second
    // layer of quoting around it.
    WriteFile(dir.File("words.sh"), "printf '%s\\n' " + m[1].str() + "\n");
    return Lines(Sh("sh " + dir.File("words.sh")));
}

TEST(XscreensaverXml, ClearScreenFirstUncheckedRunsOverTheDesktopAndWritesNothing) {
    std::vector<std::string> unchecked = ClearUncheckedArgs();
    ASSERT_FALSE(unchecked.empty()) << "no arg-unset for \"clear\" in nubo.xml";
    TempDir dir;
    // The file says Clear=1 on purpose, the opposite of the unchecked box, so that a desktop left
    // standing can only come from the command line's options.
    const std::string ini = "[Screen Saver.Nubo]\r\nClear=1\r\nPWProtected=0\r\n";
    WriteFile(dir.File("control.ini"), ini);
    // One flat colour, so that a pixel the saver has not touched can be told by its value alone.
    nubo::Pixmap desk(640, 480, 0x336699);
    ASSERT_TRUE(nubo::WritePng(dir.File("desk.png").c_str(), desk));
    // The share of the screen still the desktop after a short run.
    auto desktopShare = [&](const std::vector<std::string>& more) {
        std::vector<std::string> args = {"--desktop", dir.File("desk.png"), "--steps",
                                         "20",        "--screenshot",       dir.File("shot.png")};
        // The options under test go before /s, which stays the last argument.
        args.insert(args.end(), more.begin(), more.end());
        args.push_back("/s");
        Result r = RunNubo(args, At(dir.path, dir.path));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        nubo::Pixmap shot;
        if (!nubo::ReadPng(dir.File("shot.png").c_str(), &shot)) return -1.0;
        size_t same = 0;
        // Each comparison adds 0 or 1, and the mask leaves the top byte out of it. In a shot of
        // 640 by 480, 307,200 pixels, a share above 0.8 means more than 245,760 still in the
        // desktop's colour, and one below 0.1 fewer than 30,720.
        for (int y = 0; y < shot.cy; ++y)
            for (int x = 0; x < shot.cx; ++x) same += (shot.At(x, y) & 0xFFFFFF) == 0x336699;
        return double(same) / (double(shot.cx) * shot.cy);
    };
    // The run without extra options comes first as the yardstick: it shows that Clear=1 in the
    // file does clear the screen, which gives the second run's result its meaning.
    EXPECT_LT(desktopShare({}), 0.1) << "Clear=1 of control.ini did not clear the screen";
    EXPECT_GT(desktopShare(unchecked), 0.8) << "the saver did not see Clear=0 of the command line";
    // Both runs used this same folder, so one comparison at the end covers them both, byte for
    // byte with the line ends.
    EXPECT_EQ(ReadFile(dir.File("control.ini")), ini) << "control.ini was written";
}

// One layout of the install, its folders as CMake's cache takes them; @P@
// is a prefix and @A@ another tree of the test's, @D@ the DESTDIR.
struct Layout {
    // Becomes part of the test's name, so it must be unique in the list and made of characters
    // GoogleTest accepts there: letters and digits, no blanks or dashes.
    const char* name;
    // Extra arguments for two separate steps: configure goes to the cmake call that sets up the
    // build folder, install to cmake --install. A prefix may be given at either.
    std::vector<std::string> configure, install;
    bool destdir;
    // Where each part lands, without DESTDIR.
    std::string bin, hacks, data, man, doc;
};

// GoogleTest finds this by the argument's type and prints the layout's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

class InstallLayout : public ::testing::TestWithParam<Layout> {
protected:
    // Replaces the marks until none is left: "@P@/share" becomes the prefix folder followed by
    // /share. The search starts over from the front after each replacement, so a replacement must
    // not contain its own mark, or the loop would not end.
    std::string Fill(std::string s) {
        for (auto [from, to] : {std::pair<std::string, std::string>{"@P@", prefix_}, {"@A@", other_}, {"@D@", dest_}})
            for (size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, from.size(), to);
        return s;
    }
    void SetUp() override {
        prefix_ = dir_.File("prefix");
        other_ = dir_.File("other");
        dest_ = dir_.File("dest");
    }
    TempDir dir_;
    std::string prefix_, other_, dest_;
};

TEST_P(InstallLayout, PutsEveryFileInItsFolderAndTheHacksLinkResolves) {
    const Layout& l = GetParam();
    // Configures the small project in tests/package/layout, which is told where the source tree
    // is. The generator's name is quoted because it can hold a blank, as "Unix Makefiles" does.
    std::string build = dir_.File("build"), cmd = CMAKE_EXE " -S " NUBO_SOURCE_DIR "/tests/package/layout -B " + build +
                                                  " -G " + Quote(CMAKE_GENERATOR_NAME) +
                                                  " -DNUBO_SOURCE_DIR=" NUBO_SOURCE_DIR;
    for (const std::string& a : l.configure) cmd += " " + Quote(Fill(a));
    int code = -1;
    std::string log = Sh(cmd, &code);
    // Each step needs the result of the one before, so a failure stops the test here and shows the
    // command's output.
    ASSERT_EQ(code, 0) << log;
    log = Sh(CMAKE_EXE " --build " + build, &code);
    ASSERT_EQ(code, 0) << log;
    // DESTDIR is set in front of the command, so it holds for this one install and not for the
    // test's own environment.
    cmd = (l.destdir ? "DESTDIR=" + dest_ + " " : "") + CMAKE_EXE " --install " + build;
    for (const std::string& a : l.install) cmd += " " + Quote(Fill(a));
    log = Sh(cmd, &code);
    ASSERT_EQ(code, 0) << log;

    // Where a file is on disk is root plus its path; what the manifest and the desktop entry say
    // is the path alone. Under DESTDIR the program lies at dest_ + "/usr/bin/nubo" but is recorded
    // as /usr/bin/nubo.
    std::string root = l.destdir ? dest_ : "";
    std::string bin = Fill(l.bin), hacks = Fill(l.hacks), data = Fill(l.data), man = Fill(l.man), doc = Fill(l.doc);
    const std::set<std::string> want = {bin + "/nubo",
                                        hacks + "/nubo",
                                        data + "/xscreensaver/config/nubo.xml",
                                        data + "/applications/screensavers/nubo.desktop",
                                        man + "/man6/nubo.6",
                                        doc + "/copyright"};
    for (const std::string& f : want) EXPECT_TRUE(Exists(root + f)) << f << " is missing\n" << log;
    std::vector<std::string> manifest = Lines(ReadFile(build + "/install_manifest.txt"));
    // Equality of sets, so a file installed beyond these six fails the test as much as a missing
    // one. The manifest's order does not matter.
    EXPECT_EQ(std::set<std::string>(manifest.begin(), manifest.end()), want);

    // The link: relative, and the program wherever the tree lands.
    char target[PATH_MAX] = {};
    // readlink does not end the text with a zero; the cleared array and the byte held back do. It
    // returns -1 for a plain file, so a copy of the program in place of the link fails here.
    ASSERT_GT(readlink((root + hacks + "/nubo").c_str(), target, sizeof target - 1), 0);
    EXPECT_NE(target[0], '/') << target;
    char linked[PATH_MAX], program[PATH_MAX];
    // Both paths are resolved before they are compared, so a symbolic link higher up in the
    // temporary folder's path makes no difference. In DeeperLibexec a link such as
    // ../../../../bin/nubo would climb the four folders from xscreensaver to the prefix.
    ASSERT_TRUE(realpath((root + hacks + "/nubo").c_str(), linked)) << "the link dangles: " << target;
    ASSERT_TRUE(realpath((root + bin + "/nubo").c_str(), program));
    EXPECT_STREQ(linked, program);
    std::string entry = ReadFile(root + data + "/applications/screensavers/nubo.desktop");
    // The entry must name the final path, without root, as it is read after a staged tree has been
    // moved into place. The newlines on both sides make this a match of a whole line, which
    // TryExec= cannot satisfy.
    EXPECT_NE(entry.find("\nExec=" + hacks + "/nubo --root\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nTryExec=" + hacks + "/nubo\n"), std::string::npos) << entry;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Layouts, InstallLayout, ::testing::Values(
    Layout{"RelativeFolders", {"-DCMAKE_INSTALL_PREFIX=@P@"}, {}, false,
           "@P@/bin", "@P@/libexec/xscreensaver", "@P@/share", "@P@/share/man", "@P@/share/doc/nubo"},
    Layout{"PrefixAtInstallUnderDestdir", {"-DCMAKE_INSTALL_PREFIX=/nowhere"}, {"--prefix", "/usr"}, true,
           "/usr/bin", "/usr/libexec/xscreensaver", "/usr/share", "/usr/share/man", "/usr/share/doc/nubo"},
    Layout{"AbsoluteFoldersAsNixGivesThem",
           {"-DCMAKE_INSTALL_PREFIX=@P@", "-DCMAKE_INSTALL_BINDIR=@A@/out/bin",
            "-DCMAKE_INSTALL_LIBEXECDIR=@A@/lib/libexec", "-DCMAKE_INSTALL_DATAROOTDIR=@A@/data/share"}, {}, false,
           "@A@/out/bin", "@A@/lib/libexec/xscreensaver", "@A@/data/share", "@A@/data/share/man",
           "@A@/data/share/doc/nubo"},
    Layout{"DeeperLibexec", {"-DCMAKE_INSTALL_PREFIX=@P@", "-DCMAKE_INSTALL_LIBEXECDIR=lib/nubo/exec"}, {}, false,
           "@P@/bin", "@P@/lib/nubo/exec/xscreensaver", "@P@/share", "@P@/share/man", "@P@/share/doc/nubo"},
    Layout{"AbsoluteLibexecRelativeBinPrefixAtInstall", {"-DCMAKE_INSTALL_LIBEXECDIR=@A@/libexec"},
           {"--prefix", "@P@"}, false,
           "@P@/bin", "@A@/libexec/xscreensaver", "@P@/share", "@P@/share/man", "@P@/share/doc/nubo"}),
    [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
