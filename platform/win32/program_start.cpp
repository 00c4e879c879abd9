// Finding the system's volume control program on Windows.
#include "program_start.h"

#include <array>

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

bool IsFile(const CString& path)
{
    const DWORD attributes = ::GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

CString Joined(const CString& directory, LPCSTR fileName)
{
    std::string path = directory.str();
    if (!path.empty() && path.back() != '\\') {
        path += '\\';
    }
    path += fileName;
    return CString(path);
}

}  // namespace

CString FindVolumeControlProgram()
{
    for (LPCSTR fileName : kVolumeControlFileNames) {
        for (DirectoryQuery query : ProgramDirectories()) {
            const CString directory = DirectoryOf(query);
            if (directory.IsEmpty()) {
                continue;
            }
            const CString candidate = Joined(directory, fileName);
            if (IsFile(candidate)) {
                return candidate;
            }
        }
    }
    return CString();
}
