// The sound-server sinks playbin chooses get the device's longer periods, the
// longest where no picture plays beside the sound.
#include "element_factory.h"
#include "playbin.h"
#include "poll_until.h"
#include "scoped_variable.h"
#include "sinks.h"
#include "sound_server.h"
#include "temporary_directory.h"
#include "test_media.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

namespace {

using sonvara::gst::Picture;
using sonvara::test_media::MediaKind;

// Both lengths are in microseconds. They are gint64 because that is the type of the two sink
// properties, and g_object_get writes through the bare pointers it is handed, so a narrower field
// would be overrun.
struct Periods {
    gint64 latencyUs = 0;
    gint64 bufferUs = 0;
};

// The sink must have both properties, as the audio sinks built on GStreamer's base class do. The
// nullptr ends the variable argument list.
Periods PeriodsOf(GstElement* sink)
{
    Periods periods;
    g_object_get(sink, "latency-time", &periods.latencyUs, "buffer-time", &periods.bufferUs, nullptr);
    return periods;
}

// Goes by the factory that made the element, not by its instance name, which playbin or GStreamer
// may pick freely.
bool IsSoundServerSink(GstElement* element)
{
    return sonvara::gst::IsMadeBy(element, "pulsesink") || sonvara::gst::IsMadeBy(element, "alsasink");
}

// Applies the device's lengthening to a fresh sink outside any pipeline and reads back the result,
// which gives the tests their reference values. Empty means that the factory is not installed, so
// callers check for that once before they dereference a result.
std::optional<Periods> LengthenedPeriods(const char* factory, Picture picture)
{
    GstElement* sink = gst_element_factory_make(factory, nullptr);
    if (!sink) return std::nullopt;
    // A new element carries a floating reference. Sinking it makes this function the owner, so
    // that the unref below releases the element.
    gst_object_ref_sink(sink);
    sonvara::gst::LengthenSoundServerPeriods(sink, picture);
    const Periods periods = PeriodsOf(sink);
    gst_object_unref(sink);
    return periods;
}

class SinkPeriods : public testing::TestWithParam<std::tuple<const char*, Picture>> {
protected:
    // No element can be made before GStreamer is initialised. A fatal failure here keeps the test
    // body from running.
    void SetUp() override { ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr)); }
};

TEST_P(SinkPeriods, SoundServerSinkGetsLongerPeriodsThanGStreamersWithRoomForSeveral)
{
    const auto [factory, picture] = GetParam();
    GstElement* sink = gst_element_factory_make(factory, nullptr);
    if (!sink) GTEST_SKIP() << factory << " is not installed";
    gst_object_ref_sink(sink);
    // GStreamer's own defaults, read from an untouched element. The lengthened values come from a
    // second element, so neither reading affects the other.
    const Periods before = PeriodsOf(sink);
    gst_object_unref(sink);
    const Periods after = *LengthenedPeriods(factory, picture);
    EXPECT_GT(after.latencyUs, before.latencyUs);
    // The buffer may stay as it was, provided that it still holds two of the longer periods: a
    // period of 40000 us, for instance, needs a buffer of at least 80000 us.
    EXPECT_GE(after.bufferUs, before.bufferUs);
    EXPECT_GE(after.bufferUs, 2 * after.latencyUs) << "a buffer of fewer than two periods underruns";
}

TEST_P(SinkPeriods, SoundAloneGetsLongerPeriodsThanSoundBesideAPicture)
{
    const char* factory = std::get<0>(GetParam());
    const auto alone = LengthenedPeriods(factory, Picture::None);
    if (!alone) GTEST_SKIP() << factory << " is not installed";
    const Periods beside = *LengthenedPeriods(factory, Picture::Beside);
    EXPECT_GT(alone->latencyUs, beside.latencyUs);
    EXPECT_GT(alone->bufferUs, beside.bufferUs);
}

INSTANTIATE_TEST_SUITE_P(Sinks, SinkPeriods,
                         testing::Combine(testing::Values("pulsesink", "alsasink"),
                                          testing::Values(Picture::None, Picture::Beside)),
                         [](const auto& param) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, and each must be unique. The two factories and two pictures
                             // give four, such as pulsesinkAlone and alsasinkBesidePicture.
                             return std::string(std::get<0>(param.param)) +
                                    (std::get<1>(param.param) == Picture::None ? "Alone" : "BesidePicture");
                         });

// What the device's pipeline gives the sound-server sink that playbin chooses
// for a file, playing to a sound server of the test's own: read by a handler
// that runs after the device's own.
class PipelineSinkPeriods : public testing::Test {
protected:
    // The wait ends as soon as the server listens or has exited, so a server that dies at once
    // does not use up the deadline. The second assertion then tells the two outcomes apart.
    void SetUp() override
    {
        ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr));
        ASSERT_TRUE(sonvara::test_support::PollUntil([this] { return !m_server.Running() || m_server.Listening(); },
                                                     kServerDeadline))
            << "the sound server did not start";
        ASSERT_TRUE(m_server.Running()) << "the sound server ended; see "
                                        << (m_directory.path() / "server" / "pulseaudio.log");
    }

    // Runs a real pipeline on a file of the given kind just until a sound-server sink has been set
    // up, and returns the periods seen at that moment. Empty when the media could not be written,
    // no pipeline was made, or no such sink turned up before the poll gave up.
    std::optional<Periods> PeriodsChosenFor(MediaKind kind)
    {
        const std::string path = (m_directory.path() / sonvara::test_media::MediaFileName(kind)).string();
        if (!sonvara::test_media::WriteMedia(kind, path)) return std::nullopt;
        gchar* uri = gst_filename_to_uri(path.c_str(), nullptr);
        const sonvara::gst::Playbin playbin = sonvara::gst::MakePlaybin(uri, nullptr);
        g_free(uri);
        if (!playbin.pipeline) return std::nullopt;
        Seen seen;
        g_signal_connect(playbin.pipeline, "element-setup", G_CALLBACK(&PipelineSinkPeriods::OnElementSetup), &seen);
        // Going to PAUSED is enough to make playbin choose and set up its sinks; nothing has to
        // play. The change may finish asynchronously, hence the poll.
        gst_element_set_state(playbin.pipeline, GST_STATE_PAUSED);
        sonvara::test_support::PollUntil([&seen] {
            const std::lock_guard lock(seen.mutex);
            return seen.periods.has_value();
        });
        // Going to NULL stops the streaming threads, which could otherwise still call the handler
        // with a pointer to the local `seen`.
        gst_element_set_state(playbin.pipeline, GST_STATE_NULL);
        gst_object_unref(playbin.pipeline);
        const std::lock_guard lock(seen.mutex);
        return seen.periods;
    }

private:
    // Shared between the test's thread, which polls it, and whichever thread playbin emits the
    // signal from, so each access to the periods holds the mutex.
    struct Seen {
        std::mutex mutex;
        std::optional<Periods> periods;  // of the first sound-server sink set up
    };

    // Playbin emits this for the elements it sets up, demuxers and decoders among them, so
    // everything but the sound-server sinks is passed over. Later sinks do not replace the first
    // reading.
    static void OnElementSetup(GstElement*, GstElement* element, gpointer data)
    {
        if (!IsSoundServerSink(element)) return;
        auto* seen = static_cast<Seen*>(data);
        const std::lock_guard lock(seen->mutex);
        if (!seen->periods) seen->periods = PeriodsOf(element);
    }

    static constexpr auto kServerDeadline = std::chrono::seconds(20);

    // The order of these members matters: the server works inside the directory, and the address
    // is asked of the server. Destruction runs in reverse, so the environment is restored before
    // the server goes, and the directory is removed last.
    sonvara::test_support::TemporaryDirectory m_directory;
    sonvara::test_support::SoundServer m_server{m_directory.path() / "server"};
    sonvara::test_support::ScopedVariable m_serverAddress{"PULSE_SERVER", m_server.Address().c_str()};
    // The sound-server sink is the one playbin chooses, not one the environment names.
    sonvara::test_support::ScopedVariable m_noAudioSink{"SONVARA_AUDIO_SINK", ""};
    // The kinds with video need no display this way.
    sonvara::test_support::ScopedVariable m_silentVideo{"SONVARA_VIDEO_SINK", "fakesink"};
};

// The expected values come from the same lengthening applied to a lone pulsesink, so what is
// checked here is which Picture the pipeline settles on for each kind. SinkPeriods shows that the
// two choices differ, without which equality would prove nothing.
TEST_F(PipelineSinkPeriods, SoundAloneGetsTheLongerPeriodsAndSoundWithVideoTheShorter)
{
    const auto alone = LengthenedPeriods("pulsesink", Picture::None);
    if (!alone) GTEST_SKIP() << "pulsesink is not installed";
    const Periods beside = *LengthenedPeriods("pulsesink", Picture::Beside);
    for (const MediaKind kind : {MediaKind::Wav, MediaKind::Ogg, MediaKind::Mp3}) {
        const auto periods = PeriodsChosenFor(kind);
        ASSERT_TRUE(periods) << sonvara::test_media::KindName(kind) << ": no sound-server sink was set up";
        EXPECT_EQ(periods->latencyUs, alone->latencyUs) << sonvara::test_media::KindName(kind);
        EXPECT_EQ(periods->bufferUs, alone->bufferUs) << sonvara::test_media::KindName(kind);
    }
    for (const MediaKind kind : {MediaKind::Avi, MediaKind::Mpg}) {
        const auto periods = PeriodsChosenFor(kind);
        ASSERT_TRUE(periods) << sonvara::test_media::KindName(kind) << ": no sound-server sink was set up";
        EXPECT_EQ(periods->latencyUs, beside.latencyUs) << sonvara::test_media::KindName(kind);
        EXPECT_EQ(periods->bufferUs, beside.bufferUs) << sonvara::test_media::KindName(kind);
    }
}

}  // namespace
