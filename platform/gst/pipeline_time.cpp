#include "pipeline_time.h"

#include <gst/base/gstbaseparse.h>

#include <algorithm>
#include <functional>

namespace sonvara::gst {
namespace {

// A parser somewhere in the pipeline's bins, the first that `accept` takes.
GstElement* FindParser(GstBin* bin, const std::function<bool(GstElement*)>& accept)
{
    GstElement* found = nullptr;
    GstIterator* children = gst_bin_iterate_elements(bin);
    GValue child = G_VALUE_INIT;
    while (!found && gst_iterator_next(children, &child) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&child));
        if (GST_IS_BASE_PARSE(element) && accept(element)) found = GST_ELEMENT(gst_object_ref(element));
        else if (GST_IS_BIN(element)) found = FindParser(GST_BIN(element), accept);
        g_value_reset(&child);
    }
    g_value_unset(&child);
    gst_iterator_free(children);
    return found;
}

// A constant-bitrate stream with no header counting its frames has no duration
// until its parser has seen many of them. After preroll it has seen some: it
// turns the size of the file at their rate into the duration.
std::optional<GstClockTime> DurationFromSize(GstElement* pipeline)
{
    std::optional<GstClockTime> duration;
    GstElement* parser = FindParser(GST_BIN(pipeline), [&](GstElement* candidate) {
        gint64 bytes = 0;
        gint64 durationNs = 0;
        if (gst_element_query_duration(candidate, GST_FORMAT_BYTES, &bytes) && bytes > 0 &&
            gst_element_query_convert(candidate, GST_FORMAT_BYTES, bytes, GST_FORMAT_TIME, &durationNs) &&
            durationNs >= 0)
            duration = static_cast<GstClockTime>(durationNs);
        return duration.has_value();
    });
    if (parser) gst_object_unref(parser);
    return duration;
}

}  // namespace

std::uint32_t NanosecondsToMs(GstClockTime ns)
{
    return static_cast<std::uint32_t>(std::min<GstClockTime>(ns / GST_MSECOND, UINT32_MAX));
}

GstClockTime MsToNanoseconds(std::uint32_t ms) { return GstClockTime{ms} * GST_MSECOND; }

std::optional<GstClockTime> QueryPosition(GstElement* pipeline)
{
    gint64 positionNs = 0;
    if (gst_element_query_position(pipeline, GST_FORMAT_TIME, &positionNs) && positionNs >= 0)
        return static_cast<GstClockTime>(positionNs);
    return std::nullopt;
}

std::optional<GstClockTime> QueryDuration(GstElement* pipeline)
{
    gint64 durationNs = 0;
    if (gst_element_query_duration(pipeline, GST_FORMAT_TIME, &durationNs) && durationNs >= 0)
        return static_cast<GstClockTime>(durationNs);
    return DurationFromSize(pipeline);
}

}  // namespace sonvara::gst
