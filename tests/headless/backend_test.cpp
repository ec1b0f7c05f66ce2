// The headless backend: the virtual clock, input at its times, the end of a
// run, the screen it presents and its start-up picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/backend/headless/desktop.h"
#include "platform/backend/headless/headless.h"
#include "platform/gdi/text.h"
#include "platform/kernel/fail.h"

#include <windows.h>

namespace nubo {
namespace {

using T = InputEvent::Type;

InputEvent Key(WORD vk, bool down) {
    InputEvent e;
    e.type = down ? T::KeyDown : T::KeyUp;
    e.vk = vk;
    return e;
}

TEST(HeadlessClock, MovesOnlyInsideWait) {
    HeadlessBackend b(64, 48, 1000);
    EXPECT_EQ(b.Now(), 1000u);
    std::vector<uint32_t> px(64 * 48, 0x123456);
    b.Present(px.data(), 64, RECT{0, 0, 64, 48});
    b.InjectKey(VK_RETURN, true);
    EXPECT_EQ(b.Now(), 1000u);

    // An injected event comes out first, without moving the clock.
    InputEvent e;
    EXPECT_EQ(b.Wait(1055, &e), WaitResult::Event);
    EXPECT_EQ(b.Now(), 1000u);
    // Then the clock jumps straight to the deadline.
    EXPECT_EQ(b.Wait(1055, &e), WaitResult::Timeout);
    EXPECT_EQ(b.Now(), 1055u);
    // A deadline already past returns at once.
    EXPECT_EQ(b.Wait(1000, &e), WaitResult::Timeout);
    EXPECT_EQ(b.Now(), 1055u);
    b.AdvanceClock(45);
    EXPECT_EQ(b.Now(), 1100u);
    EXPECT_EQ(b.Elapsed(), 100u);
}

TEST(HeadlessClock, DeadlinesAcrossTheWrapOfTheTickCount) {
    HeadlessBackend b(16, 16, 0xFFFFFFF0u);
    InputEvent e;
    // 0x10 lies 32 ms ahead once the count wraps, not 4 billion behind.
    EXPECT_EQ(b.Wait(0x10, &e), WaitResult::Timeout);
    EXPECT_EQ(b.Now(), 0x10u);
    EXPECT_EQ(b.Elapsed(), 32u);
    // And 0xFFFFFFF8 is now in the past.
    EXPECT_EQ(b.Wait(0xFFFFFFF8u, &e), WaitResult::Timeout);
    EXPECT_EQ(b.Elapsed(), 32u);
}

TEST(HeadlessClock, TheLastTickBeforeTheWrapIsATimeNotNoDeadline) {
    HeadlessBackend b(16, 16, 0xFFFFFFF0u);
    InputEvent e;
    EXPECT_EQ(b.Wait(0xFFFFFFFFu, &e), WaitResult::Timeout);
    EXPECT_EQ(b.Now(), 0xFFFFFFFFu);
    EXPECT_EQ(b.Elapsed(), 15u);
    // A poll at that clock returns at once.
    EXPECT_EQ(b.Wait(b.Now(), &e), WaitResult::Timeout);
    EXPECT_EQ(b.Elapsed(), 15u);
    // On to the next tick, past the wrap.
    EXPECT_EQ(b.Wait(b.Now() + 1, &e), WaitResult::Timeout);
    EXPECT_EQ(b.Now(), 0u);
    // Only no deadline at all waits for the end.
    EXPECT_EQ(b.Wait(std::nullopt, &e), WaitResult::Stop);
    EXPECT_EQ(b.Elapsed(), 16u + HeadlessBackend::kGraceMs);
}

TEST(HeadlessInput, ScheduledEventsComeAtTheirTimesInOrder) {
    HeadlessBackend b(100, 100, 500);
    b.Schedule(300, Key('B', true));
    b.Schedule(100, Key('A', true));
    b.Schedule(300, Key('C', true));  // same time as B: after it
    InputEvent e;
    // A timer due before the first event wins.
    EXPECT_EQ(b.Wait(550, &e), WaitResult::Timeout);
    EXPECT_EQ(b.Elapsed(), 50u);
    // A far deadline is cut short by each event, at the event's time.
    const WORD expected[] = {'A', 'B', 'C'};
    const uint64_t at[] = {100, 300, 300};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(b.Wait(500 + 10000, &e), WaitResult::Event) << i;
        EXPECT_EQ(e.vk, expected[i]);
        EXPECT_EQ(b.Elapsed(), at[i]);
    }
    EXPECT_EQ(b.Wait(500 + 10000, &e), WaitResult::Timeout);
    EXPECT_EQ(b.Elapsed(), 10000u);
    // An event scheduled in the past comes out at once.
    b.Schedule(20, Key('D', true));
    EXPECT_EQ(b.Wait(500 + 20000, &e), WaitResult::Event);
    EXPECT_EQ(e.vk, 'D');
    EXPECT_EQ(b.Elapsed(), 10000u);
}

TEST(HeadlessInput, TheCursorFollowsMovesAndWarpsAndButtonsUseIt) {
    HeadlessBackend b(200, 100);
    EXPECT_EQ(b.Cursor().x, 100);  // starts in the middle of the screen
    EXPECT_EQ(b.Cursor().y, 50);
    InputEvent e;
    b.InjectMouseMove(300, -5);  // clamped to the screen
    ASSERT_EQ(b.Wait(std::nullopt, &e), WaitResult::Event);
    EXPECT_EQ(e.type, T::MouseMove);
    EXPECT_EQ(e.x, 199);
    EXPECT_EQ(e.y, 0);
    b.InjectButton(1, true);
    ASSERT_EQ(b.Wait(std::nullopt, &e), WaitResult::Event);
    EXPECT_EQ(e.type, T::ButtonDown);
    EXPECT_EQ(e.button, 1);
    EXPECT_EQ(e.x, 199);
    // The program moves the cursor (SetCursorPos); a button scheduled before
    // that goes down where the cursor is when it comes.
    b.Schedule(10, InputEvent{T::ButtonUp, 0, false, 0, 1, 0, 0});
    b.WarpCursor(-4, 40);
    ASSERT_EQ(b.Wait(std::nullopt, &e), WaitResult::Event);
    EXPECT_EQ(e.type, T::ButtonUp);
    EXPECT_EQ(e.x, 0);
    EXPECT_EQ(e.y, 40);
    b.ShowCursor(false);
    EXPECT_FALSE(b.CursorVisible());
}

// Runs a program that only waits for its timer every `period` ms, as the saver
// does, until the backend ends it; returns what it saw.
struct Outcome {
    std::vector<InputEvent> events;
    uint64_t stopAt = 0;
};

Outcome RunTimerLoop(HeadlessBackend& b, DWORD period, int maxWaits = 100000) {
    Outcome o;
    DWORD due = b.Now() + period;
    for (int i = 0; i < maxWaits; ++i) {
        InputEvent e;
        WaitResult r = b.Wait(due, &e);
        if (r == WaitResult::Stop) {
            o.stopAt = b.Elapsed();
            return o;
        }
        if (r == WaitResult::Event)
            o.events.push_back(e);
        else
            due += period;
    }
    ADD_FAILURE() << "the run did not stop";
    return o;
}

TEST(HeadlessEnd, AfterNStepsTheEndKeyThenStopFiveSecondsLater) {
    HeadlessBackend b(64, 64);
    b.EndAfterSteps(3);
    InputEvent e;
    for (int step = 1; step <= 3; ++step) {
        ASSERT_EQ(b.Wait(b.Now() + 165, &e), WaitResult::Timeout);
        b.NoteStep();
    }
    EXPECT_EQ(b.Elapsed(), 495u);
    // The key press comes at once after the third step, down then up.
    ASSERT_EQ(b.Wait(b.Now() + 165, &e), WaitResult::Event);
    EXPECT_EQ(e.type, T::KeyDown);
    EXPECT_EQ(e.vk, VK_SPACE);
    ASSERT_EQ(b.Wait(b.Now() + 165, &e), WaitResult::Event);
    EXPECT_EQ(e.type, T::KeyUp);
    EXPECT_EQ(b.Elapsed(), 495u);
    // A program that does not end (a password prompt) is stopped 5 s later.
    Outcome o = RunTimerLoop(b, 55);
    EXPECT_TRUE(o.events.empty());
    EXPECT_EQ(o.stopAt, 495u + 5000u);
    EXPECT_TRUE(b.Stopped());
    EXPECT_EQ(b.StopCode(), 124);
    // Once stopped, always stopped.
    EXPECT_EQ(b.Wait(b.Now() + 1, &e), WaitResult::Stop);
    EXPECT_EQ(b.Elapsed(), 5495u);
}

TEST(HeadlessEnd, AtAVirtualTimeAndTheEarlierOfTwoRules) {
    struct Case {
        long steps;      // 0: none
        uint32_t atMs;   // 0: none
        uint64_t keyAt;  // when the end key comes
    } cases[] = {
        {0, 1000, 1000},    // 1: --seconds 1 with a 55 ms timer
        {0, 1001, 1001},    // 2: between two ticks: at its own time
        {10, 1000, 550},    // 3: 10 steps of 55 ms come first
        {100, 1000, 1000},  // 4: the time comes first
    };
    // The run's own times do not depend on the tick count: the same far from
    // the wrap, with a tick due at 0xFFFFFFFF, and from the clock 0xFFFFFFFF.
    for (const Case& c : cases) {
        for (DWORD start : {0u, 0xFFFFFFFFu - 5 * 55, 0xFFFFFFFFu}) {
            SCOPED_TRACE(testing::Message() << "start " << start);
            HeadlessBackend b(64, 64, start);
            if (c.steps) b.EndAfterSteps(c.steps);
            if (c.atMs) b.EndAt(c.atMs);
            DWORD due = b.Now() + 55;
            InputEvent e;
            uint64_t keyAt = 0;
            for (int i = 0; i < 1000 && !keyAt; ++i) {
                WaitResult r = b.Wait(due, &e);
                ASSERT_NE(r, WaitResult::Stop);
                if (r == WaitResult::Event) {
                    EXPECT_EQ(e.vk, VK_SPACE);
                    keyAt = b.Elapsed();
                } else {
                    due += 55;
                    b.NoteStep();
                }
            }
            EXPECT_EQ(keyAt, c.keyAt) << c.steps << " " << c.atMs;
            Outcome o = RunTimerLoop(b, 55);
            EXPECT_EQ(o.events.size(), 1u);  // the key's release
            EXPECT_EQ(o.stopAt, c.keyAt + 5000);
        }
    }
}

TEST(HeadlessEnd, AProgramWaitingForNothingIsStopped) {
    // Nothing to wake it: stopped 5 s later.
    {
        HeadlessBackend b(64, 64, 7);
        InputEvent e;
        EXPECT_EQ(b.Wait(std::nullopt, &e), WaitResult::Stop);
        EXPECT_EQ(b.Elapsed(), 5000u);
        EXPECT_EQ(b.StopCode(), 124);
    }
    // Scripted input still to come is not nothing.
    {
        HeadlessBackend b(64, 64);
        b.Schedule(20000, Key('A', true));
        InputEvent e;
        EXPECT_EQ(b.Wait(std::nullopt, &e), WaitResult::Event);
        EXPECT_EQ(b.Elapsed(), 20000u);
        EXPECT_EQ(b.Wait(std::nullopt, &e), WaitResult::Stop);
        EXPECT_EQ(b.Elapsed(), 25000u);
    }
    // An end key due before the 5 s still comes.
    {
        HeadlessBackend b(64, 64);
        b.EndAt(2000);
        InputEvent e;
        EXPECT_EQ(b.Wait(std::nullopt, &e), WaitResult::Event);
        EXPECT_EQ(e.vk, VK_SPACE);
        EXPECT_EQ(b.Elapsed(), 2000u);
        EXPECT_EQ(b.Wait(std::nullopt, &e), WaitResult::Event);
        EXPECT_EQ(b.Wait(std::nullopt, &e), WaitResult::Stop);
        EXPECT_EQ(b.Elapsed(), 5000u);
    }
    // Without a scripted end, a program that keeps its timer runs on.
    {
        HeadlessBackend b(64, 64);
        InputEvent e;
        for (int i = 1; i <= 10000; ++i) ASSERT_EQ(b.Wait(DWORD(i * 55), &e), WaitResult::Timeout);
        EXPECT_FALSE(b.Stopped());
    }
}

TEST(HeadlessScreen, PresentShowsTheClippedRectangleOnly) {
    HeadlessBackend b(8, 6);
    std::vector<uint32_t> before = b.Frame();
    std::vector<uint32_t> composed(10 * 8, 0);  // a larger buffer with its own stride
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) composed[size_t(y * 10 + x)] = uint32_t(0x010000 * x + 0x000100 * y + 1);
    b.Present(composed.data(), 10, RECT{6, 4, 12, 9});  // reaches past the screen
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            uint32_t want = (x >= 6 && y >= 4) ? composed[size_t(y * 10 + x)] : before[size_t(y * 8 + x)];
            EXPECT_EQ(b.Pixel(x, y), want) << x << "," << y;
        }
    EXPECT_EQ(b.Pixel(-1, 0), 0u);
    EXPECT_EQ(b.Pixel(8, 0), 0u);
    // Empty and wholly outside rectangles show nothing.
    b.Present(composed.data(), 10, RECT{3, 3, 3, 5});
    b.Present(composed.data(), 10, RECT{8, 0, 10, 6});
    EXPECT_EQ(b.Presents(), 1);
    // A frozen screen keeps its last frame.
    b.Freeze();
    b.Present(composed.data(), 10, RECT{0, 0, 8, 6});
    EXPECT_EQ(b.Pixel(0, 0), before[0]);
}

TEST(HeadlessScreen, ARunThatKeepsNoFramesLetsTheStartUpPictureGo) {
    HeadlessBackend b(4, 2);
    const uint32_t pic[] = {1, 2, 3, 4, 5, 6, 7, 8};
    b.SetDesktop(pic, 4, 2);
    b.KeepFrames(false);
    std::vector<uint32_t> got(8, 0);
    b.CaptureScreen(got.data(), 4);
    EXPECT_EQ(got, std::vector<uint32_t>(pic, pic + 8));
    EXPECT_TRUE(b.Frame().empty());
    b.Present(pic, 4, RECT{0, 0, 4, 2});  // shown nowhere, and no harm
    EXPECT_EQ(b.Pixel(0, 0), 0u);
    std::string err;
    EXPECT_FALSE(b.Record("/tmp/never.gif", &err));
}

TEST(HeadlessScreen, CaptureGivesTheStartUpPicture) {
    HeadlessBackend b(5, 3);
    const uint32_t pic[] = {1, 2, 3, 4, 5, 6};  // 3 x 2
    b.SetDesktop(pic, 3, 2);
    std::vector<uint32_t> got(7 * 3, 0xEEEEEE);  // stride 7
    b.CaptureScreen(got.data(), 7);
    const uint32_t T_ = kDesktopTeal;
    // Centred: 5-3 = 2 columns of teal split 1/1; 3-2 = 1 row: 0 above, 1 below.
    const uint32_t want[3][5] = {{T_, 1, 2, 3, T_}, {T_, 4, 5, 6, T_}, {T_, T_, T_, T_, T_}};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) EXPECT_EQ(got[size_t(y * 7 + x)], want[y][x]) << x << "," << y;
        EXPECT_EQ(got[size_t(y * 7 + 5)], 0xEEEEEEu);  // beyond the row: untouched
    }
}

TEST(HeadlessScreen, ALargerDesktopPictureIsCroppedEvenly) {
    std::vector<uint32_t> pic(6 * 5);
    for (int i = 0; i < 30; ++i) pic[size_t(i)] = uint32_t(0xFF000000u | uint32_t(i));  // X byte set: dropped
    std::vector<uint32_t> out(2 * 3, 0);
    PlaceDesktopPicture(pic.data(), 6, 5, out.data(), 2, 3);
    // Columns 2..3, rows 1..3 of the picture.
    const uint32_t want[] = {8, 9, 14, 15, 20, 21};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[size_t(i)], want[i]);
}

TEST(HeadlessScreen, TheBuiltInDesktopLooksLikeWindows) {
    for (auto [cx, cy] : {std::pair{640, 480}, std::pair{1920, 1080}, std::pair{100, 60}, std::pair{1, 1}}) {
        std::vector<uint32_t> px(size_t(cx) * size_t(cy), 0x777777);
        DrawBuiltinDesktop(px.data(), cx, cy);
        std::vector<uint32_t> again(px.size());
        DrawBuiltinDesktop(again.data(), cx, cy);
        EXPECT_EQ(px, again) << cx << "x" << cy;  // the same every time
        size_t teal = 0, caption = 0, stray = 0;
        for (uint32_t p : px) {
            teal += p == kDesktopTeal;
            caption += p == 0x000080;
            stray += p == 0x777777 || (p >> 24) != 0;
        }
        EXPECT_EQ(stray, 0u) << cx << "x" << cy;  // every pixel drawn
        EXPECT_GT(teal, 0u);
        if (cx >= 640) {
            EXPECT_GT(teal, px.size() / 5) << "mostly desktop";
            EXPECT_GT(caption, 1000u) << "a caption bar";
            EXPECT_EQ(px[0], kDesktopTeal);
            EXPECT_EQ(px.back(), kDesktopTeal);
        }
    }
}

// The caption, the menu and the icons' titles are words, in the system's
// faces: white letters in the caption bar, black ones on the menu bar and
// under the icons, each a shape and not a bar.  Where the faces cannot be
// loaded the picture is still whole, only without words.
TEST(HeadlessScreen, TheBuiltInDesktopWritesItsWordsInTheSystemsFaces) {
    const int cx = 640, cy = 480;
    auto draw = [&] {
        std::vector<uint32_t> px(size_t(cx) * size_t(cy), 0x777777);
        DrawBuiltinDesktop(px.data(), cx, cy);
        return px;
    };
    // What lies in a band of rows [y0, y1) across [x0, x1): how many pixels
    // of colour c, and in how many runs.
    auto census = [&](const std::vector<uint32_t>& px, int x0, int x1, int y0, int y1, uint32_t c) {
        std::pair<int, int> n{0, 0};
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                bool on = px[size_t(y) * cx + size_t(x)] == c;
                n.first += on;
                n.second += on && (x == x0 || px[size_t(y) * cx + size_t(x) - 1] != c);
            }
        return n;
    };
    // On a 640 x 480 screen the window's caption is rows 35..52 between the
    // system-menu box and the buttons, its menu bar rows 54..71; the first
    // group icon's title is at rows 121..133, the minimised windows' at the
    // bottom.
    const std::vector<uint32_t> px = draw();
    auto [caption, captionRuns] = census(px, 64, 423, 35, 53, 0xFFFFFF);
    EXPECT_GT(caption, 100) << "the caption's title";
    EXPECT_GT(captionRuns, 40) << "letters, not a bar";
    EXPECT_GT(census(px, 46, 460, 54, 72, 0x000000).second, 40) << "the menu's words";
    EXPECT_GT(census(px, 55, 115, 121, 134, 0x000000).second, 10) << "an icon's title";
    EXPECT_GT(census(px, 0, 220, cy - 24, cy - 10, 0x000000).second, 30) << "the minimised windows' titles";

    FailNth("FT_New_Memory_Face", 1, -1);
    GdiFontReset();
    const std::vector<uint32_t> bare = draw();
    FailReset();
    GdiFontReset();
    EXPECT_EQ(std::count(bare.begin(), bare.end(), 0x777777u), 0) << "every pixel drawn";
    EXPECT_EQ(census(bare, 64, 423, 35, 53, 0xFFFFFF).first, 0) << "no title";
    EXPECT_EQ(census(bare, 55, 115, 121, 134, 0x000000).first, 0) << "no icon title";
}

}  // namespace
}  // namespace nubo
