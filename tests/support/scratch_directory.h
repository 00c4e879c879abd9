// A directory of its own for the files a case makes, the current directory
// while it lives, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace sonvara::test_support {

class ScratchDirectory {
public:
    explicit ScratchDirectory(const std::filesystem::path& parent = std::filesystem::temp_directory_path())
        : m_previous(std::filesystem::current_path()),
          m_path(parent / ("sonvara-scratch-" + std::to_string(std::random_device{}())))
    {
        std::filesystem::create_directories(m_path);
        std::filesystem::current_path(m_path);
    }
    ~ScratchDirectory()
    {
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
        // A case may have taken its own permissions away to see a refusal.
        std::filesystem::permissions(m_path, std::filesystem::perms::all, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_previous;
    std::filesystem::path m_path;
};

}  // namespace sonvara::test_support
