// The application object's Win32 parts: the resource module and the help command.
#include "framework.h"

HINSTANCE AfxGetResourceHandle() { return ::GetModuleHandleA(nullptr); }

void CWinApp::OnHelp()
{
    if (m_strHelpFilePath.IsEmpty()) {
        char modulePath[MAX_PATH] = {};
        const DWORD length = ::GetModuleFileNameA(nullptr, modulePath, MAX_PATH);
        if (length != 0 && length < MAX_PATH) {
            m_strHelpFilePath = HelpFilePathFor(modulePath);
        }
    }
    HWND owner = m_pMainWnd != nullptr ? m_pMainWnd->m_hWnd : nullptr;
    ::WinHelpA(owner, m_strHelpFilePath, HELP_FINDER, 0);
}
