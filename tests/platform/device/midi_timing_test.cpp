// MIDI files through the real device: their lengths follow the tempo map
// exactly, whichever track holds it, and a seek sounds from its target.
#include "mci_calls.h"
#include "midi_song.h"
#include "sound_capture.h"
#include "test_tunes.h"
#include "winapi.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace sonvara::test_support;

namespace fs = std::filesystem;
using namespace sonvara::test_media;
using sonvara::gst::MidiSong;

constexpr auto kPlayDeadline = std::chrono::seconds(10);
constexpr auto kPollPeriod = std::chrono::milliseconds(5);
constexpr const char* kAudioSinkVariable = "SONVARA_AUDIO_SINK";

std::span<const std::uint8_t> AsBytes(const std::vector<char>& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

class OpenMidi {
public:
    explicit OpenMidi(const std::string& path)
    {
        MCI_OPEN_PARMSA block{};
        block.lpstrElementName = path.c_str();
        mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&block));
        m_id = block.wDeviceID;
    }
    ~OpenMidi()
    {
        if (m_id) Simple(m_id, MCI_CLOSE);
    }
    OpenMidi(const OpenMidi&) = delete;
    OpenMidi& operator=(const OpenMidi&) = delete;
    MCIDEVICEID id() const { return m_id; }

    // Plays on until the device stops by itself; false when it does not in time.
    bool PlayToTheEnd() const
    {
        Simple(m_id, MCI_PLAY);
        const auto deadline = std::chrono::steady_clock::now() + kPlayDeadline;
        while (Status(m_id, MCI_STATUS_MODE) == MCI_MODE_PLAY) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(kPollPeriod);
        }
        return true;
    }

private:
    MCIDEVICEID m_id = 0;
};

class MidiFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("sonvara-midi-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }

    fs::path m_dir;
};

// ---- lengths from the tempo map ----------------------------------------------

struct TimingCase {
    const char* name;
    MidiTune tune;
    std::uint32_t lengthMs;  // worked out by hand in the comment beside it
};

void PrintTo(const TimingCase& timing, std::ostream* out) { *out << timing.name; }

const std::vector<TimingCase> kTimingCases{
    // 2 quarters at 120 bpm, 2 at 60, 1 at 240: 1000 + 2000 + 250 ms.
    {"ConductorTrackAndTwoNoteTracksEndingApart",
     {1,
      480,
      {{0, 0, {}, {{0, 500000}, {960, 1000000}, {1920, 250000}}, 0},
       {0, 0, {{0, 960, 60}, {960, 960, 64}}, {}, 0},
       {1, 40, {{1920, 480, 67}}, {}, 0}}},
     3250},
    // One track, 96 ticks a quarter: 1.5 quarters at 100 bpm, 2 at 150: 900 + 800 ms.
    {"OneTrackWithTheTempoChangingBetweenNotes",
     {0, 96, {{0, 0, {{0, 144, 60}, {144, 192, 62}}, {{0, 600000}, {144, 400000}}, 0}}},
     1700},
    // The change sits in the second track and applies to the first: 500 + 750 ms.
    {"TempoChangeInALaterTrack",
     {1, 480, {{0, 0, {{0, 480, 60}, {480, 480, 62}}, {}, 0}, {0, 0, {}, {{480, 750000}}, 480}}},
     1250},
    // 10 ticks of 333333/7 us: 476.19 ms.
    {"AFractionOfAMillisecondRoundsDown", {0, 7, {{0, 0, {{0, 10, 60}}, {{0, 333333}}, 0}}}, 476},
    // The end-of-track event two quarters after the last note: 3 quarters at 120 bpm.
    {"TheEndOfTrackAfterTheLastNoteCounts", {1, 480, {{0, 0, {{0, 480, 60}}, {}, 1440}}}, 1500},
    // Both tracks change the tempo at tick 480; the later track's holds: 500 + 250 ms.
    {"TheLaterTrackHoldsAtTheSameTick",
     {1, 480, {{0, 0, {{0, 960, 60}}, {{0, 500000}, {480, 1000000}}, 0}, {0, 0, {}, {{480, 250000}}, 480}}},
     750},
};

class MidiTiming : public MidiFiles, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(MidiTiming, TheDeviceLengthIsTheTempoMapsAndPlayEndsExactlyThere)
{
    const TimingCase& timing = GetParam();
    const auto song = MidiSong::Read(AsBytes(MidiTuneBytes(timing.tune)));
    ASSERT_TRUE(song);
    EXPECT_EQ(song->LengthMs(), timing.lengthMs);

    const std::string path = PathOf(std::string(timing.name) + ".mid");
    ASSERT_TRUE(WriteMidiTune(path, timing.tune));
    OpenMidi device(path);
    ASSERT_NE(device.id(), 0u);
    EXPECT_EQ(Status(device.id(), MCI_STATUS_LENGTH), timing.lengthMs);
    ASSERT_TRUE(device.PlayToTheEnd());
    EXPECT_EQ(Status(device.id(), MCI_STATUS_POSITION), timing.lengthMs);
    SeekTo(device.id(), timing.lengthMs / 2);
    EXPECT_EQ(Status(device.id(), MCI_STATUS_POSITION), timing.lengthMs / 2);
    ASSERT_TRUE(device.PlayToTheEnd());
    EXPECT_EQ(Status(device.id(), MCI_STATUS_POSITION), timing.lengthMs);
}

INSTANTIATE_TEST_SUITE_P(Tunes, MidiTiming, ::testing::ValuesIn(kTimingCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Each tick lasts far more than a microsecond here, so the first and the last
// microsecond within it both lead back to it, across every change of tempo.
TEST(MidiSongTicks, EveryTickIsFoundAgainFromItsTime)
{
    const auto song = MidiSong::Read(AsBytes(MidiTuneBytes(kTimingCases[0].tune)));
    ASSERT_TRUE(song);
    for (std::uint32_t tick = 0; tick < song->LastTick(); ++tick) {
        const std::uint64_t first = song->MicrosecondsAt(tick) + 1;
        const std::uint64_t last = song->MicrosecondsAt(tick + 1) - 1;
        ASSERT_EQ(song->TickAt(first), tick) << first << " us";
        ASSERT_EQ(song->TickAt(last), tick) << last << " us";
    }
    EXPECT_EQ(song->TickAt(UINT64_MAX / 1024), song->LastTick()) << "past the end is the last tick";
}

TEST(MidiSongTicks, FilesThePlayerCannotTimeAreRefused)
{
    const auto header = [](std::uint16_t format, std::uint16_t tracks, std::uint16_t division) {
        std::vector<char> bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6};
        for (const std::uint16_t value : {format, tracks, division}) {
            bytes.push_back(static_cast<char>(value >> 8));
            bytes.push_back(static_cast<char>(value & 0xFF));
        }
        return bytes;
    };
    const auto withTrack = [](std::vector<char> bytes, const std::string& events) {
        const char length[] = {0, 0, 0, static_cast<char>(events.size())};
        bytes.insert(bytes.end(), {'M', 'T', 'r', 'k'});
        bytes.insert(bytes.end(), length, length + 4);
        bytes.insert(bytes.end(), events.begin(), events.end());
        return bytes;
    };
    const std::string endOfTrack("\x00\xFF\x2F\x00", 4);
    struct Refused {
        const char* name;
        std::vector<char> bytes;
    };
    const std::vector<Refused> refused{
        {"SmpteDivision", withTrack(header(0, 1, 0xE728), endOfTrack)},
        {"ZeroDivision", withTrack(header(0, 1, 0), endOfTrack)},
        {"NoTrack", header(0, 0, 480)},
        {"HeaderCut", std::vector<char>{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0}},
        {"DataWithoutAnyStatus", withTrack(header(0, 1, 480), std::string("\x00\x3C\x40", 3) + endOfTrack)},
        {"SystemMessageWithoutLength", withTrack(header(0, 1, 480), std::string("\x00\xF8", 2) + endOfTrack)},
    };
    for (const Refused& file : refused) EXPECT_FALSE(MidiSong::Read(AsBytes(file.bytes))) << file.name;
    EXPECT_TRUE(MidiSong::Read(AsBytes(withTrack(header(0, 1, 480), endOfTrack))));
}

// ---- where a seek sounds from -----------------------------------------------

class MidiSeekSound : public MidiFiles {
protected:
    // The sound the device renders after `action`, written as fast as it can.
    std::vector<std::int16_t> Heard(const std::string& media, const std::function<void(MCIDEVICEID)>& action)
    {
        const std::string capture = PathOf("capture.raw");
        fs::remove(capture);
        const char* previous = std::getenv(kAudioSinkVariable);
        const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
        setenv(kAudioSinkVariable, sonvara::e2e::CaptureConversion("filesink sync=false location=" + capture).c_str(),
               1);
        {
            OpenMidi device(media);
            EXPECT_NE(device.id(), 0u);
            if (device.id()) {
                action(device.id());
                EXPECT_TRUE(device.PlayToTheEnd());
            }
        }
        if (saved) setenv(kAudioSinkVariable, saved->c_str(), 1);
        else unsetenv(kAudioSinkVariable);
        return sonvara::e2e::ReadSamples(capture);
    }
};

constexpr std::uint32_t kRisingTuneMs = 2 * kRisingMidiStepMs + 5000;
constexpr std::uint32_t kListenMs = 300;
constexpr double kPitchTolerance = 0.02;
constexpr double kAudibleRms = 100;

// Targets on a note, between notes and at the start, after the device had played elsewhere.
TEST_F(MidiSeekSound, PlaysFromTheTargetWithTheNoteStartingThere)
{
    const std::string media = PathOf("rising.mid");
    ASSERT_TRUE(WriteRisingMidi(media, kRisingTuneMs));
    for (const std::uint32_t target : {kRisingMidiStepMs, kRisingMidiStepMs * 2 + 1000, 0u, kRisingMidiStepMs - 500}) {
        SCOPED_TRACE(target);
        const auto heard = Heard(media, [&](MCIDEVICEID id) {
            SeekTo(id, kRisingTuneMs - 2000);
            Simple(id, MCI_PLAY);
            SeekTo(id, target);
            SeekTo(id, target);  // the slider's end of tracking seeks the same place again
        });
        ASSERT_GE(heard.size(), std::size_t{kListenMs} * sonvara::e2e::kCaptureRateHz / 1000);
        const auto start = sonvara::e2e::Slice(heard, 20, kListenMs);
        EXPECT_GT(sonvara::e2e::Rms(start), kAudibleRms) << "the note at the target is missing";
        const double expected = RisingMidiPitchHzAt(target);
        EXPECT_NEAR(sonvara::e2e::PitchHz(start, 150, 1200), expected, expected * kPitchTolerance);
        EXPECT_NEAR(static_cast<double>(heard.size()) * 1000 / sonvara::e2e::kCaptureRateHz,
                    static_cast<double>(kRisingTuneMs - target), 30)
            << "what was heard ran from the target to the end";
    }
}

// ---- a seek that outlasts the device's wait --------------------------------

constexpr std::uint32_t kDenseTuneMs = 300000;
constexpr auto kSlowSeekDeadline = std::chrono::seconds(90);

// RIFF-wrapped MIDI still goes through GStreamer's own parser, which
// synthesises everything before a seek's target: late targets take longer than
// the device waits. The device answers each target at once, keeps its
// pipeline, and plays on from the latest target once the pipeline is done.
TEST_F(MidiFiles, ASeekThatOutlastsItsWaitKeepsThePipelineAndTheLatestTarget)
{
    const std::string path = PathOf("dense.rmi");
    ASSERT_TRUE(WriteRiffMidiTune(path, DenseTune(kDenseTuneMs)));
    OpenMidi device(path);
    ASSERT_NE(device.id(), 0u);
    Simple(device.id(), MCI_PLAY);
    for (const DWORD target : {DWORD{250000}, DWORD{200000}, DWORD{150000}}) {
        SeekTo(device.id(), target);
        EXPECT_EQ(Status(device.id(), MCI_STATUS_POSITION), target);
        EXPECT_NE(Status(device.id(), MCI_STATUS_MODE), static_cast<DWORD>(MCI_MODE_PLAY));
    }
    Simple(device.id(), MCI_PLAY);
    EXPECT_EQ(Status(device.id(), MCI_STATUS_MODE), static_cast<DWORD>(MCI_MODE_PLAY));
    DWORD position = 0;
    const auto deadline = std::chrono::steady_clock::now() + kSlowSeekDeadline;
    while ((position = Status(device.id(), MCI_STATUS_POSITION)) <= 150000 + kListenMs &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kPollPeriod);
    EXPECT_GT(position, 150000 + kListenMs) << "it did not play on";
    EXPECT_LT(position, 200000u) << "it played from an earlier target";
}

}  // namespace
