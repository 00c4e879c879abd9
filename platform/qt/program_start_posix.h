// Finding and starting programs on Linux, with the search list injectable.
#pragma once

#include <string>
#include <vector>

#include "cstring.h"

namespace sonvara::qt {

// The system's program directories, in search order.
const std::vector<std::string>& SystemProgramDirectories();

// Puts `directories` in the place of the system's program directories while
// it lives, so that a test can plant the program the search is to find.
class ProgramDirectoriesOverride {
public:
    explicit ProgramDirectoriesOverride(std::vector<std::string> directories);
    ~ProgramDirectoriesOverride();
    ProgramDirectoriesOverride(const ProgramDirectoriesOverride&) = delete;
    ProgramDirectoriesOverride& operator=(const ProgramDirectoriesOverride&) = delete;

private:
    std::vector<std::string> m_directories;
    const std::vector<std::string>* m_previous;
};
// The mixer programs that can take the volume control's place, preferred first.
const std::vector<std::string>& VolumeControlProgramNames();

// The first of `names` that is an executable regular file in one of
// `directories` (tried in order for each name). Relative directories are
// never searched. Empty when none is found.
CString FindProgramIn(const std::vector<std::string>& names, const std::vector<std::string>& directories);

}  // namespace sonvara::qt
