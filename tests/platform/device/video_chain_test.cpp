// The elements playbin puts before the video sink: no colour balance for any
// stream, a deinterlacer only for interlaced pictures. Each case prerolls the
// device's own playbin on a generated file; the media directory comes from
// SONVARA_TEST_MEDIA_DIR.
#include "decoder_ranks.h"
#include "pipeline_run.h"
#include "playbin.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Interlaced MPEG-2 in a program stream, as a television recording has it: field
// pictures need a height of whole macroblock rows in each field.
constexpr const char* kInterlacedMpegPipeline =
    "videotestsrc num-buffers=12 ! video/x-raw,width=176,height=160,framerate=24/1,interlace-mode=interleaved ! "
    "mpeg2enc format=3 interlace-mode=1 ! mpegvideoparse ! mpegpsmux ! filesink name=sink";
constexpr GstClockTime kPrerollDeadlineNs = 30 * GST_SECOND;

std::string MediaFile(const std::string& name)
{
    const char* dir = std::getenv("SONVARA_TEST_MEDIA_DIR");
    return (fs::path(dir ? dir : ".") / name).string();
}

// How many elements of `factoryName` the pipeline holds, at any depth.
int CountMadeBy(GstElement* pipeline, const char* factoryName)
{
    int count = 0;
    GstIterator* elements = gst_bin_iterate_recurse(GST_BIN(pipeline));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(elements, &item) == GST_ITERATOR_OK) {
        GstElementFactory* factory = gst_element_get_factory(GST_ELEMENT(g_value_get_object(&item)));
        if (factory && g_strcmp0(GST_OBJECT_NAME(factory), factoryName) == 0) ++count;
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(elements);
    return count;
}

struct VideoChain {
    int deinterlacers = -1;
    int balances = -1;
};

// The chain of the device's playbin once `path` has prerolled; -1 counts when it did not.
VideoChain PrerolledChain(const std::string& path)
{
    gchar* uri = gst_filename_to_uri(path.c_str(), nullptr);
    const sonvara::gst::Playbin playbin = sonvara::gst::MakePlaybin(uri, nullptr);
    g_free(uri);
    if (!playbin.pipeline) return {};
    VideoChain chain;
    if (gst_element_set_state(playbin.pipeline, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE &&
        gst_element_get_state(playbin.pipeline, nullptr, nullptr, kPrerollDeadlineNs) == GST_STATE_CHANGE_SUCCESS)
        chain = {CountMadeBy(playbin.pipeline, "deinterlace"), CountMadeBy(playbin.pipeline, "videobalance")};
    gst_element_set_state(playbin.pipeline, GST_STATE_NULL);
    gst_object_unref(playbin.pipeline);
    return chain;
}

struct ChainCase {
    const char* name;
    std::string (*path)();
    int deinterlacers;
};

std::string InterlacedMpeg()
{
    const fs::path path = fs::path(testing::TempDir()) / "sonvara-interlaced.mpg";
    if (!fs::exists(path) && !sonvara::test_media::EncodeToFile(kInterlacedMpegPipeline, path.string())) return {};
    return path.string();
}

class VideoChainOf : public testing::TestWithParam<ChainCase> {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(sonvara::gst::StartGStreamer()); }
};

TEST_P(VideoChainOf, HasNoBalanceAndADeinterlacerOnlyForInterlacedPictures)
{
    const std::string path = GetParam().path();
    ASSERT_FALSE(path.empty()) << "the file was not made";
    const VideoChain chain = PrerolledChain(path);
    EXPECT_EQ(chain.deinterlacers, GetParam().deinterlacers) << path;
    EXPECT_EQ(chain.balances, 0) << path;
}

INSTANTIATE_TEST_SUITE_P(Streams, VideoChainOf,
                         testing::Values(ChainCase{"ProgressiveMpeg1", [] { return MediaFile("clip.mpg"); }, 0},
                                         ChainCase{"ProgressiveAvi", [] { return MediaFile("clip.avi"); }, 0},
                                         ChainCase{"InterlacedMpeg2", InterlacedMpeg, 1}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
