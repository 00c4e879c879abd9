// playbin puts a colour balance and a deinterlacer, each with a converter,
// before every video sink that lacks them. The player never sets a colour
// balance, and only interlaced pictures need the deinterlacer; each element
// costs an open its making and its share of the negotiation (the two took a
// third of an MPEG file's open). The balance is left out; the deinterlacer
// goes in only for a video stream whose pictures are interlaced.
#pragma once

#include <gst/gst.h>

namespace sonvara::gst {

// For `playbin`, before it prerolls.
void TrimVideoChain(GstElement* playbin);

}  // namespace sonvara::gst
