// The run-time start-up's cut of the process's command line: the program name
// and the blanks and control characters after it go; the rest is the tail.
#pragma once

#include "winapi.h"

// Returns a pointer into `commandLine` where the tail starts (at its end when
// there is none). A null command line gives an empty tail.
LPSTR CommandLineTail(LPSTR commandLine);
