// Conventions of the platform that shared code must not guess: Linux's.
#pragma once

// The separator between a path's directories and its file name.
inline constexpr char kDirectorySeparator = '/';

// The dialect of the C library's printf family, for the compiler's checks of
// format strings.
#define SONVARA_PRINTF_DIALECT printf
