// The classes' thin wrappers over the Windows-style calls: a window's own
// handle passed on, for the window, the slider, the menu and painting.
#include "framework.h"

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

// Returns before the message is handled, so whatever lParam points to must outlive the calling
// function.
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

// The result may be a temporary wrapper, so it must not be kept past the current message; it is
// null when the dialog has no such control.
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }

void CWnd::SetDlgItemText(int id, LPCSTR text) { ::SetDlgItemTextA(m_hWnd, id, text); }

int CWnd::GetDlgItemText(int id, CString& text) const
{
    HWND item = ::GetDlgItem(m_hWnd, id);
    if (item == nullptr) {
        // Emptying the text keeps a missing control from leaving the caller with an old value.
        text.Empty();
        return 0;
    }
    // The length leaves out the terminating null, hence the + 1 below: "abc" gives 3 and needs a
    // buffer of 4.
    const int length = ::GetWindowTextLengthA(item);
    ::GetWindowTextA(item, text.GetBuffer(length + 1), length + 1);
    text.ReleaseBuffer();
    return text.GetLength();
}

void CWnd::CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }

UINT CWnd::IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc) { return ::SetTimer(m_hWnd, id, elapseMs, proc); }

BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }

void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }

CMenu* CWnd::GetSystemMenu(BOOL revert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert)); }

void CSliderCtrl::SetRange(int minimum, int maximum, BOOL redraw)
{
    // The two one-sided messages carry full 32-bit ends; the paired message holds only 16 bits each.
    SendMessage(TBM_SETRANGEMIN, FALSE, minimum);
    // The first message passes FALSE, so a redraw happens at most once, when both ends are in
    // place.
    SendMessage(TBM_SETRANGEMAX, static_cast<WPARAM>(redraw), maximum);
}

int CSliderCtrl::GetRangeMax() const { return static_cast<int>(SendMessage(TBM_GETRANGEMAX, 0, 0)); }
int CSliderCtrl::GetRangeMin() const { return static_cast<int>(SendMessage(TBM_GETRANGEMIN, 0, 0)); }
// TRUE redraws the thumb; the move itself sends the parent no scroll notification.
void CSliderCtrl::SetPos(int position) { SendMessage(TBM_SETPOS, TRUE, position); }
int CSliderCtrl::GetPos() const { return static_cast<int>(SendMessage(TBM_GETPOS, 0, 0)); }

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idNewItem, LPCSTR text)
{
    return ::AppendMenuA(m_hMenu, flags, idNewItem, text);
}

// BeginPaint and the destructor's EndPaint must pair up, so the object belongs on the stack of a
// paint handler. The handle is copied so that the destructor does not need the CWnd.
CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd->m_hWnd) { m_hDC = ::BeginPaint(m_hWnd, &m_ps); }

CPaintDC::~CPaintDC() { ::EndPaint(m_hWnd, &m_ps); }

BOOL CPaintDC::DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
