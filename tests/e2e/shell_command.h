// Shell commands the end-to-end tests run to look at the desktop and drive it.
#pragma once

#include <string>

namespace sonvara::e2e {

// What a shell command prints on standard output; its errors are dropped.
std::string CommandOutput(const std::string& command);
// `text` as one word of a shell command.
std::string Quoted(const std::string& text);

}  // namespace sonvara::e2e
