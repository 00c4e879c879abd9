// The Volume button starts the system's mixer, without arguments, once per
// press, and leaves playback alone.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

#include "current_directory.h"
#include "mci_recorder.h"
#include "player_harness.h"
#include "program_start.h"
#include "program_start_posix.h"
#include "qt_widgets.h"
#include "window_watcher.h"

namespace {

using namespace sonvara::test;
using sonvara::test_support::CurrentDirectory;

// A started program runs on its own, so its log line appears some time after the call; this bounds
// the wait.
constexpr int kStartDeadlineMs = 3000;
// Must stay the same name that the planted script writes to.
constexpr char kStartsLog[] = "starts.log";

// A mixer that notes, for each start, how many arguments it was given.
class PlantedMixer {
public:
    explicit PlantedMixer(const std::string& name)
    {
        m_path = m_folder.filePath(QString::fromStdString(name)).toStdString();
        QFile script(QString::fromStdString(m_path));
        if (script.open(QIODevice::WriteOnly)) {
            // $# is the number of arguments. The log lies beside the script, found through the
            // path it was started by, and >> adds a line for each start instead of replacing the
            // last.
            script.write("#!/bin/sh\necho \"$#\" >> \"$(dirname \"$0\")/starts.log\"\n");
            // Without the execute permission the script could not be started. The file is closed,
            // and so written out, when the constructor ends.
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    std::string Folder() const { return m_folder.path().toStdString(); }
    const std::string& Path() const { return m_path; }

    // One line per start: the count of its arguments.
    QStringList Starts() const
    {
        QFile log(m_folder.filePath(QString::fromLatin1(kStartsLog)));
        // No log yet means no start yet, not an error.
        if (!log.open(QIODevice::ReadOnly)) {
            return {};
        }
        // Skipping empty parts drops the piece after the last newline: "0\n0\n" gives two entries.
        return QString::fromLatin1(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    bool WaitForStarts(int count) const
    {
        // Keeps the event loop running while it waits. More starts than asked for also end the
        // wait, so the tests compare the exact list afterwards.
        return QTest::qWaitFor([&] { return Starts().size() >= count; }, kStartDeadlineMs);
    }

private:
    QTemporaryDir m_folder;
    std::string m_path;
};

TEST(VolumeControlSearch, FindsAPlantedMixerOnlyInAbsoluteDirectories)
{
    // Taken from the program's own list, so that the test does not depend on which name comes
    // first.
    const std::string mixerName = sonvara::qt::VolumeControlProgramNames().front();
    PlantedMixer mixer(mixerName);
    const std::string missing = mixer.Folder() + "/nothing-here";

    // A directory without the program is passed over and the search goes on to the next.
    EXPECT_EQ(sonvara::qt::FindProgramIn(sonvara::qt::VolumeControlProgramNames(), {missing, mixer.Folder()}).str(),
              mixer.Path());
    EXPECT_TRUE(sonvara::qt::FindProgramIn(sonvara::qt::VolumeControlProgramNames(), {missing}).IsEmpty());

    // The same folder named relatively, from inside it, is never searched.
    const CurrentDirectory insideTheMixers(mixer.Folder());
    ASSERT_TRUE(insideTheMixers.Changed());
    // Both "." and the empty entry could be read as the current directory, where the mixer does
    // lie.
    EXPECT_TRUE(sonvara::qt::FindProgramIn(sonvara::qt::VolumeControlProgramNames(), {".", ""}).IsEmpty());
}

TEST(VolumeControlStart, EachRequestStartsTheMixerOnceWithoutArguments)
{
    PlantedMixer mixer("pavucontrol");

    // WinExec reports success with a value above 31; lower ones are error codes.
    EXPECT_GT(WinExec(mixer.Path().c_str(), SW_SHOW), 31U);
    ASSERT_TRUE(mixer.WaitForStarts(1));
    EXPECT_EQ(mixer.Starts(), QStringList{QStringLiteral("0")});

    // A second start while the log already has a line must add one more, not replace it.
    EXPECT_GT(WinExec(mixer.Path().c_str(), SW_SHOW), 31U);
    ASSERT_TRUE(mixer.WaitForStarts(2));
    EXPECT_EQ(mixer.Starts(), (QStringList{QStringLiteral("0"), QStringLiteral("0")}));
}

TEST(VolumeControlStart, NoProgramStartsNothing)
{
    PlantedMixer mixer("pavucontrol");
    const std::string missing = mixer.Folder() + "/absent";
    EXPECT_LE(WinExec(missing.c_str(), SW_SHOW), 31U);
    EXPECT_LE(WinExec("", SW_SHOW), 31U);
    {
        // Beside the mixer, a bare name would find it if it were looked up.
        const CurrentDirectory besideTheMixer(mixer.Folder());
        ASSERT_TRUE(besideTheMixer.Changed());
        EXPECT_LE(WinExec("pavucontrol", SW_SHOW), 31U) << "a bare name is not looked up";
    }
    // A start that must not happen cannot be waited for, so a wrongly started script gets a moment
    // to write its log.
    QTest::qWait(100);
    EXPECT_TRUE(mixer.Starts().isEmpty());
}

// The player playing a medium of 83 s, 61 s in.
void LoadPlayingMedium(MCIDEVICEID device)
{
    Recorder().ResetWithMedium(device, 83'000);
    Recorder().SetMode(MCI_MODE_PLAY);
    // Short of the length, so that no tick takes the medium for finished and stops it.
    Recorder().SetPosition(61'000);
}

// Two presses of Volume: no media command, and playback goes on as before.
void PressVolumeTwiceWhilePlaying(MCIDEVICEID device)
{
    RunPlayer("/music/tone.wav", [&](PlayerUnderTest& player) {
        const std::string title = player.Label(IDC_TITLE);
        // Drops the commands of loading the medium, which would otherwise count against the
        // presses.
        Recorder().ClearCommands();

        QTest::mouseClick(WidgetOf(player.Item(IDC_VOLUME)), Qt::LeftButton);
        QTest::mouseClick(WidgetOf(player.Item(IDC_VOLUME)), Qt::LeftButton);

        EXPECT_TRUE(Recorder().Commands().empty()) << "no media command";
        EXPECT_EQ(player.Label(IDC_TITLE), title);
        EXPECT_EQ(player.m_wDeviceID, device);
        EXPECT_FALSE(player.EndRequested());
        // The position display goes on following playback.
        EXPECT_TRUE(QTest::qWaitFor([&] { return TicksSeen() > 0; }, kTickDeadlineMs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return player.Label(IDC_CURRENT) == "00:01:01"; }, kTickDeadlineMs));
    });
}

constexpr MCIDEVICEID kDevice = 7;

TEST(VolumeButton, WithoutAMixerChangesNothingAndPlaybackGoesOn)
{
    QTemporaryDir emptyFolder;
    // Confines the search to an empty folder, so that a mixer installed on the machine is not
    // found. It must be in place before the player starts.
    const sonvara::qt::ProgramDirectoriesOverride noMixer({emptyFolder.path().toStdString()});
    // Stops the test before the presses if a mixer would be found after all.
    ASSERT_TRUE(FindVolumeControlProgram().IsEmpty());
    LoadPlayingMedium(kDevice);
    PressVolumeTwiceWhilePlaying(kDevice);
}

TEST(VolumeButton, EachPressStartsThePlantedMixerOnceWithoutArgumentsAndPlaybackGoesOn)
{
    PlantedMixer mixer(sonvara::qt::VolumeControlProgramNames().front());
    // Only the planted script can be found, so the presses start it instead of the system's mixer.
    const sonvara::qt::ProgramDirectoriesOverride mixerHere({mixer.Folder()});
    LoadPlayingMedium(kDevice);
    PressVolumeTwiceWhilePlaying(kDevice);
    // The scripts may still be running when the player has ended, so their two log lines are
    // waited for.
    ASSERT_TRUE(mixer.WaitForStarts(2));
    EXPECT_EQ(mixer.Starts(), (QStringList{QStringLiteral("0"), QStringLiteral("0")}));
}

}  // namespace
