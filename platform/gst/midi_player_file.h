// The standard MIDI file that fluidsynth's player is handed, written anew from
// what our reader took from the original: the player refuses a track chunk cut
// by the end of the file and times nothing in SMPTE time. Each track ends with
// its end-of-track event, at its last whole event when the original had none;
// SMPTE time becomes one tempo over a division in quarter notes, which every
// tempo event of the file then repeats.
#pragma once

#include "midi_file.h"

#include <cstdint>
#include <vector>

namespace sonvara::gst {

// `layout` comes from a file whose every track ForEachMidiEvent reads.
std::vector<std::uint8_t> PlayerMidiFile(const MidiFileLayout& layout);

}  // namespace sonvara::gst
