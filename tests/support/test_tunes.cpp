/*
 * Writes MIDI tunes from a description in notes and ticks, and long sounds whose pitch gives away
 * the playing position. A tune goes from unordered notes and tempo changes to sorted events, then
 * to track chunks with delta times, and last behind a file header, optionally inside a RIFF
 * wrapper. The rising WAV and MIDI writers each have a matching pitch function that takes a
 * position, and both sides of a pair use the same constants, so a test can compare what it hears
 * with what should sound there.
 */
#include "test_tunes.h"

#include "media_bytes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>

namespace sonvara::test_media {
namespace {

constexpr std::uint32_t kRisingWavRateHz = 8000;
constexpr double kRisingAmplitude = 8000.0;
constexpr std::uint16_t kRisingMidiTicksPerQuarter = 480;
constexpr std::uint32_t kRisingMidiNoteTicks = 480;  // a quarter: half a second at 120 beats per minute
// Nine tenths of a quarter: each flute note sounds for 450 ms and leaves 50 ms of silence, so
// repeated notes of one pitch stay apart.
constexpr std::uint32_t kRisingMidiHeldTicks = 432;
constexpr std::uint32_t kRisingMidiNoteMs = 500;
constexpr std::uint8_t kFluteProgram = 73;
// The lowest velocity that still strikes a note, since MIDI reads a note-on with velocity 0 as a
// note-off.
constexpr std::uint8_t kBarelyAudibleVelocity = 1;
// DenseTune uses channels 0 to 7, so the flute's program change does not touch its instruments.
constexpr std::uint8_t kFluteChannel = 15;

struct TimedEvent {
    std::uint32_t tick;
    int order;  // at one tick: tempo first, then note-offs, then note-ons, the end last
    std::vector<std::uint8_t> bytes;
};

// Collects the events in whatever order is handy and lets the sort arrange them. Notes must last
// at least one tick: with zero, the note-off would sort before its own note-on.
std::vector<TimedEvent> TrackEvents(const MidiTrack& track)
{
    std::vector<TimedEvent> events;
    for (const MidiTempoChange& tempo : track.tempos) {
        const auto us = tempo.microsecondsPerQuarter;
        // Three bytes hold the tempo, so 500000 = 0x07A120 becomes 07 A1 20 and values above
        // 0xFFFFFF lose their upper bits.
        events.push_back({tempo.tick,
                          0,
                          {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(us >> 16), static_cast<std::uint8_t>(us >> 8),
                           static_cast<std::uint8_t>(us)}});
    }
    const auto channel = static_cast<std::uint8_t>(track.channel & 0x0F);
    std::uint32_t lastTick = 0;
    if (!track.notes.empty()) events.push_back({0, 0, {static_cast<std::uint8_t>(0xC0 | channel), track.program}});
    for (const MidiNote& note : track.notes) {
        events.push_back({note.tick, 2, {static_cast<std::uint8_t>(0x90 | channel), note.key, track.velocity}});
        events.push_back({note.tick + note.ticks, 1, {static_cast<std::uint8_t>(0x80 | channel), note.key, 64}});
        lastTick = std::max(lastTick, note.tick + note.ticks);
    }
    for (const MidiTempoChange& tempo : track.tempos) lastTick = std::max(lastTick, tempo.tick);
    // The end event never comes before the last note-off or tempo change, even when endTick is
    // smaller; a larger endTick adds silence.
    events.push_back({std::max(lastTick, track.endTick), 3, {0xFF, 0x2F, 0x00}});
    // Note-offs have to precede note-ons at the same tick: in DenseTune, channel 0 holds key 40 in
    // chord 4 and strikes it again in chord 5, and the late release would cut the new note.
    // Stability keeps tempos ahead of the program change at tick 0.
    std::stable_sort(events.begin(), events.end(), [](const TimedEvent& a, const TimedEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    return events;
}

std::vector<char> TrackChunk(const MidiTrack& track)
{
    std::vector<char> body;
    std::uint32_t tick = 0;
    for (const TimedEvent& event : TrackEvents(track)) {
        // Stores the distance from the previous event. The subtraction is unsigned, so it relies
        // on the sorted order.
        AppendVariableLength(body, event.tick - tick);
        tick = event.tick;
        body.insert(body.end(), event.bytes.begin(), event.bytes.end());
    }
    std::vector<char> chunk{'M', 'T', 'r', 'k'};
    AppendBigEndian(chunk, static_cast<std::uint32_t>(body.size()), 4);
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}

// Equal temperament with key 69 at 440 Hz; key 57, an octave lower, gives 220 Hz.
double KeyHz(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

}  // namespace

// Does not check the tune: the caller has to see that format 0 comes with exactly one track.
std::vector<char> MidiTuneBytes(const MidiTune& tune)
{
    std::vector<char> file{'M', 'T', 'h', 'd'};
    AppendBigEndian(file, 6, 4);
    AppendBigEndian(file, tune.format, 2);
    AppendBigEndian(file, static_cast<std::uint32_t>(tune.tracks.size()), 2);
    if (tune.smpteFramesPerSecond) {
        // SMPTE time is marked by a negative frame rate in the high byte, 25 becoming 0xE7. The
        // ticks per frame then get a single byte, so ticksPerQuarter must be at most 255 and its
        // default of 480 does not fit.
        file.push_back(static_cast<char>(-static_cast<int>(tune.smpteFramesPerSecond)));
        file.push_back(static_cast<char>(tune.ticksPerQuarter));
    } else {
        AppendBigEndian(file, tune.ticksPerQuarter, 2);
    }
    for (const MidiTrack& track : tune.tracks) {
        const auto chunk = TrackChunk(track);
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    return file;
}

bool WriteMidiTune(const std::string& path, const MidiTune& tune) { return WriteBytes(path, MidiTuneBytes(tune)); }

bool WriteRiffMidiTune(const std::string& path, const MidiTune& tune)
{
    std::vector<char> smf = MidiTuneBytes(tune);
    // Taken before padding, since the data chunk states the true length while the RIFF size counts
    // the pad byte: 101 bytes of MIDI give 101 and 4 + 8 + 102 = 114.
    const auto smfBytes = static_cast<std::uint32_t>(smf.size());
    if (smf.size() % 2) smf.push_back(0);  // chunks are padded to an even length
    const auto little = [](std::vector<char>& out, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    std::vector<char> file{'R', 'I', 'F', 'F'};
    little(file, static_cast<std::uint32_t>(4 + 8 + smf.size()));
    file.insert(file.end(), {'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'});
    little(file, smfBytes);
    file.insert(file.end(), smf.begin(), smf.end());
    return WriteBytes(path, file);
}

MidiTune DenseTune(std::uint32_t lengthMs, std::uint8_t velocity)
{
    constexpr std::uint32_t kTicksPerChord = 4 * kRisingMidiNoteTicks;  // two seconds at 120 beats per minute
    constexpr std::array<std::uint8_t, 8> kPrograms{0, 48, 19, 61, 52, 89, 40, 73};
    MidiTune tune{1, kRisingMidiTicksPerQuarter, {}};
    // Only whole chords of two seconds are made: 5000 ms give two and a tune of 4 s, and less than
    // 2000 ms gives tracks without notes.
    const std::uint32_t chords = lengthMs / (kRisingMidiNoteMs * 4);
    for (std::uint8_t channel = 0; channel < kPrograms.size(); channel = static_cast<std::uint8_t>(channel + 1)) {
        MidiTrack track{channel, kPrograms[channel], {}, {}, chords * kTicksPerChord, velocity};
        // One tempo is enough, because in a format 1 file it holds for all tracks.
        if (channel == 0) track.tempos.push_back({0, 500000});
        for (std::uint32_t chord = 0; chord < chords; ++chord) {
            for (const int interval : {0, 4, 7, 12}) {
                // Runs from 36 to 36 + 35 + 4 + 12 = 87, within MIDI's 0 to 127. The chord number
                // shifts the keys, so neighbouring chords differ.
                const auto key = static_cast<std::uint8_t>(36 + channel * 5 + static_cast<int>(chord % 5) + interval);
                track.notes.push_back({chord * kTicksPerChord, kTicksPerChord, key});
            }
        }
        tune.tracks.push_back(track);
    }
    return tune;
}

double RisingWavPitchHzAt(std::uint32_t positionMs, std::uint32_t lengthMs)
{
    // A straight line: 15 s into a 60 s file gives 250 + 700 / 4 = 425 Hz. The lower bound of 1
    // avoids dividing by zero.
    return kRisingLowHz + (kRisingHighHz - kRisingLowHz) * positionMs / std::max<std::uint32_t>(lengthMs, 1);
}

bool WriteRisingWav(const std::string& path, std::uint32_t lengthMs)
{
    constexpr std::uint32_t kBytesPerSample = 2;
    // 64 bits are needed for long files, as a 32-bit product would wrap after about 536 seconds.
    const auto samples = static_cast<std::uint32_t>(std::uint64_t{kRisingWavRateHz} * lengthMs / 1000);
    const std::uint32_t dataBytes = samples * kBytesPerSample;
    std::vector<char> file{'R', 'I', 'F', 'F'};
    const auto little = [&file](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) file.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    little(36 + dataBytes, 4);
    for (const char c : std::string_view("WAVEfmt ")) file.push_back(c);
    little(16, 4);
    little(1, 2);  // PCM
    little(1, 2);  // mono
    little(kRisingWavRateHz, 4);
    little(kRisingWavRateHz * kBytesPerSample, 4);
    little(kBytesPerSample, 2);
    little(16, 2);
    for (const char c : std::string_view("data")) file.push_back(c);
    little(dataBytes, 4);
    // The phase is the integral of the rising frequency.
    const double seconds = lengthMs / 1000.0;
    const double rise = (kRisingHighHz - kRisingLowHz) / seconds;
    file.reserve(file.size() + dataBytes);
    for (std::uint32_t i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / kRisingWavRateHz;
        // Multiplying the momentary frequency by t instead would make the pitch climb twice as
        // fast as RisingWavPitchHzAt says, hence the half.
        const double phase = 2.0 * std::numbers::pi * (kRisingLowHz * t + rise * t * t / 2);
        const auto sample = static_cast<std::int16_t>(std::lround(kRisingAmplitude * std::sin(phase)));
        little(static_cast<std::uint16_t>(sample), 2);
    }
    return WriteBytes(path, file);
}

double RisingMidiPitchHzAt(std::uint32_t positionMs)
{
    // Whole steps only: 25000 ms is in the third step, key 57. The gaps between notes and the end
    // of the tune are not considered.
    return KeyHz(kRisingMidiFirstKey + static_cast<int>(positionMs / kRisingMidiStepMs));
}

// Lengths up to 730000 ms keep the flute's key within 127.
bool WriteRisingMidi(const std::string& path, std::uint32_t lengthMs)
{
    MidiTrack melody{kFluteChannel, kFluteProgram, {}, {{0, 500000}}, 0};
    // A note is added only if its full half second fits. The one at 10000 ms starts at tick 20 *
    // 480 = 9600 and is the first on key 56.
    for (std::uint32_t at = 0; at + kRisingMidiNoteMs <= lengthMs; at += kRisingMidiNoteMs) {
        const auto key = static_cast<std::uint8_t>(kRisingMidiFirstKey + at / kRisingMidiStepMs);
        melody.notes.push_back({at / kRisingMidiNoteMs * kRisingMidiNoteTicks, kRisingMidiHeldTicks, key});
    }
    // Without this the melody's track would end with the last note-off, 48 ticks before its half
    // second is over.
    melody.endTick = lengthMs / kRisingMidiNoteMs * kRisingMidiNoteTicks;
    MidiTune tune = DenseTune(lengthMs, kBarelyAudibleVelocity);
    tune.tracks.push_back(melody);
    return WriteMidiTune(path, tune);
}

}  // namespace sonvara::test_media
