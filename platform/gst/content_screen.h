// Files whose content makes one of GStreamer's parsers crash or spin for ever
// are refused before a pipeline sees them. Judged by content, not by name,
// since the pipeline finds the type from the content too. MIDI files need no
// screen: every one, bare or RIFF-wrapped, is read by our own MIDI reader and
// never reaches GStreamer's MIDI parser.
#pragma once

namespace sonvara::gst {

// False when `path` holds a structure known to bring down its parser: a
// Vorbis stream whose sample rate does not fit a signed int (the decoder
// divides by it), or an AVI whose header list runs past the end of the file
// (its parser's error is lost and the open would only time out).
bool PassesContentScreen(const char* path);

}  // namespace sonvara::gst
