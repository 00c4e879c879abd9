#include "playbin.h"

#include "midi_source.h"
#include "sequence_header.h"
#include "sinks.h"
#include "wave_repair.h"

#include <memory>
#include <optional>

namespace sonvara::gst {
namespace {

// playbin hands this source to OnSourceSetup, which lets the MIDI source or
// the repaired WAV feed it.
constexpr const char* kAppSourceUri = "appsrc://";
constexpr const char* kRepairedWaveKey = "sonvara-repaired-wave";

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

void OnSinkSetup(GstElement*, GstElement* element, gpointer) { LengthenSoundServerPeriods(element); }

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
    }
    const std::optional<Sinks> sinks = MakeSinks();
    if (!sinks) {
        gst_object_unref(pipeline);
        return {};
    }
    // A sink described in the environment is used as described.
    if (sinks->audio) g_object_set(pipeline, "audio-sink", sinks->audio, nullptr);
    else g_signal_connect(pipeline, "element-setup", G_CALLBACK(OnSinkSetup), nullptr);
    if (sinks->video) g_object_set(pipeline, "video-sink", sinks->video, nullptr);
    ResendSequenceHeaderAfterFlush(pipeline);
    return {pipeline, sinks->video};
}

}  // namespace sonvara::gst
