// A directory of its own for the files a case makes, the current directory
// while it lives, removed with everything in it afterwards.
#pragma once

#include "current_directory.h"
#include "temporary_directory.h"

#include <filesystem>

namespace sonvara::test_support {

class ScratchDirectory {
public:
    explicit ScratchDirectory(const std::filesystem::path& parent = std::filesystem::temp_directory_path())
        : m_directory(parent), m_current(m_directory.path())
    {}

    const std::filesystem::path& path() const { return m_directory.path(); }

private:
    TemporaryDirectory m_directory;
    // Ends first: the previous directory is current again before the removal.
    CurrentDirectory m_current;
};

}  // namespace sonvara::test_support
