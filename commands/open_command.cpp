// The Open button: choose another file in the system's open-file dialog.
#include "commands/file_type_filters.h"
#include "dialog/media_player_dlg.h"

// Picks the dialog's file types from the title label's text, then loads and plays the chosen file;
// cancelling returns before either.
LPCSTR FilterListForTitle(CString title)
{
    struct Marker {
        LPCSTR text;
        LPCSTR filter;
    };
    static constexpr Marker kMarkersInOrder[] = {
        {".AVI", kAviFirstFilter},
        {".MPEG", kMpegFirstFilter},
        {".MPG", kMpgFirstFilter},
        {".WAV", kWaveFirstFilter},
    };
    // Find is case-sensitive and the markers are upper case; the caller's string stays unchanged,
    // as title is a copy.
    title.MakeUpper();
    for (const Marker& marker : kMarkersInOrder) {
        // A match anywhere counts, so "a.avi.wav" gets the AVI list.
        if (title.Find(marker.text) != -1) {
            return marker.filter;
        }
    }
    return kMidiFirstFilter;
}

void CMediaPlayerDlg::OnOpen()
{
    CString title;
    GetDlgItemText(IDC_TITLE, title);

    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_EXPLORER, FilterListForTitle(title), this);
    if (dlg.DoModal() != IDOK) {
        return;
    }
    OpenMedia(dlg.GetPathName());
    OnPlay();
}
