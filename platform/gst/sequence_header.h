// libmpeg2's decoder (mpeg2dec) forgets the stream's sequence header at every
// flush and decodes nothing until it meets the next one. Some encoders
// (mjpegtools' mpeg2enc among them) write that header once, at the start:
// after any seek past it, the decoder would see the stream to its end without
// a picture, and report an error. The parser keeps the header in its caps;
// it is handed to the decoder again with the first key frame after a flush.
#pragma once

#include <gst/gst.h>

namespace sonvara::gst {

// From now on, in every mpeg2dec that joins `pipeline`.
void ResendSequenceHeaderAfterFlush(GstElement* pipeline);

}  // namespace sonvara::gst
