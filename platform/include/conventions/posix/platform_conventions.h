// Conventions of the platform that shared code must not guess: Linux's.
#pragma once

#include <string_view>

// The separator between a path's directories and its file name.
inline constexpr char kDirectorySeparator = '/';

// Whether a path starts at the root rather than at the current directory.
inline bool IsAbsolutePath(std::string_view path) { return !path.empty() && path.front() == '/'; }

// The dialect of the C library's printf family, for the compiler's checks of
// format strings.
#define SONVARA_PRINTF_DIALECT printf
