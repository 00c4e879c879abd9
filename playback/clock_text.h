// Milliseconds as the clock text of the position and length labels.
#pragma once

#include "cstring.h"

// What both clocks show when nothing is loaded.
inline constexpr const char kZeroClockText[] = "00:00:00";

// Hours (not wrapped), minutes and seconds; seconds are cut, never rounded.
CString ClockText(DWORD ms);
