/*
 * Checks what a timer tick does: it asks the device for position and mode, and the answers decide
 * between refreshing the display, leaving it, or handling the end. The end is a position equal to
 * the length; the dialog then stops and, with cycle on, rewinds and plays. The recorder answers
 * with the position and mode a test gave it, so a test that wants the device to move sets them
 * itself between ticks. The last test lets ticks arrive while a modal box runs its own message
 * loop.
 */
#include <string>

#include "dialog_test_support.h"

namespace sonvara::test {
namespace {

using Tracking = PlaybackDialogTest;

const Commands kTick{StatusPosition(kDevice), StatusMode(kDevice)};
const Commands kEndCycleOff{StatusPosition(kDevice), StatusMode(kDevice), Stop(kDevice)};
// Stop comes before the rewind, so a restart has the same first three commands as an end with
// cycle off.
const Commands kEndCycleOn{StatusPosition(kDevice), StatusMode(kDevice), Stop(kDevice), SeekToStart(kDevice),
                           Play(kDevice)};

// Used to show that a later tick behaves just like the first. A count of zero or less gives an
// empty list.
Commands Repeated(const Commands& once, int times)
{
    Commands all;
    for (int i = 0; i < times; ++i) {
        all.insert(all.end(), once.begin(), once.end());
    }
    return all;
}

TEST_F(Tracking, OnlyAPositionExactlyEqualToTheLengthIsTheEnd)
{
    struct EndCase {
        DWORD positionMs;
        DWORD mode;
        Commands commands;
        std::string clock;
        int slider;
    };
    // The display starts at 1000. One millisecond short of the length, a stopped device leaves it
    // there and a playing one moves it. Equality is the end in both modes. A stopped device one
    // past the length, or at the largest DWORD, gets an ordinary tick, so the test is not "at
    // least".
    const EndCase cases[] = {
        {kLengthMs - 1, MCI_MODE_STOP, kTick, "00:00:01", 1000},
        {kLengthMs - 1, MCI_MODE_PLAY, kTick, "00:00:09", static_cast<int>(kLengthMs) - 1},
        {kLengthMs, MCI_MODE_STOP, kEndCycleOff, kLengthText, static_cast<int>(kLengthMs)},
        {kLengthMs, MCI_MODE_PLAY, kEndCycleOff, kLengthText, static_cast<int>(kLengthMs)},
        {kLengthMs + 1, MCI_MODE_STOP, kTick, "00:00:01", 1000},
        {4294967295U, MCI_MODE_STOP, kTick, "00:00:01", 1000},
    };
    Run([&cases](PlayerUnderTest& p) {
        // With cycle on, the rows at the end would restart and show zero instead of resting at the
        // length.
        p.Click(IDC_CYCLE);
        for (const EndCase& c : cases) {
            Load(p, c.mode, c.positionMs);
            // Has to follow Load, so that each row starts from the same known display.
            p.ShowPosition(1000);
            Recorder().ClearCommands();
            p.Tick();
            EXPECT_EQ(Recorder().Commands(), c.commands) << c.positionMs << " ms, mode " << c.mode;
            EXPECT_EQ(p.Label(IDC_CURRENT), c.clock) << c.positionMs << " ms, mode " << c.mode;
            EXPECT_EQ(p.SliderPos(), c.slider) << c.positionMs << " ms, mode " << c.mode;
        }
    });
}

TEST_F(Tracking, LengthZeroMakesEveryTickTheEnd)
{
    Run([](PlayerUnderTest& p) {
        // Position 0 equals length 0, so the end is reached without any playing.
        Load(p, MCI_MODE_STOP, 0, 0);
        p.Tick();
        p.Tick();
        EXPECT_EQ(Recorder().Commands(), Repeated(kEndCycleOn, 2));
        EXPECT_EQ(p.Label(IDC_CURRENT), "00:00:00");

        p.Click(IDC_CYCLE);
        Recorder().ClearCommands();
        p.Tick();
        p.Tick();
        EXPECT_EQ(Recorder().Commands(), Repeated(kEndCycleOff, 2));
        EXPECT_EQ(p.Label(IDC_CURRENT), "00:00:00");
        EXPECT_EQ(p.SliderPos(), 0);
    });
}

TEST_F(Tracking, EveryTimerMessageIsATickWhateverItsIdentifier)
{
    Run([](PlayerUnderTest& p) {
        // The position depends on the identifier, so an ignored tick would show: 0xFFFF is 65535,
        // whose remainder is 535, and the slider must stand at 2535.
        for (const UINT_PTR timerId : {UINT_PTR{0}, UINT_PTR{1}, UINT_PTR{ID_POSITION_TIMER + 1}, UINT_PTR{0xFFFF}}) {
            Load(p, MCI_MODE_PLAY, 2000 + static_cast<DWORD>(timerId % 1000));
            p.Tick(timerId);
            EXPECT_EQ(Recorder().Commands(), kTick) << timerId;
            EXPECT_EQ(p.SliderPos(), 2000 + static_cast<int>(timerId % 1000)) << timerId;
        }
    });
}

TEST_F(Tracking, RestingAtTheEndWithCycleOffStopsAgainEachTickAndPlayDoesNotRewind)
{
    Run([](PlayerUnderTest& p) {
        p.Click(IDC_CYCLE);
        Load(p, MCI_MODE_STOP, kLengthMs);
        p.Tick();
        p.Tick();
        p.Click(IDC_PLAY);
        p.Tick();
        // Handling the end leaves no mark behind. Play sends only itself, the position is still
        // the length, and so the following tick stops the device again.
        EXPECT_EQ(Recorder().Commands(), (Repeated(kEndCycleOff, 2) + Commands{Play(kDevice)} + kEndCycleOff));
        EXPECT_EQ(p.Label(IDC_CURRENT), kLengthText);
        EXPECT_EQ(p.SliderPos(), static_cast<int>(kLengthMs));

        Recorder().ClearCommands();
        // Puts the device where the rewind would take it, before Replay is clicked.
        Recorder().SetPosition(0);
        Recorder().SetMode(MCI_MODE_PLAY);
        p.Click(IDC_REPLAY);
        p.Tick();
        EXPECT_EQ(Recorder().Commands(), (Commands{SeekToStart(kDevice), Play(kDevice)} + kTick));
        EXPECT_EQ(p.Label(IDC_CURRENT), "00:00:00");
    });
}

TEST_F(Tracking, SwitchingCycleOnAtTheEndRestartsAtTheNextTick)
{
    Run([](PlayerUnderTest& p) {
        p.Click(IDC_CYCLE);
        Load(p, MCI_MODE_STOP, kLengthMs);
        p.Tick();
        // The position is still the length, so the next tick meets the end again, this time with
        // cycle on.
        p.Click(IDC_CYCLE);
        p.Tick();
        EXPECT_EQ(Recorder().Commands(), kEndCycleOff + kEndCycleOn);
        EXPECT_EQ(p.Label(IDC_CURRENT), "00:00:00");
        EXPECT_EQ(p.SliderPos(), 0);
    });
}

TEST_F(Tracking, SliderToTheEndWhileStoppedRestartsAtTheNextTickWithCycleOn)
{
    Run([](PlayerUnderTest& p) {
        Load(p, MCI_MODE_STOP, 4000);
        p.Scroll(TB_BOTTOM, static_cast<int>(kLengthMs));
        // Stands for the finished seek; the tick would otherwise still be told 4000.
        Recorder().SetPosition(kLengthMs);
        p.Tick();
        EXPECT_EQ(Recorder().Commands(), (Commands{StatusMode(kDevice), SeekTo(kDevice, kLengthMs)} + kEndCycleOn));
        EXPECT_EQ(p.Label(IDC_CURRENT), "00:00:00");
    });
}

// Runs `then` once `window` is gone, looking again after each turn of the loop.
void AfterClosed(PlayerUnderTest& player, HWND window, PlayerUnderTest::Step then, int turnsLeft = 10000)
{
    // Each call looks once and queues the next look, so the message loop can run in between and
    // let the window close. After the last turn the test fails instead of waiting for ever.
    player.Later([window, then, turnsLeft](PlayerUnderTest& p) {
        if (!::IsWindow(window)) {
            then(p);
        } else if (turnsLeft > 0) {
            AfterClosed(p, window, then, turnsLeft - 1);
        } else {
            ADD_FAILURE() << "the window did not close";
        }
    });
}

TEST_F(Tracking, TicksGoOnWhileTheAboutBoxRuns)
{
    Run([](PlayerUnderTest& p) {
        Load(p, MCI_MODE_PLAY, 2000);
        p.PostMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
        // Dispatched by the About box's own loop, behind the command that opens it.
        p.PostMessage(WM_TIMER, ID_POSITION_TIMER, 0);
        p.Later([](PlayerUnderTest& inner) {
            // The step runs inside the box's loop, so the active window is the box and not the
            // dialog.
            HWND about = ::GetActiveWindow();
            ASSERT_NE(about, nullptr);
            EXPECT_NE(about, inner.m_hWnd);
            EXPECT_EQ(Recorder().Commands(), kTick);
            EXPECT_EQ(inner.Label(IDC_CURRENT), "00:00:02");

            // The medium ends while the box is open, and the restart must not wait for it to
            // close.
            Recorder().SetPosition(kLengthMs);
            Recorder().SetMode(MCI_MODE_STOP);
            Recorder().ClearCommands();
            inner.PostMessage(WM_TIMER, ID_POSITION_TIMER, 0);
            inner.Later([about](PlayerUnderTest& again) {
                EXPECT_EQ(::GetActiveWindow(), about);
                EXPECT_EQ(Recorder().Commands(), kEndCycleOn);
                EXPECT_EQ(again.Label(IDC_CURRENT), "00:00:00");
                ::PostMessageA(about, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                AfterClosed(again, about, [](PlayerUnderTest& after) { EXPECT_EQ(::GetActiveWindow(), after.m_hWnd); });
            });
        });
    });
}

}  // namespace
}  // namespace sonvara::test
