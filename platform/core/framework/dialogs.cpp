// What every platform's dialogs share: the OK and Cancel commands, the owner
// of a modal run, data exchange, and the file dialog's reading of its filter.
// Running a dialog is the platform's (DoModal).
#include "framework.h"

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int result) { ::EndDialog(m_hWnd, result); }

CWnd* CDialog::ModalOwner() const
{
    if (m_pParentWnd != nullptr) {
        return m_pParentWnd;
    }
    CWinApp* app = AfxGetApp();
    CWnd* mainWnd = app != nullptr ? app->m_pMainWnd : nullptr;
    return mainWnd == this ? nullptr : mainWnd;
}

BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

void CWnd::DoDataExchange(CDataExchange* /*pDX*/) {}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control)
{
    if (control.m_hWnd == nullptr) {
        control.Attach(::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, id));
    }
}

CFileDialog::CFileDialog(BOOL openFileDialog, LPCSTR defaultExt, LPCSTR fileName, DWORD flags, LPCSTR filter,
                         CWnd* parent)
    : CDialog(0, parent),
      m_bOpenFileDialog(openFileDialog),
      m_strDefExt(defaultExt),
      m_strFileName(fileName),
      // The dialog class supplies its own hook, as the framework does.
      m_dwFlags(flags | OFN_ENABLEHOOK)
{
    if (filter != nullptr) {
        m_strFilter = filter;
        for (char& ch : m_strFilter) {
            if (ch == '|') {
                ch = '\0';
            }
        }
    }
}
