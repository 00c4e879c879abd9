// The framework's file dialog over the system's common open-file dialog.
#include "framework.h"
#include "help_key.h"
#include "remote_input.h"

#include <optional>

namespace {

// The name buffer: a path of at most 259 characters and its terminating NUL.
constexpr DWORD kFileNameBufferLength = MAX_PATH;

// The dialog class's own hook, as the flag it adds asks for; it leaves every
// message to the system dialog.
UINT_PTR CALLBACK ExplorerHook(HWND /*hDlg*/, UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) { return 0; }

// The system dialog reads pairs of NUL-ended strings up to an empty one; the
// extra NULs keep a filter that lacks its closing "||" from being read past its end.
std::string TerminatedFilter(const std::string& filter)
{
    std::string terminated = filter;
    terminated.append(2, '\0');
    return terminated;
}

}  // namespace

INT_PTR CFileDialog::DoModal()
{
    // A dropped file: the dialog is confirmed at once with it, unseen.
    if (const std::optional<CString> answer = sonvara::platform::TakeFileDialogAnswer()) {
        m_strPathName = *answer;
        return IDOK;
    }
    char fileName[kFileNameBufferLength] = {};
    ::lstrcpynA(fileName, m_strFileName, static_cast<int>(kFileNameBufferLength));
    const std::string filter = TerminatedFilter(m_strFilter);
    CWnd* owner = ModalOwner();

    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner != nullptr ? owner->m_hWnd : nullptr;
    ofn.hInstance = AfxGetResourceHandle();
    ofn.lpstrFilter = m_strFilter.empty() ? nullptr : filter.c_str();
    ofn.lpstrFile = fileName;
    ofn.nMaxFile = kFileNameBufferLength;
    ofn.lpstrDefExt = m_strDefExt.IsEmpty() ? nullptr : static_cast<LPCSTR>(m_strDefExt);
    ofn.Flags = m_dwFlags;
    ofn.lpfnHook = &ExplorerHook;

    const HelpKeyFilterScope helpKey;
    const BOOL confirmed = m_bOpenFileDialog ? ::GetOpenFileNameA(&ofn) : ::GetSaveFileNameA(&ofn);
    if (!confirmed) {
        return IDCANCEL;
    }
    m_strPathName = fileName;
    return IDOK;
}
