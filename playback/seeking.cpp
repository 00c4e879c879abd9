// Seeking with the position slider: every notification seeks to the slider's
// position and plays on from there when the medium was playing.
#include "dialog/media_player_dlg.h"
#include "playback/media_commands.h"

void CMediaPlayerDlg::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    if (m_wDeviceID == 0 || pScrollBar == nullptr) {
        return;
    }
    const DWORD mode = MediaStatusMode(m_wDeviceID);
    // The message's own position field is 16 bits wide; the control holds the whole position.
    const DWORD target = static_cast<DWORD>(pScrollBar->SendMessage(TBM_GETPOS, 0, 0));

    MediaSeekTo(m_wDeviceID, target);
    ShowPosition(target);
    if (mode == MCI_MODE_PLAY) {
        OnPlay();
    }

    CDialog::OnHScroll(nSBCode, nPos, pScrollBar);
}
