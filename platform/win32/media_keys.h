// The keyboard's media keys (WM_APPCOMMAND) on the main window: they press the
// dialog's buttons as a user's click does, so the dialog's rules hold for them.
#pragma once

#include "winapi.h"

// For the player's dialog `hWnd`: true when `appCommand` (WM_APPCOMMAND's
// lParam) is a media key that a button was pressed for.
bool PressButtonForMediaKey(HWND hWnd, LPARAM appCommand);
