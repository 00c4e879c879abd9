// A directory of its own for the files a case makes, the current directory
// while it lives, removed with everything in it afterwards.
#pragma once

#include "current_directory.h"

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <system_error>

namespace sonvara::test_support {

class ScratchDirectory {
public:
    explicit ScratchDirectory(const std::filesystem::path& parent = std::filesystem::temp_directory_path())
        : m_path(parent / ("sonvara-scratch-" + std::to_string(std::random_device{}())))
    {
        std::filesystem::create_directories(m_path);
        m_current.emplace(m_path);
    }
    ~ScratchDirectory()
    {
        m_current.reset();
        std::error_code ignored;
        // A case may have taken its own permissions away to see a refusal.
        std::filesystem::permissions(m_path, std::filesystem::perms::all, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
    std::optional<CurrentDirectory> m_current;
};

}  // namespace sonvara::test_support
