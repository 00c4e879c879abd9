/*
 * Moves the first segment of each stream leaving a program stream demuxer back to a given start,
 * if it is in time format and begins later. Control runs through three hooks: an element joins the
 * pipeline, the demuxer adds a source pad, and a probe on that pad catches the segment. Each hook
 * owns a heap copy of the start, freed along with it, so none depends on the caller's value.
 * Elements that joined before the call are not seen.
 */
#include "program_stream_start.h"

#include "element_factory.h"

namespace sonvara::gst {
namespace {

constexpr const char* kProgramStreamDemuxer = "mpegpsdemux";

void DeleteStart(gpointer startNs, GClosure*) { delete static_cast<GstClockTime*>(startNs); }
void DeleteProbeStart(gpointer startNs) { delete static_cast<GstClockTime*>(startNs); }

// `segment` begun at `startNs` instead, its stream time moved with it.
GstEvent* SegmentBegunAt(GstEvent* original, const GstSegment& segment, GstClockTime startNs)
{
    GstSegment moved = segment;
    // Needs `segment.start` above `startNs`, as the subtraction is unsigned. With start and time
    // both 500 ms and `startNs` 200 ms, the difference is 300 ms and both become 200 ms; a time of
    // 100 ms would become 0 instead of wrapping.
    const GstClockTime earlierNs = segment.start - startNs;
    moved.start = startNs;
    moved.position = startNs;
    moved.time = segment.time > earlierNs ? segment.time - earlierNs : 0;
    GstEvent* event = gst_event_new_segment(&moved);
    gst_event_set_seqnum(event, gst_event_get_seqnum(original));
    return event;
}

// The first segment on a stream's pad; later ones follow seeks, and stand as sent.
GstPadProbeReturn OnStreamEvent(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_SEGMENT) return GST_PAD_PROBE_OK;
    const GstClockTime startNs = *static_cast<const GstClockTime*>(data);
    const GstSegment* segment = nullptr;
    gst_event_parse_segment(event, &segment);
    if (segment->format == GST_FORMAT_TIME && GST_CLOCK_TIME_IS_VALID(segment->start) && segment->start > startNs) {
        GST_PAD_PROBE_INFO_DATA(info) = SegmentBegunAt(event, *segment, startNs);
        // `segment` points into the old event, so that event is released only after its
        // replacement is built.
        gst_event_unref(event);
    }
    return GST_PAD_PROBE_REMOVE;
}

void OnStreamPadAdded(GstElement*, GstPad* pad, gpointer startNs)
{
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, OnStreamEvent,
                      new GstClockTime(*static_cast<const GstClockTime*>(startNs)), DeleteProbeStart);
}

void OnElementAdded(GstBin*, GstBin*, GstElement* element, gpointer startNs)
{
    if (!IsMadeBy(element, kProgramStreamDemuxer)) return;
    g_signal_connect_data(element, "pad-added", G_CALLBACK(OnStreamPadAdded),
                          new GstClockTime(*static_cast<const GstClockTime*>(startNs)), DeleteStart,
                          static_cast<GConnectFlags>(0));
}

}  // namespace

void BeginProgramStreamsAt(GstElement* pipeline, GstClockTime startNs)
{
    g_signal_connect_data(pipeline, "deep-element-added", G_CALLBACK(OnElementAdded), new GstClockTime(startNs),
                          DeleteStart, static_cast<GConnectFlags>(0));
}

}  // namespace sonvara::gst
