// The container of a file, told from its first bytes for the kinds whose
// heads are unambiguous, so that the pipeline needs no type search for them.
#pragma once

#include <optional>
#include <string>

namespace sonvara::gst {

// The caps GStreamer's type search finds for the file's head when it is a
// WAV, an AVI, an Ogg file or an MPEG program stream that starts with its pack
// header; nothing for every other file, which is searched.
std::optional<std::string> SniffContainerCaps(const char* path);

}  // namespace sonvara::gst
