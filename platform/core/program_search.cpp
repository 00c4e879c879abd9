/*
 * Tries each name in each directory and returns the first joined path that the caller's predicate
 * accepts, passing over names with a separator and directories that are not absolute.
 */
#include "program_search.h"

#include "platform_conventions.h"

namespace sonvara::platform {
namespace {

bool IsBareName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name.find(kDirectorySeparator) == std::string::npos;
}

// The directory must not be empty, since back() is called on it. A separator is added just where
// one is lacking: "/" and "x" give "/x", not "//x".
std::string Joined(const std::string& directory, const std::string& name)
{
    const bool endsWithSeparator = directory.back() == '/' || directory.back() == kDirectorySeparator;
    return endsWithSeparator ? directory + name : directory + kDirectorySeparator + name;
}

}  // namespace

CString FindProgramIn(const std::vector<std::string>& names, const std::vector<std::string>& directories,
                      const IsProgramFile& isProgram)
{
    // Names are the outer loop, so an earlier name in the last directory beats a later name in the
    // first.
    for (const std::string& name : names) {
        if (!IsBareName(name)) {
            continue;
        }
        for (const std::string& directory : directories) {
            if (!IsAbsolutePath(directory)) {
                continue;
            }
            const std::string path = Joined(directory, name);
            if (isProgram(path)) {
                return CString(path);
            }
        }
    }
    return CString();
}

}  // namespace sonvara::platform
