// Shared pieces of the backend's tests.
#pragma once

#include "framework.h"

#include <functional>

// Processes events until `condition` holds; false when `timeoutMs` ran out first.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 3000);

class TestApp : public CWinApp {
public:
    int helpCommands = 0;
    void OnHelpCommand() { ++helpCommands; }
    DECLARE_MESSAGE_MAP()
};

extern TestApp theTestApp;
