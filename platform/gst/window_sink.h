// A video sink that opens nothing until a stream with video reaches it.
#pragma once

#include <gst/gst.h>

namespace sonvara::gst {

// A bin in place of an X11 video sink: only for a stream with video does it
// make its child (an X11 sink that can open the display, else a fake sink), so
// a sound file costs no display connection and loads no video sink.
GstElement* MakeWindowSinkOnDemand();

// True when `element` is such a bin (whose child, once made, takes a window).
bool IsWindowSinkOnDemand(GstElement* element);

// When `sink` is such a bin, has it make its child as soon as `pipeline`
// (a playbin) finds a stream with video, on a thread beside the decoding,
// instead of once the decoded stream reaches the sink: the first sound waits
// for the sink.
void MakeWindowSinkWhenVideoComes(GstElement* pipeline, GstElement* sink);

}  // namespace sonvara::gst
