// The search for a program in a list of folders, one rule for every backend;
// each supplies its folders, its names and what counts as a program there.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cstring.h"

namespace sonvara::platform {

// Whether a full path names a program the backend could start.
using IsProgramFile = std::function<bool(const std::string& path)>;

// The first of `names` that is a program in one of `directories`, each name
// tried in every directory before the next name. Only bare names are looked
// for and only absolute directories are searched, so the search never leaves
// the folders given. Empty when none is found.
CString FindProgramIn(const std::vector<std::string>& names, const std::vector<std::string>& directories,
                      const IsProgramFile& isProgram);

}  // namespace sonvara::platform
