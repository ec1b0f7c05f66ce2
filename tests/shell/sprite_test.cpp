// The creature's body: loading the sprite set, the timer tick that shows one
// step, and freeing it all.
//
// The creature's mind (AdvanceCreature) is wrapped at link time so that a
// test can script what it decides; ShowCell, DrawDIB, FillRect, GetDC,
// FindResource, GetSystemMetrics and OutputDebugString are wrapped to log
// what the tick hands them (and, for GetDC, to fail).  Everything else is
// the real code: the sprite engine, the pictures, the GDI and the windows.
#include <cstring>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "platform/kernel/fail.h"
#include "platform/kernel/handles.h"
#include "platform/user/user.h"
#include "tests/shell/shell_fixture.h"

#include "animate/animate.h"
#include "cc/globals.h"
#include "dib/dib.h"
#include "nubo/nubo.h"
#include "scrnsave/scrnsave.h"

#include <windows.h>

using namespace shelltest;

extern "C" {
// The assembler labels give these functions the exact symbols that the linker's --wrap option
// uses: calls to a wrapped name from other object files go to __wrap_, while __real_ reaches the
// original. A reference resolved inside the defining object is not redirected.
short RealAdvance(LPSCREENSAVERSTATE, short) __asm__("__real_AdvanceCreature");
short WrapAdvance(LPSCREENSAVERSTATE, short) __asm__("__wrap_AdvanceCreature");
HSURFACE RealShowCell(HDC, HCELL, short, short, HSURFACE) __asm__("__real_ShowCell");
HSURFACE WrapShowCell(HDC, HCELL, short, short, HSURFACE) __asm__("__wrap_ShowCell");
void RealDrawDIB(HDC, HDIB, short, short, DWORD) __asm__("__real_DrawDIB");
void WrapDrawDIB(HDC, HDIB, short, short, DWORD) __asm__("__wrap_DrawDIB");
int RealFillRect(HDC, const RECT*, HBRUSH) __asm__("__real_FillRect");
int WrapFillRect(HDC, const RECT*, HBRUSH) __asm__("__wrap_FillRect");
HDC RealGetDC(HWND) __asm__("__real_GetDC");
HDC WrapGetDC(HWND) __asm__("__wrap_GetDC");
HRSRC RealFindResource(HINSTANCE, LPCSTR, LPCSTR) __asm__("__real_FindResource");
HRSRC WrapFindResource(HINSTANCE, LPCSTR, LPCSTR) __asm__("__wrap_FindResource");
int RealGetSystemMetrics(int) __asm__("__real_GetSystemMetrics");
int WrapGetSystemMetrics(int) __asm__("__wrap_GetSystemMetrics");
void RealOutputDebugString(LPCSTR) __asm__("__real_OutputDebugString");
void WrapOutputDebugString(LPCSTR) __asm__("__wrap_OutputDebugString");
}

namespace {

// One scripted decision of the creature.
struct Decision {
    // Counted from 1: facing d, frame f is shown from hCells[22 * d + f - 1]. WrapAdvance returns
    // this value and writes the remaining fields into the record.
    short frame;
    short action;
    short phase;
    short x;
    short y;
    short dir = 0;
    short stepsLeft = 1;
    short running = 0;
};

std::deque<Decision> g_script;  // empty: the real creature decides
bool g_failGetDC = false;
// Raised by WrapShowCell around the real call. While it is above zero, WrapDrawDIB and
// WrapFillRect still count their calls but leave them out of the log.
int g_inShowCell = 0;  // the sprite engine's own drawing is not the tick's
int g_getDCCalls = 0;
HDC g_windowDC = 0;                                 // the DC the tick got last
bool g_debug = false;                               // what SM_DEBUG answers
std::vector<std::string> g_trace;                   // what reached OutputDebugString
std::vector<std::pair<std::string, bool>> g_finds;  // FindResource names, and whether a record was published

LPSCREENSAVERSTATE State() { return (LPSCREENSAVERSTATE)GetScreenSaverState(); }

// Gives 0 when there is no record or no saved background. Callers therefore test their own DC for
// null first, or a null DC would pass for the background's.
HDC SurfaceDC() {
    LPSCREENSAVERSTATE s = State();
    return s && s->hSurface ? GetSurfaceDC(s->hSurface) : 0;
}

}  // namespace

short WrapAdvance(LPSCREENSAVERSTATE s, short fClear) {
    CountWrapped("AdvanceCreature");
    // Logged before anything is decided, so b is the squat count as the creature finds it. That is
    // how WipeTest sees whether the tick has already reset it.
    Record(Who::Advance, 0, fClear, nSquatCount);
    // A test that scripts fewer decisions than it makes steps falls back to the real creature for
    // the rest.
    if (g_script.empty()) return RealAdvance(s, fClear);
    const Decision st = g_script.front();
    g_script.pop_front();
    // Only the record changes here. A scripted squat does not raise nSquatCount, so tests set that
    // count themselves.
    s->nAction = st.action;
    s->nPhase = st.phase;
    s->xPos = st.x;
    s->yPos = st.y;
    s->nDirection = st.dir;
    s->nStepsLeft = st.stepsLeft;
    s->fRunning = st.running;
    return st.frame;
}

HSURFACE WrapShowCell(HDC hdc, HCELL hCell, short x, short y, HSURFACE hSurface) {
    CountWrapped("ShowCell");
    // b packs the position with x in the low word and y in the high word; c is 1 when the cell
    // goes to the window's DC.
    Record(Who::ShowCell, 0, hCell, MAKELONG(x, y), hdc == g_windowDC);
    g_inShowCell++;
    HSURFACE h = RealShowCell(hdc, hCell, x, y, hSurface);
    g_inShowCell--;
    return h;
}

void WrapDrawDIB(HDC hdc, HDIB hDIB, short x, short y, DWORD dwRop) {
    CountWrapped("DrawDIB");
    // c: drawn into the saved background at its corner.
    if (!g_inShowCell) Record(Who::DrawDIB, 0, hDIB, (LONG)dwRop, hdc && hdc == SurfaceDC() && x == 0 && y == 0);
    RealDrawDIB(hdc, hDIB, x, y, dwRop);
}

int WrapFillRect(HDC hdc, const RECT* rc, HBRUSH hbr) {
    CountWrapped("FillRect");
    // a: 1 the window, 2 the saved background; c: black from the corner.
    const LONG where = g_inShowCell ? 0 : (hdc && hdc == g_windowDC) ? 1 : (hdc && hdc == SurfaceDC()) ? 2 : 0;
    // Fills made inside ShowCell or on some other DC have where 0 and stay out of the log.
    if (where)
        Record(Who::FillRect, 0, where, MAKELONG(rc->right, rc->bottom),
               rc->left == 0 && rc->top == 0 && hbr == (HBRUSH)GetStockObject(BLACK_BRUSH));
    return RealFillRect(hdc, rc, hbr);
}

HDC WrapGetDC(HWND hwnd) {
    CountWrapped("GetDC");
    // Counted before the scripted failure, so that a test can tell a tick that tried and failed
    // from one that never asked for a DC.
    g_getDCCalls++;
    if (g_failGetDC) return 0;
    g_windowDC = RealGetDC(hwnd);
    return g_windowDC;
}

HRSRC WrapFindResource(HINSTANCE hinst, LPCSTR name, LPCSTR type) {
    CountWrapped("FindResource");
    // A numeric name becomes its decimal text, so picture 300 of type "DIB" is noted as "DIB:300".
    // Numeric types get a leading # to keep them apart from named ones.
    std::string n = IS_INTRESOURCE(name) ? std::to_string((uintptr_t)name) : std::string(name);
    std::string t = IS_INTRESOURCE(type) ? "#" + std::to_string((uintptr_t)type) : std::string(type);
    g_finds.emplace_back(t + ":" + n, GetScreenSaverState() != nullptr);
    return RealFindResource(hinst, name, type);
}

int WrapGetSystemMetrics(int n) {
    CountWrapped("GetSystemMetrics");
    // Only the debugger question is answered by the test; the other metrics, such as the screen
    // size, come from the platform.
    if (n == SM_DEBUG) return g_debug ? 1 : 0;
    return RealGetSystemMetrics(n);
}

void WrapOutputDebugString(LPCSTR s) {
    CountWrapped("OutputDebugString");
    g_trace.emplace_back(s);
    RealOutputDebugString(s);
}

namespace {

// A snapshot of the live handles by kind. Two equal snapshots mean that whatever was made in
// between has been freed again, or replaced by as many of the same kind.
struct Counts {
    std::size_t global, bitmap, dc, palette;
    static Counts Now() {
        return {nubo::HandleLiveCount(nubo::Kind::Global), nubo::HandleLiveCount(nubo::Kind::Bitmap),
                nubo::HandleLiveCount(nubo::Kind::Dc), nubo::HandleLiveCount(nubo::Kind::Palette)};
    }
    bool operator==(const Counts&) const = default;
};

void PrintTo(const Counts& c, std::ostream* os) {
    *os << "{global " << c.global << ", bitmap " << c.bitmap << ", dc " << c.dc << ", palette " << c.palette << "}";
}

class SpriteTest : public ShellTest {
protected:
    void SetUp() override {
        // Must come before the base SetUp, which would otherwise start the platform with the
        // default module before the test could choose one.
        startInSetUp_ = false;
        ShellTest::SetUp();
        g_script.clear();
        g_failGetDC = false;
        g_getDCCalls = 0;
        g_windowDC = 0;
        g_debug = false;
        g_trace.clear();
        g_finds.clear();
    }
    void TearDown() override {
        // The saver has to end while the platform is still running, so this precedes the base
        // TearDown. Tests that have already ended the saver come through here a second time, with
        // no record left.
        if (started_) ExitScreenSaver(hInst_, hwnd_, FALSE);
        g_script.clear();
        ShellTest::TearDown();
    }

    // The platform, the saver window and (unless told otherwise) the creature.
    void StartSaver(const ModuleOptions& options = {}, bool creature = true) {
        Start(options);
        hwnd_ = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, 640, 480);
        hMainWindow = hwnd_;
        hMainInstance = hInst_;
        ClearScreen = 1;
        // Taken once the platform and the window exist but before the saver allocates, so that a
        // later difference is the saver's own.
        before_ = Counts::Now();
        if (creature) {
            InitScreenSaver(hInst_, hwnd_, FALSE);
            // A failed assertion here leaves only this helper; the test that called it goes on.
            ASSERT_NE(State(), nullptr);
        }
        // Drops whatever the start logged, so the log begins with the test's first tick.
        Log().clear();
    }

    // One timer tick, as the timer callback delivers it.
    void Tick() { TimerProc(0, WM_TIMER, 1, GetTickCount()); }
    // A tick that is sure to animate.
    void Step() {
        // Zero means that no ticks are left to skip. Without this, two of every three calls would
        // not reach the creature.
        nSkipTicks = 0;
        Tick();
    }
    int Advances() const {
        int n = 0;
        for (const Call& c : Log()) n += c.who == Who::Advance;
        return n;
    }
    std::vector<Call> Only(Who who) const {
        std::vector<Call> v;
        for (const Call& c : Log())
            if (c.who == who) v.push_back(c);
        return v;
    }
    // Masked so that the result can be compared directly with 0x00RRGGBB values such as
    // kDesktopGrey.
    uint32_t Pixel(int x, int y) const { return nubo::UserWindowPixmap(hwnd_)->At(x, y) & nubo::kXrgbMask; }
    // Calls the real functions, so that the test's own painting reaches neither the log nor
    // g_windowDC.
    void PaintWindow(HBRUSH hbr) {
        HDC hdc = RealGetDC(hwnd_);
        RECT rc{0, 0, 640, 480};
        RealFillRect(hdc, &rc, hbr);
        ReleaseDC(hwnd_, hdc);
    }

    HWND hwnd_ = 0;
    Counts before_{};
};

// ---- start ----

TEST_F(SpriteTest, StartLoadsEachFrameWithItsMaskThenTheMarks) {
    StartSaver({}, false);
    InitScreenSaver(hInst_, hwnd_, FALSE);
    std::vector<std::string> want;
    for (int d = 0; d < 2; d++)
        for (int f = 1; f <= 22; f++) {
            // With d = 0 the frames are 300 to 321, facing left; with d = 1 they are 322 to 343,
            // facing right. Each is followed at once by its mask, 100 higher.
            want.push_back("DIB:" + std::to_string(300 + 22 * d + f - 1));
            want.push_back("DIB:" + std::to_string(400 + 22 * d + f - 1));
        }
    for (int id = 500; id <= 507; id++) want.push_back("DIB:" + std::to_string(id));
    std::vector<std::string> got;
    for (auto& [name, published] : g_finds) {
        got.push_back(name);
        EXPECT_FALSE(published) << name << ": the record is published before the sprite set is complete";
    }
    EXPECT_EQ(got, want);
    EXPECT_NE(State(), nullptr);
}

TEST_F(SpriteTest, StartPlacesTheCreatureFromTheFirstTwoDraws) {
    StartSaver({}, false);
    // The start is expected to seed from the low word of the tick count, so the test can replay
    // its draws. Halving after the remainder keeps x within 0 to 319 and y within 0 to 239, the
    // upper-left quarter of the screen.
    const unsigned seed = LOWORD(GetTickCount());
    srand(seed);
    const int x = (rand() % 640) / 2;
    const int y = (rand() % 480) / 2;
    const int third = rand();
    // A different seed, so that the comparison with third below fails if the start does not seed
    // for itself.
    srand(seed + 1);  // the start must seed again itself
    InitScreenSaver(hInst_, hwnd_, FALSE);
    EXPECT_EQ(rand(), third) << "the start draws exactly two numbers after seeding";

    LPSCREENSAVERSTATE s = State();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->cxScreen, 640);
    EXPECT_EQ(s->cyScreen, 480);
    EXPECT_EQ(s->xPos, x);
    EXPECT_EQ(s->yPos, y);
    EXPECT_EQ(s->nAction, 0);
    EXPECT_EQ(s->nDirection, 0);
    EXPECT_EQ(s->nStepsLeft, 0);
    EXPECT_EQ(s->fRunning, 0);
    EXPECT_EQ(s->hSurface, 0);
    for (int i = 0; i < NUM_CELLS; i++) {
        EXPECT_NE(s->hCells[i], 0) << i;
        EXPECT_EQ(GetCellSize(s->hCells[i]), (DWORD)MAKELONG(kPicSide, kPicSide)) << i;
    }
    for (int i = 0; i < 2 * NUM_MARKS; i++) EXPECT_EQ(GetDIBSize(s->hMarks[i]), (DWORD)MAKELONG(kPicSide, kPicSide));
}

TEST_F(SpriteTest, ConfigureModeOnlyNamesTheSaver) {
    StartSaver({}, false);
    lstrcpy(szName, "");
    // Seeds, notes the first number and seeds again: if the call neither seeds nor draws, the same
    // number comes next.
    srand(77);
    const int r = rand();
    srand(77);
    InitScreenSaver(hInst_, 0, TRUE);
    EXPECT_STREQ(szName, "Nubo");
    EXPECT_EQ(rand(), r) << "configure mode must not seed";
    EXPECT_TRUE(g_finds.empty());
    EXPECT_EQ(State(), nullptr);
    EXPECT_EQ(Counts::Now(), before_);
}

TEST_F(SpriteTest, ConfigureModeEndFreesNothing) {
    StartSaver();
    const Counts running = Counts::Now();
    ExitScreenSaver(hInst_, hwnd_, TRUE);
    EXPECT_EQ(Counts::Now(), running);
    EXPECT_NE(State(), nullptr);
    Step();  // the record is still whole
    EXPECT_EQ(Advances(), 1);
}

class StartFailureTest : public SpriteTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(StartFailureTest, NoRecordAndNothingLeft) {
    StartSaver({}, false);
    // Makes the first call of the named function fail. No picture has been looked up by then,
    // which is why g_finds must stay empty, yet the saver's name is already set.
    nubo::FailNth(GetParam(), 1);
    InitScreenSaver(hInst_, hwnd_, FALSE);
    // Lifted at once, so that the checks and the teardown run with working allocations.
    nubo::FailReset();
    EXPECT_EQ(State(), nullptr);
    EXPECT_TRUE(g_finds.empty());
    EXPECT_EQ(Counts::Now(), before_);
    EXPECT_STREQ(szName, "Nubo");
    Step();  // a tick without a record does nothing
    EXPECT_EQ(g_getDCCalls, 0);
}

INSTANTIATE_TEST_SUITE_P(Calls, StartFailureTest, ::testing::Values("GlobalAlloc", "GlobalLock"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) + "Fails";
                         });

TEST_F(SpriteTest, ARefusedPairIsReleased) {
    // Frame 305 is cell 305 - 300 = 5. Its 16 x 16 mask does not fit the 8 x 8 picture, so that
    // cell stays empty while the start carries on with the others.
    StartSaver({.badMaskFrame = 305}, false);
    InitScreenSaver(hInst_, hwnd_, FALSE);
    LPSCREENSAVERSTATE s = State();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->hCells[5], 0);
    EXPECT_NE(s->hCells[4], 0);
    ExitScreenSaver(hInst_, hwnd_, FALSE);
    // Also covers the two pictures of the refused pair, which no cell owns and which the end
    // therefore could not find through the record.
    EXPECT_EQ(Counts::Now(), before_);
}

// ---- the tick ----

TEST_F(SpriteTest, FirstTickAnimatesThenEveryThird) {
    StartSaver();
    std::vector<int> animated;
    for (int t = 1; t <= 10; t++) {
        const int n = Advances();
        Tick();
        if (Advances() > n) animated.push_back(t);
    }
    // The skip count starts at zero, so tick 1 animates; after each animated tick two are skipped.
    EXPECT_EQ(animated, (std::vector<int>{1, 4, 7, 10}));
}

TEST_F(SpriteTest, WithoutARecordTicksAreNotCounted) {
    StartSaver();
    LPVOID record = GetScreenSaverState();
    SetScreenSaverState(nullptr);
    // Four ticks are enough to tell: had they been counted, the next would be the fifth of the
    // pattern 1, 4, 7 and would be skipped. The record is put back both for that tick and so that
    // TearDown can free it.
    for (int t = 0; t < 4; t++) Tick();
    EXPECT_EQ(g_getDCCalls, 0);
    SetScreenSaverState(record);
    Tick();
    EXPECT_EQ(Advances(), 1);
}

TEST_F(SpriteTest, WithoutADeviceContextTheTickIsLost) {
    StartSaver();
    ScreenSaverState copy;
    // Compares the record byte by byte, so a change to any field in the lost tick is noticed, not
    // just to the position.
    std::memcpy(&copy, State(), sizeof copy);
    g_failGetDC = true;
    Tick();
    g_failGetDC = false;
    EXPECT_EQ(g_getDCCalls, 1);
    EXPECT_EQ(Advances(), 0);
    EXPECT_EQ(std::memcmp(&copy, State(), sizeof copy), 0) << "the creature changed in a lost tick";
    // The failed attempt has already restarted the skip count, so ticks 2 and 3 pass idle and tick
    // 4 animates.
    Tick();
    Tick();
    EXPECT_EQ(Advances(), 0);
    Tick();  // the next attempt, three ticks later
    EXPECT_EQ(Advances(), 1);
}

struct PlaceCase {
    short frame;
    short dir;
};

const char* Facing(short dir) { return dir ? "FacingRight" : "FacingLeft"; }

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << "Frame" << c.frame << " " << Facing(c.dir); }

class PlacementTest : public SpriteTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(PlacementTest, LandscapeFramesAreShown50LeftAnd50Lower) {
    const PlaceCase c = GetParam();
    StartSaver();
    // Action 1 leaves no mark, so the log should hold nothing but the decision and the drawing.
    g_script.push_back(Decision{c.frame, 1, 0, 300, 100, c.dir});
    Step();
    const bool landscape = (c.frame >= 5 && c.frame <= 10) || c.frame == 19;
    const short x = landscape ? 250 : 300;
    const short y = landscape ? 150 : 100;
    EXPECT_TRUE(LogMatches(
        {Expect{Who::Advance, 0, true, 1},
         Expect{Who::ShowCell, 0, true, State()->hCells[22 * c.dir + c.frame - 1], true, MAKELONG(x, y), true, 1}}));
    // The record keeps the unshifted place: a landscape frame at (300, 100) is drawn at (250,
    // 150), yet xLast and yLast remain 300 and 100.
    EXPECT_EQ(State()->xLast, 300);
    EXPECT_EQ(State()->yLast, 100);
    EXPECT_NE(State()->hSurface, 0);
}

std::vector<PlaceCase> AllFrames() {
    std::vector<PlaceCase> v;
    for (short d = 0; d < 2; d++)
        for (short f = 1; f <= 22; f++) v.push_back({f, d});
    return v;
}

INSTANTIATE_TEST_SUITE_P(Frames, PlacementTest, ::testing::ValuesIn(AllFrames()), [](const auto& info) {
    return "Frame" + std::to_string(info.param.frame) + "_" + Facing(info.param.dir);
});

TEST_F(SpriteTest, ShiftedPlacesMayLieOffTheScreen) {
    StartSaver();
    // Frame 19 is a landscape frame: -20 - 50 = -70 and 400 + 50 = 450. The place must reach
    // ShowCell without being clipped to the screen.
    g_script.push_back(Decision{19, 7, 1, -20, 400, 1});
    Step();
    ASSERT_EQ(Only(Who::ShowCell).size(), 1u);
    EXPECT_EQ(Only(Who::ShowCell)[0].b, MAKELONG(-70, 450));
}

struct MarkCase {
    const char* name;
    short action;
    short phase;
    short frame;
    short clear;
    short dir;
    bool marks;
};

void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }

class MarkTest : public SpriteTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(MarkTest, OnlyTheSquatsFirstPhaseMarksTheSavedBackground) {
    const MarkCase c = GetParam();
    StartSaver();
    ClearScreen = c.clear;
    g_script.push_back(Decision{c.frame, c.action, c.phase, 200, 200, c.dir});
    srand(1234);
    // Predicts which of the four marks the tick will choose; next is the number that must follow
    // if it draws exactly one.
    const int k = rand() % 4;
    const int next = rand();
    srand(1234);
    Step();
    const std::vector<Call> draws = Only(Who::DrawDIB);
    if (c.marks) {
        // Marks 0 to 3 face left and 4 to 7 face right, so facing right with k = 2 means
        // hMarks[6]. SRCPAINT adds the white shape to a black ground, and DSNA cuts the same shape
        // out as black. The final 1 says that it went into the saved background at its corner.
        EXPECT_TRUE(LogMatches({Expect{Who::DrawDIB, 0, true, State()->hMarks[4 * c.dir + k], true,
                                       (LONG)(c.clear ? SRCPAINT : DSNA), true, 1}},
                               draws));
        EXPECT_EQ(rand(), next);
    } else {
        EXPECT_TRUE(draws.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, MarkTest,
    ::testing::Values(MarkCase{"SquatOnBlack_MarksWhite", 6, 0, 7, 1, 0, true},          // 1: white on the black screen
                      MarkCase{"SquatOnDesktop_MarksBlack", 6, 0, 7, 0, 0, true},        // 2: black on the desktop
                      MarkCase{"SquatFacingRightOnBlack_Marks", 6, 0, 7, 1, 1, true},    // 3: the marks facing right
                      MarkCase{"SquatFacingRightOnDesktop_Marks", 6, 0, 7, 0, 1, true},  // 4
                      MarkCase{"SquatSecondPhase_NoMark", 6, 1, 6, 1, 0, false},         // 5: the squat's second phase
                      MarkCase{"ReachSameFrame_NoMark", 5, 1, 6, 1, 0, false},    // 6: the same frame, another action
                      MarkCase{"ReachFirstPhase_NoMark", 5, 0, 10, 1, 1, false},  // 7
                      MarkCase{"Walk_NoMark", 0, 0, 1, 1, 0, false},              // 8
                      MarkCase{"Pout_NoMark", 7, 0, 5, 0, 1, false}),             // 9
    CaseName());

TEST_F(SpriteTest, AStepWithoutAMarkDrawsNoNumber) {
    StartSaver();
    g_script.push_back(Decision{6, 6, 1, 200, 200});
    // Frame 6 in the squat's second phase needs no mark, so the random sequence must stand where
    // it stood before the step.
    srand(99);
    const int r = rand();
    srand(99);
    Step();
    EXPECT_EQ(rand(), r);
}

// The mark appears once the creature has moved on: white on black with the
// clear setting, black on the desktop without.
class MarkPixelTest : public SpriteTest, public ::testing::WithParamInterface<short> {};

TEST_P(MarkPixelTest, TheMarkStaysBehind) {
    const short clear = GetParam();
    StartSaver();
    ClearScreen = clear;
    const uint32_t ground = clear ? 0x000000u : kDesktopGrey;
    // The fake screen starts grey, so only the clear setting needs the window painted first.
    if (clear) PaintWindow((HBRUSH)GetStockObject(BLACK_BRUSH));
    g_script.push_back(Decision{7, 6, 0, 100, 100});  // shown at (50, 150)
    // Moving away puts the saved background back at the old place, and this brings the mark onto
    // the screen.
    g_script.push_back(Decision{1, 0, 0, 300, 300});
    Step();
    Step();
    const uint32_t mark = clear ? 0xFFFFFFu : 0x000000u;
    for (int y = 150; y < 150 + kPicSide; y++)
        for (int x = 50; x < 50 + kPicSide; x++) {
            // The mark is the upper-left 4 x 4 of the 8 x 8 cell, so x 50 to 53 and y 150 to 153.
            // The remaining pixels must be the ground again, with nothing left of the squatting
            // frame.
            const bool inMark = x < 54 && y < 154;
            EXPECT_EQ(Pixel(x, y), inMark ? mark : ground) << x << "," << y;
        }
    // One pixel to the left of the cell and one above it, to catch a restore that is off by one.
    EXPECT_EQ(Pixel(49, 150), ground);
    EXPECT_EQ(Pixel(50, 149), ground);
}

INSTANTIATE_TEST_SUITE_P(Clear, MarkPixelTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<short>& info) {
                             return std::string(info.param ? "ClearOn_WhiteOnBlack" : "ClearOff_BlackOnTheDesktop");
                         });

struct WipeCase {
    const char* name;
    short squats;
    short clear;
    bool surface;       // a step has been shown before
    int fills;          // 0, 1 (window) or 2 (window and saved background)
    short squatsAfter;  // what the creature finds
};

void PrintTo(const WipeCase& c, std::ostream* os) { *os << c.name; }

class WipeTest : public SpriteTest, public ::testing::WithParamInterface<WipeCase> {};

TEST_P(WipeTest, FiftySquatsWipeTheBlackScreenAndTheSavedBackground) {
    const WipeCase c = GetParam();
    StartSaver();
    ClearScreen = c.clear;
    if (c.surface) {
        g_script.push_back(Decision{1, 0, 0, 100, 100});
        Step();
        ASSERT_NE(State()->hSurface, 0);
    }
    // Removes the preparatory step, so that the table describes the wiping tick alone.
    Log().clear();
    nSquatCount = c.squats;
    g_script.push_back(Decision{1, 0, 0, 300, 100});
    Step();
    std::vector<Expect> want;
    // The order matters: the window is filled first, then the saved background, and both come
    // before the creature decides. Both fills use the full 640 x 480 rectangle.
    if (c.fills >= 1) want.push_back(Expect{Who::FillRect, 0, true, 1, true, MAKELONG(640, 480), true, 1});
    if (c.fills >= 2) want.push_back(Expect{Who::FillRect, 0, true, 2, true, MAKELONG(640, 480), true, 1});
    want.push_back(Expect{Who::Advance, 0, true, c.clear, true, c.squatsAfter});
    // No values are checked, because where the cell is drawn is PlacementTest's concern.
    want.push_back(Expect{Who::ShowCell});
    EXPECT_TRUE(LogMatches(want));
}

INSTANTIATE_TEST_SUITE_P(
    Counts, WipeTest,
    ::testing::Values(WipeCase{"FiftyOnBlack_WipesBoth", 50, 1, true, 2, 0},  // 1: both wiped
                      WipeCase{"FiftyOnBlackNoBackground_WipesTheScreen", 50, 1, false, 1,
                               0},                                               // 2: no saved background yet
                      WipeCase{"FortyNine_NoWipe", 49, 1, true, 0, 49},          // 3: not yet
                      WipeCase{"FiftyOnTheDesktop_NoWipe", 50, 0, true, 0, 50},  // 4: never on the desktop
                      WipeCase{"FiftyOne_NoWipe", 51, 1, true, 0, 51}),          // 5: only at exactly fifty
    CaseName());

TEST_F(SpriteTest, TheWipeClearsTheMarksOnScreenAndUnderTheCreature) {
    StartSaver();
    PaintWindow((HBRUSH)GetStockObject(BLACK_BRUSH));
    g_script.push_back(Decision{7, 6, 0, 100, 100});  // a mark under the squat at (50, 150)
    Step();
    // Something white elsewhere on the screen, as older marks would be.
    HDC hdc = RealGetDC(hwnd_);
    RECT rc{400, 20, 420, 40};
    RealFillRect(hdc, &rc, (HBRUSH)GetStockObject(WHITE_BRUSH));
    ReleaseDC(hwnd_, hdc);
    // Set after the first step, so that the wipe falls in the second one, when a background
    // holding a mark already exists.
    nSquatCount = 50;
    g_script.push_back(Decision{1, 0, 0, 300, 300});
    Step();
    EXPECT_EQ(Pixel(410, 30), 0u);
    // Wiping the window alone would not be enough: the step also restores the old background here,
    // and with it the mark.
    EXPECT_EQ(Pixel(50, 150), 0u) << "the mark came back from the saved background";
    // The scripted creature never touches the count, so the tick itself must have reset it.
    EXPECT_EQ(nSquatCount, 0);
}

TEST_F(SpriteTest, AMissingCellLeavesTheLastPictureAndLeaksNothing) {
    StartSaver();
    LPSCREENSAVERSTATE s = State();
    g_script.push_back(Decision{1, 0, 0, 100, 100});
    Step();
    DeleteCell(s->hCells[6]);  // frame 7 facing left
    // Cleared along with the deletion, so that neither the tick nor the end uses the deleted cell.
    s->hCells[6] = 0;
    // Taken with one saved background alive. Each round drops it and then makes a new one, so the
    // counts must match again after any number of rounds; twenty let a small leak add up.
    const Counts running = Counts::Now();
    for (int i = 0; i < 20; i++) {
        // A squat in its first phase would normally leave a mark, but without a cell there is no
        // saved background to draw it into.
        g_script.push_back(Decision{7, 6, 0, (short)(120 + 16 * i), 100});
        Step();
        EXPECT_EQ(s->hSurface, 0);
        g_script.push_back(Decision{1, 0, 1, (short)(130 + 16 * i), 100});
        Step();
        EXPECT_NE(s->hSurface, 0);
    }
    EXPECT_TRUE(Only(Who::DrawDIB).empty()) << "no mark without a saved background";
    EXPECT_EQ(Counts::Now(), running);
}

// A ShowCell that cannot make a surface: the first allocation of the step is
// the work surface (the saved background is still alive and must not leak);
// the second is the new background, made after the old one was freed (it
// must not be freed twice).  Either way the tick stores no surface and the
// next step draws afresh with one surface alive again.
class ShowCellFailureTest : public SpriteTest, public ::testing::WithParamInterface<int> {};

TEST_P(ShowCellFailureTest, TheTickDropsTheBackgroundWithoutLeakOrDoubleFree) {
    StartSaver();
    LPSCREENSAVERSTATE s = State();
    g_script.push_back(Decision{1, 0, 0, 100, 100});
    Step();
    ASSERT_NE(s->hSurface, 0);
    const Counts running = Counts::Now();
    // Armed only after the first step, so that the count of allocations begins with the step under
    // test.
    nubo::FailNth("GlobalAlloc", GetParam());
    g_script.push_back(Decision{2, 0, 1, 116, 100});
    Step();
    nubo::FailReset();
    EXPECT_EQ(s->hSurface, 0);
    EXPECT_NE(Counts::Now(), running) << "the saved background is gone";
    g_script.push_back(Decision{1, 0, 0, 132, 100});
    Step();
    EXPECT_NE(s->hSurface, 0);
    // The following step has made one background again. A leaked surface would show here as a
    // surplus, and one freed for a second time must not disturb the counts either.
    EXPECT_EQ(Counts::Now(), running);
}

INSTANTIATE_TEST_SUITE_P(WorkOrNewSurface, ShowCellFailureTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 1 ? "WorkSurface" : "NewBackground");
                         });

TEST_F(SpriteTest, TheEndFreesEverything) {
    StartSaver();
    // The script is empty, so the real creature decides each step.
    for (int i = 0; i < 60; i++) Step();  // the real creature, marks included
    ExitScreenSaver(hInst_, hwnd_, FALSE);
    EXPECT_EQ(State(), nullptr);
    EXPECT_EQ(Counts::Now(), before_);
    Step();  // nothing left to tick
    // Still the 60 from before the end: the extra step finds no record and never reaches the
    // creature.
    EXPECT_EQ(Advances(), 60);
}

// ---- the trace ----

TEST_F(SpriteTest, EachStepThatReachesTheCreatureIsTraced) {
    StartSaver();
    g_debug = true;
    g_script.push_back(Decision{7, 6, 0, 100, 120, 1, 2, 0});
    g_script.push_back(Decision{16, 10, 1, -32, 7, 0, 3, 1});
    srand(5);
    // The mark's number is the last value of the trace line, so the draw is predicted from the
    // same seed.
    const int k = rand() % 4;
    srand(5);
    Step();
    Tick();  // skipped: no line
    g_failGetDC = true;
    // The second decision stays in the script, since a tick without a DC never reaches
    // WrapAdvance; the step after this one uses it.
    Step();  // lost: no line
    g_failGetDC = false;
    Step();
    ASSERT_EQ(g_trace.size(), 2u);
    // The values are the step's number, frame, x, y, direction, action, phase, steps left, running
    // and the mark chosen. A step without a mark ends in -1, and the number counts neither skipped
    // nor lost ticks.
    EXPECT_EQ(g_trace[0], "1 7 100 120 1 6 0 2 0 " + std::to_string(k) + "\n");
    EXPECT_EQ(g_trace[1], "2 16 -32 7 0 10 1 3 1 -1\n");
}

TEST_F(SpriteTest, NothingIsTracedWithoutADebugger) {
    StartSaver();
    for (int i = 0; i < 5; i++) Step();
    EXPECT_TRUE(g_trace.empty());
}

}  // namespace

// ---- the wraps ----

namespace {

// Each wrap of this binary takes: the saver's own call reaches the replacement.
class WrapTakesTest : public SpriteTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(WrapTakesTest, TheSaverReachesTheReplacement) {
    StartSaver();  // FindResource and GetSystemMetrics, loading the sprite set
    g_debug = true;
    // Fifty squats with ClearScreen at 1, as StartSaver leaves it, make the tick wipe and so call
    // FillRect itself.
    nSquatCount = 50;
    g_script.push_back({7, ACT_SQUAT, 0, 100, 120});
    Step();  // GetDC, FillRect (the wipe), AdvanceCreature, ShowCell, DrawDIB (the mark), OutputDebugString
    // The counts were cleared in SetUp, so they belong to this test alone. Calls made inside
    // ShowCell count too, although the log leaves them out.
    EXPECT_GT(WrappedCalls(GetParam()), 0)
        << GetParam() << " is wrapped but its replacement was never called: the --wrap name matches no call";
}

// Makes one case per name in the build's list, so a name added there is checked without a change
// here; its replacement must call CountWrapped with the same spelling.
INSTANTIATE_TEST_SUITE_P(SpriteWraps, WrapTakesTest, ::testing::ValuesIn(SplitNames(SHELL_WRAPPED)), WrapName{});

}  // namespace
