// Every way of ending the player closes the device and kills the timer first.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <functional>

#include "mci_recorder.h"
#include "player_harness.h"
#include "qt_widgets.h"
#include "tests/support/case_name.h"
#include "window_watcher.h"

namespace {

using namespace sonvara::test;

// Ends the player by mouse, by key and by closing its window, and checks that the device is closed
// once and the timer killed while the window still exists. The checks run inside the dialog, right
// after the closing action, and again once RunPlayer has returned the dialog's result. OK and
// Escape end the dialog at once, but WM_CLOSE releases first and leaves the ending to a posted
// cancel, whose handling releases again. A release must therefore be repeatable, which two tests
// pin down with a marker timer under the same identifier. The last test shows that Enter on Play
// or Stop does not end the dialog.
constexpr MCIDEVICEID kDevice = 7;
constexpr DWORD kLengthMs = 1500;
constexpr char kStartFile[] = "/music/tone.wav";

// Counts since the last ClearCommands, and only closes of this one device; a close sent to another
// identifier would not show here.
long ClosesSent()
{
    const auto& commands = Recorder().Commands();
    return std::count(commands.begin(), commands.end(), Close(kDevice));
}

// Focuses the control before sending the key, as a user's key press would reach it.
void FocusAndPress(PlayerUnderTest& player, int id, int key)
{
    QWidget* widget = WidgetOf(player.Item(id));
    widget->setFocus();
    QTest::keyClick(widget, static_cast<Qt::Key>(key));
}

// One way to end the player, with the result the dialog must return: IDOK for the Close button and
// Enter, IDCANCEL for Escape and for closing the window.
struct ClosePath {
    const char* what;
    std::function<void(PlayerUnderTest&)> close;
    INT_PTR expectedResult;
    // WM_CLOSE ends the dialog only once its posted cancel has arrived.
    bool endsAtOnce;
};

void PrintTo(const ClosePath& c, std::ostream* os) { *os << c.what; }

// Enter on a control that is no push button has to act as the Close button. Qt reports the
// keypad's Enter as a key of its own, Key_Enter rather than Key_Return, hence the separate row.
const ClosePath kClosePaths[] = {
    {"Close button", [](PlayerUnderTest& p) { QTest::mouseClick(WidgetOf(p.Item(IDOK)), Qt::LeftButton); }, IDOK, true},
    {"Enter on the slider", [](PlayerUnderTest& p) { FocusAndPress(p, IDC_POSITION, Qt::Key_Return); }, IDOK, true},
    {"Enter on the Cycle box", [](PlayerUnderTest& p) { FocusAndPress(p, IDC_CYCLE, Qt::Key_Return); }, IDOK, true},
    {"keypad Enter on the slider", [](PlayerUnderTest& p) { FocusAndPress(p, IDC_POSITION, Qt::Key_Enter); }, IDOK,
     true},
    {"Enter on the focused Close button", [](PlayerUnderTest& p) { FocusAndPress(p, IDOK, Qt::Key_Return); }, IDOK,
     true},
    {"Escape", [](PlayerUnderTest& p) { FocusAndPress(p, IDC_PLAY, Qt::Key_Escape); }, IDCANCEL, true},
    {"the window's close button", [](PlayerUnderTest& p) { WidgetOf(p.m_hWnd)->close(); }, IDCANCEL, false},
    {"Alt+F4", [](PlayerUnderTest& p) { QTest::keyClick(WidgetOf(p.Item(IDC_PLAY)), Qt::Key_F4, Qt::AltModifier); },
     IDCANCEL, false},
};

// A player that counts how often its OK or Cancel handling, the end of the dialog, has run.
class EndCountingPlayer : public PlayerUnderTest {
public:
    using PlayerUnderTest::PlayerUnderTest;
    // Shared by both overrides, so an OK followed by a cancel would show as 2.
    int ends = 0;

protected:
    void OnOK() override
    {
        ++ends;
        PlayerUnderTest::OnOK();
    }
    void OnCancel() override
    {
        ++ends;
        PlayerUnderTest::OnCancel();
    }
};

class ClosePathTest : public testing::TestWithParam<ClosePath> {
protected:
    void SetUp() override { Recorder().ResetWithMedium(kDevice, kLengthMs); }
};

TEST_P(ClosePathTest, ReleasesTheDeviceAndTheTimerBeforeTheDialogEnds)
{
    const ClosePath& path = GetParam();
    // Kept outside the callback, because the handle is checked once more after the dialog has
    // gone.
    HWND window = nullptr;
    bool ran = false;
    // Neither 0 nor 1, so it cannot pass for a count if the callback is left early.
    int endsRightAfterTheClose = -1;
    // The callback refers to the very object it is handed to, so it must not run before
    // construction is complete; RunPlayer below starts it.
    EndCountingPlayer counting([&](PlayerUnderTest& player) {
        ran = true;
        window = player.m_hWnd;
        ASSERT_EQ(ClosesSent(), 0);

        path.close(player);
        // Escape gives 1 here; Alt+F4 gives 0, as its cancel is still waiting in the queue.
        endsRightAfterTheClose = counting.ends;

        EXPECT_TRUE(IsWindow(window)) << "released while the window still exists";
        EXPECT_EQ(ClosesSent(), 1);
        EXPECT_EQ(player.m_wDeviceID, 0U);
        EXPECT_EQ(player.m_nTimer, 0U);
        // KillTimer fails when the window has no such timer, so this asks the system and does not
        // rely on m_nTimer being zero.
        EXPECT_FALSE(KillTimer(window, ID_POSITION_TIMER)) << "the position timer is gone";
        EXPECT_EQ(player.EndRequested(), true);
        // Cleared so that the check after RunPlayer sees only what the rest of the ending sends,
        // including a posted cancel.
        Recorder().ClearCommands();
    });
    const INT_PTR result = RunPlayer(counting, kStartFile);
    ASSERT_TRUE(ran);
    EXPECT_EQ(endsRightAfterTheClose, path.endsAtOnce ? 1 : 0);
    EXPECT_EQ(counting.ends, 1) << "the dialog ends once, by its posted cancel where there is one";
    EXPECT_EQ(result, path.expectedResult);
    EXPECT_TRUE(Recorder().Commands().empty()) << "nothing is sent after the release";
    EXPECT_FALSE(IsWindow(window));
}

INSTANTIATE_TEST_SUITE_P(Table, ClosePathTest, testing::ValuesIn(kClosePaths), kNameFromWhat);

// A player that looks at the timer once its cancel handling has run.
class CancelWatchingPlayer : public PlayerUnderTest {
public:
    using PlayerUnderTest::PlayerUnderTest;
    bool markerTimerAliveAfterCancel = false;
    int cancels = 0;

protected:
    void OnCancel() override
    {
        ++cancels;
        PlayerUnderTest::OnCancel();
        // Must follow the base handling, whose release is what is being watched. KillTimer
        // succeeds only if the marker is still there, and removes it as well.
        markerTimerAliveAfterCancel = ::KillTimer(m_hWnd, ID_POSITION_TIMER) != FALSE;
    }
};

TEST(CloseRequest, ReleasesTwiceAndTheSecondReleaseDoesNothing)
{
    Recorder().ResetWithMedium(kDevice, kLengthMs);
    CancelWatchingPlayer player([](PlayerUnderTest& p) {
        // Sent, not posted: the first release is done when this returns, while the cancel arrives
        // only after the callback.
        SendMessageA(p.m_hWnd, WM_CLOSE, 0, 0);
        EXPECT_EQ(ClosesSent(), 1);
        EXPECT_FALSE(KillTimer(p.m_hWnd, ID_POSITION_TIMER));
        // A timer under the same identifier: the second release must leave it alone.
        SetTimer(p.m_hWnd, ID_POSITION_TIMER, 60'000, nullptr);
        Recorder().ClearCommands();
    });

    const INT_PTR result = RunPlayer(player, kStartFile);

    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(player.cancels, 1) << "the default handling posted the cancel command";
    EXPECT_TRUE(Recorder().Commands().empty()) << "the second release sends nothing";
    EXPECT_TRUE(player.markerTimerAliveAfterCancel) << "the second release kills no timer";
}

TEST(ReleaseMedia, ASecondCallFindsNothingToRelease)
{
    Recorder().Reset();
    Recorder().SetOpenDevice(kDevice);
    RunPlayer(kStartFile, [](PlayerUnderTest& player) {
        player.ReleaseMedia();
        // Puts a timer under the identifier the first call has just freed; the long interval keeps
        // it from firing during the test. The second call must go by the player's own record, not
        // by the identifier.
        SetTimer(player.m_hWnd, ID_POSITION_TIMER, 60'000, nullptr);
        Recorder().ClearCommands();

        player.ReleaseMedia();

        EXPECT_TRUE(Recorder().Commands().empty());
        EXPECT_TRUE(KillTimer(player.m_hWnd, ID_POSITION_TIMER));
    });
}

struct ButtonPress {
    int id;
    RecordedCommand sent;
};

// Enter on a focused push button presses that button, unlike on the slider or the Cycle box, where
// it closes the player.
TEST(EnterOnAPushButton, PressesThatButtonAndTheDialogGoesOn)
{
    const ButtonPress presses[] = {{IDC_PLAY, Play(kDevice)}, {IDC_STOP, Stop(kDevice)}};
    for (const ButtonPress& press : presses) {
        SCOPED_TRACE(press.id);
        Recorder().ResetWithMedium(kDevice, kLengthMs);
        RunPlayer(kStartFile, [&](PlayerUnderTest& player) {
            Recorder().ClearCommands();
            FocusAndPress(player, press.id, Qt::Key_Return);
            // Guards the call to front below, which needs a command to be there.
            ASSERT_FALSE(CommandsBesideTicks().empty());
            EXPECT_EQ(CommandsBesideTicks().front(), press.sent);
            EXPECT_FALSE(player.EndRequested());
            EXPECT_EQ(player.m_wDeviceID, kDevice);
        });
    }
}

}  // namespace
