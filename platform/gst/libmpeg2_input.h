// libmpeg2's decoder (mpeg2dec) needs two headers before a picture that it is
// not given in every stream, and crashes on some pictures:
// - It forgets the stream's sequence header at every flush and decodes
//   nothing until it meets the next one. Some encoders (mjpegtools' mpeg2enc
//   among them) write that header once, at the start: after any seek past
//   it, the decoder would see the stream to its end without a picture, and
//   report an error. The parser keeps the header in its caps; it is handed to
//   the decoder again with the first key frame after a flush.
// - It reads the group of pictures header for every picture it shows, and
//   crashes where it holds none since the last sequence header: a damaged
//   stream, or MPEG-2 video, which may leave it out. A group header of its
//   own, with no time code and nothing closed or broken, goes before such a
//   picture.
// - It crashes on a picture of a coding type other than I, P and B (MPEG-1's
//   D pictures, or a damaged header): such a picture is cut from the stream,
//   the headers before it kept.
#pragma once

#include <gst/gst.h>

namespace sonvara::gst {

// From now on, in every mpeg2dec that joins `pipeline`.
void FeedLibmpeg2TheHeadersItNeeds(GstElement* pipeline);

}  // namespace sonvara::gst
