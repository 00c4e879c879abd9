// One slider unit is one millisecond; the slider holds signed 32-bit values,
// so times beyond that stand at its largest value.
#pragma once

#include <climits>

#include "winapi.h"

inline int SliderUnits(DWORD ms) { return ms > static_cast<DWORD>(INT_MAX) ? INT_MAX : static_cast<int>(ms); }
