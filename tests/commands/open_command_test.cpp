// The Open button as a user drives it: the file dialog appears, a name is
// typed, and the choice is confirmed or cancelled.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "file_type_pairs.h"
#include "mci_recorder.h"
#include "player_harness.h"
#include "qt_widgets.h"
#include "window_watcher.h"

namespace {

using namespace sonvara::test;

constexpr MCIDEVICEID kDevice = 7;
// Not a whole second, so the length label also shows that the rest is cut: 1500 ms reads 00:00:01.
constexpr DWORD kLengthMs = 1500;

bool IsFileDialog(QWidget* widget) { return qobject_cast<QFileDialog*>(widget) != nullptr; }

void TypeAndConfirm(QWidget* widget, const QString& name)
{
    // This is the object name Qt gives the name field of its own widget dialog. A native file
    // dialog would have no such child and fail the check below.
    auto* lineEdit = widget->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(lineEdit, nullptr);
    lineEdit->setFocus();
    QTest::keyClicks(lineEdit, name);
    QTest::keyClick(lineEdit, Qt::Key_Return);
}

// Escape rejects the dialog as a user would, leaving no file chosen.
void Cancel(QWidget* widget) { QTest::keyClick(widget, Qt::Key_Escape); }

class OpenCommandTest : public testing::Test {
protected:
    // Creates the files the dialog is to find. They can stay empty, since the length comes from
    // the recorder. A fatal failure here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        for (const char* name : {"tone.wav", "song.mid", "clip.avi"}) {
            QFile file(m_folder.filePath(QString::fromUtf8(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        Recorder().ResetWithMedium(kDevice, kLengthMs);
    }

    std::string PathOf(const char* name) const { return m_folder.filePath(QString::fromUtf8(name)).toStdString(); }

    // Presses Open with `useDialog` acting on the file dialog, which starts in our folder.
    static int PressOpen(PlayerUnderTest& player, std::function<void(QFileDialog*)> useDialog, const QString& folder)
    {
        // Set up before the click, because the dialog is modal: mouseClick returns only after it
        // has closed, so the acting must come from the watcher.
        WindowWatcher watcher(IsFileDialog, [&](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            // The tests type bare names, which the dialog resolves against this folder.
            dialog->setDirectory(folder);
            useDialog(dialog);
            return true;
        });
        QTest::mouseClick(WidgetOf(player.Item(IDC_OPEN)), Qt::LeftButton);
        // How many file dialogs appeared during the press; the tests expect one.
        return watcher.Seen();
    }

    // The folder and its files are removed together with the fixture.
    QTemporaryDir m_folder;
};

TEST_F(OpenCommandTest, ConfirmingAFileOpensAndPlaysItByItsFullPath)
{
    RunPlayer(PathOf("song.mid"), [&](PlayerUnderTest& player) {
        // Drops the commands of loading song.mid, so that the list below starts with the press.
        Recorder().ClearCommands();
        const int dialogs = PressOpen(
            player, [](QFileDialog* dialog) { TypeAndConfirm(dialog, QStringLiteral("tone.wav")); }, m_folder.path());
        EXPECT_EQ(dialogs, 1);
        // The order matters: the old device is closed before the new one opens, the time format is
        // set before the length is asked for, and playing comes last. The identifiers match
        // because the recorder hands out the same device again.
        const std::vector<RecordedCommand> expected{Close(kDevice), OpenElement(PathOf("tone.wav")),
                                                    SetTimeFormatMs(kDevice), StatusLength(kDevice), Play(kDevice)};
        // Timer ticks send status queries at moments the test does not control, so they are left
        // out of the comparison.
        EXPECT_EQ(CommandsBesideTicks(), expected);
        EXPECT_EQ(player.Label(IDC_TITLE), "tone.wav");
        EXPECT_EQ(player.Label(IDC_CURRENT), "00:00:00");
        EXPECT_EQ(player.Label(IDC_LENGTH), "00:00:01");
    });
}

TEST_F(OpenCommandTest, CancellingChangesNothing)
{
    RunPlayer(PathOf("song.mid"), [&](PlayerUnderTest& player) {
        // Puts the slider where a reload would not leave it: OpenMedia would set it back to 0, so
        // the 700 found below shows that nothing was opened.
        SendMessageA(player.Item(IDC_POSITION), TBM_SETPOS, TRUE, 700);
        Recorder().ClearCommands();
        const int dialogs = PressOpen(player, Cancel, m_folder.path());
        EXPECT_EQ(dialogs, 1);
        EXPECT_TRUE(CommandsBesideTicks().empty());
        EXPECT_EQ(player.Label(IDC_TITLE), "song.mid");
        EXPECT_EQ(player.Label(IDC_LENGTH), "00:00:01");
        EXPECT_EQ(player.SliderPos(), 700);
        EXPECT_EQ(player.SliderMax(), static_cast<int>(kLengthMs));
        // The device, the slider's range and the timer all have to survive the cancelled dialog.
        EXPECT_EQ(player.m_wDeviceID, kDevice);
        EXPECT_EQ(player.m_nTimer, static_cast<UINT_PTR>(ID_POSITION_TIMER));
    });
}

TEST_F(OpenCommandTest, ANameThatDoesNotExistIsSentAndLeavesNoTitle)
{
    RunPlayer(PathOf("song.mid"), [&](PlayerUnderTest& player) {
        Recorder().ClearCommands();
        // Set only now, so that song.mid has opened with its device and the next open is the one
        // that fails.
        Recorder().SetOpenDevice(0);
        const int dialogs = PressOpen(
            player, [](QFileDialog* dialog) { TypeAndConfirm(dialog, QStringLiteral("missing.wav")); },
            m_folder.path());
        EXPECT_EQ(dialogs, 1);
        // With no device OpenMedia skips the time format and the length, and OnPlay sends nothing.
        // The old medium is closed all the same.
        const std::vector<RecordedCommand> expected{Close(kDevice), OpenElement(PathOf("missing.wav"))};
        EXPECT_EQ(CommandsBesideTicks(), expected);
        EXPECT_EQ(player.Label(IDC_TITLE), "No title");
        EXPECT_EQ(player.Label(IDC_LENGTH), "00:00:00");
        EXPECT_EQ(player.m_wDeviceID, 0U);
    });
}

TEST_F(OpenCommandTest, ConfirmingTheLoadedFileOpensItAnewFromTheStart)
{
    RunPlayer(PathOf("tone.wav"), [&](PlayerUnderTest& player) {
        // A position to lose: opening the file anew must bring the slider from 900 back to 0.
        SendMessageA(player.Item(IDC_POSITION), TBM_SETPOS, TRUE, 900);
        Recorder().ClearCommands();
        PressOpen(
            player, [](QFileDialog* dialog) { TypeAndConfirm(dialog, QStringLiteral("tone.wav")); }, m_folder.path());
        // The path of the loaded file gets no shortcut; it is closed and opened like any other.
        const std::vector<RecordedCommand> expected{Close(kDevice), OpenElement(PathOf("tone.wav")),
                                                    SetTimeFormatMs(kDevice), StatusLength(kDevice), Play(kDevice)};
        EXPECT_EQ(CommandsBesideTicks(), expected);
        EXPECT_EQ(player.SliderPos(), 0);
        EXPECT_EQ(player.Label(IDC_CURRENT), "00:00:00");
    });
}

// A filter as the file dialog shows it, whole: the description with the
// pattern Qt applies after it ("*.*" as "*", so that names without an extension show).
std::string AsTheDialogShowsIt(const FileTypePair& pair)
{
    // The descriptions already name their pattern, so it shows twice: "Avi Files (*.avi) (*.avi)",
    // and for all files "All Files (*.*) (*)".
    return pair.description + " (" + (pair.pattern == "*.*" ? std::string("*") : pair.pattern) + ")";
}

// A file given at the start, whether it opens, and the filters the dialog must then offer in
// order.
struct KindCase {
    const char* startName;
    // Zero makes the open fail.
    MCIDEVICEID openDevice;
    std::vector<FileTypePair> filters;  // the first is the one selected
};

TEST_F(OpenCommandTest, OpensWithTheFilterOfTheLoadedKind)
{
    // The last row names an AVI file that does not open. The title is then "No title", so the MIDI
    // list comes up despite the file's extension.
    const KindCase cases[] = {
        {"song.mid", kDevice, kMidiFirstOrder}, {"tone.wav", kDevice, kWaveFirstOrder},
        {"clip.avi", kDevice, kAviFirstOrder},  {"movie.mpeg", kDevice, kMpegFirstOrder},
        {"movie.mpg", kDevice, kMpgFirstOrder}, {"clip.avi", 0, kMidiFirstOrder},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startName << (c.openDevice == 0 ? " (not opened)" : ""));
        // Has to come before RunPlayer, which opens the file as it starts.
        Recorder().SetOpenDevice(c.openDevice);
        // Filled while the dialog is up and compared after the player has ended, when the dialog
        // no longer exists.
        QString active;
        QStringList filters;
        RunPlayer(PathOf(c.startName), [&](PlayerUnderTest& player) {
            PressOpen(
                player,
                [&](QFileDialog* dialog) {
                    // Read before Cancel, which closes the dialog.
                    active = dialog->selectedNameFilter();
                    filters = dialog->nameFilters();
                    Cancel(dialog);
                },
                m_folder.path());
        });
        // The dialog hides a filter's patterns, and names the selected one by what it shows.
        EXPECT_EQ(active.toStdString(), c.filters.front().description);
        std::vector<std::string> shown;
        for (const QString& filter : filters) {
            shown.push_back(filter.toStdString());
        }
        std::vector<std::string> expected;
        // The order is compared as well as the contents, since the loaded kind must come first.
        for (const FileTypePair& filter : c.filters) {
            expected.push_back(AsTheDialogShowsIt(filter));
        }
        EXPECT_EQ(shown, expected);
    }
}

TEST_F(OpenCommandTest, TicksKeepComingWhileTheDialogIsOpen)
{
    // Playing at 61 s of 83 s: a tick shows the position only in play mode, and one that found the
    // position equal to the length would stop the medium.
    Recorder().SetLength(83'000);
    Recorder().SetMode(MCI_MODE_PLAY);
    Recorder().SetPosition(61'000);
    int ticksWhileOpen = 0;
    RunPlayer(PathOf("tone.wav"), [&](PlayerUnderTest& player) {
        // Ticks may have come before the press, so only the difference from this count belongs to
        // the dialog.
        const int ticksBefore = TicksSeen();
        WindowWatcher watcher(IsFileDialog, AfterATick([&](QWidget* dialog) {
                                  // Taken before Cancel, so that ticks after the dialog has closed
                                  // do not count.
                                  ticksWhileOpen = TicksSeen() - ticksBefore;
                                  Cancel(dialog);
                              }));
        QTest::mouseClick(WidgetOf(player.Item(IDC_OPEN)), Qt::LeftButton);
        EXPECT_EQ(watcher.Seen(), 1);
        // 61000 ms is one minute and one second.
        EXPECT_EQ(player.Label(IDC_CURRENT), "00:01:01") << "the ticks showed the position";
    });
    EXPECT_GE(ticksWhileOpen, 1);
}

}  // namespace
