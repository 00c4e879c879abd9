// MIDI files through the real device: their lengths follow the tempo map
// exactly, whichever track holds it, and a seek sounds from its target.
#include "media_bytes.h"
#include "midi_device.h"
#include "midi_song.h"
#include "poll_until.h"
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
#include <vector>

namespace {

using namespace sonvara::midi_test;
using namespace sonvara::test_media;
using sonvara::gst::MidiSong;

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
    // SMPTE time: frames per second times ticks per frame, the tempo events ignored.
    // 24 x 4 = 96 ticks a second: 150 ticks are 1562.5 ms.
    {"Smpte24FramesPerSecond", {0, 4, {{0, 0, {{0, 150, 60}}, {{0, 250000}}, 0}}, 24}, 1562},
    // 25 x 40 = 1000 ticks a second: 1500 ticks, the tempo change at 500 ignored.
    {"Smpte25FramesPerSecond", {1, 40, {{0, 0, {{0, 1500, 60}}, {{500, 2000000}}, 0}}, 25}, 1500},
    // 29.97 x 1 = 29.97 ticks a second: 100 ticks are 3336.67 ms.
    {"Smpte2997FramesPerSecond", {0, 1, {{0, 0, {{0, 100, 60}}, {}, 0}}, 29}, 3336},
    // 29.97 x 80 = 2397.6 ticks a second: 2000 ticks are 834.17 ms.
    {"Smpte2997FramesPerSecondFine", {0, 80, {{0, 0, {{0, 2000, 60}}, {}, 0}}, 29}, 834},
    // 30 x 10 = 300 ticks a second: 450 ticks in the second of two tracks.
    {"Smpte30FramesPerSecond", {1, 10, {{0, 0, {{0, 300, 60}}, {}, 0}, {1, 40, {{150, 300, 64}}, {}, 0}}, 30}, 1500},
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

// The same tunes wrapped in RIFF "RMID" files play by the same path: the same length, the end exactly there.
TEST_F(MidiFiles, RiffMidiPlaysLikeTheFileItWraps)
{
    for (const TimingCase& timing : {kTimingCases[0], kTimingCases[6]}) {
        SCOPED_TRACE(timing.name);
        const std::string path = PathOf(std::string(timing.name) + ".rmi");
        ASSERT_TRUE(WriteRiffMidiTune(path, timing.tune));
        OpenMidi device(path);
        ASSERT_NE(device.id(), 0u);
        EXPECT_EQ(Status(device.id(), MCI_STATUS_LENGTH), timing.lengthMs);
        SeekTo(device.id(), timing.lengthMs - timing.lengthMs / 4);
        ASSERT_TRUE(device.PlayToTheEnd());
        EXPECT_EQ(Status(device.id(), MCI_STATUS_POSITION), timing.lengthMs);
    }
}

// One track at 120 beats per minute, 480 ticks a quarter: a program change,
// then four quarter notes one after another, each struck and released.
std::vector<char> FourQuarterNotes(bool endOfTrack)
{
    std::vector<char> events;
    AppendText(events, std::string_view("\x00\xC0\x00", 3));
    for (const std::string_view key : {"\x3C", "\x3E", "\x40", "\x41"}) {
        AppendText(events, std::string("\x00\x90", 2) + std::string(key) + "\x64");
        AppendText(events, std::string("\x83\x60\x80") + std::string(key) + "\x40");
    }
    if (endOfTrack) AppendText(events, std::string_view("\x00\xFF\x2F\x00", 4));
    std::vector<char> file;
    AppendText(file, std::string_view("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0MTrk", 18));
    AppendBigEndian(file, static_cast<std::uint32_t>(events.size()), 4);
    file.insert(file.end(), events.begin(), events.end());
    return file;
}

constexpr std::size_t kFourNotesHeaderBytes = 22;
constexpr std::size_t kQuarterNoteBytes = 9;  // its note-on and its note-off
constexpr std::size_t kProgramChangeBytes = 3;

struct CutCase {
    const char* name;
    std::vector<char> bytes;
    std::uint32_t lengthMs;  // the last whole event's time, worked out by hand
};

std::vector<char> CutAt(std::vector<char> bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

// A cut track is read to the end of the file and ends at its last whole
// event; so does a track without its end-of-track event.
TEST_F(MidiFiles, ACutFilePlaysUpToItsCut)
{
    const std::size_t notes = kFourNotesHeaderBytes + kProgramChangeBytes;
    const std::vector<CutCase> cases{
        // Two notes whole, the third struck at 1000 ms, its release cut in the middle.
        {"InsideANoteOff", CutAt(FourQuarterNotes(true), notes + 2 * kQuarterNoteBytes + 6), 1000},
        // Three notes whole: the third released at 1500 ms.
        {"BetweenEvents", CutAt(FourQuarterNotes(true), notes + 3 * kQuarterNoteBytes), 1500},
        // Cut inside the end-of-track event: the last release at 2000 ms.
        {"InsideTheEndOfTrack", CutAt(FourQuarterNotes(true), notes + 4 * kQuarterNoteBytes + 2), 2000},
        {"NoEndOfTrackAndNoCut", FourQuarterNotes(false), 2000},
    };
    for (const CutCase& cut : cases) {
        SCOPED_TRACE(cut.name);
        const auto song = MidiSong::Read(AsBytes(cut.bytes));
        ASSERT_TRUE(song);
        EXPECT_EQ(song->LengthMs(), cut.lengthMs);
        const std::string path = PathOf(std::string(cut.name) + ".mid");
        ASSERT_TRUE(WriteBytes(path, cut.bytes));
        OpenMidi device(path);
        ASSERT_NE(device.id(), 0u);
        EXPECT_EQ(Status(device.id(), MCI_STATUS_LENGTH), cut.lengthMs);
        SeekTo(device.id(), cut.lengthMs - 300);
        ASSERT_TRUE(device.PlayToTheEnd());
        EXPECT_EQ(Status(device.id(), MCI_STATUS_POSITION), cut.lengthMs);
    }
}

// The head of a long tune opens and plays; a file cut before its first whole
// event is still a damaged file.
TEST_F(MidiFiles, TheHeadOfALongTuneOpensAndOnlyNoEventAtAllFails)
{
    const std::string whole = PathOf("rising.mid");
    constexpr std::uint32_t kWholeMs = 3 * kRisingMidiStepMs;
    ASSERT_TRUE(WriteRisingMidi(whole, kWholeMs));
    std::vector<char> bytes = ReadBytes(whole);
    ASSERT_GT(bytes.size(), 3000u);
    const std::string head = PathOf("head.mid");
    ASSERT_TRUE(WriteBytes(head, CutAt(bytes, 3000)));
    {
        OpenMidi device(head);
        ASSERT_NE(device.id(), 0u);
        const DWORD length = Status(device.id(), MCI_STATUS_LENGTH);
        EXPECT_GT(length, 0u);
        EXPECT_LE(length, kWholeMs);
        SeekTo(device.id(), length > 200 ? length - 200 : 0);
        ASSERT_TRUE(device.PlayToTheEnd());
        EXPECT_EQ(Status(device.id(), MCI_STATUS_POSITION), length);
    }
    const std::string noEvent = PathOf("no-event.mid");
    ASSERT_TRUE(WriteBytes(noEvent, CutAt(FourQuarterNotes(true), kFourNotesHeaderBytes + 2)));
    EXPECT_FALSE(MidiSong::Read(AsBytes(ReadBytes(noEvent))));
    OpenMidi device(noEvent);
    EXPECT_EQ(device.id(), 0u);
}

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
        {"SmpteFramesPerSecondUnknown", withTrack(header(0, 1, 0xE628), endOfTrack)},
        {"SmpteNoTicksPerFrame", withTrack(header(0, 1, 0xE700), endOfTrack)},
        {"ZeroDivision", withTrack(header(0, 1, 0), endOfTrack)},
        {"NoTrack", header(0, 0, 480)},
        {"HeaderCut", std::vector<char>{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0}},
        {"DataWithoutAnyStatus", withTrack(header(0, 1, 480), std::string("\x00\x3C\x40", 3) + endOfTrack)},
        {"SystemMessageWithoutLength", withTrack(header(0, 1, 480), std::string("\x00\xF8", 2) + endOfTrack)},
        {"NoWholeEvent", withTrack(header(0, 1, 480), std::string("\x00\x90\x3C", 3))},
        {"OnlyEmptyTracks", withTrack(withTrack(header(1, 2, 480), ""), "")},
    };
    for (const Refused& file : refused) EXPECT_FALSE(MidiSong::Read(AsBytes(file.bytes))) << file.name;
    EXPECT_TRUE(MidiSong::Read(AsBytes(withTrack(header(0, 1, 480), endOfTrack))));
}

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

constexpr std::uint32_t kDenseTuneMs = 300000;
constexpr auto kSlowSeekDeadline = std::chrono::seconds(90);

// Targets sent one after another while a dense RIFF-wrapped tune plays: the
// device answers each at once, keeps its pipeline, and plays on from the
// latest target.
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
    PollUntil([&] { return (position = Position(device.id())) > 150000 + kListenMs; }, kSlowSeekDeadline);
    EXPECT_GT(position, 150000 + kListenMs) << "it did not play on";
    EXPECT_LT(position, 200000u) << "it played from an earlier target";
}

}  // namespace
