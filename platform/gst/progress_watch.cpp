/*
 * Tells a waiting thread whether a pipeline still makes progress. Watch puts probes on the source
 * pads of present and later elements, and these call Note; KeepWaiting takes a change in Events as
 * progress. Hold and Release bracket time that must not count against the wait, and CountedNs
 * subtracts it from the time elapsed since the ProgressWatch was built.
 */
#include "progress_watch.h"

namespace sonvara::gst {
namespace {

using SharedActivity = std::shared_ptr<PipelineActivity>;

// Each probe and signal keeps the activity alive as long as it can fire.
gpointer NewReference(const SharedActivity& activity) { return new SharedActivity(activity); }
void DropReference(gpointer reference) { delete static_cast<SharedActivity*>(reference); }
PipelineActivity& ActivityOf(gpointer reference) { return **static_cast<SharedActivity*>(reference); }

GstPadProbeReturn CountData(GstPad*, GstPadProbeInfo*, gpointer activity)
{
    ActivityOf(activity).Note();
    return GST_PAD_PROBE_OK;
}

// Source pads only: every buffer leaves one, pushed or pulled.
void WatchPad(GstElement*, GstPad* pad, gpointer activity)
{
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
    const auto mask = static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST |
                                                   GST_PAD_PROBE_TYPE_EVENT_BOTH);
    // The probe gets a reference of its own, because `activity` may point at a local of Watch that
    // is gone when the probe fires.
    gst_pad_add_probe(pad, mask, CountData, NewReference(*static_cast<SharedActivity*>(activity)), DropReference);
}

void WatchElement(GstElement* element, gpointer activity)
{
    ActivityOf(activity).Note();
    GstIterator* pads = gst_element_iterate_src_pads(element);
    GValue pad = G_VALUE_INIT;
    while (gst_iterator_next(pads, &pad) == GST_ITERATOR_OK) {
        WatchPad(element, GST_PAD(g_value_get_object(&pad)), activity);
        g_value_reset(&pad);
    }
    g_value_unset(&pad);
    gst_iterator_free(pads);
    g_signal_connect_data(
        element, "pad-added", G_CALLBACK(WatchPad), NewReference(*static_cast<SharedActivity*>(activity)),
        [](gpointer reference, GClosure*) { DropReference(reference); }, GConnectFlags{});
}

void WatchAddedElement(GstBin*, GstBin*, GstElement* element, gpointer activity) { WatchElement(element, activity); }

}  // namespace

void PipelineActivity::Watch(const std::shared_ptr<PipelineActivity>& activity, GstElement* pipeline)
{
    SharedActivity reference = activity;
    // Connected before the walk, so that an element joining meanwhile is not missed. One seen
    // twice only has its data noted twice, and KeepWaiting asks just whether the count changed.
    g_signal_connect_data(
        pipeline, "deep-element-added", G_CALLBACK(WatchAddedElement), NewReference(activity),
        [](gpointer held, GClosure*) { DropReference(held); }, GConnectFlags{});
    GstIterator* elements = gst_bin_iterate_recurse(GST_BIN(pipeline));
    GValue element = G_VALUE_INIT;
    while (gst_iterator_next(elements, &element) == GST_ITERATOR_OK) {
        WatchElement(GST_ELEMENT(g_value_get_object(&element)), &reference);
        g_value_reset(&element);
    }
    g_value_unset(&element);
    gst_iterator_free(elements);
}

void PipelineActivity::Hold()
{
    std::lock_guard lock(m_mutex);
    // Holds may overlap, and their union is timed: taken at 10 s and 12 s, released at 13 s and 15
    // s, they add 5 s, not 6.
    if (m_holds++ == 0) m_heldSinceNs = gst_util_get_timestamp();
}

void PipelineActivity::Release()
{
    {
        std::lock_guard lock(m_mutex);
        if (--m_holds == 0) m_heldBeforeNs += gst_util_get_timestamp() - m_heldSinceNs;
    }
    // The answer the waiting thread was held for is progress of its own.
    Note();
}

GstClockTime PipelineActivity::HeldNs(GstClockTime nowNs) const
{
    std::lock_guard lock(m_mutex);
    // Adds a hold still running. It can begin after `nowNs` when another thread takes it once the
    // clock was read, and the unsigned difference would then wrap.
    return m_heldBeforeNs + (m_holds > 0 && nowNs > m_heldSinceNs ? nowNs - m_heldSinceNs : 0);
}

ProgressWatch::ProgressWatch(const PipelineActivity& activity, GstClockTime capNs)
    : m_activity(activity),
      m_capNs(capNs),
      m_startNs(gst_util_get_timestamp()),
      m_heldAtStartNs(activity.HeldNs(m_startNs)),
      m_eventsSeen(activity.Events())
{}

GstClockTime ProgressWatch::CountedNs() const
{
    const GstClockTime nowNs = gst_util_get_timestamp();
    const GstClockTime heldNs = m_activity.HeldNs(nowNs) - m_heldAtStartNs;
    const GstClockTime elapsedNs = nowNs - m_startNs;
    // A Release just after the clock was read can bring the held time past the elapsed time; the
    // result is then 0.
    return elapsedNs > heldNs ? elapsedNs - heldNs : 0;
}

bool ProgressWatch::KeepWaiting()
{
    const GstClockTime countedNs = CountedNs();
    const std::uint64_t events = m_activity.Events();
    if (events != m_eventsSeen) {
        m_eventsSeen = events;
        m_lastProgressNs = countedNs;
    }
    // Either limit ends the wait. With a stall interval of 5 s and a cap of 30 s, progress last
    // seen at 12 s ends it at 17 s, and steady progress at 30 s. Progress is dated by the call
    // that sees it, not by when the data moved.
    return countedNs - m_lastProgressNs < kStallIntervalNs && countedNs < m_capNs;
}

}  // namespace sonvara::gst
