// The sinks a device's pipeline plays into.
#pragma once

#include <gst/gst.h>

namespace sonvara::gst {

// From SONVARA_AUDIO_SINK when set and valid; null means playbin's automatic sink.
GstElement* MakeAudioSink();

// From SONVARA_VIDEO_SINK when set and valid; otherwise an X11 sink when a
// display is there, else a fakesink so that video files still play their sound.
GstElement* MakeVideoSink();

// True when `sink` shows video in a window it could be handed.
bool IsWindowSink(GstElement* sink);

}  // namespace sonvara::gst
