// The search for the volume control program: only the system directory and
// the Windows directory, by full path, the classic name before the newer one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_start.h"

namespace {

// Plants files in real system directories, calls FindVolumeControlProgram and compares its answer
// with one full path, or with an empty string where nothing should be found. SetUp has to run
// first: it skips the case if the system already holds one of the names, and makes a scratch
// directory current, which is what Place::Current then resolves to. The planted files belong to
// the test body, so they are removed before TearDown removes the scratch directory.
enum class Place { System, Windows, Current };

struct Planted {
    Place place;
    const char* name;
    // Defaulted so that a case can give just a place and a name; only the last case sets it.
    bool directory = false;
};

std::string DirectoryOf(Place place)
{
    char path[MAX_PATH] = {};
    switch (place) {
    case Place::System: ::GetSystemDirectoryA(path, MAX_PATH); break;
    case Place::Windows: ::GetWindowsDirectoryA(path, MAX_PATH); break;
    // Takes the size before the buffer, the reverse of the two calls above.
    case Place::Current: ::GetCurrentDirectoryA(MAX_PATH, path); break;
    }
    std::string directory = path;
    // back() may not be called on an empty string, so emptiness is tested first.
    if (!directory.empty() && directory.back() != '\\') {
        directory += '\\';
    }
    return directory;
}

// Plants files (or directories) for one case and removes them afterwards.
class PlantedFiles {
public:
    explicit PlantedFiles(const std::vector<Planted>& files)
    {
        for (const Planted& file : files) {
            const std::string path = DirectoryOf(file.place) + file.name;
            const bool made = file.directory ? ::CreateDirectoryA(path.c_str(), nullptr) != FALSE : MakeFile(path);
            EXPECT_TRUE(made) << path;
            m_paths.push_back({path, file.directory});
        }
    }
    ~PlantedFiles()
    {
        for (const auto& [path, directory] : m_paths) {
            directory ? ::RemoveDirectoryA(path.c_str()) : ::DeleteFileA(path.c_str());
        }
    }
    // A copy would remove the same paths a second time.
    PlantedFiles(const PlantedFiles&) = delete;
    PlantedFiles& operator=(const PlantedFiles&) = delete;

private:
    static bool MakeFile(const std::string& path)
    {
        // Opened without sharing, so the handle must be closed before the destructor can delete
        // the file.
        HANDLE file =
            ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return false;
        }
        ::CloseHandle(file);
        return true;
    }
    std::vector<std::pair<std::string, bool>> m_paths;
};

struct SearchCase {
    // Becomes part of the test's name, so it must be unique here and hold only letters, digits or
    // underscores.
    const char* name;
    std::vector<Planted> planted;
    // Has no effect when expectedName is null; those cases just fill in Place::System.
    Place expectedPlace;
    const char* expectedName;  // nullptr: nothing found
};

class VolumeControlSearch : public ::testing::TestWithParam<SearchCase> {
protected:
    void SetUp() override
    {
        // The prefix must start without either program for the cases to mean anything.
        for (Place place : {Place::System, Place::Windows}) {
            for (const char* name : {"SNDVOL32.EXE", "SndVol.exe"}) {
                if (::GetFileAttributesA((DirectoryOf(place) + name).c_str()) != INVALID_FILE_ATTRIBUTES) {
                    GTEST_SKIP() << "this system has its own " << name;
                }
            }
        }
        // A scratch current directory, where a planted program must never be chosen.
        char temporary[MAX_PATH] = {};
        ::GetTempPathA(MAX_PATH, temporary);
        m_scratch = std::string(temporary) + "sonvara-volume-search";
        ::CreateDirectoryA(m_scratch.c_str(), nullptr);
        ::GetCurrentDirectoryA(MAX_PATH, m_previous);
        ::SetCurrentDirectoryA(m_scratch.c_str());
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, which left m_scratch empty and the current
        // directory unchanged. Otherwise the process must leave the scratch directory first, since
        // Windows does not remove a directory that is current.
        if (!m_scratch.empty()) {
            ::SetCurrentDirectoryA(m_previous);
            ::RemoveDirectoryA(m_scratch.c_str());
        }
    }

private:
    std::string m_scratch;
    char m_previous[MAX_PATH] = {};
};

TEST_P(VolumeControlSearch, FindsTheProgramOnlyWhereTheSystemKeepsItsOwn)
{
    const SearchCase& c = GetParam();
    const PlantedFiles planted(c.planted);
    const std::string expected = c.expectedName != nullptr ? DirectoryOf(c.expectedPlace) + c.expectedName : "";
    EXPECT_EQ(FindVolumeControlProgram().str(), expected);
}

// The name outranks the place: in ClassicNameBeforeTheNewer, SndVol.exe in the system directory
// loses to SNDVOL32.EXE in the Windows directory.
INSTANTIATE_TEST_SUITE_P(
    Win32, VolumeControlSearch,
    ::testing::Values(
        SearchCase{"NoneAnywhere", {}, Place::System, nullptr},
        SearchCase{"OnlyInTheCurrentDirectory", {{Place::Current, "SNDVOL32.EXE"}}, Place::System, nullptr},
        SearchCase{
            "SystemDirectoryFirst",
            {{Place::Current, "SNDVOL32.EXE"}, {Place::System, "SNDVOL32.EXE"}, {Place::Windows, "SNDVOL32.EXE"}},
            Place::System,
            "SNDVOL32.EXE"},
        SearchCase{"WindowsDirectoryNext",
                   {{Place::Current, "SNDVOL32.EXE"}, {Place::Windows, "SNDVOL32.EXE"}},
                   Place::Windows,
                   "SNDVOL32.EXE"},
        SearchCase{"ClassicNameBeforeTheNewer",
                   {{Place::System, "SndVol.exe"}, {Place::Windows, "SNDVOL32.EXE"}},
                   Place::Windows,
                   "SNDVOL32.EXE"},
        SearchCase{"NewerNameWhereTheClassicIsMissing",
                   {{Place::Current, "SNDVOL32.EXE"}, {Place::Windows, "SndVol.exe"}},
                   Place::Windows,
                   "SndVol.exe"},
        SearchCase{"ADirectoryIsNoProgram", {{Place::System, "SNDVOL32.EXE", true}}, Place::System, nullptr}),
    [](const ::testing::TestParamInfo<SearchCase>& testCase) { return std::string(testCase.param.name); });

}  // namespace
