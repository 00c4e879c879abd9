// GStreamer's program stream demuxer begins its first segment at the first
// timestamp its own scan finds, which in some streams (GStreamer's own muxer
// writes them) lies up to the stream's lead past the first packets: the
// preroll would stand there and the first part would never play. Its first
// segment is moved back to where the stream begins, so that the open
// prerolls at the start itself and needs no seek to get there.
#pragma once

#include <gst/gst.h>

namespace sonvara::gst {

// In every program stream demuxer that joins `pipeline`, whose streams begin
// at `startNs` of stream time; a first segment that begins there or earlier is
// left as it is.
void BeginProgramStreamsAt(GstElement* pipeline, GstClockTime startNs);

}  // namespace sonvara::gst
