// The help key of the program's dialogs: F1 without Shift, Ctrl or Alt
// becomes the help command to the application's main window.
#pragma once

#include "winapi.h"

// Watches the keyboard of the dialogs' modal loops while one of these lives.
class HelpKeyFilterScope {
public:
    HelpKeyFilterScope();
    ~HelpKeyFilterScope();
    HelpKeyFilterScope(const HelpKeyFilterScope&) = delete;
    HelpKeyFilterScope& operator=(const HelpKeyFilterScope&) = delete;
};
