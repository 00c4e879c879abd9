// The Windows-style calls, types and constants that the player's own code is
// written against. On Windows they are the real ones; on Linux our layer
// provides the same names over Qt and GStreamer.
#pragma once

#ifdef _WIN32
// The other system headers build on the types that windows.h declares.
#include <windows.h>

#include <commctrl.h>
#include <mmsystem.h>
#else
#include "posix/winapi_posix.h"
#endif
