#include "midi_song.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace sonvara::gst {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint32_t kDefaultMicrosecondsPerQuarter = 500000;  // 120 beats per minute
constexpr std::uint64_t kMicrosecondsPerMs = 1000;
// fluidsynth's player counts ticks in an int.
constexpr std::uint64_t kLargestTick = std::numeric_limits<std::int32_t>::max();
constexpr std::size_t kChunkHeaderBytes = 8;
constexpr std::size_t kHeaderBodyBytes = 6;
constexpr int kLongestVariableLength = 4;
constexpr std::uint8_t kMetaStatus = 0xFF;
constexpr std::uint8_t kTempoMeta = 0x51;
constexpr std::uint8_t kEndOfTrackMeta = 0x2F;
constexpr std::uint16_t kSmpteDivisionBit = 0x8000;

struct TempoChange {
    std::uint32_t tick;
    std::uint32_t microsecondsPerQuarter;
};

std::uint32_t BigEndian(Bytes bytes, std::size_t at, int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

bool HasTag(Bytes bytes, std::size_t at, std::string_view tag)
{
    return std::equal(tag.begin(), tag.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// Reads a variable-length number at `at`, moving past it; nothing when the track ends inside it.
std::optional<std::uint32_t> VariableLength(Bytes track, std::size_t& at)
{
    std::uint32_t value = 0;
    for (int i = 0; i < kLongestVariableLength; ++i) {
        if (at >= track.size()) return std::nullopt;
        const std::uint8_t byte = track[at++];
        value = value << 7 | (byte & 0x7F);
        if ((byte & 0x80) == 0) return value;
    }
    return value;
}

std::size_t ChannelDataBytes(std::uint8_t status)
{
    const std::uint8_t kind = status & 0xF0;
    return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
}

// Walks one track: collects its tempo changes and answers the tick of its last
// event. A track cut short ends at the last event read whole.
std::optional<std::uint32_t> ReadTrack(Bytes track, std::vector<TempoChange>& tempos)
{
    std::size_t at = 0;
    std::uint64_t tick = 0;
    std::uint64_t lastWholeTick = 0;
    std::uint8_t runningStatus = 0;
    while (at < track.size()) {
        const auto delta = VariableLength(track, at);
        if (!delta || at >= track.size()) break;
        tick += *delta;
        if (tick > kLargestTick) return std::nullopt;
        const std::uint8_t status = track[at];
        std::size_t dataBytes = 0;
        if (status == kMetaStatus) {
            if (at + 2 > track.size()) break;
            const std::uint8_t type = track[at + 1];
            at += 2;
            const auto length = VariableLength(track, at);
            if (!length || *length > track.size() - at) break;
            if (type == kTempoMeta && *length == 3) {
                const std::uint32_t tempo = BigEndian(track, at, 3);
                if (tempo > 0) tempos.push_back({static_cast<std::uint32_t>(tick), tempo});
            }
            at += *length;
            lastWholeTick = tick;
            if (type == kEndOfTrackMeta) break;
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            ++at;
            const auto length = VariableLength(track, at);
            if (!length || *length > track.size() - at) break;
            dataBytes = *length;
        } else if (status & 0x80) {
            if (status > 0xF0) return std::nullopt;  // no system message without a length belongs in a file
            runningStatus = status;
            ++at;
            dataBytes = ChannelDataBytes(status);
        } else {
            if (runningStatus == 0) return std::nullopt;
            dataBytes = ChannelDataBytes(runningStatus);
        }
        if (dataBytes > track.size() - at) break;
        at += dataBytes;
        lastWholeTick = tick;
    }
    return static_cast<std::uint32_t>(lastWholeTick);
}

}  // namespace

std::optional<MidiSong> MidiSong::Read(Bytes file)
{
    if (file.size() < kChunkHeaderBytes + kHeaderBodyBytes || !HasTag(file, 0, "MThd")) return std::nullopt;
    const std::uint32_t headerBytes = BigEndian(file, 4, 4);
    if (headerBytes < kHeaderBodyBytes || headerBytes > file.size() - kChunkHeaderBytes) return std::nullopt;
    const std::uint32_t trackCount = BigEndian(file, 10, 2);
    const auto division = static_cast<std::uint16_t>(BigEndian(file, 12, 2));
    // The player times neither SMPTE frames nor a zero division.
    if (division == 0 || (division & kSmpteDivisionBit)) return std::nullopt;

    std::vector<TempoChange> changes;
    std::uint32_t lastTick = 0;
    std::uint32_t tracksRead = 0;
    std::size_t at = kChunkHeaderBytes + headerBytes;
    while (tracksRead < trackCount && file.size() - at >= kChunkHeaderBytes) {
        const std::size_t body = at + kChunkHeaderBytes;
        const std::size_t length = std::min<std::size_t>(BigEndian(file, at + 4, 4), file.size() - body);
        if (HasTag(file, at, "MTrk")) {
            const auto trackEnd = ReadTrack(file.subspan(body, length), changes);
            if (!trackEnd) return std::nullopt;
            lastTick = std::max(lastTick, *trackEnd);
            ++tracksRead;
        }
        at = body + length;
    }
    if (tracksRead == 0) return std::nullopt;

    // Changes at the same tick take effect in track order, the last one holding.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    std::vector<TempoSpan> spans{{0, kDefaultMicrosecondsPerQuarter, 0}};
    for (const TempoChange& change : changes) {
        TempoSpan& last = spans.back();
        if (change.tick == last.tick) {
            last.microsecondsPerQuarter = change.microsecondsPerQuarter;
            continue;
        }
        const std::uint64_t start =
            last.startScaled + std::uint64_t{change.tick - last.tick} * last.microsecondsPerQuarter;
        spans.push_back({change.tick, change.microsecondsPerQuarter, start});
    }
    return MidiSong(division, std::move(spans), lastTick);
}

MidiSong::MidiSong(std::uint16_t ticksPerQuarter, std::vector<TempoSpan> tempos, std::uint32_t lastTick)
    : m_ticksPerQuarter(ticksPerQuarter), m_tempos(std::move(tempos)), m_lastTick(lastTick)
{}

const MidiSong::TempoSpan& MidiSong::SpanAtTick(std::uint32_t tick) const
{
    const auto after = std::upper_bound(m_tempos.begin(), m_tempos.end(), tick,
                                        [](std::uint32_t t, const TempoSpan& span) { return t < span.tick; });
    return *(after - 1);
}

std::uint64_t MidiSong::MicrosecondsAt(std::uint32_t tick) const
{
    const TempoSpan& span = SpanAtTick(tick);
    return (span.startScaled + std::uint64_t{tick - span.tick} * span.microsecondsPerQuarter) / m_ticksPerQuarter;
}

std::uint32_t MidiSong::LengthMs() const
{
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(MicrosecondsAt(m_lastTick) / kMicrosecondsPerMs, UINT32_MAX));
}

std::uint32_t MidiSong::TickAt(std::uint64_t microseconds) const
{
    // Kept exact: microseconds times ticks per quarter stay far below 2^64 for any 32-bit millisecond time.
    const std::uint64_t scaled = microseconds * m_ticksPerQuarter;
    const auto after = std::upper_bound(m_tempos.begin(), m_tempos.end(), scaled,
                                        [](std::uint64_t s, const TempoSpan& span) { return s < span.startScaled; });
    const TempoSpan& span = *(after - 1);
    const std::uint64_t tick = span.tick + (scaled - span.startScaled) / span.microsecondsPerQuarter;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(tick, m_lastTick));
}

}  // namespace sonvara::gst
