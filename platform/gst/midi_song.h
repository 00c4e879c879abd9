// The timing of a standard MIDI file: its tempo map and where its last track
// ends, read exactly as fluidsynth's player plays it (all tracks at once, a
// tempo change in any track applying to all of them). A file in SMPTE time has
// one tempo, frames per second times ticks per frame.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sonvara::gst {

class MidiSong {
public:
    // Nothing when the bytes are no standard MIDI file that the player can time,
    // or hold no whole event.
    static std::optional<MidiSong> Read(std::span<const std::uint8_t> file);

    std::uint32_t LastTick() const { return m_lastTick; }
    // Where the last track ends, rounded down to the millisecond.
    std::uint32_t LengthMs() const;
    std::uint64_t MicrosecondsAt(std::uint32_t tick) const;
    // The last tick that starts at or before `microseconds`, at most the last tick.
    std::uint32_t TickAt(std::uint64_t microseconds) const;

private:
    // From `tick` on, a beat of m_ticksPerBeat ticks lasts `microsecondsPerBeat`;
    // the span starts at `startScaled`, microseconds times ticks per beat, kept exact.
    struct TempoSpan {
        std::uint32_t tick = 0;
        std::uint32_t microsecondsPerBeat = 0;
        std::uint64_t startScaled = 0;
    };

    MidiSong(std::uint32_t ticksPerBeat, std::vector<TempoSpan> tempos, std::uint32_t lastTick);
    const TempoSpan& SpanAtTick(std::uint32_t tick) const;

    std::uint32_t m_ticksPerBeat = 0;  // a quarter note's ticks, or SMPTE's ticks per 100 seconds
    std::vector<TempoSpan> m_tempos;   // by tick, the first at tick 0
    std::uint32_t m_lastTick = 0;
};

}  // namespace sonvara::gst
