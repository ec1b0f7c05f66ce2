// What the shell's tests share: a fake display with a virtual clock and
// scripted input, a private Windows directory, a small module of our own
// (the string table and tiny pictures), and a log of calls that a test
// compares with a table of expected calls.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "tests/support/fake_backend.h"
#include "tests/support/saver_globals.h"

#include <windows.h>

namespace shelltest {

// The tests' shared fake display (tests/support): here a 640 x 480 screen,
// grey at start, its clock at 0x12345.
using FakeBackend = nubo::test::FakeBackend;

constexpr uint32_t kDesktopGrey = 0x00808080u;

// How the fixture module's pictures are made.
struct ModuleOptions {
    bool pictures = true;  // the 96 "DIB" resources
    int badMaskFrame = 0;  // a frame id (300..343) whose mask has another size
    bool strings = true;   // the string table 1000..1009
};

// Side of the fixture's square pictures: frames, masks and marks alike.
constexpr int kPicSide = 8;

// The fixture module: its string table holds the saver's ten texts; every
// frame is a solid colour (frame n: colour index 1 + n % 15) with an
// all-black mask; every mark is white in its upper-left 4 x 4 pixels and
// black elsewhere.
HINSTANCE RegisterFixtureModule(const ModuleOptions& options = {});

// Sets every global of the saver back to what it is when the program
// starts (zero), as a fresh process would find it.
using nubo::testing::ResetSaverGlobals;

// Starts the platform over a fake backend in a fresh Windows directory, with
// the fixture module registered and the saver's globals set back; takes it
// all down afterwards.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the platform; SetUp calls it unless a test wants to script the
    // backend or choose the module first (then set startInSetUp_ false).
    void Start(const ModuleOptions& options = {});

    std::string IniPath() const { return dir_ + "/control.ini"; }
    void WriteIni(const std::string& text) const;
    std::string ReadIni() const;

    // Copies of a record in low memory, so that its address fits an LPARAM.
    LPARAM LowMsg(const MSG& msg);

    // A plain window at (0, 0) of the parent (or the screen), with
    // DefWindowProc or proc as its procedure.
    HWND MakeWindow(WNDPROC proc = nullptr, DWORD style = WS_POPUP | WS_VISIBLE, int cx = 640, int cy = 480,
                    HWND parent = 0);

    FakeBackend backend_{640, 480, FakeBackend::Solid(kDesktopGrey), 0x00012345};
    HINSTANCE hInst_ = 0;
    bool startInSetUp_ = true;
    bool started_ = false;
    std::string dir_;
    std::vector<void*> low_;
};

// ---- the call log ----

enum class Who { DefWindowProc, DefScreenSaverProc, Gate, KillTimer, ShowCell, DrawDIB, FillRect, Advance, Other };

const char* WhoName(Who who);

struct Call {
    Who who;
    UINT msg = 0;      // a message, where the call has one
    LONG a = 0;        // wParam, or the call's first interesting value
    LONG b = 0;        // a second value
    LONG c = 0;        // a third
    std::string text;  // anything else worth printing
};

// A row of an expected sequence: the call and, when checkA/checkB, its values.
struct Expect {
    Who who;
    UINT msg = 0;
    bool checkA = false;
    LONG a = 0;
    bool checkB = false;
    LONG b = 0;
    bool checkC = false;
    LONG c = 0;
};

std::vector<Call>& Log();
void Record(Who who, UINT msg = 0, LONG a = 0, LONG b = 0, LONG c = 0, std::string text = {});

// Compares the log with the table; on a mismatch prints both, row by row.
::testing::AssertionResult LogMatches(const std::vector<Expect>& expected, const std::vector<Call>& got = Log());

std::string MsgName(UINT msg);

// ---- the link-time wraps ----

// Every wrapper counts its calls under the name it replaces, so that a test
// can tell that a wrap took: a --wrap whose name matches no call leaves the
// real function in place and its wrapper is never called.
void CountWrapped(const char* name);
int WrappedCalls(const std::string& name);
void ClearWrappedCalls();

// The names a test binary wraps, as its CMakeLists gives them in SHELL_WRAPPED
// ("A,B,C").
std::vector<std::string> SplitNames(const char* commaSeparated);

// Names a case by the wrapped call it is about.
struct WrapName {
    std::string operator()(const ::testing::TestParamInfo<std::string>& info) const { return info.param; }
};

// Names the cases of a table by the name each row carries, so that a case
// says what it holds (TwoRightOneDown_StaysOpen) and not where it stands.
// The row's own PrintTo shows the same name beside --gtest_list_tests.
struct CaseName {
    template <class P>
    std::string operator()(const ::testing::TestParamInfo<P>& info) const {
        return info.param.name;
    }
};

}  // namespace shelltest
