// The media device the player holds open (at most one), found as the system
// lists it, for the layer's own questions: the dialog's code keeps its device
// to itself.
#pragma once

#include "winapi.h"

// 0 while no device is open.
MCIDEVICEID OpenPlayerDevice();
bool DevicePlays(MCIDEVICEID device);
bool DeviceShowsVideo(MCIDEVICEID device);
