// Modal dialogs over the Win32 dialog manager. The dialog runs from its
// template in the program's resources; once initialised, its window is
// subclassed so that every message goes through the object's message map, and
// the default handling is the dialog manager's own procedure.
#include <unordered_map>

#include "dialog_centring.h"
#include "display_required.h"
#include "file_drops.h"
#include "framework.h"
#include "help_key.h"
#include "media_keys.h"

namespace {

// The procedure each subclassed window had before, for its default handling.
std::unordered_map<HWND, WNDPROC>& OriginalProcedures()
{
    static std::unordered_map<HWND, WNDPROC> map;
    return map;
}

WNDPROC OriginalProcedure(HWND hWnd)
{
    auto& map = OriginalProcedures();
    auto it = map.find(hWnd);
    return it == map.end() ? nullptr : it->second;
}

LRESULT CallOriginalProcedure(WNDPROC original, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return original != nullptr ? ::CallWindowProcA(original, hWnd, message, wParam, lParam)
                               : ::DefWindowProcA(hWnd, message, wParam, lParam);
}

BOOL CALLBACK DetachChild(HWND child, LPARAM /*unused*/)
{
    if (CWnd* control = CWnd::FromHandlePermanent(child)) {
        control->Detach();
    }
    return TRUE;
}

bool IsMainWindow(HWND hWnd)
{
    const CWinApp* app = AfxGetApp();
    return app != nullptr && app->m_pMainWnd != nullptr && app->m_pMainWnd->m_hWnd == hWnd;
}

// The messages after which the player's device may play, or no longer: its
// commands, its timer's ticks and its slider.
void FollowTheDeviceAfter(UINT message)
{
    if (message == WM_COMMAND || message == WM_TIMER || message == WM_HSCROLL) {
        KeepDisplayOnWhileVideoPlays();
    } else if (message == WM_DESTROY) {
        LetDisplaySleep();
    }
}

LRESULT CALLBACK FrameworkWindowProcedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const WNDPROC original = OriginalProcedure(hWnd);
    if (message == WM_NCDESTROY) {
        // The window's last message: give it back its own procedure, and
        // the object no longer refers to it.
        ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        OriginalProcedures().erase(hWnd);
        if (CWnd* wnd = CWnd::FromHandlePermanent(hWnd)) {
            DetachEndedWindow(*wnd);
        }
        return CallOriginalProcedure(original, hWnd, message, wParam, lParam);
    }
    const bool isMainWindow = IsMainWindow(hWnd);
    if (isMainWindow && message == WM_APPCOMMAND && PressButtonForMediaKey(hWnd, lParam)) {
        return TRUE;
    }
    if (isMainWindow && message == WM_DROPFILES) {
        OpenDroppedFile(hWnd, reinterpret_cast<HDROP>(wParam));
        return 0;
    }
    CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
    if (wnd == nullptr) {
        return CallOriginalProcedure(original, hWnd, message, wParam, lParam);
    }
    const LRESULT result = AfxCallWndProc(wnd, hWnd, message, wParam, lParam);
    if (isMainWindow) {
        FollowTheDeviceAfter(message);
    }
    if (message == WM_DESTROY) {
        // Control objects attached to the dialog's items let go of them while
        // the items still exist.
        ::EnumChildWindows(hWnd, &DetachChild, 0);
    }
    return result;
}

void Subclass(HWND hWnd)
{
    const auto original = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FrameworkWindowProcedure)));
    OriginalProcedures()[hWnd] = original;
}

bool SameOrigin(const RECT& a, const RECT& b) { return a.left == b.left && a.top == b.top; }

// The focus an initialisation that returned TRUE asks for, the first tab stop,
// given through WM_NEXTDLGCTL: that also makes a focused push button the
// default one, which Wine's own first focus leaves on the template's default
// button, so that Enter would press that one instead. False when there is no
// tab stop, and the dialog manager is left to choose.
bool FocusFirstTabStop(HWND dialog)
{
    HWND first = ::GetNextDlgTabItem(dialog, nullptr, FALSE);
    if (first == nullptr) {
        return false;
    }
    ::SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
    return true;
}

struct ModalStart {
    CDialog* dialog;
    bool centreWhenUnplaced;
};

INT_PTR CALLBACK ModalDialogProcedure(HWND hWnd, UINT message, WPARAM /*wParam*/, LPARAM lParam)
{
    // Every later message reaches the object through the subclass; the dialog
    // manager's own handling of them needs nothing from here.
    if (message != WM_INITDIALOG) {
        return FALSE;
    }
    const auto* start = reinterpret_cast<const ModalStart*>(lParam);
    CDialog* dialog = start->dialog;
    dialog->Attach(hWnd);
    Subclass(hWnd);

    RECT before{};
    ::GetWindowRect(hWnd, &before);
    const BOOL result = dialog->OnInitDialog();
    if (IsMainWindow(hWnd)) {
        AcceptDroppedFiles(hWnd);
        KeepDisplayOnWhileVideoPlays();
    }
    RECT after{};
    ::GetWindowRect(hWnd, &after);
    if (start->centreWhenUnplaced && !::IsWindowVisible(hWnd) && SameOrigin(before, after)) {
        sonvara::win32::CentreWindow(hWnd);
    }
    if (result != FALSE && FocusFirstTabStop(hWnd)) {
        return FALSE;
    }
    return result;
}

void RegisterCommonControls()
{
    static const bool registered = [] {
        INITCOMMONCONTROLSEX controls{};
        controls.dwSize = sizeof controls;
        controls.dwICC = ICC_BAR_CLASSES;
        return ::InitCommonControlsEx(&controls) != FALSE;
    }();
    (void)registered;
}

}  // namespace

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallOriginalProcedure(OriginalProcedure(m_hWnd), m_hWnd, message, wParam, lParam);
}

INT_PTR CDialog::DoModal()
{
    RegisterCommonControls();
    CWnd* owner = ModalOwner();
    ModalStart start{this, sonvara::win32::TemplateLeavesPlacementToFramework(m_nIDTemplate)};
    const HelpKeyFilterScope helpKey;
    const INT_PTR result = ::DialogBoxParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_nIDTemplate),
                                             owner != nullptr ? owner->m_hWnd : nullptr, &ModalDialogProcedure,
                                             reinterpret_cast<LPARAM>(&start));
    if (m_hWnd != nullptr && !::IsWindow(m_hWnd)) {
        Detach();
    }
    return result;
}
