// What the playback tests of the dialog share: a fresh recorder per test and
// a medium whose numbers show in every display.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mci_recorder.h"
#include "player_harness.h"

namespace sonvara::test {

using Commands = std::vector<RecordedCommand>;

inline Commands operator+(Commands first, const Commands& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

inline constexpr MCIDEVICEID kDevice = 7;
inline constexpr DWORD kLengthMs = 10000;
inline constexpr const char kLengthText[] = "00:00:10";

class PlaybackDialogTest : public ::testing::Test {
protected:
    void SetUp() override { Recorder().Reset(); }

    // Runs the player started without a file, so it begins with no device.
    static void Run(PlayerUnderTest::Step steps)
    {
        PlayerUnderTest player(std::move(steps));
        RunToEnd(player, "");
    }

    static void RunToEnd(PlayerUnderTest& player, const std::string& startFile)
    {
        EXPECT_EQ(RunPlayer(player, startFile), IDOK);
        EXPECT_GE(player.StepsRun(), 1) << "the dialog never ran its loop";
    }

    // Loads the ten-second medium as device kDevice, in the mode and at the
    // position the recorder then reports, and forgets the commands so far.
    static void Load(PlayerUnderTest& player, DWORD mode, DWORD positionMs, DWORD lengthMs = kLengthMs)
    {
        Recorder().SetOpenDevice(kDevice);
        Recorder().SetLength(lengthMs);
        player.OpenMedia("media.wav");
        Recorder().SetMode(mode);
        Recorder().SetPosition(positionMs);
        Recorder().ClearCommands();
    }
};

}  // namespace sonvara::test
