// The application object's Win32 parts: the resource module and the help command.
#include "framework.h"

namespace {

constexpr char kHelpFileExtension[] = ".HLP";

// The executable's full path with its extension replaced by ".HLP".
CString HelpFilePathOfExecutable()
{
    char modulePath[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameA(nullptr, modulePath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return CString();
    }
    std::string path(modulePath, length);
    const std::size_t nameStart = path.find_last_of("\\/");
    const std::size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && (nameStart == std::string::npos || dot > nameStart)) {
        path.erase(dot);
    }
    path += kHelpFileExtension;
    return CString(path);
}

}  // namespace

HINSTANCE AfxGetResourceHandle() { return ::GetModuleHandleA(nullptr); }

void CWinApp::OnHelp()
{
    if (m_strHelpFilePath.IsEmpty()) {
        m_strHelpFilePath = HelpFilePathOfExecutable();
    }
    HWND owner = m_pMainWnd != nullptr ? m_pMainWnd->m_hWnd : nullptr;
    ::WinHelpA(owner, m_strHelpFilePath, HELP_FINDER, 0);
}
