/*
 * Turns outside requests into messages sent to the dialog's own controls, so its ordinary handlers
 * do the work. The button and slider inputs first check that the dialog is enabled, then find the
 * control, and report false without sending anything if either fails. Opening a file also parks
 * the path in one process-wide slot, which the file dialog is to empty through
 * TakeFileDialogAnswer while the button press is still running.
 */
#include "remote_input.h"

#include "framework.h"
#include "resource.h"

namespace sonvara::platform {
namespace {

std::optional<CString>& PendingAnswer()
{
    static std::optional<CString> answer;
    return answer;
}

// WM_HSCROLL carries the code in the low word of wParam, the position in the high word, and the
// slider's handle in lParam.
void NotifyScroll(HWND dialog, HWND slider, int code, WORD position)
{
    SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(code, position), reinterpret_cast<LPARAM>(slider));
}

}  // namespace

int ButtonForMediaKey(MediaKey key, bool playing)
{
    switch (key) {
    case MediaKey::Play: return IDC_PLAY;
    case MediaKey::Pause:
    case MediaKey::Stop: return IDC_STOP;
    case MediaKey::PlayPause: return playing ? IDC_STOP : IDC_PLAY;
    }
    return IDC_PLAY;
}

HWND MainDialog()
{
    CWinApp* app = AfxGetApp();
    CWnd* main = app != nullptr ? app->m_pMainWnd : nullptr;
    // The main window object can outlast its window, so the handle is checked as well as the
    // pointer.
    return main != nullptr && IsWindow(main->m_hWnd) ? main->m_hWnd : nullptr;
}

bool TakesInput(HWND dialog) { return dialog != nullptr && IsWindow(dialog) && IsWindowEnabled(dialog); }

bool PressButton(HWND dialog, int id)
{
    const HWND button = TakesInput(dialog) ? GetDlgItem(dialog, id) : nullptr;
    if (button == nullptr) {
        return false;
    }
    // SendMessageA returns once the click has been handled, and OpenAsConfirmed relies on that to
    // keep its answer alive for the whole press.
    SendMessageA(button, BM_CLICK, 0, 0);
    return true;
}

bool DragPositionSlider(HWND dialog, int position)
{
    const HWND slider = TakesInput(dialog) ? GetDlgItem(dialog, IDC_POSITION) : nullptr;
    if (slider == nullptr) {
        return false;
    }
    SendMessageA(slider, TBM_SETPOS, TRUE, position);
    // The thumb stops at the ends of the range, and the thumb's own
    // notifications carry the low 16 bits of where it stands.
    const auto reached = static_cast<WORD>(SendMessageA(slider, TBM_GETPOS, 0, 0) & 0xFFFF);
    NotifyScroll(dialog, slider, TB_THUMBTRACK, reached);
    NotifyScroll(dialog, slider, TB_THUMBPOSITION, reached);
    NotifyScroll(dialog, slider, TB_ENDTRACK, 0);
    return true;
}

bool OpenAsConfirmed(HWND dialog, const CString& path)
{
    // The answer needs a name: an unnamed temporary would be destroyed, and the path dropped,
    // before the button is pressed.
    const FileDialogAnswer answer(path);
    return PressButton(dialog, IDC_OPEN);
}

FileDialogAnswer::FileDialogAnswer(const CString& path) { PendingAnswer() = path; }

// An answer no dialog took is never left for the user's next Open.
FileDialogAnswer::~FileDialogAnswer() { PendingAnswer().reset(); }

std::optional<CString> TakeFileDialogAnswer()
{
    std::optional<CString> answer = std::move(PendingAnswer());
    // Moving from an optional leaves it holding a moved-from value, so without the reset the next
    // call would still find an answer.
    PendingAnswer().reset();
    return answer;
}

}  // namespace sonvara::platform
