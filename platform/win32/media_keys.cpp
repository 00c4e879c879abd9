#include "media_keys.h"

#include "framework.h"
#include "resource.h"

#include <string>

namespace {

bool IsMainWindow(HWND hWnd)
{
    const CWinApp* app = AfxGetApp();
    return app != nullptr && app->m_pMainWnd != nullptr && app->m_pMainWnd->m_hWnd == hWnd;
}

// The player holds at most one device open; whether it plays is asked of it,
// by the name the system lists it under.
bool SomeDevicePlays()
{
    char name[MAX_PATH] = {};
    MCI_SYSINFO_PARMSA info{};
    info.lpstrReturn = name;
    info.dwRetSize = sizeof name;
    info.dwNumber = 1;
    if (::mciSendCommandA(MCI_ALL_DEVICE_ID, MCI_SYSINFO, MCI_SYSINFO_OPEN | MCI_SYSINFO_NAME,
                          reinterpret_cast<DWORD_PTR>(&info)) != 0) {
        return false;
    }
    const MCIDEVICEID device = ::mciGetDeviceIDA(name);
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_STATUS_MODE;
    return device != 0 &&
           ::mciSendCommandA(device, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&status)) == 0 &&
           status.dwReturn == MCI_MODE_PLAY;
}

// The button a media key presses; 0 for none. Pause is Stop, which keeps the position.
int ButtonFor(short appCommand)
{
    switch (appCommand) {
    case APPCOMMAND_MEDIA_PLAY: return IDC_PLAY;
    case APPCOMMAND_MEDIA_PAUSE:
    case APPCOMMAND_MEDIA_STOP: return IDC_STOP;
    case APPCOMMAND_MEDIA_PLAY_PAUSE: return SomeDevicePlays() ? IDC_STOP : IDC_PLAY;
    default: return 0;
    }
}

}  // namespace

bool PressButtonForMediaKey(HWND hWnd, LPARAM appCommand)
{
    if (!IsMainWindow(hWnd) || !::IsWindowEnabled(hWnd)) {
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
