// libmpeg2's decoder (mpeg2dec) needs two headers before a picture that it is
// not given in every stream:
// - It forgets the stream's sequence header at every flush and decodes
//   nothing until it meets the next one. Some encoders (mjpegtools' mpeg2enc
//   among them) write that header once, at the start: after any seek past
//   it, the decoder would see the stream to its end without a picture, and
//   report an error. The parser keeps the header in its caps; it is handed to
//   the decoder again with the first key frame after a flush.
// - It reads the group of pictures header for a picture that follows a
//   sequence header, and crashes where there is none: a damaged stream, or
//   MPEG-2 video, which may leave it out. A group header of its own, with no
//   time code and nothing closed or broken, goes before such a picture.
#pragma once

#include <gst/gst.h>

namespace sonvara::gst {

// From now on, in every mpeg2dec that joins `pipeline`.
void FeedLibmpeg2TheHeadersItNeeds(GstElement* pipeline);

}  // namespace sonvara::gst
