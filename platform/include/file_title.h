// What a file is titled by, on screen: its name after the last directory
// separator, or the whole path when it has none.
#pragma once

#include <cstring>

#include "platform_conventions.h"

inline const char* FileTitleOf(const char* path)
{
    const char* separator = std::strrchr(path, kDirectorySeparator);
    return separator != nullptr ? separator + 1 : path;
}
