#include "midi_song.h"

#include "midi_file.h"

#include <algorithm>

namespace sonvara::gst {
namespace {

constexpr std::uint32_t kDefaultMicrosecondsPerQuarter = 500000;  // 120 beats per minute
constexpr std::uint64_t kMicrosecondsPerMs = 1000;
// SMPTE time runs at frames per second times ticks per frame: its beat is that
// many ticks of a hundredth of a second each, 10^8 microseconds for the frame
// rate's hundredths.
constexpr std::uint32_t kMicrosecondsPerSmpteBeat = 100'000'000;

struct TempoChange {
    std::uint32_t tick;
    std::uint32_t microsecondsPerQuarter;
};

std::uint32_t TempoOf(const MidiEvent& event)
{
    if (event.status != kMidiMetaStatus || event.metaType != kMidiTempoMeta || event.data.size() != 3) return 0;
    return std::uint32_t{event.data[0]} << 16 | std::uint32_t{event.data[1]} << 8 | event.data[2];
}

}  // namespace

std::optional<MidiSong> MidiSong::Read(std::span<const std::uint8_t> file)
{
    const auto layout = ReadMidiLayout(file);
    if (!layout) return std::nullopt;
    std::vector<TempoChange> changes;
    std::uint32_t lastTick = 0;
    bool anyEvent = false;
    for (const MidiBytes track : layout->tracks) {
        const TrackVerdict verdict = ForEachMidiEvent(track, [&](const MidiEvent& event) {
            anyEvent = true;
            lastTick = std::max(lastTick, event.tick);
            if (const std::uint32_t tempo = TempoOf(event)) changes.push_back({event.tick, tempo});
        });
        if (verdict == TrackVerdict::Refused) return std::nullopt;
    }
    if (!anyEvent) return std::nullopt;

    const MidiHeader& header = layout->header;
    if (header.smpte) {
        // One tempo for the whole file: tempo events mean nothing in SMPTE time.
        const std::uint32_t ticksPerBeat = header.smpte->framesPerSecondHundredths * header.smpte->ticksPerFrame;
        return MidiSong(ticksPerBeat, {{0, kMicrosecondsPerSmpteBeat, 0}}, lastTick);
    }
    // Changes at the same tick take effect in track order, the last one holding.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    std::vector<TempoSpan> spans{{0, kDefaultMicrosecondsPerQuarter, 0}};
    for (const TempoChange& change : changes) {
        TempoSpan& last = spans.back();
        if (change.tick == last.tick) {
            last.microsecondsPerBeat = change.microsecondsPerQuarter;
            continue;
        }
        const std::uint64_t start =
            last.startScaled + std::uint64_t{change.tick - last.tick} * last.microsecondsPerBeat;
        spans.push_back({change.tick, change.microsecondsPerQuarter, start});
    }
    return MidiSong(header.ticksPerQuarter, std::move(spans), lastTick);
}

MidiSong::MidiSong(std::uint32_t ticksPerBeat, std::vector<TempoSpan> tempos, std::uint32_t lastTick)
    : m_ticksPerBeat(ticksPerBeat), m_tempos(std::move(tempos)), m_lastTick(lastTick)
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
    return (span.startScaled + std::uint64_t{tick - span.tick} * span.microsecondsPerBeat) / m_ticksPerBeat;
}

std::uint32_t MidiSong::LengthMs() const
{
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(MicrosecondsAt(m_lastTick) / kMicrosecondsPerMs, UINT32_MAX));
}

std::uint32_t MidiSong::TickAt(std::uint64_t microseconds) const
{
    // Kept exact: microseconds times ticks per beat stay far below 2^64 for any 32-bit millisecond time.
    const std::uint64_t scaled = microseconds * m_ticksPerBeat;
    const auto after = std::upper_bound(m_tempos.begin(), m_tempos.end(), scaled,
                                        [](std::uint64_t s, const TempoSpan& span) { return s < span.startScaled; });
    const TempoSpan& span = *(after - 1);
    const std::uint64_t tick = span.tick + (scaled - span.startScaled) / span.microsecondsPerBeat;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(tick, m_lastTick));
}

}  // namespace sonvara::gst
