// Stop, Replay and Cycle, and the one routine that shows a position.
#include "dialog/media_player_dlg.h"
#include "playback/clock_text.h"
#include "playback/media_commands.h"
#include "playback/slider_units.h"

void CMediaPlayerDlg::ShowPosition(DWORD ms)
{
    // The label gets the full time, while the slider stops at INT_MAX.
    SetDlgItemText(IDC_CURRENT, ClockText(ms));
    m_sliderPos.SendMessage(TBM_SETPOS, TRUE, SliderUnits(ms));
}

void CMediaPlayerDlg::OnStop()
{
    if (m_wDeviceID == 0) {
        return;
    }
    MediaStop(m_wDeviceID);
}

void CMediaPlayerDlg::SeekToStart()
{
    // Does not check for a loaded device; OnReplay does so before calling.
    MediaSeekToStart(m_wDeviceID);
    ShowPosition(0);
}

void CMediaPlayerDlg::OnReplay()
{
    if (m_wDeviceID == 0) {
        return;
    }
    // Rewind first, since OnPlay starts from wherever the medium stands.
    SeekToStart();
    OnPlay();
}

void CMediaPlayerDlg::OnCycle() { m_bCycle = m_bCycle ? 0 : 1; }
