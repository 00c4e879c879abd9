// The framework's file filter in the form Qt's file dialog reads.
#pragma once

#include <string>
#include <vector>

namespace sonvara::qt {

// `filter` holds description\0pattern\0 pairs ended by an empty string; a
// pattern may list several patterns split by ';'. Each pair becomes one Qt
// name filter "description (patterns)" whose last parenthesis lists the
// patterns Qt applies; "*.*" becomes "*" so that names without an extension
// are listed too. A description without a pattern is dropped.
std::vector<std::string> QtNameFilters(const std::string& filter);

}  // namespace sonvara::qt
