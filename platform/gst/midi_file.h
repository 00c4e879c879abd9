// The structure of a standard MIDI file, read by one set of rules for every
// reader: its header, its track chunks and the events in them. A file may come
// bare or wrapped in a RIFF "RMID" file; a track chunk cut by the end of the
// file ends there.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace sonvara::gst {

using MidiBytes = std::span<const std::uint8_t>;

inline constexpr std::uint8_t kMidiMetaStatus = 0xFF;
inline constexpr std::uint8_t kMidiTempoMeta = 0x51;
inline constexpr std::uint8_t kMidiEndOfTrackMeta = 0x2F;
inline constexpr std::uint8_t kMidiSysExStatus = 0xF0;
inline constexpr std::uint8_t kMidiSysExContinuationStatus = 0xF7;
inline constexpr std::uint8_t kMidiDrumChannel = 9;  // channel 10 as musicians count

// SMPTE time: `framesPerSecondHundredths` is 2400, 2500, 2997 (the drop-frame
// code -29) or 3000.
struct SmpteDivision {
    std::uint32_t framesPerSecondHundredths = 0;
    std::uint32_t ticksPerFrame = 0;
};

struct MidiHeader {
    std::uint16_t format = 0;
    std::uint16_t ticksPerQuarter = 0;  // 0 for SMPTE time
    std::optional<SmpteDivision> smpte;
};

struct MidiEvent {
    std::uint32_t tick = 0;   // from the start of its track
    std::uint8_t status = 0;  // a running status resolved
    std::uint8_t metaType = 0;
    MidiBytes data;  // a channel message's data bytes, or a meta event's or SysEx's payload
};

struct MidiFileLayout {
    MidiHeader header;
    std::vector<MidiBytes> tracks;  // the bodies of the MTrk chunks the header counts
};

// The bytes that tell a MIDI file, bare or RIFF-wrapped, from any other file.
inline constexpr std::size_t kMidiFileMagicBytes = 12;
// True when `head`, the first kMidiFileMagicBytes of a file or fewer, starts a
// MIDI file.
bool StartsAsMidiFile(MidiBytes head);

// Nothing when the bytes hold no header of a file that can be timed (a zero
// division, an unknown frame rate) or no track chunk.
std::optional<MidiFileLayout> ReadMidiLayout(MidiBytes file);

enum class TrackVerdict { Read, Refused };

// Hands `visit` every whole event of `track` in order, up to its end-of-track
// event (included) or its last whole event. Refused when it holds what no
// player takes: data bytes with no status before them, a system status that
// carries no length, a tick beyond what the player counts.
TrackVerdict ForEachMidiEvent(MidiBytes track, const std::function<void(const MidiEvent&)>& visit);

}  // namespace sonvara::gst
