// Faults while a file plays, through the real device: the file deleted, cut
// short or overwritten under it, a sink that fails after a while or cannot be
// made at all. The device must keep answering within its bounds, end up
// stopped (or at its end) with its position never above the length, and
// Replay, a new open and close must still work.
#include "contract_sequence.h"
#include "device_session.h"
#include "fault_media.h"
#include "poll_until.h"
#include "scoped_variable.h"
#include "test_media.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>

namespace sonvara::reliability {
namespace {

using test_support::PollUntil;
using test_support::ScopedVariable;

namespace fs = std::filesystem;
using test_media::MediaKind;

constexpr auto kPlayingDeadline = std::chrono::seconds(5);
// A medium of about 1.5 s played in real time, with room for a slow machine.
constexpr double kPlayThroughDeadlineMs = test_media::kTestMediaLengthMs + 10000.0;
constexpr const char* kRealTimeSink = "fakesink sync=true";

fs::path WorkDirectory() { return fs::path(SONVARA_RELIABILITY_WORK_DIR) / "faults"; }

void WaitUntilPlayingPastTheStart(DeviceSession& device)
{
    ASSERT_TRUE(PollUntil([&] { return !device.IsPlaying() || device.Position() > 0; }, kPlayingDeadline));
}

// What the player does after a fault: it finds the device stopped, replays,
// stops, and closes it.
void ExpectStopsAndReplays(DeviceSession& device, DWORD lengthMs)
{
    EXPECT_TRUE(PlayUntilStopped(device, lengthMs, kPlayThroughDeadlineMs)) << "never stopped";
    EXPECT_FALSE(device.IsPlaying());
    EXPECT_LE(device.Position(), lengthMs);

    device.SeekToStart();
    EXPECT_FALSE(device.IsPlaying());
    EXPECT_EQ(device.Position(), 0U);
    device.Play();
    EXPECT_LE(device.Position(), lengthMs);
    device.Stop();
    EXPECT_FALSE(device.IsPlaying());
    EXPECT_LE(device.Position(), lengthMs);
    device.Close();
}

// Then the next file opens and plays.
void ExpectFreshOpenPlays()
{
    DeviceSession fresh;
    ASSERT_TRUE(fresh.Open(CleanMedium(MediaKind::Wav).string()));
    fresh.Play();
    EXPECT_TRUE(PollUntil([&] { return fresh.Position() > 0; }, kPlayingDeadline));
    fresh.Close();
    EXPECT_TRUE(fresh.Violations().empty()) << fresh.Violations().front();
}

class PlaybackFaults : public ::testing::Test {
public:
    static void SetUpTestSuite() { fs::create_directories(WorkDirectory()); }

protected:
    fs::path CopyOf(MediaKind kind, const std::string& tag) { return DamageableCopy(WorkDirectory(), kind, tag); }

    ScopedVariable m_audio{"SONVARA_AUDIO_SINK", kRealTimeSink};
    ScopedVariable m_video{"SONVARA_VIDEO_SINK", kRealTimeSink};
};

void Delete(const fs::path& path) { fs::remove(path); }

void CutToAThird(const fs::path& path) { fs::resize_file(path, fs::file_size(path) / 3); }

void OverwriteInPlaceWithNoise(const fs::path& path)
{
    const auto size = fs::file_size(path);
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    std::mt19937 random(7);
    for (std::uintmax_t i = 0; i < size; ++i) {
        file.put(static_cast<char>(random() & 0xFF));
    }
}

void ReplaceWithText(const fs::path& path)
{
    const fs::path replacement = path.string() + ".new";
    std::ofstream(replacement) << "no longer a medium\n";
    fs::rename(replacement, path);
}

struct FileFault {
    const char* name;
    void (*apply)(const fs::path&);
};

constexpr FileFault kFileFaults[] = {
    {"Deleted", Delete},
    {"CutShort", CutToAThird},
    {"OverwrittenInPlace", OverwriteInPlaceWithNoise},
    {"ReplacedByText", ReplaceWithText},
};

class FileFaults : public PlaybackFaults, public ::testing::WithParamInterface<std::tuple<MediaKind, FileFault>> {};

TEST_P(FileFaults, DeviceStopsAndStillServes)
{
    const auto [kind, fault] = GetParam();
    const fs::path path = CopyOf(kind, fault.name);
    DeviceSession device;
    ASSERT_TRUE(device.Open(path.string()));
    const DWORD length = device.Length();
    device.Play();
    WaitUntilPlayingPastTheStart(device);

    fault.apply(path);

    ExpectStopsAndReplays(device, length);
    ExpectFreshOpenPlays();
    DeviceSession again;
    again.Open(path.string());
    again.Close();
    for (const auto* session : {&device, &again}) {
        EXPECT_TRUE(session->Violations().empty()) << session->Violations().front();
    }
}

std::string FileFaultName(const ::testing::TestParamInfo<std::tuple<MediaKind, FileFault>>& info)
{
    return std::string(test_media::KindName(std::get<0>(info.param))) + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileFaults,
                         ::testing::Combine(::testing::Values(MediaKind::Wav, MediaKind::Ogg, MediaKind::Midi,
                                                              MediaKind::Avi, MediaKind::Mpg),
                                            ::testing::ValuesIn(kFileFaults)),
                         FileFaultName);

enum class SinkOpen {
    Opens,
    MayRefuse,  // a sink that cannot start makes the open fail, cleanly
    Refuses,    // a description that makes no sink is refused, never replaced by the automatic sink
};

struct SinkFault {
    const char* name;
    const char* variable;
    const char* description;
    MediaKind kind;
    SinkOpen open;
};

// identity's error-after makes the sink's chain post an error once that many
// buffers have gone through: a sound device that fails while it plays.
constexpr SinkFault kSinkFaults[] = {
    {"AudioFailsWhilePlayingWav", "SONVARA_AUDIO_SINK", "identity error-after=4 ! fakesink sync=true", MediaKind::Wav,
     SinkOpen::Opens},
    {"AudioFailsWhilePlayingOgg", "SONVARA_AUDIO_SINK", "identity error-after=20 ! fakesink sync=true", MediaKind::Ogg,
     SinkOpen::Opens},
    {"AudioFailsWhilePlayingMidi", "SONVARA_AUDIO_SINK", "identity error-after=20 ! fakesink sync=true",
     MediaKind::Midi, SinkOpen::Opens},
    {"AudioFailsWhilePlayingAvi", "SONVARA_AUDIO_SINK", "identity error-after=10 ! fakesink sync=true", MediaKind::Avi,
     SinkOpen::Opens},
    {"VideoFailsWhilePlayingAvi", "SONVARA_VIDEO_SINK", "identity error-after=5 ! fakesink sync=true", MediaKind::Avi,
     SinkOpen::Opens},
    {"VideoFailsWhilePlayingMpg", "SONVARA_VIDEO_SINK", "identity error-after=5 ! fakesink sync=true", MediaKind::Mpg,
     SinkOpen::Opens},
    {"AudioSinkThatIsNoElement", "SONVARA_AUDIO_SINK", "sonvara_no_such_element", MediaKind::Wav, SinkOpen::Refuses},
    {"AudioDeviceThatIsNotThere", "SONVARA_AUDIO_SINK", "alsasink device=sonvara_no_such_device", MediaKind::Wav,
     SinkOpen::MayRefuse},
    {"AudioDeviceThatIsNotThereUnderVideo", "SONVARA_AUDIO_SINK", "alsasink device=sonvara_no_such_device",
     MediaKind::Avi, SinkOpen::MayRefuse},
    {"VideoSinkThatIsNoElement", "SONVARA_VIDEO_SINK", "sonvara_no_such_element", MediaKind::Avi, SinkOpen::Refuses},
};

class SinkFaults : public PlaybackFaults, public ::testing::WithParamInterface<SinkFault> {};

TEST_P(SinkFaults, DeviceStopsOrRefusesAndStillServes)
{
    const SinkFault fault = GetParam();
    DeviceSession device;
    {
        ScopedVariable sink(fault.variable, fault.description);
        const bool opened = device.Open(CleanMedium(fault.kind).string());
        if (fault.open == SinkOpen::Refuses) {
            EXPECT_FALSE(opened) << "played on another sink";
        }
        if (!opened) {
            EXPECT_NE(fault.open, SinkOpen::Opens) << "refused to open";
            EXPECT_EQ(device.Id(), 0U);
        } else {
            const DWORD length = device.Length();
            device.Play();
            // Replay builds the pipeline anew, with a sink that works again for a while.
            ExpectStopsAndReplays(device, length);
        }
    }
    ExpectFreshOpenPlays();
    EXPECT_TRUE(device.Violations().empty()) << device.Violations().front();
}

std::string SinkFaultName(const ::testing::TestParamInfo<SinkFault>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Sinks, SinkFaults, ::testing::ValuesIn(kSinkFaults), SinkFaultName);

}  // namespace
}  // namespace sonvara::reliability
