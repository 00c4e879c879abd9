#include "window_sink.h"

#include "element_factory.h"
#include "sinks.h"

#include <array>

namespace sonvara::gst {
namespace {

// The automatic video sink is not used: one of its candidates crashes without a display.
constexpr std::array<const char*, 2> kWindowSinkFactories{"xvimagesink", "ximagesink"};

struct WindowSinkOnDemand {
    GstBin parent;
    // Under the object's lock, for the child made ahead of the state change that adds it.
    GCond childMade;
    bool childAsked;         // being made, or made: ahead or by that state change
    bool childReady;         // the making ahead has ended
    GstElement* childAhead;  // made ahead and not yet taken
};

struct WindowSinkOnDemandClass {
    GstBinClass parentClass;
};

GstElementClass* g_binClass = nullptr;

// An X11 sink that can reach READY, that is, one that could open the display.
GstElement* MakeWorkingWindowSink()
{
    for (const char* factory : kWindowSinkFactories) {
        GstElement* sink = gst_element_factory_make(factory, nullptr);
        if (!sink) continue;
        if (gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE) return sink;
        gst_element_set_state(sink, GST_STATE_NULL);
        gst_object_unref(sink);
    }
    return nullptr;
}

GstElement* MakeAnyChild()
{
    GstElement* child = MakeWorkingWindowSink();
    return child ? child : MakeFakeVideoSink();
}

WindowSinkOnDemand* OnDemand(gpointer bin) { return reinterpret_cast<WindowSinkOnDemand*>(bin); }

// A thread of GStreamer's pool: the display is opened while the streams are
// still being decoded, not after, when the pipeline waits for the sink.
void MakeChildAhead(GstElement* element, gpointer)
{
    GstElement* child = MakeAnyChild();
    WindowSinkOnDemand* bin = OnDemand(element);
    GST_OBJECT_LOCK(element);
    bin->childAhead = child;
    bin->childReady = true;
    g_cond_broadcast(&bin->childMade);
    GST_OBJECT_UNLOCK(element);
}

void BeginMakingChild(GstElement* element)
{
    WindowSinkOnDemand* bin = OnDemand(element);
    GST_OBJECT_LOCK(element);
    const bool asked = bin->childAsked;
    bin->childAsked = true;
    GST_OBJECT_UNLOCK(element);
    if (!asked) gst_element_call_async(element, MakeChildAhead, nullptr, nullptr);
}

// The child made ahead, once it is there; else one made now.
GstElement* TakeChild(GstElement* element)
{
    WindowSinkOnDemand* bin = OnDemand(element);
    GST_OBJECT_LOCK(element);
    const bool asked = bin->childAsked;
    bin->childAsked = true;
    while (asked && !bin->childReady) g_cond_wait(&bin->childMade, GST_OBJECT_GET_LOCK(element));
    GstElement* child = bin->childAhead;
    bin->childAhead = nullptr;
    GST_OBJECT_UNLOCK(element);
    return asked ? child : MakeAnyChild();
}

// Runs once, on the thread that puts the bin into the pipeline for a stream
// with video: later state changes find the child there.
void AddChild(GstBin* bin)
{
    GstElement* child = TakeChild(GST_ELEMENT(bin));
    if (!child || !gst_bin_add(bin, child)) return;
    GstPad* target = gst_element_get_static_pad(child, "sink");
    GstPad* ghost = gst_element_get_static_pad(GST_ELEMENT(bin), "sink");
    if (target && ghost) gst_ghost_pad_set_target(GST_GHOST_PAD(ghost), target);
    if (ghost) gst_object_unref(ghost);
    if (target) gst_object_unref(target);
}

// playbin sets its video sink to READY for every stream, to ask what it takes;
// only one with video puts it into the pipeline and on to PAUSED.
GstStateChangeReturn ChangeState(GstElement* element, GstStateChange transition)
{
    if (transition == GST_STATE_CHANGE_READY_TO_PAUSED) {
        GST_OBJECT_LOCK(element);
        const bool empty = GST_BIN_CHILDREN(GST_BIN(element)) == nullptr;
        GST_OBJECT_UNLOCK(element);
        if (empty) AddChild(GST_BIN(element));
    }
    return g_binClass->change_state(element, transition);
}

// A child made ahead for a pipeline that never went on to play its video.
void Finalize(GObject* object)
{
    WindowSinkOnDemand* bin = OnDemand(object);
    if (bin->childAhead) {
        gst_element_set_state(bin->childAhead, GST_STATE_NULL);
        gst_object_unref(bin->childAhead);
    }
    g_cond_clear(&bin->childMade);
    G_OBJECT_CLASS(g_binClass)->finalize(object);
}

void ClassInit(gpointer klass, gpointer)
{
    g_binClass = GST_ELEMENT_CLASS(g_type_class_peek_parent(klass));
    GST_ELEMENT_CLASS(klass)->change_state = ChangeState;
    G_OBJECT_CLASS(klass)->finalize = Finalize;
}

// Until the child is there, the bin answers for it: raw video in memory.
GstCaps* ChildlessCaps()
{
    static GstCaps* const kCaps = gst_caps_new_empty_simple("video/x-raw");
    return gst_caps_ref(kCaps);
}

gboolean QueryPad(GstPad* pad, GstObject* parent, GstQuery* query)
{
    GstPad* target = gst_ghost_pad_get_target(GST_GHOST_PAD(pad));
    if (target) {
        gst_object_unref(target);
        return gst_pad_query_default(pad, parent, query);
    }
    GstCaps* own = ChildlessCaps();
    gboolean handled = TRUE;
    if (GST_QUERY_TYPE(query) == GST_QUERY_CAPS) {
        GstCaps* filter = nullptr;
        gst_query_parse_caps(query, &filter);
        GstCaps* result = filter ? gst_caps_intersect_full(filter, own, GST_CAPS_INTERSECT_FIRST) : gst_caps_ref(own);
        gst_query_set_caps_result(query, result);
        gst_caps_unref(result);
    } else if (GST_QUERY_TYPE(query) == GST_QUERY_ACCEPT_CAPS) {
        GstCaps* caps = nullptr;
        gst_query_parse_accept_caps(query, &caps);
        gst_query_set_accept_caps_result(query, caps && gst_caps_is_subset(caps, own));
    } else {
        handled = gst_pad_query_default(pad, parent, query);
    }
    gst_caps_unref(own);
    return handled;
}

void InstanceInit(GTypeInstance* instance, gpointer)
{
    // A sink from the start: a bin takes the mark only from the children it has
    // when it is added, and playbin asks only its sinks for the duration, which
    // a video without sound would then not have.
    GST_OBJECT_FLAG_SET(instance, GST_ELEMENT_FLAG_SINK);
    g_cond_init(&OnDemand(instance)->childMade);
    // The pad playbin links to exists from the start; its target comes with the child.
    GstPad* pad = gst_ghost_pad_new_no_target("sink", GST_PAD_SINK);
    gst_pad_set_query_function(pad, QueryPad);
    gst_element_add_pad(GST_ELEMENT(instance), pad);
}

GType WindowSinkOnDemandType()
{
    static const GType kType = [] {
        const GTypeInfo info{sizeof(WindowSinkOnDemandClass), nullptr, nullptr,      ClassInit, nullptr, nullptr,
                             sizeof(WindowSinkOnDemand),      0,       InstanceInit, nullptr};
        return g_type_register_static(GST_TYPE_BIN, "SonvaraWindowSinkOnDemand", &info, GTypeFlags{});
    }();
    return kType;
}

bool IsVideo(GstCaps* caps)
{
    const GstStructure* structure = caps ? gst_caps_get_structure(caps, 0) : nullptr;
    const char* name = structure ? gst_structure_get_name(structure) : nullptr;
    return name && (g_str_has_prefix(name, "video/") || g_str_has_prefix(name, "image/"));
}

// decodebin asks whether to go on decoding each stream it finds: the first
// with video has the bin make its child now. The answer is left to the others.
gboolean OnStreamFound(GstElement*, GstPad*, GstCaps* caps, gpointer sink)
{
    if (IsVideo(caps)) BeginMakingChild(GST_ELEMENT(sink));
    return TRUE;
}

void WatchDecoder(GstElement*, GstElement* element, gpointer sink)
{
    if (IsMadeBy(element, "decodebin"))
        g_signal_connect_object(element, "autoplug-continue", G_CALLBACK(OnStreamFound), sink, GConnectFlags{});
}

}  // namespace

GstElement* MakeWindowSinkOnDemand() { return GST_ELEMENT(g_object_new(WindowSinkOnDemandType(), nullptr)); }

bool IsWindowSinkOnDemand(GstElement* element)
{
    return element && G_TYPE_CHECK_INSTANCE_TYPE(element, WindowSinkOnDemandType());
}

void MakeWindowSinkWhenVideoComes(GstElement* pipeline, GstElement* sink)
{
    if (IsWindowSinkOnDemand(sink))
        g_signal_connect_object(pipeline, "element-setup", G_CALLBACK(WatchDecoder), sink, GConnectFlags{});
}

}  // namespace sonvara::gst
