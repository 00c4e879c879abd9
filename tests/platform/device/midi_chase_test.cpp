// A seek into the middle of held notes: they sound on from the target, struck
// again there, while drums, which do not hold, stay struck only where they are.
#include "media_bytes.h"
#include "midi_device.h"
#include "midi_file.h"
#include "midi_held_notes.h"
#include "test_tunes.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

using namespace sonvara::midi_test;
using namespace sonvara::test_media;
using sonvara::gst::HeldNote;
using sonvara::gst::MidiHeldNotes;
using sonvara::gst::ReadMidiLayout;

// One track, 480 ticks a quarter, the deltas by hand:
//   0     key 60 down                    drum 38 down (channel 10)
//   480   key 60 up (running status, velocity 0), key 62 down
//   960   key 62 up, pedal down, key 64 down, then key 65 down at 960 too
//   1200  key 64 up under the pedal, key 65 up under the pedal
//   1440  pedal up, drum 38 up
//   1600  key 65 down again, 1700 all notes off
constexpr std::string_view kHeldNotesTrack(
    "\x00\x90\x3C\x50"
    "\x00\x99\x26\x7F"
    "\x83\x60\x90\x3C\x00"
    "\x00\x3E\x51"
    "\x83\x60\x80\x3E\x40"
    "\x00\xB0\x40\x7F"
    "\x00\x90\x40\x52"
    "\x00\x41\x53"
    "\x81\x70\x80\x40\x40"
    "\x00\x41\x40"
    "\x81\x70\xB0\x40\x00"
    "\x00\x89\x26\x40"
    "\x81\x20\x90\x41\x54"
    "\x64\xB0\x7B\x00"
    "\x00\xFF\x2F\x00",
    62);

std::vector<char> HeldNotesFile()
{
    std::vector<char> file;
    AppendText(file, std::string_view("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0MTrk", 18));
    AppendBigEndian(file, static_cast<std::uint32_t>(kHeldNotesTrack.size()), 4);
    AppendText(file, kHeldNotesTrack);
    return file;
}

struct HeldCase {
    std::uint32_t tick;
    std::vector<HeldNote> held;
    const char* why;
};

TEST(MidiHeldNotesAt, KeysHeldAcrossTheTargetAndThePedalsHoldOnly)
{
    const std::vector<char> file = HeldNotesFile();
    const auto layout = ReadMidiLayout(AsBytes(file));
    ASSERT_TRUE(layout);
    const MidiHeldNotes notes(*layout);
    const std::vector<HeldCase> cases{
        {0, {}, "nothing before the start"},
        {1, {{0, 60, 0x50, false}}, "a key down before the target and up after it"},
        {480, {}, "key 60 ends at the target and key 62 starts there: the player's own"},
        {481, {{0, 62, 0x51, false}}, "key 62 held, key 60 over"},
        {1000, {{0, 64, 0x52, false}, {0, 65, 0x53, false}}, "two keys struck at one tick"},
        {1200, {{0, 64, 0x52, true}, {0, 65, 0x53, true}}, "let go at the target, under the pedal"},
        {1439, {{0, 64, 0x52, true}, {0, 65, 0x53, true}}, "the pedal holds them on"},
        {1440, {}, "the pedal comes up at the target; the drum never holds"},
        {1650, {{0, 65, 0x54, false}}, "struck again after the pedal"},
        {1701, {}, "all notes off"},
    };
    for (const HeldCase& held : cases) {
        SCOPED_TRACE(held.why);
        const std::vector<HeldNote> found = notes.At(held.tick);
        ASSERT_EQ(found.size(), held.held.size()) << "at tick " << held.tick;
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].channel, held.held[i].channel);
            EXPECT_EQ(found[i].key, held.held[i].key);
            EXPECT_EQ(found[i].velocity, held.held[i].velocity);
            EXPECT_EQ(found[i].releasedUnderPedal, held.held[i].releasedUnderPedal);
        }
    }
}

constexpr std::uint8_t kOrganProgram = 19;
constexpr std::uint8_t kDrumChannel = 9;
constexpr std::uint8_t kSnareKey = 38;
constexpr std::uint8_t kHeldKey = 57;  // 220 Hz
constexpr double kHeldKeyHz = 220.0;
constexpr double kAudibleRms = 100;
constexpr double kSilentRms = 30;
// Past what the first seek's release of earlier voices still sounds.
constexpr std::uint32_t kListenFromMs = 100;
constexpr std::uint32_t kListenToMs = 400;

// At 120 beats per minute, 480 ticks a quarter: a millisecond is 0.96 ticks.
constexpr std::uint32_t TicksAt(std::uint32_t ms) { return ms * 480 / 500; }

// An organ note from 2 s to 8 s of a 9 s tune: the pipeline's first buffers,
// made before any seek, hold none of it.
MidiTune HeldOrganTune()
{
    return {0, 480, {{0, kOrganProgram, {{TicksAt(2000), TicksAt(6000), kHeldKey}}, {}, TicksAt(9000)}}};
}

class MidiChaseSound : public MidiSeekSound {};

TEST_F(MidiChaseSound, AHeldNoteSoundsOnAfterASeekIntoIt)
{
    const std::string media = PathOf("organ.mid");
    ASSERT_TRUE(WriteMidiTune(media, HeldOrganTune()));
    struct Seek {
        const char* name;
        std::vector<DWORD> targets;  // the last one is where the sound is heard from
    };
    for (const Seek& seek : {Seek{"a drag into the note", {5000}}, Seek{"a step of one millisecond", {4000, 4001}},
                             Seek{"back into it from after its end", {8500, 3000}}}) {
        SCOPED_TRACE(seek.name);
        const auto heard = Heard(media, [&](MCIDEVICEID id) {
            for (const DWORD target : seek.targets) SeekTo(id, target);
        });
        const auto listened = sonvara::e2e::Slice(heard, kListenFromMs, kListenToMs);
        EXPECT_GT(sonvara::e2e::Rms(listened), kAudibleRms) << "the held note fell silent";
        EXPECT_NEAR(sonvara::e2e::PitchHz(listened, 150, 400), kHeldKeyHz, kHeldKeyHz * 0.03);
    }
}

// A seek into the held note, then at once one past its end, before the player
// has struck a note of its own: the note struck again for the first seek ends at the second.
TEST_F(MidiChaseSound, ANoteStruckAgainForOneSeekEndsAtTheNext)
{
    const std::string media = PathOf("organ.mid");
    ASSERT_TRUE(WriteMidiTune(media, HeldOrganTune()));
    const auto heard = Heard(media, [](MCIDEVICEID id) {
        SeekTo(id, 3000);
        SeekTo(id, 8500);
    });
    EXPECT_LT(sonvara::e2e::Rms(sonvara::e2e::Slice(heard, kListenFromMs, kListenToMs)), kSilentRms)
        << "the note held at 3 s sounds on at 8.5 s";
}

// Cycle's loop: the end, stop, a seek to the start and play: the note held
// from the start sounds in the second round as in the first.
TEST_F(MidiChaseSound, ALoopPlaysTheNoteHeldAcrossTheStartAgain)
{
    const std::string media = PathOf("loop.mid");
    ASSERT_TRUE(
        WriteMidiTune(media, {0, 480, {{0, kOrganProgram, {{0, TicksAt(1500), kHeldKey}}, {}, TicksAt(2000)}}}));
    const auto heard = Heard(media, [&](MCIDEVICEID id) {
        Simple(id, MCI_PLAY);
        sonvara::test_support::PollUntil([&] { return Status(id, MCI_STATUS_MODE) != MCI_MODE_PLAY; }, kPlayDeadline);
        EXPECT_EQ(Status(id, MCI_STATUS_POSITION), Status(id, MCI_STATUS_LENGTH));
        Simple(id, MCI_STOP);
        SeekTo(id, 0);
    });
    const auto listened = sonvara::e2e::Slice(heard, kListenFromMs, kListenToMs);
    EXPECT_GT(sonvara::e2e::Rms(listened), kAudibleRms) << "the second round lost its note";
    EXPECT_NEAR(sonvara::e2e::PitchHz(listened, 150, 400), kHeldKeyHz, kHeldKeyHz * 0.03);
}

// A snare roll from 3 s to 4 s whose note-offs come only at 7 s: a seek to
// 5.5 s lands among keys still down, but a struck drum does not hold.
TEST_F(MidiChaseSound, ADrumRollIsNotStruckAgain)
{
    MidiTrack roll{kDrumChannel, 0, {}, {}, TicksAt(8000)};
    for (std::uint32_t ms = 3000; ms < 4000; ms += 125)
        roll.notes.push_back({TicksAt(ms), TicksAt(7000 - ms), kSnareKey});
    const std::string media = PathOf("roll.mid");
    ASSERT_TRUE(WriteMidiTune(media, {1, 480, {roll}}));
    const auto struck = Heard(media, [](MCIDEVICEID id) { SeekTo(id, 3000); });
    EXPECT_GT(sonvara::e2e::Rms(sonvara::e2e::Slice(struck, 0, 300)), kAudibleRms) << "the roll makes no sound";
    const auto heard = Heard(media, [](MCIDEVICEID id) { SeekTo(id, 5500); });
    EXPECT_LT(sonvara::e2e::Rms(sonvara::e2e::Slice(heard, 0, kListenToMs)), kSilentRms) << "a drum was struck again";
}

}  // namespace
