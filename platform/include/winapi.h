// The Windows-style calls, types and constants that the player's own code is
// written against. On Windows they are the real ones; on Linux our layer
// provides the same names over Qt and GStreamer.
#pragma once

#ifdef _WIN32
#include <commctrl.h>
#include <mmsystem.h>
#include <windows.h>
#else
#include "posix/winapi_posix.h"
#endif
