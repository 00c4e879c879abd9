// Turns the element name of an open into the URI of a local file.
#pragma once

#include <optional>
#include <string>

namespace sonvara::gst {

// The file URI of `path` (relative names against the current directory), or
// nothing when it does not name a readable, non-empty regular file. Checked
// before any pipeline exists, so a FIFO or a device never makes an open wait.
std::optional<std::string> LocalFileUri(const char* path);

// What a window showing the file is titled.
std::string FileTitle(const std::string& path);

}  // namespace sonvara::gst
