// A video sink that opens nothing until a stream with video reaches it.
#pragma once

#include <gst/gst.h>

namespace sonvara::gst {

// A bin in place of an X11 video sink: only when a stream with video takes it
// into the pipeline does it make its child (an X11 sink that can open the
// display, else a fake sink), so a sound file costs no display connection and
// loads no video sink.
GstElement* MakeWindowSinkOnDemand();

// True when `element` is such a bin (whose child, once made, takes a window).
bool IsWindowSinkOnDemand(GstElement* element);

}  // namespace sonvara::gst
