/*
 * Watches each element as it joins the pipeline, at whatever depth, and hooks the demuxers among
 * them. When one signals that it adds no more pads, its source pads are counted, and a count of
 * zero turns into an error message.
 */
#include "streamless_demuxer.h"

#include <cstring>

namespace sonvara::gst {
namespace {

bool IsDemuxer(GstElement* element)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    const gchar* klass = factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS) : nullptr;
    return klass && std::strstr(klass, "Demuxer");
}

bool HasSourcePads(GstElement* element)
{
    // The object lock guards the pad count against other threads that add or remove pads.
    GST_OBJECT_LOCK(element);
    const bool has = element->numsrcpads > 0;
    GST_OBJECT_UNLOCK(element);
    return has;
}

// `pipeline` holds the demuxer, so it outlives the demuxer's streaming thread.
void OnNoMorePads(GstElement* demuxer, gpointer pipeline)
{
    if (HasSourcePads(demuxer)) return;
    GError* error = g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_DEMUX, "No valid streams found");
    GstMessage* message = gst_message_new_error(GST_OBJECT(demuxer), error, "the demuxer found no stream");
    g_error_free(error);
    // Posted straight on the pipeline's bus, so no bin in between can drop it.
    GstBus* bus = gst_element_get_bus(GST_ELEMENT(pipeline));
    gst_bus_post(bus, message);
    gst_object_unref(bus);
}

void OnElementAdded(GstBin*, GstBin*, GstElement* element, gpointer pipeline)
{
    if (IsDemuxer(element)) g_signal_connect(element, "no-more-pads", G_CALLBACK(OnNoMorePads), pipeline);
}

}  // namespace

void ReportDemuxersWithoutStreams(GstElement* pipeline)
{
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(OnElementAdded), pipeline);
}

}  // namespace sonvara::gst
