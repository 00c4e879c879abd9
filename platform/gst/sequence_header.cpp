#include "sequence_header.h"

#include "element_factory.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace sonvara::gst {
namespace {

constexpr const char* kLibmpeg2Decoder = "mpeg2dec";
constexpr std::array<std::uint8_t, 4> kSequenceHeaderCode{0x00, 0x00, 0x01, 0xb3};

// Whether the decoder behind the probed pad has been flushed since it last saw
// a header. The flush comes from the thread that seeks, the buffers from the
// streaming thread.
struct HeaderState {
    std::atomic<bool> flushed = false;
};

void DeleteHeaderState(gpointer state) { delete static_cast<HeaderState*>(state); }

// The parser's copy of the sequence header, or null when its caps carry none.
GstBuffer* SequenceHeaderOf(GstPad* pad)
{
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps) return nullptr;
    GstBuffer* header = nullptr;
    const GValue* value = gst_structure_get_value(gst_caps_get_structure(caps, 0), "codec_data");
    if (value && G_VALUE_HOLDS(value, GST_TYPE_BUFFER)) header = gst_buffer_ref(gst_value_get_buffer(value));
    gst_caps_unref(caps);
    return header;
}

bool StartsWithSequenceHeader(GstBuffer* buffer)
{
    std::array<std::uint8_t, kSequenceHeaderCode.size()> start{};
    return gst_buffer_extract(buffer, 0, start.data(), start.size()) == start.size() && start == kSequenceHeaderCode;
}

// `buffer` with `header` before its data, timestamps and flags as they were.
GstBuffer* WithHeaderBefore(GstBuffer* header, GstBuffer* buffer)
{
    GstBuffer* joined = gst_buffer_new();
    gst_buffer_copy_into(joined, buffer, GST_BUFFER_COPY_METADATA, 0, -1);
    gst_buffer_copy_into(joined, header, GST_BUFFER_COPY_MEMORY, 0, -1);
    gst_buffer_copy_into(joined, buffer, GST_BUFFER_COPY_MEMORY, 0, -1);
    return joined;
}

GstPadProbeReturn OnDecoderInput(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    auto* state = static_cast<HeaderState*>(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_FLUSH) {
        if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_FLUSH_STOP) state->flushed = true;
        return GST_PAD_PROBE_OK;
    }
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    // The decoder drops the pictures before a key frame in any case.
    if (!state->flushed || GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT)) return GST_PAD_PROBE_OK;
    state->flushed = false;
    if (StartsWithSequenceHeader(buffer)) return GST_PAD_PROBE_OK;
    GstBuffer* header = SequenceHeaderOf(pad);
    if (!header) return GST_PAD_PROBE_OK;
    GST_PAD_PROBE_INFO_DATA(info) = WithHeaderBefore(header, buffer);
    gst_buffer_unref(header);
    gst_buffer_unref(buffer);
    return GST_PAD_PROBE_OK;
}

void OnElementAdded(GstBin*, GstBin*, GstElement* element, gpointer)
{
    if (!IsMadeBy(element, kLibmpeg2Decoder)) return;
    GstPad* sink = gst_element_get_static_pad(element, "sink");
    if (!sink) return;
    const auto types = static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_FLUSH);
    gst_pad_add_probe(sink, types, OnDecoderInput, new HeaderState, DeleteHeaderState);
    gst_object_unref(sink);
}

}  // namespace

void ResendSequenceHeaderAfterFlush(GstElement* pipeline)
{
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(OnElementAdded), nullptr);
}

}  // namespace sonvara::gst
