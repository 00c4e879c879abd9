// The decoders the device prefers, ranked once before its first pipeline.
#pragma once

namespace sonvara::gst {

// Starts GStreamer and ranks the decoders; every later call returns the first
// call's outcome. False when GStreamer could not start.
bool StartGStreamer();

}  // namespace sonvara::gst
