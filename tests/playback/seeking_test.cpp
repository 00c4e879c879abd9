/*
 * Moves the dialog's position slider by scroll messages and compares the exact list of recorded
 * device commands, and the clock label, with what is expected. With a device open, a scroll asks
 * for the mode, then seeks, then plays only if the mode was playing. The target comes from the
 * slider control, so the message's own position is free to be wrong or absent. Load supplies the
 * mode, position and length that the recorder reports.
 */
#include <string>

#include "dialog_test_support.h"

namespace sonvara::test {
namespace {

using Seeking = PlaybackDialogTest;

constexpr UINT kEveryNotificationCode[] = {TB_LINEUP,     TB_LINEDOWN, TB_PAGEUP, TB_PAGEDOWN, TB_THUMBPOSITION,
                                           TB_THUMBTRACK, TB_TOP,      TB_BOTTOM, TB_ENDTRACK};

// The control at `sliderPos`, then a notification whose own position field
// says another place, as a message sent after the thumb moved on would.
void NotifyWithAStalePosition(PlayerUnderTest& p, UINT code, int sliderPos)
{
    // Differs from every target used below, so a handler that read the message would seek to 1 and
    // fail the comparison.
    constexpr int kStaleMessagePos = 1;
    HWND slider = p.Item(IDC_POSITION);
    ::SendMessageA(slider, TBM_SETPOS, TRUE, sliderPos);
    ::SendMessageA(p.m_hWnd, WM_HSCROLL, MAKEWPARAM(code, kStaleMessagePos), reinterpret_cast<LPARAM>(slider));
}

TEST_F(Seeking, EveryNotificationSeeksToTheSlidersPosition)
{
    Run([](PlayerUnderTest& p) {
        Load(p, MCI_MODE_STOP, 0);
        // Nine codes take the targets 1000 to 9000, so no seek repeats the last one and the
        // seconds stay a single digit, as the label built below needs.
        int target = 1000;
        for (const UINT code : kEveryNotificationCode) {
            // Load runs once, before the loop, so each round has to drop the commands of the round
            // before.
            Recorder().ClearCommands();
            NotifyWithAStalePosition(p, code, target);
            EXPECT_EQ(Recorder().Commands(),
                      (Commands{StatusMode(kDevice), SeekTo(kDevice, static_cast<DWORD>(target))}))
                << "code " << code;
            EXPECT_EQ(p.Label(IDC_CURRENT), "00:00:0" + std::to_string(target / 1000)) << "code " << code;
            target += 1000;
        }
    });
}

TEST_F(Seeking, PositionComesFromTheControlNotFromTheMessage)
{
    constexpr DWORD kLongLengthMs = 200000;
    // More than the 65535 that the message's 16-bit position can hold; cut to 16 bits it would
    // become 70001 - 65536 = 4465.
    constexpr DWORD kBeyondSixteenBitsMs = 70001;
    Run([](PlayerUnderTest& p) {
        Load(p, MCI_MODE_STOP, 0, kLongLengthMs);
        p.Scroll(TB_THUMBTRACK, static_cast<int>(kBeyondSixteenBitsMs));
        // The end of tracking carries no position at all.
        ::SendMessageA(p.m_hWnd, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0),
                       reinterpret_cast<LPARAM>(p.Item(IDC_POSITION)));
        // The second pair belongs to TB_ENDTRACK, whose message says 0 while the control still
        // stands at 70001.
        EXPECT_EQ(Recorder().Commands(), (Commands{StatusMode(kDevice), SeekTo(kDevice, kBeyondSixteenBitsMs),
                                                   StatusMode(kDevice), SeekTo(kDevice, kBeyondSixteenBitsMs)}));
        EXPECT_EQ(p.Label(IDC_CURRENT), "00:01:10");
    });
}

TEST_F(Seeking, PlaysOnOnlyWhenTheModeBeforeTheSeekWasExactlyPlaying)
{
    struct ModeCase {
        DWORD mode;
        bool playsOn;
    };
    // MCI_MODE_PLAY + 1 would slip through a comparison by range, and 0 stands for a query that
    // yields no mode.
    const ModeCase cases[] = {
        {MCI_MODE_PLAY, true},
        {MCI_MODE_STOP, false},
        {MCI_MODE_PAUSE, false},
        {MCI_MODE_SEEK, false},
        {MCI_MODE_NOT_READY, false},
        {MCI_MODE_OPEN, false},
        {0, false},
        {MCI_MODE_PLAY + 1, false},
    };
    Run([&cases](PlayerUnderTest& p) {
        for (const ModeCase& c : cases) {
            Load(p, c.mode, 0);
            p.Scroll(TB_THUMBTRACK, 4000);
            Commands expected{StatusMode(kDevice), SeekTo(kDevice, 4000)};
            if (c.playsOn) {
                expected.push_back(Play(kDevice));
            }
            EXPECT_EQ(Recorder().Commands(), expected) << "mode " << c.mode;
            EXPECT_EQ(p.Label(IDC_CURRENT), "00:00:04") << "mode " << c.mode;
        }
    });
}

TEST_F(Seeking, WithoutADeviceNothingHappensAtAll)
{
    Run([](PlayerUnderTest& p) {
        Load(p, MCI_MODE_PLAY, 0);
        p.ShowPosition(3000);
        p.CloseMedia();
        // Closing sends a command of its own, which must not count against the scrolls.
        Recorder().ClearCommands();
        for (const UINT code : kEveryNotificationCode) {
            p.Scroll(code, 5000);
        }
        EXPECT_TRUE(Recorder().Commands().empty());
        EXPECT_EQ(p.Label(IDC_CURRENT), "00:00:03");
    });
}

TEST_F(Seeking, ADragWhilePlayingSeeksAndPlaysAtEveryMovement)
{
    Run([](PlayerUnderTest& p) {
        Load(p, MCI_MODE_PLAY, 0);
        Commands expected;
        // The last movement goes back, from 3700 to 3650, and is followed like the others.
        for (const int target : {1200, 2500, 3700, 3650}) {
            p.Scroll(TB_THUMBTRACK, target);
            expected =
                expected + Commands{StatusMode(kDevice), SeekTo(kDevice, static_cast<DWORD>(target)), Play(kDevice)};
        }
        // The release and the end of tracking repeat 3650, and both still seek and play: an
        // unchanged position is not skipped.
        p.Scroll(TB_THUMBPOSITION, 3650);
        p.Scroll(TB_ENDTRACK, 3650);
        expected = expected + Commands{StatusMode(kDevice), SeekTo(kDevice, 3650), Play(kDevice),
                                       StatusMode(kDevice), SeekTo(kDevice, 3650), Play(kDevice)};
        EXPECT_EQ(Recorder().Commands(), expected);
        // 3650 ms is cut to whole seconds, not rounded to 4.
        EXPECT_EQ(p.Label(IDC_CURRENT), "00:00:03");
    });
}

}  // namespace
}  // namespace sonvara::test
