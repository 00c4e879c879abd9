// The application object's Win32 parts: the resource module and the help command.
#include "framework.h"

HINSTANCE AfxGetResourceHandle() { return ::GetModuleHandleA(nullptr); }

CString ProgramFilePath()
{
    char modulePath[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameA(nullptr, modulePath, MAX_PATH);
    // A path that does not fit is cut and reported as MAX_PATH long, so that length counts as
    // failure too.
    return length != 0 && length < MAX_PATH ? CString(modulePath) : CString();
}

void CWinApp::OnHelp()
{
    // The path is worked out on first use and kept; while it stays empty, the next call tries
    // again.
    if (m_strHelpFilePath.IsEmpty()) {
        const CString modulePath = ProgramFilePath();
        if (!modulePath.IsEmpty()) {
            m_strHelpFilePath = HelpFilePathFor(modulePath);
        }
    }
    HWND owner = m_pMainWnd != nullptr ? m_pMainWnd->m_hWnd : nullptr;
    ::WinHelpA(owner, m_strHelpFilePath, HELP_FINDER, 0);
}
