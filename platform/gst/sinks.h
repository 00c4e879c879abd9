// The sinks a device's pipeline plays into.
#pragma once

#include <gst/gst.h>

#include <optional>

namespace sonvara::gst {

// Floating references, for the pipeline to take.
struct Sinks {
    GstElement* audio = nullptr;  // null: playbin's automatic sink
    GstElement* video = nullptr;
};

// SONVARA_AUDIO_SINK and SONVARA_VIDEO_SINK where set. Without the video one,
// an X11 sink, made when a stream with video needs it, when a display is
// there, else a fakesink so that video files
// still play their sound. Nothing when a variable holds a description that
// does not make a sink: that is noted as the open's failure, never passed over
// for the automatic sink, which would play where a run was meant to be silent.
std::optional<Sinks> MakeSinks();

// A sink that drops the frames in time with the clock.
GstElement* MakeFakeVideoSink();

// True when `sink` shows video in a window it could be handed.
bool IsWindowSink(GstElement* sink);

enum class Picture { None, Beside };

// Gives a sound-server sink that playbin chose itself (PulseAudio's or ALSA's)
// longer periods than their defaults, so that it wakes the machine less often
// while playing, the longest for sound without a picture; leaves every other
// element as it is.
void LengthenSoundServerPeriods(GstElement* element, Picture picture);

}  // namespace sonvara::gst
