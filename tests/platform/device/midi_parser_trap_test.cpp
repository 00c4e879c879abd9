// MIDI files never reach GStreamer's own MIDI parser: the device reads and
// renders them itself, bare, wrapped in RIFF, timed in SMPTE or cut short.
#include "media_bytes.h"
#include "midi_device.h"
#include "test_tunes.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

using namespace sonvara::midi_test;
using namespace sonvara::test_media;

// Two quarter notes at 120 beats per minute, 480 ticks a quarter.
const MidiTune kTwoNotes{0, 480, {{0, 0, {{0, 480, 60}, {480, 480, 62}}, {}, 0}}};
// One note of 150 ticks at 24 frames a second, 4 ticks a frame.
const MidiTune kSmpteNote{0, 4, {{0, 0, {{0, 150, 60}}, {}, 0}}, 24};

// A parser for both of GStreamer's MIDI types, ranked above its own, that
// counts how often a pipeline makes one: whatever would reach GStreamer's MIDI
// parser reaches this one first.
struct TrapParser {
    GstElement element;
};
struct TrapParserClass {
    GstElementClass elementClass;
};

std::atomic<int> g_trapsMade{0};
GstStaticPadTemplate g_trapSink =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("audio/midi; audio/riff-midi"));

void InitTrapParserClass(gpointer klass, gpointer)
{
    gst_element_class_add_static_pad_template(GST_ELEMENT_CLASS(klass), &g_trapSink);
    gst_element_class_set_static_metadata(GST_ELEMENT_CLASS(klass), "MIDI parser trap", "Codec/Demuxer/Audio",
                                          "Counts the MIDI streams a pipeline would parse", "Sonvara tests");
}

void InitTrapParser(GTypeInstance* instance, gpointer)
{
    gst_element_add_pad(GST_ELEMENT(instance), gst_pad_new_from_static_template(&g_trapSink, "sink"));
    ++g_trapsMade;
}

void RegisterTrapParser()
{
    gst_init(nullptr, nullptr);
    const GType type = g_type_register_static_simple(GST_TYPE_ELEMENT, "SonvaraTrapParser", sizeof(TrapParserClass),
                                                     InitTrapParserClass, sizeof(TrapParser), InitTrapParser,
                                                     static_cast<GTypeFlags>(0));
    ASSERT_TRUE(gst_element_register(nullptr, "sonvaratrapparser", GST_RANK_PRIMARY + 100, type));
}

// A pipeline of GStreamer's own left to find the type of `path`: true when it made a trap.
bool GStreamerWouldParse(const std::string& path)
{
    const int before = g_trapsMade;
    gchar* uri = gst_filename_to_uri(path.c_str(), nullptr);
    GstElement* pipeline = gst_element_factory_make("playbin", nullptr);
    g_object_set(pipeline, "uri", uri, "audio-sink", gst_element_factory_make("fakesink", nullptr), nullptr);
    g_free(uri);
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    gst_element_get_state(pipeline, nullptr, nullptr, 5 * GST_SECOND);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return g_trapsMade > before;
}

TEST_F(MidiFiles, NoMidiFileReachesGStreamersMidiParser)
{
    RegisterTrapParser();
    const MidiTune tune = kTwoNotes;
    const std::string bare = PathOf("bare.mid");
    const std::string riff = PathOf("wrapped.rmi");
    const std::string smpte = PathOf("smpte.mid");
    const std::string cut = PathOf("cut.mid");
    const std::string riffWithoutData = PathOf("nodata.rmi");
    ASSERT_TRUE(WriteMidiTune(bare, tune));
    ASSERT_TRUE(WriteRiffMidiTune(riff, tune));
    ASSERT_TRUE(WriteMidiTune(smpte, kSmpteNote));
    std::vector<char> bytes = MidiTuneBytes(tune);
    bytes.resize(bytes.size() - 10);
    ASSERT_TRUE(WriteBytes(cut, bytes));
    ASSERT_TRUE(WriteBytes(riffWithoutData, std::vector<char>{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'R', 'M', 'I', 'D'}));

    ASSERT_TRUE(GStreamerWouldParse(bare)) << "the trap catches nothing";
    ASSERT_TRUE(GStreamerWouldParse(riff)) << "the trap catches nothing";
    const int trapsBefore = g_trapsMade;
    for (const std::string& path : {bare, riff, smpte, cut}) {
        OpenMidi device(path);
        EXPECT_NE(device.id(), 0u) << path;
        EXPECT_TRUE(device.PlayToTheEnd()) << path;
    }
    OpenMidi refused(riffWithoutData);
    EXPECT_EQ(refused.id(), 0u);
    EXPECT_EQ(g_trapsMade, trapsBefore);
}

}  // namespace
