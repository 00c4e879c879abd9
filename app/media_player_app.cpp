#include "app/media_player_app.h"

#include "app/command_line_tail.h"
#include "dialog/media_player_dlg.h"

BEGIN_MESSAGE_MAP(CMediaPlayerApp, CWinApp)
    ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CMediaPlayerApp::CMediaPlayerApp() : CWinApp(nullptr, &CommandLineTail) {}

// The one application object.
CMediaPlayerApp theApp;

BOOL CMediaPlayerApp::InitInstance()
{
    Enable3dControlsStatic();

    CMediaPlayerDlg dlg;
    m_pMainWnd = &dlg;
    dlg.m_strFile = m_lpCmdLine;
    dlg.DoModal();

    // The dialog object ends with this scope; nothing may point at it afterwards.
    m_pMainWnd = nullptr;
    return FALSE;
}
