// The factories decodebin may plug for a stream, as uridecodebin's own choice
// lists them: every decodable factory of at least marginal rank, parsers
// first, then by rank and name, that takes the stream's caps. uridecodebin
// builds that list anew in every pipeline and runs all of it past the caps of
// each stream (2 ms of a 6 ms WAV open, 3 of an MPEG one's); this one is built
// once for the process, grouped by the media types the factories take, and
// built again when the registry changes.
#pragma once

#include <gst/gst.h>

namespace sonvara::gst {

// The factories for `caps`, in uridecodebin's order; the caller owns the array.
GValueArray* DecodableFactoriesFor(GstCaps* caps);

}  // namespace sonvara::gst
