// The keyboard's media keys (WM_APPCOMMAND) on the main window: they press the
// dialog's buttons as a user's click does, so the dialog's rules hold for them.
#pragma once

#include "winapi.h"

// True when `hWnd` is the application's main window and `appCommand` (the
// message's lParam) is a media key it pressed a button for.
bool PressButtonForMediaKey(HWND hWnd, LPARAM appCommand);
