// The playbin a device plays through: its source, the soundfont for MIDI
// inside other containers, and the sinks.
#pragma once

#include <gst/gst.h>

#include <string>

namespace sonvara::gst {

class MidiSource;

struct Playbin {
    GstElement* pipeline = nullptr;   // owned by the caller; null when it could not be made
    GstElement* videoSink = nullptr;  // held by the pipeline; null for the default one
};

// Plays `uri`, or the sound of `midi` when it is not null, which then outlives the pipeline.
Playbin MakePlaybin(const std::string& uri, MidiSource* midi);

}  // namespace sonvara::gst
