// Files whose content makes one of GStreamer's parsers crash or spin for ever
// are refused before a pipeline sees them. Judged by content, not by name,
// since the pipeline finds the type from the content too.
#pragma once

#include <cstddef>

namespace sonvara::gst {

// A MIDI file is read whole into memory, to be screened and to be played; a
// larger one is refused.
inline constexpr std::size_t kLargestMidiFileBytes = 16 * 1024 * 1024;

// False when `path` holds a structure known to bring down its parser: a MIDI
// chunk longer than the file (midiparse's length check overflows), a MIDI
// event with a system status byte other than SysEx and meta (midiparse never
// gets past it), a Vorbis stream whose sample rate does not fit a signed int
// (the decoder divides by it).
bool PassesContentScreen(const char* path);

}  // namespace sonvara::gst
