// Conventions of the platform that shared code must not guess: Windows'.
#pragma once

#include <cstdio>

// The separator between a path's directories and its file name.
inline constexpr char kDirectorySeparator = '\\';

// The dialect of the C library's printf family, for the compiler's checks of
// format strings: the toolchain names the one its C++ run-time formats with.
#define SONVARA_PRINTF_DIALECT __MINGW_PRINTF_FORMAT
