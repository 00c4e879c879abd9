/*
 * Routes the player window's messages to their handlers and ties the timer and the opened media to
 * the dialog's life. OnInitDialog attaches the controls, starts the timer, opens m_strFile and
 * starts playback. OK, Cancel and the window's close each go through ReleaseMedia before the
 * dialog ends. Painting is done here only while the window is minimised.
 */
#include "dialog/media_player_dlg.h"

namespace {
constexpr UINT kPositionTimerPeriodMs = 1000;
}

BEGIN_MESSAGE_MAP(CMediaPlayerDlg, CDialog)
    // system
    ON_WM_SYSCOMMAND()
    // painting
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    // buttons
    ON_BN_CLICKED(IDC_PLAY, OnPlay)
    ON_BN_CLICKED(IDC_STOP, OnStop)
    ON_BN_CLICKED(IDC_REPLAY, OnReplay)
    ON_BN_CLICKED(IDC_CYCLE, OnCycle)
    ON_BN_CLICKED(IDC_OPEN, OnOpen)
    ON_BN_CLICKED(IDC_VOLUME, OnVolume)
    // timer
    ON_WM_TIMER()
    // closing
    ON_WM_CLOSE()
    // scrolling
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

CMediaPlayerDlg::CMediaPlayerDlg(CWnd* pParent) : CDialog(CMediaPlayerDlg::IDD, pParent)
{
    m_hIcon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
}

void CMediaPlayerDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_POSITION, m_sliderPos);
}

BOOL CMediaPlayerDlg::OnInitDialog()
{
    // Must come first: its data exchange runs DoDataExchange, which attaches m_sliderPos to its
    // window.
    CDialog::OnInitDialog();

    AppendAboutEntryToSystemMenu();
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));

    m_wDeviceID = 0;
    m_dwLength = 0;
    m_bCycle = 1;
    CheckDlgButton(IDC_CYCLE, 1);

    m_nTimer = SetTimer(ID_POSITION_TIMER, kPositionTimerPeriodMs, nullptr);

    OpenMedia(m_strFile);
    OnPlay();
    return TRUE;
}

void CMediaPlayerDlg::ReleaseMedia()
{
    CloseMedia();
    if (m_nTimer != 0) {
        KillTimer(m_nTimer);
    }
    // Zero marks the timer as gone, so a repeated release skips KillTimer.
    m_nTimer = 0;
}

void CMediaPlayerDlg::OnOK()
{
    ReleaseMedia();
    CDialog::OnOK();
}

void CMediaPlayerDlg::OnCancel()
{
    ReleaseMedia();
    CDialog::OnCancel();
}

void CMediaPlayerDlg::OnClose()
{
    ReleaseMedia();
    // The default handling asks the dialog to cancel, which releases again and finds nothing.
    Default();
}

IconOrigin CentredIconOrigin(const RECT& client, int cxIcon, int cyIcon)
{
    // The added 1 rounds an odd gap up: a client 101 wide and an icon 32 wide give 70 / 2 = 35. A
    // client smaller than the icon can give a negative origin.
    return {(client.right - client.left - cxIcon + 1) / 2, (client.bottom - client.top - cyIcon + 1) / 2};
}

void CMediaPlayerDlg::OnPaint()
{
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC), 0);

        const int cxIcon = GetSystemMetrics(SM_CXICON);
        const int cyIcon = GetSystemMetrics(SM_CYICON);
        RECT rect{};
        GetClientRect(&rect);
        const IconOrigin origin = CentredIconOrigin(rect, cxIcon, cyIcon);

        dc.DrawIcon(origin.x, origin.y, m_hIcon);
    } else {
        Default();
    }
}

HCURSOR CMediaPlayerDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }
