// Fast slider drags and Page Down bursts through the real dialog over the real
// device, on long files whose pitch tells where they are: afterwards the
// medium plays on from the last target, heard in what the sound device got.
#include "player_harness.h"
#include "pump_until.h"
#include "scoped_variable.h"
#include "sound_capture.h"
#include "test_tunes.h"

#include "playback/media_commands.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <unistd.h>

namespace sonvara::reliability {
namespace {

using test_support::ScopedVariable;

namespace fs = std::filesystem;
using test::PlayerUnderTest;

constexpr auto kPlayingDeadline = std::chrono::seconds(10);
constexpr int kThumbMovesPerDrag = 120;
constexpr int kPageDownPresses = 3;
// Sound heard from this long after the burst until a second later tells where it plays.
constexpr std::uint32_t kListenFromMs = 500;
constexpr std::uint32_t kListenToMs = 1500;
constexpr double kPitchTolerance = 0.02;
constexpr double kPitchMinHz = 150;
constexpr double kPitchMaxHz = 1200;

using test_support::PumpUntil;

bool Playing(const PlayerUnderTest& p) { return p.m_wDeviceID != 0 && MediaStatusMode(p.m_wDeviceID) == MCI_MODE_PLAY; }

// A drag as the trackbar reports it: every movement of the thumb, then the drop.
void Drag(PlayerUnderTest& p, int from, int to)
{
    for (int move = 0; move <= kThumbMovesPerDrag; ++move) {
        p.Scroll(TB_THUMBTRACK, from + (to - from) * move / kThumbMovesPerDrag);
    }
    p.Scroll(TB_THUMBPOSITION, to);
    p.Scroll(TB_ENDTRACK, to);
}

// One key press: the page step, then the end of tracking.
void PageDown(PlayerUnderTest& p, int page)
{
    const int target = std::min(p.SliderPos() + page, p.SliderMax());
    p.Scroll(TB_PAGEDOWN, target);
    p.Scroll(TB_ENDTRACK, target);
}

struct BurstCase {
    const char* name;
    const char* fileName;
    std::uint32_t lengthMs;
    std::uint32_t lastTargetMs;  // where the Page Down presses end
    std::function<bool(const std::string&, std::uint32_t)> write;
    std::function<double(std::uint32_t positionMs, std::uint32_t lengthMs)> pitchAt;
};

void PrintTo(const BurstCase& burst, std::ostream* out) { *out << burst.name; }

const BurstCase kBurstCases[] = {
    // 223 s lies 3 s into a ten-second step of the tune's rising keys.
    {"FiveMinuteMidi", "rising.mid", 300000, 223000, test_media::WriteRisingMidi,
     [](std::uint32_t at, std::uint32_t) { return test_media::RisingMidiPitchHzAt(at); }},
    {"TenMinuteWav", "rising.wav", 600000, 437000, test_media::WriteRisingWav, test_media::RisingWavPitchHzAt},
};

class SeekBursts : public ::testing::TestWithParam<BurstCase> {
protected:
    void SetUp() override
    {
        // One directory per process, so that runs side by side keep their captures apart.
        m_dir = fs::path(SONVARA_RELIABILITY_WORK_DIR) / "bursts" /
                (GetParam().name + std::string("-") + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }

    fs::path m_dir;
};

TEST_P(SeekBursts, TheMediumPlaysOnFromTheLastTarget)
{
    const BurstCase& burst = GetParam();
    const std::string media = PathOf(burst.fileName);
    ASSERT_TRUE(burst.write(media, burst.lengthMs));
    const std::string capture = PathOf("capture.raw");
    // Unbuffered, so that the file's size tells how much has sounded so far.
    ScopedVariable sink(
        "SONVARA_AUDIO_SINK",
        e2e::CaptureConversion("filesink buffer-mode=unbuffered sync=true location=" + capture).c_str());
    ScopedVariable video("SONVARA_VIDEO_SINK", "fakesink sync=true");

    PlayerUnderTest player([&](PlayerUnderTest& p) {
        ASSERT_NE(p.m_wDeviceID, 0U) << "the medium did not open";
        ASSERT_TRUE(PumpUntil([&] { return Playing(p) && MediaStatusPosition(p.m_wDeviceID) > 0; }, kPlayingDeadline));
        const int length = p.SliderMax();
        const int page = length / 5;
        const int last = static_cast<int>(burst.lastTargetMs);
        Drag(p, length / 20, length * 19 / 20);
        Drag(p, length * 9 / 10, length / 10);
        Drag(p, length / 5, last - kPageDownPresses * page);
        for (int press = 0; press < kPageDownPresses; ++press) {
            PageDown(p, page);
        }
        // The device was sent to the last target and plays on from it.
        const DWORD atTheBurstsEnd = MediaStatusPosition(p.m_wDeviceID);
        EXPECT_GE(atTheBurstsEnd, burst.lastTargetMs);
        EXPECT_LT(atTheBurstsEnd, burst.lastTargetMs + kListenToMs);
        EXPECT_TRUE(Playing(p));

        const std::uint32_t heardBefore = e2e::CapturedMs(capture);
        EXPECT_TRUE(PumpUntil([&] { return e2e::CapturedMs(capture) >= heardBefore + kListenToMs; }, kPlayingDeadline))
            << "silent after the burst: heard " << e2e::CapturedMs(capture) - heardBefore << " ms";
        EXPECT_TRUE(Playing(p));
        const DWORD position = MediaStatusPosition(p.m_wDeviceID);
        EXPECT_GE(position, burst.lastTargetMs + kListenToMs / 2);
        EXPECT_LE(position, burst.lastTargetMs + kListenToMs * 3);

        const auto samples = e2e::ReadSamples(capture);
        const auto heard = e2e::Slice(samples, heardBefore + kListenFromMs, heardBefore + kListenToMs);
        const double expected = burst.pitchAt(burst.lastTargetMs + (kListenFromMs + kListenToMs) / 2, burst.lengthMs);
        EXPECT_NEAR(e2e::PitchHz(heard, kPitchMinHz, kPitchMaxHz), expected, expected * kPitchTolerance)
            << "the sound after the burst is not that of " << burst.lastTargetMs << " ms";
        p.Close();
    });
    EXPECT_EQ(test::RunPlayer(player, media), IDOK);
    EXPECT_EQ(player.m_wDeviceID, 0U);
}

INSTANTIATE_TEST_SUITE_P(LongFiles, SeekBursts, ::testing::ValuesIn(kBurstCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace sonvara::reliability
