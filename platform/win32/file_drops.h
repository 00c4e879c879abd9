// Files dropped on the player's dialog from another program: the first opens
// as a file confirmed in the dialog's Open dialog; a folder is refused.
#pragma once

#include "winapi.h"

// The dialog takes files from now on.
void AcceptDroppedFiles(HWND dialog);
// WM_DROPFILES: opens the first file of `drop` and lets the drop go.
void OpenDroppedFile(HWND dialog, HDROP drop);
