#include "midi_player_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <optional>

namespace sonvara::gst {
namespace {

constexpr std::uint32_t kLargestQuarterDivision = 0x7FFF;
constexpr std::uint32_t kLargestTempo = 0xFFFFFF;  // microseconds per quarter, in three bytes
constexpr std::uint64_t kMicrosecondsPerHundredSeconds = 100'000'000;

struct PlayerTiming {
    std::uint16_t ticksPerQuarter = 0;
    std::optional<std::uint32_t> tempo;  // for SMPTE time, in place of the file's own
};

// A tick of SMPTE time lasts 10^8 / (hundredths of frames per second x ticks
// per frame) microseconds: exactly a quarter's tempo over its division where
// the reduced fraction fits them, else as near as the largest division allows.
PlayerTiming SmpteAsQuarters(const SmpteDivision& smpte)
{
    std::uint64_t microseconds = kMicrosecondsPerHundredSeconds;
    std::uint64_t ticks = std::uint64_t{smpte.framesPerSecondHundredths} * smpte.ticksPerFrame;
    const std::uint64_t common = std::gcd(microseconds, ticks);
    microseconds /= common;
    ticks /= common;
    if (ticks > kLargestQuarterDivision || microseconds > kLargestTempo) {
        const std::uint64_t division =
            std::min<std::uint64_t>(kLargestQuarterDivision, kLargestTempo * ticks / microseconds);
        microseconds = static_cast<std::uint64_t>(std::llround(
            static_cast<double>(division) * static_cast<double>(microseconds) / static_cast<double>(ticks)));
        ticks = division;
    }
    return {static_cast<std::uint16_t>(ticks), static_cast<std::uint32_t>(microseconds)};
}

PlayerTiming TimingOf(const MidiHeader& header)
{
    if (header.smpte) return SmpteAsQuarters(*header.smpte);
    return {header.ticksPerQuarter, std::nullopt};
}

void AppendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void AppendVariableLength(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    std::uint8_t groups[5];
    int count = 0;
    do {
        groups[count++] = value & 0x7F;
        value >>= 7;
    } while (value);
    while (count > 1) out.push_back(groups[--count] | 0x80);
    out.push_back(groups[0]);
}

bool IsMeta(const MidiEvent& event, std::uint8_t type)
{
    return event.status == kMidiMetaStatus && event.metaType == type;
}

// Every status written out: the player needs no running status.
void AppendEvent(std::vector<std::uint8_t>& out, std::uint32_t delta, const MidiEvent& event)
{
    AppendVariableLength(out, delta);
    out.push_back(event.status);
    if (event.status == kMidiMetaStatus) out.push_back(event.metaType);
    if (event.status >= 0xF0) AppendVariableLength(out, static_cast<std::uint32_t>(event.data.size()));
    out.insert(out.end(), event.data.begin(), event.data.end());
}

// In SMPTE time each of the file's tempo events becomes the one tempo: the
// deltas stay as the file has them.
std::vector<std::uint8_t> TrackBody(MidiBytes track, const PlayerTiming& timing, bool leadsTempo)
{
    std::vector<std::uint8_t> body;
    std::uint32_t writtenTick = 0;
    bool ended = false;
    std::array<std::uint8_t, 3> tempo{};
    if (timing.tempo) {
        tempo = {static_cast<std::uint8_t>(*timing.tempo >> 16), static_cast<std::uint8_t>(*timing.tempo >> 8),
                 static_cast<std::uint8_t>(*timing.tempo)};
        if (leadsTempo) AppendEvent(body, 0, {0, kMidiMetaStatus, kMidiTempoMeta, tempo});
    }
    ForEachMidiEvent(track, [&](const MidiEvent& event) {
        MidiEvent written = event;
        if (timing.tempo && IsMeta(event, kMidiTempoMeta)) written.data = tempo;
        AppendEvent(body, event.tick - writtenTick, written);
        writtenTick = event.tick;
        ended = IsMeta(event, kMidiEndOfTrackMeta);
    });
    if (!ended) AppendEvent(body, 0, {writtenTick, kMidiMetaStatus, kMidiEndOfTrackMeta, {}});
    return body;
}

}  // namespace

std::vector<std::uint8_t> PlayerMidiFile(const MidiFileLayout& layout)
{
    const PlayerTiming timing = TimingOf(layout.header);
    std::vector<std::uint8_t> file{'M', 'T', 'h', 'd'};
    AppendBigEndian(file, 6, 4);
    AppendBigEndian(file, layout.header.format, 2);
    AppendBigEndian(file, static_cast<std::uint32_t>(layout.tracks.size()), 2);
    AppendBigEndian(file, timing.ticksPerQuarter, 2);
    for (std::size_t i = 0; i < layout.tracks.size(); ++i) {
        const std::vector<std::uint8_t> body = TrackBody(layout.tracks[i], timing, i == 0);
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        AppendBigEndian(file, static_cast<std::uint32_t>(body.size()), 4);
        file.insert(file.end(), body.begin(), body.end());
    }
    return file;
}

}  // namespace sonvara::gst
