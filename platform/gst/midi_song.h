// The timing of a standard MIDI file: its tempo map and where its last track
// ends, read exactly as fluidsynth's player plays it (all tracks at once, a
// tempo change in any track applying to all of them).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sonvara::gst {

class MidiSong {
public:
    // Nothing when the bytes are no standard MIDI file that the player can time.
    static std::optional<MidiSong> Read(std::span<const std::uint8_t> file);

    std::uint32_t LastTick() const { return m_lastTick; }
    // Where the last track ends, rounded down to the millisecond.
    std::uint32_t LengthMs() const;
    std::uint64_t MicrosecondsAt(std::uint32_t tick) const;
    // The last tick that starts at or before `microseconds`, at most the last tick.
    std::uint32_t TickAt(std::uint64_t microseconds) const;

private:
    // From `tick` on, one quarter note lasts `microsecondsPerQuarter`; the span
    // starts at `startScaled`, microseconds times ticks per quarter, kept exact.
    struct TempoSpan {
        std::uint32_t tick = 0;
        std::uint32_t microsecondsPerQuarter = 0;
        std::uint64_t startScaled = 0;
    };

    MidiSong(std::uint16_t ticksPerQuarter, std::vector<TempoSpan> tempos, std::uint32_t lastTick);
    const TempoSpan& SpanAtTick(std::uint32_t tick) const;

    std::uint16_t m_ticksPerQuarter = 0;
    std::vector<TempoSpan> m_tempos;  // by tick, the first at tick 0
    std::uint32_t m_lastTick = 0;
};

}  // namespace sonvara::gst
