// Loading a file into the main dialog and starting it.
#include "dialog/media_player_dlg.h"
#include "playback/clock_text.h"
#include "playback/media_commands.h"
#include "playback/slider_units.h"

#include "file_title.h"

namespace {

constexpr const char kNoTitleText[] = "No title";

}  // namespace

void CMediaPlayerDlg::OpenMedia(LPCSTR path)
{
    // Close before the assignment below: once m_wDeviceID is overwritten, the old device could no
    // longer be closed.
    CloseMedia();

    m_wDeviceID = MediaOpenElement(path);

    SetDlgItemText(IDC_CURRENT, kZeroClockText);
    if (m_wDeviceID == 0) {
        SetDlgItemText(IDC_TITLE, kNoTitleText);
        SetDlgItemText(IDC_LENGTH, kZeroClockText);
        m_dwLength = 0;
    } else {
        SetDlgItemText(IDC_TITLE, FileTitleOf(path));
        // Set before the length is read, because a device answers in its current time format.
        MediaSetTimeFormatMilliseconds(m_wDeviceID);
        m_dwLength = MediaStatusLength(m_wDeviceID);
        SetDlgItemText(IDC_LENGTH, ClockText(m_dwLength));
    }

    // Runs after a failed open too: m_dwLength is then 0 and the range shrinks to 0..0.
    m_sliderPos.SetRange(0, SliderUnits(m_dwLength), FALSE);
    m_sliderPos.SendMessage(TBM_SETPOS, TRUE, 0);
}

void CMediaPlayerDlg::CloseMedia()
{
    if (m_wDeviceID != 0) {
        MediaClose(m_wDeviceID);
        // Zero means nothing is loaded, so a second CloseMedia sends nothing.
        m_wDeviceID = 0;
    }
}

void CMediaPlayerDlg::OnPlay()
{
    if (m_wDeviceID != 0) {
        MediaPlay(m_wDeviceID);
    }
}
