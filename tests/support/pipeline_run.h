// Running a GStreamer pipeline of the tests' own to its end.
#pragma once

#include <gst/gst.h>

namespace sonvara::test_media {

// Plays `pipeline` until its end of stream or an error, at most 30 s, then
// stops it; true when it reached its end. The caller keeps the pipeline.
bool RunPipelineToEnd(GstElement* pipeline);

}  // namespace sonvara::test_media
