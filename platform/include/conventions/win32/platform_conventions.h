// Conventions of the platform that shared code must not guess: Windows'.
#pragma once

#include <cstdio>
#include <string_view>

// The separator between a path's directories and its file name.
inline constexpr char kDirectorySeparator = '\\';

// Whether a path starts at a drive's root or a network share rather than at
// a current directory.
inline bool IsAbsolutePath(std::string_view path)
{
    const auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
    const bool driveRoot = path.size() >= 3 &&
                           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                           path[1] == ':' && isSeparator(path[2]);
    const bool share = path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]);
    return driveRoot || share;
}

// The dialect of the C library's printf family, for the compiler's checks of
// format strings: the toolchain names the one its C++ run-time formats with.
#define SONVARA_PRINTF_DIALECT __MINGW_PRINTF_FORMAT
