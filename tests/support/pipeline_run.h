// Running a GStreamer pipeline of the tests' own to its end.
#pragma once

#include <gst/gst.h>

namespace sonvara::test_media {

// Long enough for any of the tests' short media on a busy machine.
inline constexpr GstClockTime kPipelineTimeoutNs = 30 * GST_SECOND;

// Plays `pipeline` until its end of stream or an error, at most `timeoutNs`,
// then stops it; true when it reached its end. The caller keeps the pipeline.
bool RunPipelineToEnd(GstElement* pipeline, GstClockTime timeoutNs = kPipelineTimeoutNs);

}  // namespace sonvara::test_media
