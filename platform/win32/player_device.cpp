#include "player_device.h"

// Asked through the command strings: the dialog's own commands keep their
// door (mciSendCommandA) to themselves, and while no device is open the layer
// sends no command at all.
MCIDEVICEID OpenPlayerDevice()
{
    char name[MAX_PATH] = {};
    if (::mciSendStringA("sysinfo all name 1 open", name, sizeof name, nullptr) != 0 || name[0] == '\0') {
        return 0;
    }
    return ::mciGetDeviceIDA(name);
}

bool DevicePlays(MCIDEVICEID device)
{
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_STATUS_MODE;
    return device != 0 &&
           ::mciSendCommandA(device, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&status)) == 0 &&
           status.dwReturn == MCI_MODE_PLAY;
}

bool DeviceShowsVideo(MCIDEVICEID device)
{
    MCI_GETDEVCAPS_PARMS caps{};
    caps.dwItem = MCI_GETDEVCAPS_HAS_VIDEO;
    return device != 0 &&
           ::mciSendCommandA(device, MCI_GETDEVCAPS, MCI_GETDEVCAPS_ITEM, reinterpret_cast<DWORD_PTR>(&caps)) == 0 &&
           caps.dwReturn != FALSE;
}
