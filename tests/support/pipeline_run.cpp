/*
 * Builds a GStreamer pipeline from text, points its sink at a file and plays it until the bus
 * reports end of stream or an error. EncodeToFile owns the pipeline it parses and lends it to
 * RunPipelineToEnd, which puts it back in the NULL state, as GStreamer requires before the last
 * reference is dropped.
 */
#include "pipeline_run.h"

#include <cstdio>

namespace sonvara::test_media {

bool RunPipelineToEnd(GstElement* pipeline, GstClockTime timeoutNs)
{
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message =
        gst_bus_timed_pop_filtered(bus, timeoutNs, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    // No message means that the timeout passed, which counts as not finished, just like an error.
    const bool finished = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message) gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    return finished;
}

bool EncodeToFile(const std::string& description, const std::string& path, GstClockTime timeoutNs)
{
    if (!gst_init_check(nullptr, nullptr, nullptr)) return false;
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    // gst_parse_launch can set an error and still return a partly built pipeline, so both are
    // released.
    if (error) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error->message);
        g_error_free(error);
        if (pipeline) gst_object_unref(pipeline);
        return false;
    }
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    g_object_set(sink, "location", path.c_str(), nullptr);
    gst_object_unref(sink);
    const bool finished = RunPipelineToEnd(pipeline, timeoutNs);
    gst_object_unref(pipeline);
    return finished;
}

}  // namespace sonvara::test_media
