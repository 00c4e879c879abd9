// The factories the device offers decodebin for a stream are uridecodebin's
// own choice for it, in the same order, with the device's decoder ranks.
#include "factory_index.h"
#include "decoder_ranks.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Names(GValueArray* factories)
{
    std::vector<std::string> names;
    if (!factories) return names;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    for (guint i = 0; i < factories->n_values; ++i)
        names.emplace_back(GST_OBJECT_NAME(g_value_get_object(g_value_array_get_nth(factories, i))));
    g_value_array_free(factories);
    G_GNUC_END_IGNORE_DEPRECATIONS
    return names;
}

// What a uridecodebin with no handler of anyone's answers for `caps`.
std::vector<std::string> SourceBinChoice(GstCaps* caps)
{
    GstElement* bin = gst_element_factory_make("uridecodebin", nullptr);
    if (!bin) return {};
    gst_object_ref_sink(bin);
    GstPad* pad = gst_pad_new("sink", GST_PAD_SINK);
    GValueArray* factories = nullptr;
    g_signal_emit_by_name(bin, "autoplug-factories", pad, caps, &factories);
    gst_object_unref(pad);
    gst_object_unref(bin);
    return Names(factories);
}

class FactoryChoice : public testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(sonvara::gst::StartGStreamer()); }
};

TEST_P(FactoryChoice, IsTheSourceBinsOwnInItsOrder)
{
    GstCaps* caps = gst_caps_from_string(GetParam());
    ASSERT_NE(caps, nullptr) << GetParam();
    const std::vector<std::string> expected = SourceBinChoice(caps);
    EXPECT_EQ(Names(sonvara::gst::DecodableFactoriesFor(caps)), expected) << GetParam();
    // Asked again, from the index already built.
    EXPECT_EQ(Names(sonvara::gst::DecodableFactoriesFor(caps)), expected) << GetParam();
    gst_caps_unref(caps);
}

// The containers and streams of the kinds the device plays, fixed and not,
// one of two types, and types that nothing takes.
INSTANTIATE_TEST_SUITE_P(
    Streams, FactoryChoice,
    testing::Values("audio/x-wav", "video/x-msvideo", "application/ogg", "audio/x-vorbis",
                    "video/mpeg, systemstream=(boolean)true, mpegversion=(int)2",
                    "video/mpeg, mpegversion=(int)1, systemstream=(boolean)false, parsed=(boolean)false",
                    "video/mpeg, mpegversion=(int)1, systemstream=(boolean)false, parsed=(boolean)true, "
                    "width=(int)176, height=(int)144, framerate=(fraction)24/1",
                    "audio/mpeg, mpegversion=(int)1, layer=(int)2",
                    "audio/mpeg, mpegversion=(int)1, mpegaudioversion=(int)1, layer=(int)3, rate=(int)44100, "
                    "channels=(int)2, parsed=(boolean)true",
                    "video/x-h264, stream-format=(string)avc, alignment=(string)au", "audio/x-flac",
                    "audio/x-wav; application/ogg", "application/x-sonvara-nothing", "video/x-raw"));

}  // namespace
