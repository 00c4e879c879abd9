#include "libmpeg2_input.h"

#include "element_factory.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace sonvara::gst {
namespace {

constexpr const char* kLibmpeg2Decoder = "mpeg2dec";
constexpr std::size_t kStartCodeBytes = 3;  // 00 00 01, before the code's own byte
constexpr std::uint8_t kPictureStart = 0x00;
constexpr std::uint8_t kUserDataStart = 0xb2;
constexpr std::uint8_t kSequenceHeaderStart = 0xb3;
constexpr std::array<std::uint8_t, 4> kSequenceHeaderCode{0x00, 0x00, 0x01, kSequenceHeaderStart};
constexpr std::uint8_t kExtensionStart = 0xb5;
constexpr std::uint8_t kSequenceEndStart = 0xb7;
constexpr std::uint8_t kGroupStart = 0xb8;
// A picture header's coding type, in bits 5-3 of its second byte: I, P and B
// are decoded; D (MPEG-1's DC pictures) and the values left reserved are not.
constexpr std::size_t kCodingTypeOffset = 5;
constexpr int kIntraCoded = 1;
constexpr int kPredictive = 2;
constexpr int kBidirectional = 3;
// The group header's marker bit, in the second byte of its time code.
constexpr std::size_t kGroupMarkerOffset = 5;
constexpr std::uint8_t kGroupMarkerBit = 0x08;
// Time code 00:00:00:00 with its marker bit; an open group, its link unbroken.
constexpr std::array<std::uint8_t, 8> kGroupHeader{0x00, 0x00, 0x01, kGroupStart, 0x00, kGroupMarkerBit, 0x00, 0x00};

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

// What the decoder holds of the group headers, as the probe has fed it.
// Nothing from a sequence header, the end of one or a flush until a group
// header with its marker bit set is followed by a picture (user data and
// extensions may stand between them; anything else, a slice of a picture
// whose header was lost among them, and the decoder drops the group).
struct Groups {
    bool held = false;
    bool pending = false;  // a group header, not yet followed by a picture
};

// The first picture of a parser's frame: where it begins and its coding
// type. The headers a frame holds all come before its first picture.
struct FirstPicture {
    std::size_t at = 0;
    int codingType = 0;
};

// Scans `bytes` up to its first picture, following the group headers on the
// way; `groups` is left as it stands before that picture.
std::optional<FirstPicture> FirstPictureOf(const std::uint8_t* bytes, std::size_t size, Groups& groups)
{
    for (std::size_t at = 0; at + kStartCodeBytes < size; ++at) {
        if (bytes[at] != 0x00 || bytes[at + 1] != 0x00 || bytes[at + 2] != 0x01) continue;
        switch (bytes[at + 3]) {
        case kPictureStart:
            return FirstPicture{at, at + kCodingTypeOffset < size ? (bytes[at + kCodingTypeOffset] >> 3) & 0x07 : 0};
        case kSequenceHeaderStart:
        case kSequenceEndStart: groups = {}; break;
        case kGroupStart:
            groups.pending = at + kGroupMarkerOffset < size && (bytes[at + kGroupMarkerOffset] & kGroupMarkerBit);
            break;
        case kUserDataStart:
        case kExtensionStart: break;
        default: groups.pending = false; break;
        }
    }
    return std::nullopt;
}

bool IsDecodedCodingType(int codingType)
{
    return codingType == kIntraCoded || codingType == kPredictive || codingType == kBidirectional;
}

// Whether the decoder behind the probed pad has been flushed since it last saw
// a sequence header, and since the group headers were last counted afresh.
// The flush comes from the thread that seeks, the buffers from the streaming
// thread, which alone reads and writes `groups`.
struct HeaderState {
    std::atomic<bool> flushed = false;
    std::atomic<bool> groupsFlushed = false;
    Groups groups;
};

void DeleteHeaderState(gpointer state) { delete static_cast<HeaderState*>(state); }

// `buffer` with a group header before the picture at `at`.
GstBuffer* WithGroupHeaderAt(GstBuffer* buffer, std::size_t at)
{
    GstBuffer* joined = gst_buffer_new();
    gst_buffer_copy_into(joined, buffer, GST_BUFFER_COPY_METADATA, 0, -1);
    gst_buffer_copy_into(joined, buffer, GST_BUFFER_COPY_MEMORY, 0, at);
    gst_buffer_append_memory(
        joined, gst_memory_new_wrapped(GST_MEMORY_FLAG_READONLY, const_cast<std::uint8_t*>(kGroupHeader.data()),
                                       kGroupHeader.size(), 0, kGroupHeader.size(), nullptr, nullptr));
    gst_buffer_copy_into(joined, buffer, GST_BUFFER_COPY_MEMORY, at, -1);
    return joined;
}

// Puts a group header in `buffer` where the decoder needs one, and cuts a
// picture of a coding type the decoder cannot take (a D picture or a damaged
// header), which it crashes on, leaving the headers before it; `buffer` is
// then another. False when nothing of it is left for the decoder.
bool FitForTheDecoder(HeaderState& state, GstBuffer*& buffer)
{
    if (state.groupsFlushed.exchange(false)) state.groups = {};
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return true;
    const std::optional<FirstPicture> picture = FirstPictureOf(map.data, map.size, state.groups);
    gst_buffer_unmap(buffer, &map);
    if (!picture) return true;
    if (!IsDecodedCodingType(picture->codingType)) {
        if (picture->at == 0) return false;
        GstBuffer* headers = gst_buffer_copy_region(buffer, GST_BUFFER_COPY_ALL, 0, picture->at);
        gst_buffer_unref(buffer);
        buffer = headers;
        return true;
    }
    const bool groupHeld = state.groups.held || state.groups.pending;
    state.groups = {true, false};
    if (groupHeld) return true;
    GstBuffer* joined = WithGroupHeaderAt(buffer, picture->at);
    gst_buffer_unref(buffer);
    buffer = joined;
    return true;
}

// The sequence header again after a flush: `buffer`, or in its place one with the header before it.
GstBuffer* WithSequenceHeaderAfterFlush(GstPad* pad, HeaderState& state, GstBuffer* buffer)
{
    // The decoder drops the pictures before a key frame in any case.
    if (!state.flushed || GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT)) return buffer;
    state.flushed = false;
    if (StartsWithSequenceHeader(buffer)) return buffer;
    GstBuffer* header = SequenceHeaderOf(pad);
    if (!header) return buffer;
    GstBuffer* joined = WithHeaderBefore(header, buffer);
    gst_buffer_unref(header);
    gst_buffer_unref(buffer);
    return joined;
}

GstPadProbeReturn OnDecoderInput(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    auto* state = static_cast<HeaderState*>(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_FLUSH) {
        if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_FLUSH_STOP) {
            state->flushed = true;
            state->groupsFlushed = true;
        }
        return GST_PAD_PROBE_OK;
    }
    GstBuffer* buffer = WithSequenceHeaderAfterFlush(pad, *state, GST_PAD_PROBE_INFO_BUFFER(info));
    const bool fit = FitForTheDecoder(*state, buffer);
    // A dropped buffer is GStreamer's to let go.
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    return fit ? GST_PAD_PROBE_OK : GST_PAD_PROBE_DROP;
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

void FeedLibmpeg2TheHeadersItNeeds(GstElement* pipeline)
{
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(OnElementAdded), nullptr);
}

}  // namespace sonvara::gst
