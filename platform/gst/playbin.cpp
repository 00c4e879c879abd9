#include "playbin.h"

#include "midi_source.h"
#include "sinks.h"

#include <optional>

namespace sonvara::gst {
namespace {

// playbin hands this source to OnSourceSetup, which lets the MIDI source feed it.
constexpr const char* kMidiSourceUri = "appsrc://";

void OnSourceSetup(GstElement*, GstElement* source, gpointer midi) { static_cast<MidiSource*>(midi)->Attach(source); }

void OnSinkSetup(GstElement*, GstElement* element, gpointer) { LengthenSoundServerPeriods(element); }

}  // namespace

Playbin MakePlaybin(const std::string& uri, MidiSource* midi)
{
    GstElement* pipeline = gst_element_factory_make("playbin", nullptr);
    if (!pipeline) return {};
    gst_object_ref_sink(pipeline);
    if (midi) {
        g_object_set(pipeline, "uri", kMidiSourceUri, nullptr);
        g_signal_connect(pipeline, "source-setup", G_CALLBACK(OnSourceSetup), midi);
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
    return {pipeline, sinks->video};
}

}  // namespace sonvara::gst
