// The creature's mind: decisions, the order of its random draws, movement,
// the vertical drift and the edges, checked step by step.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/saver/rand_stream.h"

#include <windows.h>

#include "nubo/nubo.h"

namespace {

using saver_test::FindStream;
using saver_test::In;
using saver_test::Is;
using saver_test::Stream;
using saver_test::Want;

constexpr short kCx = 640;
constexpr short kCy = 480;

struct Pose {
    short x = 300, y = 100;
    short dir = 0, action = ACT_SNARL, phase = 1, steps = 0;
    short running = 0, runDir = 0;
};

ScreenSaverState Make(const Pose& p, short cx = kCx, short cy = kCy) {
    ScreenSaverState s{};
    s.cxScreen = cx;
    s.cyScreen = cy;
    s.xPos = p.x;
    s.yPos = p.y;
    s.nDirection = p.dir;
    s.nAction = p.action;
    s.nPhase = p.phase;
    s.nStepsLeft = p.steps;
    s.fRunning = p.running;
    s.nRunDirection = p.runDir;
    return s;
}

class Creature : public ::testing::Test {
protected:
    void SetUp() override {
        nSquatCount = 0;
        nVertDirection = 0;
    }

    // Seeds rand() where the next draws give `wants`.
    Stream Seed(const std::vector<Want>& wants) {
        Stream st = FindStream(wants);
        EXPECT_TRUE(st.found) << "no seed gives these draws";
        st.Start();
        return st;
    }

    // The step took exactly n draws: the next one is the model's n-th.
    static void ExpectDraws(const Stream& st, int n) { EXPECT_EQ(rand(), st.Draw(n)) << "not " << n << " draws"; }
};

TEST(CreatureRandom, IsThe16BitRuntimes) {
    // The first values of the 16-bit Microsoft C runtime after srand(1).
    srand(1);
    EXPECT_EQ(rand(), 41);
    EXPECT_EQ(rand(), 18467);
    EXPECT_EQ(rand(), 6334);
    EXPECT_EQ(rand(), 26500);
    srand(1);
    EXPECT_EQ(rand(), 41) << "srand restarts the sequence";
}

TEST(CreatureFrameMap, MatchesTheActions) {
    // The two frames of each action, a row per ACT_ value.
    // clang-format off
    const short expected[NUM_ACTIONS][2] = {
        {1, 2},   /* ACT_WALK */  {3, 4},   /* ACT_SNARL */ {13, 20}, /* ACT_WALKWIDE */
        {14, 22}, /* ACT_FIST */  {4, 21},  /* ACT_HOWL */  {10, 6},  /* ACT_REACH */
        {7, 6},   /* ACT_SQUAT */ {5, 19},  /* ACT_POUT */  {9, 8},   /* ACT_COUGH */
        {11, 12}, /* ACT_SIT */   {15, 16}, /* ACT_RIDE1 */ {17, 18}, /* ACT_RIDE2 */
    };
    // clang-format on
    int seen[NUM_FRAMES + 1] = {};
    for (int a = 0; a < NUM_ACTIONS; ++a)
        for (int p = 0; p < 2; ++p) {
            EXPECT_EQ(FrameMap[a][p], expected[a][p]) << "action " << a << " phase " << p;
            ++seen[FrameMap[a][p]];
        }
    for (int f = 1; f <= NUM_FRAMES; ++f) EXPECT_EQ(seen[f], (f == 4 || f == 6) ? 2 : 1) << "frame " << f;
}

// ---- decisions: one row per case, with the draws it must make, in order ----

struct DecisionCase {
    const char* name;
    Pose in;
    short fClear;
    std::vector<Want> draws;
    Pose out;  // phase 0 always; steps is what the decision set
    short frame;
    short squats;
};

void PrintTo(const DecisionCase& c, std::ostream* os) { *os << c.name; }

class CreatureDecision : public Creature, public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(CreatureDecision, DrawsInOrderAndDecides) {
    const DecisionCase& c = GetParam();
    ScreenSaverState s = Make(c.in);
    Stream st = Seed(c.draws);
    short frame = AdvanceCreature(&s, c.fClear);
    ExpectDraws(st, static_cast<int>(c.draws.size()));
    EXPECT_EQ(frame, c.frame);
    EXPECT_EQ(s.nDirection, c.out.dir);
    EXPECT_EQ(s.nAction, c.out.action);
    EXPECT_EQ(s.nPhase, 0);
    EXPECT_EQ(s.nStepsLeft, c.out.steps);
    EXPECT_EQ(s.xPos, c.out.x);
    EXPECT_EQ(s.yPos, c.out.y);
    EXPECT_EQ(s.fRunning, c.out.running);
    if (c.out.running) {
        EXPECT_EQ(s.nRunDirection, c.out.runDir);
    }
    EXPECT_EQ(nSquatCount, c.squats);
    EXPECT_EQ(s.cxScreen, kCx);
    EXPECT_EQ(s.cyScreen, kCy);
}

// Screen 640 x 480: the forced right-edge turn starts beyond 590.
// Pose: x, y, dir, action, phase, steps, running, runDir.
// clang-format off
const DecisionCase kDecisions[] = {
    // 1. A fresh record: no turn, ACT_WALK by chance, length 3, then a walk
    //    with a drift down (kept direction: mod 15 not 0).
    {"FreshRecordWalks", {300, 100, 0, ACT_WALK, 0, 0}, 1,
     {In(50, 1, 49), Is(10, 2), Is(5, 2), In(4, 0, 1), In(15, 1, 14)},
     {284, 108, 0, ACT_WALK, 0, 3}, 1, 0},
    // 2. x = cx - 50 still draws for the turn; a 0 turns; ACT_SQUAT: no length draw.
    {"TurnByChanceAtLastFreeColumn", {590, 100, 0, ACT_SNARL, 1, 0}, 1,
     {Is(50, 0), Is(10, 3)}, {590, 100, 1, ACT_SQUAT, 0, 2}, 7, 1},
    // 3. x = cx - 49 forces left without a draw and may start a run, which
    //    records the new direction; the run rides 32 left.
    {"PastRightEdgeStartsRun", {591, 100, 1, ACT_SNARL, 1, 0}, 1,
     {Is(5, 0), Is(5, 4)}, {559, 100, 0, ACT_RIDE1, 0, 5, 1, 0}, 15, 0},
    // 4. The same place without a run: r 7..9 draws the action again.
    {"PastRightEdgeNoRun", {591, 100, 1, ACT_SNARL, 1, 0}, 1,
     {In(5, 1, 4), Is(10, 7), Is(10, 9), Is(5, 0)}, {591, 100, 0, ACT_SIT, 0, 1}, 11, 0},
    // 5. x = 0 is not forced: it draws for the turn.
    {"ZeroIsNotAnEdge", {0, 100, 0, ACT_SNARL, 1, 0}, 1,
     {In(50, 1, 49), In(10, 7, 9), Is(10, 1), Is(5, 0)}, {0, 100, 0, ACT_SNARL, 0, 1}, 3, 0},
    // 6. x = -1 forces right, and is not far enough off for a run.
    {"MinusOneForcesRight", {-1, 100, 0, ACT_SNARL, 1, 0}, 1,
     {In(10, 7, 9), Is(10, 3), Is(5, 1)}, {-1, 100, 1, ACT_FIST, 0, 2}, 14, 0},
    // 7. x = -150: no run draw; a walk without drift.
    {"MinusOneFiftyNoRun", {-150, 100, 0, ACT_SNARL, 1, 0}, 1,
     {In(10, 0, 2), Is(5, 0), In(4, 2, 3)}, {-134, 100, 1, ACT_WALK, 0, 1}, 1, 0},
    // 8. x = -151: the run draw comes before the length draw.
    {"MinusOneFiftyOneRuns", {-151, 100, 0, ACT_SNARL, 1, 0}, 1,
     {Is(5, 0), Is(5, 1)}, {-119, 100, 1, ACT_RIDE1, 0, 2, 1, 1}, 15, 0},
    // 9. A rightward run at x = cx turns about but does not end: ACT_RIDE1 -> ACT_RIDE2.
    {"RightRunGoesOnAtScreenWidth", {640, 100, 1, ACT_RIDE1, 1, 0, 1, 1}, 1,
     {Is(5, 2)}, {608, 100, 0, ACT_RIDE2, 0, 3, 1, 1}, 17, 0},
    // 10. At x = cx + 1 it ends, and the same decision draws for a new run.
    {"RightRunEndsPastScreenWidth", {641, 100, 1, ACT_RIDE2, 1, 0, 1, 1}, 1,
     {In(5, 1, 4), In(10, 0, 2), Is(5, 0), In(4, 2, 3)}, {625, 100, 0, ACT_WALK, 0, 1}, 1, 0},
    // 11. A leftward run that ends below -150 may start a rightward one.
    {"LeftRunEndsAndRestartsRight", {-160, 100, 0, ACT_RIDE1, 1, 0, 1, 0}, 1,
     {Is(5, 0), Is(5, 4)}, {-128, 100, 1, ACT_RIDE2, 0, 5, 1, 1}, 17, 0},
    // 12. A leftward run ends at x = -1 and no run draw follows.
    {"LeftRunEndsAtMinusOne", {-1, 100, 0, ACT_RIDE2, 1, 0, 1, 0}, 1,
     {Is(10, 6)}, {-1, 100, 1, ACT_SQUAT, 0, 2}, 7, 1},
    // 13. A leftward run goes on at x = 0 (and may still turn by chance: not here).
    {"LeftRunGoesOnAtZero", {0, 100, 0, ACT_RIDE1, 1, 0, 1, 0}, 1,
     {In(50, 1, 49), Is(5, 0)}, {-32, 100, 0, ACT_RIDE2, 0, 1, 1, 0}, 17, 0},
    // 14. The 1-in-50 turn applies during a run too.
    {"RunTurnsByChance", {300, 100, 1, ACT_RIDE1, 1, 0, 1, 1}, 1,
     {Is(50, 0), Is(5, 0)}, {268, 100, 0, ACT_RIDE2, 0, 1, 1, 1}, 17, 0},
    // 15. After a squat comes ACT_WALKWIDE without an action draw; the length is drawn.
    {"SquatIsFollowedByWideEyedWalk", {300, 100, 0, ACT_SQUAT, 1, 0}, 1,
     {In(50, 1, 49), Is(5, 3), In(4, 2, 3)}, {284, 100, 0, ACT_WALKWIDE, 0, 4}, 13, 0},
    // 16. ... unless a run starts at that decision.
    {"RunBeatsTheWalkAfterASquat", {-151, 100, 0, ACT_SQUAT, 1, 0}, 1,
     {Is(5, 0), Is(5, 0)}, {-119, 100, 1, ACT_RIDE1, 0, 1, 1, 1}, 15, 0},
    // 17. The second action draw may give a squat too; it counts.
    {"SecondDrawSquats", {300, 100, 0, ACT_SNARL, 1, 0}, 1,
     {In(50, 1, 49), Is(10, 9), Is(10, 6)}, {300, 100, 0, ACT_SQUAT, 0, 2}, 7, 1},
    // 18. Without the clear setting a squat is not counted.
    {"SquatUncountedWithoutClear", {300, 100, 0, ACT_SNARL, 1, 0}, 0,
     {In(50, 1, 49), In(10, 3, 6)}, {300, 100, 0, ACT_SQUAT, 0, 2}, 7, 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Decisions, CreatureDecision, ::testing::ValuesIn(kDecisions),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the vertical drift of a walking step (no decision) ----

struct DriftCase {
    const char* name;
    short y, cy;
    WORD vdirIn;
    std::vector<Want> draws;
    short yOut;
    WORD vdirOut;
};

void PrintTo(const DriftCase& c, std::ostream* os) { *os << c.name; }

class CreatureDrift : public Creature, public ::testing::WithParamInterface<DriftCase> {};

TEST_P(CreatureDrift, MovesAndKeepsOnScreen) {
    const DriftCase& c = GetParam();
    Pose p;
    p.x = 300;
    p.y = c.y;
    p.action = ACT_WALK;
    p.phase = 0;
    p.steps = 2;
    ScreenSaverState s = Make(p, kCx, c.cy);
    nVertDirection = c.vdirIn;
    Stream st = Seed(c.draws);
    EXPECT_EQ(AdvanceCreature(&s, 1), 2);
    ExpectDraws(st, static_cast<int>(c.draws.size()));
    EXPECT_EQ(s.yPos, c.yOut);
    EXPECT_EQ(nVertDirection, c.vdirOut);
    EXPECT_EQ(s.xPos, 284);
    EXPECT_EQ(s.nPhase, 1);
    EXPECT_EQ(s.nStepsLeft, 1);
}

// clang-format off
const DriftCase kDrifts[] = {
    // 1. Mod 4 of 2 or 3: no vertical move, no further draws.
    {"NoDrift", 100, kCy, 0, {In(4, 2, 3)}, 100, 0},
    // 2. Down by 8.
    {"Down", 100, kCy, 0, {In(4, 0, 1), In(15, 1, 14)}, 108, 0},
    // 3. y + 208 == cy may still drift down, and then turns upwards.
    {"DownAtTheLimitThenUp", 272, kCy, 0, {In(4, 0, 1), In(15, 1, 14)}, 280, 1},
    // 4. y + 208 == cy + 1 drifts up even when heading down.
    {"UpPastTheLimit", 273, kCy, 0, {In(4, 0, 1), In(15, 1, 14)}, 265, 0},
    // 5. y = 15 heading up: to 7, and the top turns it down.
    {"UpToSevenTurnsDown", 15, kCy, 1, {In(4, 0, 1), In(15, 1, 14)}, 7, 0},
    // 6. y = 7 heading up: too close to the top, so down to 15; keeps heading up.
    {"SevenHeadingUpBouncesDown", 7, kCy, 1, {In(4, 0, 1), In(15, 1, 14)}, 15, 1},
    // 7. Mod 15 of 0 redraws the direction (mod 2) before the move.
    {"RedrawUp", 100, kCy, 0, {In(4, 0, 1), Is(15, 0), Is(2, 1)}, 92, 1},
    {"RedrawDown", 100, kCy, 1, {In(4, 0, 1), Is(15, 0), Is(2, 0)}, 108, 0},
    // 8. A screen lower than the box: pushed down from the top, then heading up.
    {"ScreenLowerThanTheBox", 0, 150, 0, {In(4, 0, 1), In(15, 1, 14)}, 8, 1},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Drifts, CreatureDrift, ::testing::ValuesIn(kDrifts),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- movement of showing steps ----

TEST_F(Creature, ShowingStepsMoveByAction) {
    struct Row {
        short action, dir, x;
        short xOut;
    } rows[] = {
        {ACT_WALKWIDE, 1, 100, 116},    // walks right 16
        {ACT_RIDE1, 0, 100, 68},        // rides left 32
        {ACT_RIDE2, 1, 100, 132},       // rides right 32
        {ACT_RIDE1, 1, 32750, -32754},  // 16-bit arithmetic wraps
    };
    for (const Row& r : rows) {
        Pose p;
        p.x = r.x;
        p.dir = r.dir;
        p.action = r.action;
        p.phase = 1;
        p.steps = 1;
        ScreenSaverState s = Make(p);
        Stream st = Seed({In(4, 2, 3)});
        EXPECT_EQ(AdvanceCreature(&s, 1), FrameMap[r.action][0]) << "action " << r.action;
        EXPECT_EQ(s.xPos, r.xOut) << "action " << r.action;
        EXPECT_EQ(s.yPos, 100);
        EXPECT_EQ(s.nPhase, 0);
        EXPECT_EQ(s.nStepsLeft, 1) << "phase 0 keeps the count";
        ExpectDraws(st, r.action == ACT_WALKWIDE ? 1 : 0);
    }
}

TEST_F(Creature, StandingActionsNeverMoveOrDraw) {
    for (short action : {ACT_SNARL, ACT_FIST, ACT_HOWL, ACT_REACH, ACT_SQUAT, ACT_POUT, ACT_COUGH, ACT_SIT})
        for (short x : {-100, 620, 300})
            for (short phase : {0, 1}) {
                Pose p;
                p.x = x;
                p.y = 300;  // partly below the screen as well
                p.dir = 1;
                p.action = action;
                p.phase = phase;
                p.steps = 3;
                ScreenSaverState s = Make(p);
                Stream st = Seed({});
                short frame = AdvanceCreature(&s, 1);
                EXPECT_EQ(frame, FrameMap[action][phase ? 0 : 1]);
                EXPECT_EQ(s.xPos, x);
                EXPECT_EQ(s.yPos, 300);
                EXPECT_EQ(s.nStepsLeft, phase ? 3 : 2);
                ExpectDraws(st, 0);
            }
    EXPECT_EQ(nSquatCount, 0) << "only a decision counts a squat";
}

TEST_F(Creature, SquatLastsFourStepsThenWalks) {
    ScreenSaverState s = Make(Pose{});
    Seed({In(50, 1, 49), In(10, 3, 6)});
    const short frames[] = {7, 6, 7, 6};
    const short left[] = {2, 1, 1, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(AdvanceCreature(&s, 1), frames[i]) << "step " << i;
        EXPECT_EQ(s.nAction, ACT_SQUAT);
        EXPECT_EQ(s.nPhase, i % 2);
        EXPECT_EQ(s.nStepsLeft, left[i]);
        EXPECT_EQ(s.xPos, 300);
    }
    EXPECT_EQ(AdvanceCreature(&s, 1), 13);
    EXPECT_EQ(s.nAction, ACT_WALKWIDE);
    EXPECT_EQ(nSquatCount, 1);
}

// ---- a long run: the rules hold together ----

struct RunStats {
    int decisions = 0, squats = 0, runs = 0;
};

RunStats LongRun(short fClear, unsigned seed, int steps) {
    ScreenSaverState s{};
    s.cxScreen = kCx;
    s.cyScreen = kCy;
    srand(seed);
    s.xPos = static_cast<short>((rand() % kCx) / 2);
    s.yPos = static_cast<short>((rand() % kCy) / 2);
    RunStats st;
    short action = -1, shown = 0, length = 0;
    for (int i = 0; i < steps; ++i) {
        const bool deciding = s.nStepsLeft == 0;
        const short before = s.nAction;
        const short frame = AdvanceCreature(&s, fClear);
        EXPECT_GE(s.nAction, ACT_WALK);
        EXPECT_LE(s.nAction, ACT_RIDE2);
        EXPECT_EQ(frame, FrameMap[s.nAction][s.nPhase]);
        EXPECT_EQ(s.nAction >= ACT_RIDE1, s.fRunning != 0) << "step " << i;
        EXPECT_GE(s.yPos, 0) << "step " << i;
        EXPECT_LE(s.yPos, kCy - 200) << "step " << i;
        if (deciding) {
            // The action before lasted twice its length, ending in phase 1.
            if (action >= 0) {
                EXPECT_EQ(shown, 2 * length) << "step " << i;
            }
            if (before == ACT_SQUAT) {
                EXPECT_TRUE(s.nAction == ACT_WALKWIDE || s.nAction >= ACT_RIDE1) << "step " << i;
            }
            if (before == ACT_RIDE1 && s.fRunning) {
                EXPECT_EQ(s.nAction, ACT_RIDE2);
            }
            if (s.nAction == ACT_SQUAT) {
                ++st.squats;
                EXPECT_EQ(s.nStepsLeft, 2);
            } else {
                EXPECT_GE(s.nStepsLeft, 1);
                EXPECT_LE(s.nStepsLeft, 5);
            }
            if (s.fRunning && !(before >= ACT_RIDE1)) ++st.runs;
            ++st.decisions;
            action = s.nAction;
            length = s.nStepsLeft;
            shown = 0;
        } else {
            EXPECT_EQ(s.nAction, before) << "step " << i;
        }
        ++shown;
    }
    return st;
}

TEST_F(Creature, LongRunKeepsTheRules) {
    RunStats clear = LongRun(1, 4711, 20000);
    EXPECT_EQ(nSquatCount, clear.squats) << "every squat counted with the clear setting";
    EXPECT_GT(clear.squats, 100);
    EXPECT_GT(clear.runs, 5) << "runs happen";

    nSquatCount = 0;
    RunStats desk = LongRun(0, 4711, 20000);
    EXPECT_EQ(nSquatCount, 0) << "never counted over the desktop";
    EXPECT_EQ(desk.squats, clear.squats) << "the setting does not change the walk";
}

}  // namespace
