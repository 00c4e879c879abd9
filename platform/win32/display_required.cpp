/*
 * Turns the open device's state into the thread's execution state, calling the system only on a
 * change, since ES_CONTINUOUS holds until the next such call.
 */
#include "display_required.h"

#include "player_device.h"

namespace {

bool g_displayRequired = false;

void RequireDisplay(bool required)
{
    if (required == g_displayRequired) {
        return;
    }
    g_displayRequired = required;
    ::SetThreadExecutionState(required ? ES_CONTINUOUS | ES_DISPLAY_REQUIRED : ES_CONTINUOUS);
}

}  // namespace

void KeepDisplayOnWhileVideoPlays()
{
    const MCIDEVICEID device = OpenPlayerDevice();
    RequireDisplay(DevicePlays(device) && DeviceShowsVideo(device));
}

void LetDisplaySleep() { RequireDisplay(false); }
