// What a pipeline tells of time: its position and its duration, and the
// device's milliseconds against GStreamer's nanoseconds.
#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <optional>

namespace sonvara::gst {

std::uint32_t NanosecondsToMs(GstClockTime ns);
GstClockTime MsToNanoseconds(std::uint32_t ms);

// Empty when the pipeline does not answer.
std::optional<GstClockTime> QueryPosition(GstElement* pipeline);
// The pipeline's duration, or for a stream that has none yet, its size at its rate.
std::optional<GstClockTime> QueryDuration(GstElement* pipeline);

}  // namespace sonvara::gst
