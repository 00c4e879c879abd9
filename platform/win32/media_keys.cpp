#include "media_keys.h"

#include "player_device.h"
#include "resource.h"

namespace {

// The button a media key presses; 0 for none. Pause is Stop, which keeps the position.
int ButtonFor(short appCommand)
{
    switch (appCommand) {
    case APPCOMMAND_MEDIA_PLAY: return IDC_PLAY;
    case APPCOMMAND_MEDIA_PAUSE:
    case APPCOMMAND_MEDIA_STOP: return IDC_STOP;
    case APPCOMMAND_MEDIA_PLAY_PAUSE: return DevicePlays(OpenPlayerDevice()) ? IDC_STOP : IDC_PLAY;
    default: return 0;
    }
}

}  // namespace

bool PressButtonForMediaKey(HWND hWnd, LPARAM appCommand)
{
    if (!::IsWindowEnabled(hWnd)) {
        return false;
    }
    const int id = ButtonFor(GET_APPCOMMAND_LPARAM(appCommand));
    HWND button = id != 0 ? ::GetDlgItem(hWnd, id) : nullptr;
    if (button == nullptr) {
        return false;
    }
    ::PostMessageA(hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    return true;
}
