// The once-a-second tick: show the playing position, and at the end of the
// medium stop, then play again from the start when Cycle is on.
#include "dialog/media_player_dlg.h"
#include "playback/media_commands.h"

void CMediaPlayerDlg::OnTimer(UINT_PTR /*nIDEvent*/)
{
    // Every timer message is a tick, whichever timer it names.
    if (m_wDeviceID == 0) {
        return;
    }
    const DWORD position = MediaStatusPosition(m_wDeviceID);
    const DWORD mode = MediaStatusMode(m_wDeviceID);

    if (mode == MCI_MODE_PLAY) {
        ShowPosition(position);
    }
    if (position == m_dwLength) {
        OnStop();
        if (m_bCycle) {
            OnReplay();
        } else {
            ShowPosition(position);
        }
    }
}
