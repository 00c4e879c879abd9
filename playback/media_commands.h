// The media operations the player uses, by role, each one media command with
// its flags and parameter block. Result codes are not examined, but for the
// open's: an open that reports an error has opened nothing, whatever device
// its block holds.
#pragma once

#include "winapi.h"

// The device for the file at `path`, at the start of the medium; 0 when nothing opened.
MCIDEVICEID MediaOpenElement(LPCSTR path);
void MediaSetTimeFormatMilliseconds(MCIDEVICEID device);
DWORD MediaStatusLength(MCIDEVICEID device);
DWORD MediaStatusPosition(MCIDEVICEID device);
DWORD MediaStatusMode(MCIDEVICEID device);
void MediaPlay(MCIDEVICEID device);
void MediaStop(MCIDEVICEID device);
void MediaSeekToStart(MCIDEVICEID device);
void MediaSeekTo(MCIDEVICEID device, DWORD positionMs);
void MediaClose(MCIDEVICEID device);
