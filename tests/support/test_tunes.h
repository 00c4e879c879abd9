// Media for timing and seeking tests: MIDI tunes with tempo maps and several
// tracks, and long files whose pitch tells how far into them the sound is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sonvara::test_media {

struct MidiTempoChange {
    std::uint32_t tick = 0;
    std::uint32_t microsecondsPerQuarter = 0;
};

struct MidiNote {
    std::uint32_t tick = 0;
    std::uint32_t ticks = 0;  // how long the key is held
    std::uint8_t key = 60;
};

struct MidiTrack {
    std::uint8_t channel = 0;
    std::uint8_t program = 0;
    std::vector<MidiNote> notes;
    std::vector<MidiTempoChange> tempos;  // a tempo change may sit in any track
    std::uint32_t endTick = 0;            // the end-of-track event, at the last note's end if earlier
    std::uint8_t velocity = 100;          // of every note
};

struct MidiTune {
    std::uint16_t format = 1;             // 0 takes exactly one track
    std::uint16_t ticksPerQuarter = 480;  // ticks per frame in SMPTE time
    std::vector<MidiTrack> tracks;
    std::uint8_t smpteFramesPerSecond = 0;  // 24, 25, 29 (29.97, drop-frame) or 30; 0 for quarter notes
};

std::vector<char> MidiTuneBytes(const MidiTune& tune);
bool WriteMidiTune(const std::string& path, const MidiTune& tune);
// The same tune wrapped in a RIFF "RMID" file.
bool WriteRiffMidiTune(const std::string& path, const MidiTune& tune);

// Eight instruments holding four-note chords, struck again every two seconds:
// many voices sounding all the time, costly to synthesise.
MidiTune DenseTune(std::uint32_t lengthMs, std::uint8_t velocity = 100);

// A tone whose pitch rises steadily from kRisingLowHz at the start to
// kRisingHighHz at the end.
inline constexpr double kRisingLowHz = 250;
inline constexpr double kRisingHighHz = 950;
bool WriteRisingWav(const std::string& path, std::uint32_t lengthMs);
double RisingWavPitchHzAt(std::uint32_t positionMs, std::uint32_t lengthMs);

// A flute note every half second, one semitone higher every kRisingMidiStepMs,
// from key kRisingMidiFirstKey at 120 beats per minute, over the dense tune's
// chords played almost too softly to hear: their voices cost a synthesiser as
// much as loud ones, and leave the flute's pitch to tell where the tune is.
inline constexpr std::uint32_t kRisingMidiStepMs = 10000;
inline constexpr std::uint8_t kRisingMidiFirstKey = 55;
bool WriteRisingMidi(const std::string& path, std::uint32_t lengthMs);
double RisingMidiPitchHzAt(std::uint32_t positionMs);

}  // namespace sonvara::test_media
