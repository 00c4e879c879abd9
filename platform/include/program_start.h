// Finding and starting the system's volume control program.
#pragma once

#include "cstring.h"

// Full path of the system's volume control program, looked for only in the
// system's own program directories (never the current directory, the
// program's own directory or a relative search-path entry); empty when none.
CString FindVolumeControlProgram();
