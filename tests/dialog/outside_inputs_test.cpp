// Inputs from outside the dialog (media keys, the desktop's media controls,
// dropped files) reach it as a user's own hand does: the buttons are pressed,
// the slider is dragged, a dropped file is loaded as a confirmed Open, and
// nothing reaches a dialog that a modal box above it has disabled.
#include <gtest/gtest.h>

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

#include "file_drops.h"
#include "mci_recorder.h"
#include "playback/clock_text.h"
#include "player_harness.h"
#include "qt_widgets.h"
#include "remote_input.h"
#include "tests/support/case_name.h"
#include "window_watcher.h"

namespace {

using namespace sonvara::test;
using sonvara::platform::MediaKey;

// Feeds the player from outside its own controls, through the platform functions for buttons,
// slider and files and through real Qt drag events, and reads the effect from the recorded device
// commands and the labels. Button presses and slider drags take effect before the call returns. A
// dropped file is only noted as the answer to a file dialog and loaded later, so those checks run
// in a callback passed to Later. The last test opens the About box and expects each of these
// inputs to be refused without leaving a command or an answer behind.
constexpr MCIDEVICEID kDevice = 7;
// Differs from the first device, so the recorded commands show which medium each was meant for:
// close 7, then play 8.
constexpr MCIDEVICEID kDroppedDevice = 8;
// Longer than 65,535 ms, so that the slider can be dragged to a position that does not fit in 16
// bits.
constexpr DWORD kLengthMs = 100'000;
constexpr char kStartFile[] = "/music/tone.wav";

class OutsideInputs : public testing::Test {
protected:
    void SetUp() override { Recorder().ResetWithMedium(kDevice, kLengthMs); }
};

// Tests the mapping alone, with no dialog. Only PlayPause depends on the playing state; Pause
// presses Stop in either case.
TEST(MediaKeys, PressPlayOrStopAsTheMediumPlaysOrNot)
{
    struct Case {
        MediaKey key;
        bool playing;
        int button;
    };
    const Case cases[] = {
        {MediaKey::Play, false, IDC_PLAY},      {MediaKey::Play, true, IDC_PLAY},
        {MediaKey::Pause, false, IDC_STOP},     {MediaKey::Pause, true, IDC_STOP},
        {MediaKey::Stop, false, IDC_STOP},      {MediaKey::Stop, true, IDC_STOP},
        {MediaKey::PlayPause, false, IDC_PLAY}, {MediaKey::PlayPause, true, IDC_STOP},
    };
    for (const Case& c : cases) {
        // Gives each row its own number: twice the key's value, plus one when playing. A trace of
        // 5 would be key value 2 while playing.
        SCOPED_TRACE(static_cast<int>(c.key) * 2 + (c.playing ? 1 : 0));
        EXPECT_EQ(sonvara::platform::ButtonForMediaKey(c.key, c.playing), c.button);
    }
}

TEST_F(OutsideInputs, AButtonPressGoesThroughTheMessageMap)
{
    RunPlayer(kStartFile, [](PlayerUnderTest& player) {
        // The platform functions below are given this window, so it has to be the one they regard
        // as the main dialog.
        ASSERT_EQ(sonvara::platform::MainDialog(), player.m_hWnd);
        const struct {
            int id;
            RecordedCommand sent;
        } presses[] = {{IDC_STOP, Stop(kDevice)}, {IDC_PLAY, Play(kDevice)}, {IDC_REPLAY, SeekToStart(kDevice)}};
        for (const auto& press : presses) {
            Recorder().ClearCommands();
            EXPECT_TRUE(sonvara::platform::PressButton(player.m_hWnd, press.id));
            ASSERT_FALSE(CommandsBesideTicks().empty()) << press.id;
            // Only the first command is compared, since a press may send more, as a replay that
            // seeks and then plays would.
            EXPECT_EQ(CommandsBesideTicks().front(), press.sent);
        }
    });
}

TEST_F(OutsideInputs, ASliderDragSeeksAtEachNotificationAndPlaysOnWhenPlaying)
{
    // Cut to 16 bits this would become 70,000 - 65,536 = 4,464, so a seek to there would betray a
    // position read from the message.
    constexpr int kTargetMs = 70'000;  // beyond the 16 bits of the message's own field
    RunPlayer(kStartFile, [&](PlayerUnderTest& player) {
        Recorder().ClearCommands();
        Recorder().SetMode(MCI_MODE_PLAY);
        EXPECT_TRUE(sonvara::platform::DragPositionSlider(player.m_hWnd, kTargetMs));
        // One drag yields three slider notifications. Each asks for the mode, seeks and, as the
        // medium is playing, plays again: nine commands in all.
        std::vector<RecordedCommand> expected;
        for (int notification = 0; notification < 3; ++notification) {
            expected.insert(expected.end(), {StatusMode(kDevice), SeekTo(kDevice, kTargetMs), Play(kDevice)});
        }
        EXPECT_EQ(Recorder().Commands(), expected);
        EXPECT_EQ(player.Label(IDC_CURRENT), ClockText(kTargetMs).str());
        EXPECT_EQ(player.SliderPos(), kTargetMs);
    });
}

TEST_F(OutsideInputs, ASliderDragPastTheEndStopsAtItsEnd)
{
    RunPlayer(kStartFile, [&](PlayerUnderTest& player) {
        Recorder().ClearCommands();
        Recorder().SetMode(MCI_MODE_STOP);
        // Asks for 105,000 ms and expects seeks to 100,000. The medium is stopped, so no play
        // follows and each notification sends two commands.
        EXPECT_TRUE(sonvara::platform::DragPositionSlider(player.m_hWnd, static_cast<int>(kLengthMs) + 5000));
        const std::vector<RecordedCommand> once{StatusMode(kDevice), SeekTo(kDevice, kLengthMs)};
        std::vector<RecordedCommand> expected;
        for (int notification = 0; notification < 3; ++notification) {
            expected.insert(expected.end(), once.begin(), once.end());
        }
        EXPECT_EQ(Recorder().Commands(), expected);
    });
}

// The source offers a move as well, so the dialog has to choose the copy itself; a move would tell
// the source that it may remove its file.
constexpr Qt::DropActions kOffered = Qt::CopyAction | Qt::MoveAction;

// A drag of `urls` that enters `target` and moves over it, as Qt delivers one;
// whether the dialog took the entry and the move.
struct DragTaken {
    bool entry;
    bool move;
};

// Qt's drag events hold only a pointer to the data, so the caller must keep it alive throughout.
// sendEvent delivers at once, which lets the verdicts be read straight from the events.
DragTaken DragOver(QWidget* target, const QMimeData& data)
{
    const QPoint inside = target->rect().center();
    QDragEnterEvent enter(inside, kOffered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(inside, kOffered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    return {enter.isAccepted(), move.isAccepted()};
}

// Returned by pointer because QMimeData is a QObject and cannot be copied.
std::unique_ptr<QMimeData> Urls(const QList<QUrl>& urls)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

// A drag that leaves again without a drop.
DragTaken DragAcross(QWidget* target, const QList<QUrl>& urls)
{
    const auto data = Urls(urls);
    const DragTaken taken = DragOver(target, *data);
    QDragLeaveEvent leave;
    QApplication::sendEvent(target, &leave);
    return taken;
}

// A drag that ends in a drop on `target`; true when it was taken as a copy.
bool Drop(QWidget* target, const QList<QUrl>& urls)
{
    const auto data = Urls(urls);
    // The verdict on the drag is not looked at: the drop is sent even after a refusal, and only
    // its own outcome counts.
    DragOver(target, *data);
    QDropEvent drop(QPointF(target->rect().center()), kOffered, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // Acceptance alone is not enough, since an accepted drop could still have been taken as a
    // move.
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

// The addresses come from a function because the folder is created only when the test runs, long
// after the table is built.
struct DragCase {
    const char* what;
    std::function<QList<QUrl>(const QString& folder)> urls;
    bool taken;
};

void PrintTo(const DragCase& c, std::ostream* os) { *os << c.what; }

// The first address decides: a file followed by a folder is taken, the same two the other way
// round are refused.
const DragCase kDragCases[] = {
    {"a file", [](const QString&) { return QList<QUrl>{QUrl::fromLocalFile("/music/clip.avi")}; }, true},
    {"a file and a folder",
     [](const QString& folder) {
         return QList<QUrl>{QUrl::fromLocalFile("/music/clip.avi"), QUrl::fromLocalFile(folder)};
     },
     true},
    {"a folder", [](const QString& folder) { return QList<QUrl>{QUrl::fromLocalFile(folder)}; }, false},
    {"a folder and a file",
     [](const QString& folder) {
         return QList<QUrl>{QUrl::fromLocalFile(folder), QUrl::fromLocalFile("/music/clip.avi")};
     },
     false},
    {"a web address", [](const QString&) { return QList<QUrl>{QUrl("https://example.org/clip.avi")}; }, false},
    {"no address", [](const QString&) { return QList<QUrl>{}; }, false},
};

class DragOverTheDialog : public OutsideInputs, public testing::WithParamInterface<DragCase> {};

TEST_P(DragOverTheDialog, IsTakenOnlyForAFileFirst)
{
    // A real directory, so that the dialog can recognise it as a folder.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QList<QUrl> urls = GetParam().urls(folder.path());
    RunPlayer(kStartFile, [&](PlayerUnderTest& player) {
        QWidget* dialog = WidgetOf(player.m_hWnd);
        // Over a control as over the background: the dialog judges the drag.
        for (QWidget* target : {dialog, WidgetOf(player.Item(IDC_PLAY))}) {
            const DragTaken taken = DragAcross(target, urls);
            EXPECT_EQ(taken.entry, GetParam().taken);
            EXPECT_EQ(taken.move, GetParam().taken);
        }
        // Absent data must be answered with no file, not dereferenced.
        EXPECT_EQ(sonvara::qt::DroppedFile(nullptr), std::nullopt);
    });
}

INSTANTIATE_TEST_SUITE_P(Table, DragOverTheDialog, testing::ValuesIn(kDragCases), kNameFromWhat);

TEST_F(OutsideInputs, ADroppedFileIsLoadedAsAConfirmedOpenAndPlays)
{
    constexpr char kDropped[] = "/music/clip.avi";
    RunPlayer(kStartFile, [&](PlayerUnderTest& player) {
        Recorder().ClearCommands();
        // Set only now, so the start file has kept device 7 and the next open yields 8.
        Recorder().SetOpenDevice(kDroppedDevice);
        QTemporaryDir folder;
        const QList<QUrl> urls{QUrl::fromLocalFile(kDropped), QUrl::fromLocalFile(folder.path())};
        ASSERT_TRUE(Drop(WidgetOf(player.m_hWnd), urls));
        EXPECT_TRUE(Recorder().Commands().empty()) << "the source is not kept waiting for the open";
        // Runs after the drop has been handled, when the load has taken place.
        player.Later([&](PlayerUnderTest& later) {
            const std::vector<RecordedCommand> expected{Close(kDevice), OpenElement(kDropped),
                                                        SetTimeFormatMs(kDroppedDevice), StatusLength(kDroppedDevice),
                                                        Play(kDroppedDevice)};
            EXPECT_EQ(CommandsBesideTicks(), expected);
            EXPECT_EQ(later.Label(IDC_TITLE), "clip.avi");
            EXPECT_EQ(sonvara::platform::TakeFileDialogAnswer(), std::nullopt) << "the answer was taken";
        });
    });
}

TEST_F(OutsideInputs, ADroppedFileThatDoesNotOpenShowsNoTitle)
{
    RunPlayer(kStartFile, [&](PlayerUnderTest& player) {
        Recorder().ClearCommands();
        // An open that yields device 0 has failed.
        Recorder().SetOpenDevice(0);
        ASSERT_TRUE(Drop(WidgetOf(player.m_hWnd), {QUrl::fromLocalFile("/music/broken.avi")}));
        player.Later([&](PlayerUnderTest& later) {
            // The old device is closed before the new open is tried, so a failure leaves the
            // player with no medium, and nothing follows the open.
            const std::vector<RecordedCommand> expected{Close(kDevice), OpenElement("/music/broken.avi")};
            EXPECT_EQ(CommandsBesideTicks(), expected);
            EXPECT_EQ(later.Label(IDC_TITLE), "No title");
            EXPECT_EQ(later.m_wDeviceID, 0U);
        });
    });
}

TEST_F(OutsideInputs, NothingReachesTheDialogWhileTheAboutBoxIsOpen)
{
    bool checked = false;
    WindowWatcher about(AboutBox(), [&](QWidget* box) {
        // The dialog is still found while the box is up; it refuses input because it is disabled,
        // not because it is missing.
        const HWND main = sonvara::platform::MainDialog();
        EXPECT_FALSE(sonvara::platform::TakesInput(main));
        Recorder().ClearCommands();
        EXPECT_FALSE(sonvara::platform::PressButton(main, IDC_STOP));
        // 500 ms lies well within the medium, so a refusal cannot be due to the range.
        EXPECT_FALSE(sonvara::platform::DragPositionSlider(main, 500));
        EXPECT_FALSE(sonvara::platform::OpenAsConfirmed(main, "/music/clip.avi"));
        EXPECT_FALSE(DragAcross(WidgetOf(main), {QUrl::fromLocalFile("/music/clip.avi")}).entry);
        EXPECT_TRUE(CommandsBesideTicks().empty());
        // A refused open must not store its file first, or the next Open command would load it
        // unasked.
        EXPECT_EQ(sonvara::platform::TakeFileDialogAnswer(), std::nullopt) << "no answer is left for a later Open";
        checked = true;
        box->close();
        return true;
    });
    RunPlayer(kStartFile, [](PlayerUnderTest& player) { SendMessageA(player.m_hWnd, WM_SYSCOMMAND, IDM_ABOUTBOX, 0); });
    EXPECT_TRUE(checked);
}

}  // namespace
