// A demuxer that declares its pads complete with none is reported on the
// pipeline's bus as a demuxing error; one with a stream, and any element that
// is no demuxer, are left to themselves. The signal is emitted here by hand:
// when a real demuxer emits it, its own error may or may not be lost.
#include "streamless_demuxer.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* name;
    const char* factory;
    bool withStream;
    bool insideABin;  // as decodebin holds the demuxer
    bool reported;
};

class StreamlessDemuxer : public testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() { gst_init(nullptr, nullptr); }
};

TEST_P(StreamlessDemuxer, IsReportedOnThePipelinesBus)
{
    const Case& c = GetParam();
    GstElement* pipeline = gst_pipeline_new(nullptr);
    sonvara::gst::ReportDemuxersWithoutStreams(pipeline);
    GstElement* element = gst_element_factory_make(c.factory, nullptr);
    ASSERT_NE(element, nullptr) << c.factory;
    if (c.insideABin) {
        GstElement* bin = gst_bin_new(nullptr);
        gst_bin_add(GST_BIN(pipeline), bin);
        gst_bin_add(GST_BIN(bin), element);
    } else {
        gst_bin_add(GST_BIN(pipeline), element);
    }
    if (c.withStream) gst_element_add_pad(element, gst_pad_new("video_e0", GST_PAD_SRC));

    g_signal_emit_by_name(element, "no-more-pads");

    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    EXPECT_EQ(message != nullptr, c.reported);
    if (message) {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        EXPECT_EQ(GST_MESSAGE_SRC(message), GST_OBJECT(element));
        EXPECT_EQ(error->domain, GST_STREAM_ERROR);
        EXPECT_EQ(error->code, GST_STREAM_ERROR_DEMUX);
        g_error_free(error);
        gst_message_unref(message);
        EXPECT_EQ(gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR), nullptr) << "reported once";
    }
    gst_object_unref(bus);
    gst_object_unref(pipeline);
}

INSTANTIATE_TEST_SUITE_P(Elements, StreamlessDemuxer,
                         testing::Values(Case{"DemuxerWithoutStreams", "mpegpsdemux", false, false, true},
                                         Case{"DemuxerInsideABin", "mpegpsdemux", false, true, true},
                                         Case{"OtherDemuxerWithoutStreams", "avidemux", false, true, true},
                                         Case{"DemuxerWithAStream", "mpegpsdemux", true, true, false},
                                         Case{"NoDemuxer", "identity", false, true, false}),
                         [](const testing::TestParamInfo<Case>& testCase) { return std::string(testCase.param.name); });

}  // namespace
