// The Volume button: the player has no volume of its own and starts the
// system's volume control program instead.
#include "dialog/media_player_dlg.h"
#include "program_start.h"

void CMediaPlayerDlg::OnVolume()
{
    const CString program = FindVolumeControlProgram();
    if (!program.IsEmpty()) {
        WinExec(program, SW_SHOW);
    }
}
