// A demuxer that finds no stream in its input says so on the pipeline's bus.
// Its own error can be lost: decodebin drops the errors of an element it is
// still setting up, and a demuxer that reads a few damaged bytes in pull mode
// fails from its own thread before that set-up returns. The open would then
// wait for a preroll that never comes.
#pragma once

#include <gst/gst.h>

namespace sonvara::gst {

// Every demuxer that joins `pipeline` and declares that it adds no more pads,
// having added none, posts a demuxing error, from itself, on `pipeline`'s bus:
// nothing in its input can ever play.
void ReportDemuxersWithoutStreams(GstElement* pipeline);

}  // namespace sonvara::gst
