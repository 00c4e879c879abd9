#include "playbin.h"

#include "container_sniff.h"
#include "element_factory.h"
#include "factory_index.h"
#include "libmpeg2_input.h"
#include "midi_source.h"
#include "sinks.h"
#include "streamless_demuxer.h"
#include "video_chain.h"
#include "wave_repair.h"
#include "window_sink.h"

#include <array>
#include <memory>
#include <optional>

namespace sonvara::gst {
namespace {

// playbin hands this source to OnSourceSetup, which lets the MIDI source or
// the repaired WAV feed it.
constexpr const char* kAppSourceUri = "appsrc://";
constexpr const char* kRepairedWaveKey = "sonvara-repaired-wave";
constexpr const char* kKnownContainerKey = "sonvara-known-container";

void OnSourceSetup(GstElement*, GstElement* source, gpointer midi) { static_cast<MidiSource*>(midi)->Attach(source); }

void OnWaveSourceSetup(GstElement*, GstElement* source, gpointer wave)
{
    static_cast<RepairedWave*>(wave)->Attach(source);
}

void DeleteRepairedWave(gpointer wave) { delete static_cast<RepairedWave*>(wave); }

// The WAV that wavparse would refuse, served repaired; null for every other file.
std::unique_ptr<RepairedWave> RepairedWaveOf(const std::string& uri)
{
    gchar* path = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
    if (!path) return nullptr;
    std::unique_ptr<RepairedWave> wave = RepairedWave::Open(path);
    g_free(path);
    return wave;
}

// playsink sets up the chain of the picture, with the video sink in it, before
// the sound's: a video sink with a parent by then means a stream with video.
void OnSinkSetup(GstElement*, GstElement* element, gpointer videoSink)
{
    GstObject* chain = videoSink ? gst_object_get_parent(GST_OBJECT(videoSink)) : nullptr;
    LengthenSoundServerPeriods(element, chain ? Picture::Beside : Picture::None);
    if (chain) gst_object_unref(chain);
}

// The type search loads a plugin of type finders and calls them, which the
// first sound waits for; a container known from the file's head needs none.
void OnDecoderSetup(GstElement*, GstElement* element, gpointer caps)
{
    if (IsMadeBy(element, "decodebin")) g_object_set(element, "sink-caps", static_cast<GstCaps*>(caps), nullptr);
}

// playbin's own choice of factories first builds, for every pipeline, a
// table of each decoder against each sink (20 ms of a 70 ms first sound
// here), only to prefer decoders whose output suits sinks of other memory
// than ours; its check of each decoder chosen reads that table. Both held
// back, uridecodebin's own choice applies, by rank as in decodebin, which
// takes 3 ms. playbin connects them once decodebin is made.
constexpr std::array kPlaybinChoiceSignals{"autoplug-factories", "autoplug-select"};

GValueArray* OnAutoplugFactories(GstElement*, GstPad*, GstCaps* caps, gpointer) { return DecodableFactoriesFor(caps); }

void UseSourceBinFactoryChoice(GstElement*, GstElement* element, gpointer)
{
    if (!IsMadeBy(element, "decodebin")) return;
    GstObject* sourceBin = gst_object_get_parent(GST_OBJECT(element));
    if (!sourceBin) return;
    if (IsMadeBy(GST_ELEMENT(sourceBin), "uridecodebin")) {
        for (const char* name : kPlaybinChoiceSignals) {
            const guint signal = g_signal_lookup(name, G_OBJECT_TYPE(sourceBin));
            const auto unblocked = static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_UNBLOCKED);
            while (const gulong handler =
                       g_signal_handler_find(sourceBin, unblocked, signal, 0, nullptr, nullptr, nullptr))
                g_signal_handler_block(sourceBin, handler);
        }
        // The first handler's list is the one taken: uridecodebin's own then builds none.
        g_signal_connect(sourceBin, "autoplug-factories", G_CALLBACK(OnAutoplugFactories), nullptr);
    }
    gst_object_unref(sourceBin);
}

void DropCaps(gpointer caps) { gst_caps_unref(static_cast<GstCaps*>(caps)); }

void SkipTypeSearchForKnownContainer(GstElement* pipeline, const std::string& uri)
{
    gchar* path = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
    if (!path) return;
    const std::optional<std::string> known = SniffContainerCaps(path);
    g_free(path);
    GstCaps* caps = known ? gst_caps_from_string(known->c_str()) : nullptr;
    if (!caps) return;
    g_object_set_data_full(G_OBJECT(pipeline), kKnownContainerKey, caps, DropCaps);
    g_signal_connect(pipeline, "element-setup", G_CALLBACK(OnDecoderSetup), caps);
}

}  // namespace

Playbin MakePlaybin(const std::string& uri, MidiSource* midi)
{
    GstElement* pipeline = gst_element_factory_make("playbin", nullptr);
    if (!pipeline) return {};
    gst_object_ref_sink(pipeline);
    if (midi) {
        g_object_set(pipeline, "uri", kAppSourceUri, nullptr);
        g_signal_connect(pipeline, "source-setup", G_CALLBACK(OnSourceSetup), midi);
    } else if (std::unique_ptr<RepairedWave> wave = RepairedWaveOf(uri)) {
        g_object_set(pipeline, "uri", kAppSourceUri, nullptr);
        g_signal_connect(pipeline, "source-setup", G_CALLBACK(OnWaveSourceSetup), wave.get());
        g_object_set_data_full(G_OBJECT(pipeline), kRepairedWaveKey, wave.release(), DeleteRepairedWave);
    } else {
        g_object_set(pipeline, "uri", uri.c_str(), nullptr);
        SkipTypeSearchForKnownContainer(pipeline, uri);
    }
    const std::optional<Sinks> sinks = MakeSinks();
    if (!sinks) {
        gst_object_unref(pipeline);
        return {};
    }
    // A sink described in the environment is used as described.
    if (sinks->audio) g_object_set(pipeline, "audio-sink", sinks->audio, nullptr);
    else g_signal_connect(pipeline, "element-setup", G_CALLBACK(OnSinkSetup), sinks->video);
    if (sinks->video) g_object_set(pipeline, "video-sink", sinks->video, nullptr);
    MakeWindowSinkWhenVideoComes(pipeline, sinks->video);
    g_signal_connect(pipeline, "element-setup", G_CALLBACK(UseSourceBinFactoryChoice), nullptr);
    FeedLibmpeg2TheHeadersItNeeds(pipeline);
    ReportDemuxersWithoutStreams(pipeline);
    TrimVideoChain(pipeline);
    return {pipeline, sinks->video};
}

}  // namespace sonvara::gst
