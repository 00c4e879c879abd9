// The player's one window: the dialog that holds all playback state and
// carries all behaviour. Each part's folder defines the members of its part:
// dialog/ (construction, message map, initialisation, closing, painting),
// playback/ (loading, transport, display, tracking, seeking), commands/
// (Open, Volume).
#pragma once

#include "framework.h"
#include "resource.h"

class CMediaPlayerDlg : public CDialog {
public:
    explicit CMediaPlayerDlg(CWnd* pParent = nullptr);

    enum { IDD = IDD_PLAYER_DIALOG };

    CString m_strFile;
    CSliderCtrl m_sliderPos;

protected:
    HICON m_hIcon = nullptr;
    MCIDEVICEID m_wDeviceID = 0;
    UINT_PTR m_nTimer = 0;
    DWORD m_dwLength = 0;
    BOOL m_bCycle = 0;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // Loading and playback start.
    void OpenMedia(LPCSTR path);
    void CloseMedia();
    void ReleaseMedia();
    // Transport and display.
    void SeekToStart();
    void ShowPosition(DWORD ms);

    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnPlay();
    afx_msg void OnStop();
    afx_msg void OnReplay();
    afx_msg void OnCycle();
    afx_msg void OnOpen();
    afx_msg void OnVolume();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnClose();
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);

    DECLARE_MESSAGE_MAP()

private:
    void AppendAboutEntryToSystemMenu();
};

// Where the minimised window's icon goes: centred in the client area, in signed
// arithmetic that truncates toward zero.
struct IconOrigin {
    int x;
    int y;
};
IconOrigin CentredIconOrigin(const RECT& client, int cxIcon, int cyIcon);
