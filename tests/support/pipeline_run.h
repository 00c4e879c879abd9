// Running a GStreamer pipeline of the tests' own to its end.
#pragma once

#include <gst/gst.h>

#include <string>

namespace sonvara::test_media {

// Long enough for any of the tests' short media on a busy machine.
inline constexpr GstClockTime kPipelineTimeoutNs = 30 * GST_SECOND;

// Plays `pipeline` until its end of stream or an error, at most `timeoutNs`,
// then stops it; true when it reached its end. The caller keeps the pipeline.
bool RunPipelineToEnd(GstElement* pipeline, GstClockTime timeoutNs = kPipelineTimeoutNs);

// Runs the pipeline that `description` gives, whose filesink is named "sink",
// into `path`; true when it reached its end. A description that does not
// parse is told on standard error.
bool EncodeToFile(const std::string& description, const std::string& path, GstClockTime timeoutNs = kPipelineTimeoutNs);

}  // namespace sonvara::test_media
