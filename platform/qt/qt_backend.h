// What the process entry and the tests need from the Qt backend.
#pragma once

#include <QString>

#include <string>

#include "cstring.h"

namespace sonvara::qt {

// Rebuilds the process's command line as the program name in double quotes
// (with no double quote of its own) followed by the arguments joined with
// single blanks; GetCommandLineA returns it.
void SetCommandLineFromArguments(int argc, char** argv);

// Loads the Windows-metric dialog font into the application; its family, or
// empty when it is missing.
QString LoadDialogFont();

// Whether the resource script built into the program can be read; without it
// there is no dialog to show.
bool EmbeddedResourcesLoaded();

// The close request of the main window, as its close button would give it;
// modal runs open above it are cancelled first so that it can end.
void RequestMainWindowClose();

}  // namespace sonvara::qt
