#include "video_chain.h"

#include "element_factory.h"

#include <cstring>

namespace sonvara::gst {
namespace {

constexpr const char* kBalanceFlag = "soft-colorbalance";
constexpr const char* kDeinterlaceFlag = "deinterlace";
constexpr const char* kProgressive = "progressive";

// The element's flag of that nick (playbin's and playsink's are the same); 0 when it has none.
guint FlagOf(GstElement* element, const char* nick)
{
    GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(element), "flags");
    if (!spec || !G_IS_PARAM_SPEC_FLAGS(spec)) return 0;
    const GFlagsValue* value = g_flags_get_value_by_nick(G_PARAM_SPEC_FLAGS(spec)->flags_class, nick);
    return value ? static_cast<guint>(value->value) : 0;
}

void SetFlag(GstElement* element, const char* nick, bool set)
{
    const guint flag = FlagOf(element, nick);
    if (flag == 0) return;
    guint flags = 0;
    g_object_get(element, "flags", &flags, nullptr);
    g_object_set(element, "flags", set ? flags | flag : flags & ~flag, nullptr);
}

gint DiffersFromPlaySink(gconstpointer value, gconstpointer)
{
    return IsMadeBy(GST_ELEMENT(g_value_get_object(static_cast<const GValue*>(value))), "playsink") ? 0 : 1;
}

// playbin's sink bin; a reference, or null.
GstElement* PlaySinkOf(GstElement* playbin)
{
    GstIterator* children = gst_bin_iterate_elements(GST_BIN(playbin));
    GValue found = G_VALUE_INIT;
    GstElement* playSink = nullptr;
    if (gst_iterator_find_custom(children, DiffersFromPlaySink, &found, nullptr)) {
        playSink = GST_ELEMENT(g_value_dup_object(&found));
        g_value_unset(&found);
    }
    gst_iterator_free(children);
    return playSink;
}

// Raw video whose caps say its pictures are not all progressive (GStreamer's
// caps leave the field out for progressive video).
bool IsInterlacedVideo(GstPad* pad)
{
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps) return false;
    bool interlaced = false;
    if (gst_caps_get_size(caps) > 0) {
        const GstStructure* structure = gst_caps_get_structure(caps, 0);
        const char* mode = gst_structure_get_string(structure, "interlace-mode");
        interlaced = gst_structure_has_name(structure, "video/x-raw") && mode && std::strcmp(mode, kProgressive) != 0;
    }
    gst_caps_unref(caps);
    return interlaced;
}

// On a streaming thread, as decodebin shows a decoded stream, before playbin
// makes the chains for its streams. The flag is set on playbin's sink bin,
// which keeps it for those chains; on playbin itself, it would remake them at once.
void OnDecodedPad(GstElement*, GstPad* pad, gpointer playbin)
{
    if (!IsInterlacedVideo(pad)) return;
    if (GstElement* playSink = PlaySinkOf(static_cast<GstElement*>(playbin))) {
        SetFlag(playSink, kDeinterlaceFlag, true);
        gst_object_unref(playSink);
    }
}

void OnElementSetup(GstElement* playbin, GstElement* element, gpointer)
{
    if (IsMadeBy(element, "decodebin")) g_signal_connect(element, "pad-added", G_CALLBACK(OnDecodedPad), playbin);
}

}  // namespace

void TrimVideoChain(GstElement* playbin)
{
    SetFlag(playbin, kBalanceFlag, false);
    SetFlag(playbin, kDeinterlaceFlag, false);
    g_signal_connect(playbin, "element-setup", G_CALLBACK(OnElementSetup), nullptr);
}

}  // namespace sonvara::gst
