// The current directory changed for the life of the object, as it was afterwards.
#pragma once

#include <filesystem>
#include <system_error>

namespace sonvara::test_support {

class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::filesystem::path& directory) : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(directory, m_error);
    }
    ~CurrentDirectory()
    {
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
    }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

    // Whether the directory could be made the current one.
    bool Changed() const { return !m_error; }

private:
    std::filesystem::path m_previous;
    std::error_code m_error;
};

}  // namespace sonvara::test_support
