#include "sinks.h"

#include "element_factory.h"
#include "open_failure.h"
#include "window_sink.h"

#include <gst/video/videooverlay.h>

#include <array>
#include <cstdlib>
#include <string>

namespace sonvara::gst {
namespace {

constexpr const char* kAudioSinkVariable = "SONVARA_AUDIO_SINK";
constexpr const char* kVideoSinkVariable = "SONVARA_VIDEO_SINK";

// GStreamer's defaults are 10 ms periods in 200 ms: the sink wakes 100 times a
// second. Sound alone plays from 200 ms periods in 1.6 s, which halved the CPU
// of a WAV and cut an OGG's by a fifth. Pausing corks the stream and a seek
// flushes it, so Stop and a seek are no later, and the first sound waits for
// no more than one period, which the decoders fill at once. Beside a picture
// the sound would run that far ahead of it, and the demuxer and the video
// decoder then worked in bursts that cost more than the wake-ups saved: there
// 50 ms in 400 ms.
struct SoundServerPeriods {
    gint64 periodUs;
    gint64 bufferUs;
};
constexpr SoundServerPeriods kSoundAlonePeriods{200'000, 1'600'000};
constexpr SoundServerPeriods kBesidePicturePeriods{50'000, 400'000};
constexpr std::array kSoundServerSinks{"pulsesink", "alsasink"};

void DropFloating(GstElement* element) { gst_object_unref(gst_object_ref_sink(element)); }

// A set variable that does not parse gives an error, never a silent fallback.
struct SinkChoice {
    GstElement* sink = nullptr;  // null when the variable is not set
    bool refused = false;
};

SinkChoice SinkFromEnvironment(const char* variable)
{
    const char* description = std::getenv(variable);
    if (!description || !*description) return {};
    GError* error = nullptr;
    GstElement* sink = gst_parse_bin_from_description(description, TRUE, &error);
    if (error || !sink) {
        NoteOpenFailure(std::string(variable) + " is no usable sink: " + (error ? error->message : "nothing made"));
        if (error) g_error_free(error);
        if (sink) DropFloating(sink);
        return {nullptr, true};
    }
    return {sink, false};
}

GstElement* MakeDefaultVideoSink()
{
    const char* display = std::getenv("DISPLAY");
    if (display && *display) return MakeWindowSinkOnDemand();
    return MakeFakeVideoSink();
}

}  // namespace

GstElement* MakeFakeVideoSink()
{
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (sink) g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
}

std::optional<Sinks> MakeSinks()
{
    const SinkChoice audio = SinkFromEnvironment(kAudioSinkVariable);
    if (audio.refused) return std::nullopt;
    const SinkChoice video = SinkFromEnvironment(kVideoSinkVariable);
    if (video.refused) {
        if (audio.sink) DropFloating(audio.sink);
        return std::nullopt;
    }
    return Sinks{audio.sink, video.sink ? video.sink : MakeDefaultVideoSink()};
}

bool IsWindowSink(GstElement* sink) { return sink && (GST_IS_VIDEO_OVERLAY(sink) || IsWindowSinkOnDemand(sink)); }

void LengthenSoundServerPeriods(GstElement* element, Picture picture)
{
    const SoundServerPeriods& periods = picture == Picture::Beside ? kBesidePicturePeriods : kSoundAlonePeriods;
    for (const char* sink : kSoundServerSinks) {
        if (!IsMadeBy(element, sink)) continue;
        g_object_set(element, "latency-time", periods.periodUs, "buffer-time", periods.bufferUs, nullptr);
        return;
    }
}

}  // namespace sonvara::gst
