// The notes a seek lands in the middle of. fluidsynth's player seeks by
// replaying every event before the target except notes, so programs,
// controllers, pitch bend and the sustain pedal are right at the target, but a
// note struck before it and still held falls silent. These are the notes to
// strike again there.
#pragma once

#include "midi_file.h"

#include <cstdint>
#include <vector>

namespace sonvara::gst {

struct HeldNote {
    std::uint8_t channel = 0;
    std::uint8_t key = 0;
    std::uint8_t velocity = 0;
    // Released before the target while the sustain pedal holds it: struck and
    // released at once, so that the pedal, restored by the seek, holds it on.
    bool releasedUnderPedal = false;
};

// A key from its note-on to the tick its sound is let go: its note-off, or
// later the release of the sustain pedal that caught it.
struct HeldNoteSpan {
    std::uint32_t onTick = 0;
    std::uint32_t offTick = 0;
    std::uint32_t releaseTick = 0;
    std::uint8_t channel = 0;
    std::uint8_t key = 0;
    std::uint8_t velocity = 0;
};

class MidiHeldNotes {
public:
    // `layout` comes from a file whose every track ForEachMidiEvent reads.
    explicit MidiHeldNotes(const MidiFileLayout& layout);

    // The notes struck before `tick` that still sound after it. A note that
    // starts at `tick` is the player's to strike, one that ends there is over:
    // neither is held. A drum does not hold: channel 10 has no held notes.
    std::vector<HeldNote> At(std::uint32_t tick) const;

private:
    std::vector<HeldNoteSpan> m_notes;  // by note-on
};

}  // namespace sonvara::gst
