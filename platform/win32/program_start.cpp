// Finding the system's volume control program on Windows.
#include "program_start.h"
#include "program_search.h"

#include <array>
#include <string>
#include <vector>

namespace {

// The classic mixer first, then the one that replaced it.
constexpr std::array<LPCSTR, 2> kVolumeControlFileNames = {"SNDVOL32.EXE", "SndVol.exe"};

using DirectoryQuery = UINT(WINAPI*)(LPSTR buffer, UINT size);

// Only where the system keeps its own programs: never the current directory
// or the program's own, where anyone may have put a file of that name.
std::array<DirectoryQuery, 2> ProgramDirectories() { return {&::GetSystemDirectoryA, &::GetWindowsDirectoryA}; }

CString DirectoryOf(DirectoryQuery query)
{
    char directory[MAX_PATH] = {};
    const UINT length = query(directory, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return CString();
    }
    return CString(directory);
}

bool IsFile(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

CString FindVolumeControlProgram()
{
    std::vector<std::string> directories;
    for (DirectoryQuery query : ProgramDirectories()) {
        directories.push_back(DirectoryOf(query).str());
    }
    const std::vector<std::string> names(kVolumeControlFileNames.begin(), kVolumeControlFileNames.end());
    return sonvara::platform::FindProgramIn(names, directories, IsFile);
}
