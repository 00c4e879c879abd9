// Modal dialogs over the Win32 dialog manager. The dialog runs from its
// template in the program's resources; once initialised, its window is
// subclassed so that every message goes through the object's message map, and
// the default handling is the dialog manager's own procedure.
#include <cstring>
#include <unordered_map>

#include "framework.h"
#include "help_key.h"
#include "placement.h"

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
    CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
    if (wnd == nullptr) {
        return CallOriginalProcedure(original, hWnd, message, wParam, lParam);
    }
    const LRESULT result = AfxCallWndProc(wnd, hWnd, message, wParam, lParam);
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

// ---- Centring -----------------------------------------------------------------

struct TemplatePlacement {
    bool found = false;
    short x = 0;
    short y = 0;
    DWORD style = 0;
};

constexpr WORD kExtendedTemplateSignature = 0xFFFF;

template <typename T>
T ReadAt(const BYTE* data, std::size_t offset)
{
    T value{};
    std::memcpy(&value, data + offset, sizeof(T));
    return value;
}

// Where the template places the dialog, read from either template form.
TemplatePlacement PlacementInTemplate(UINT templateId)
{
    TemplatePlacement placement;
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC resource = ::FindResourceA(module, MAKEINTRESOURCEA(templateId), RT_DIALOG);
    if (resource == nullptr) {
        return placement;
    }
    HGLOBAL loaded = ::LoadResource(module, resource);
    const auto* data = static_cast<const BYTE*>(::LockResource(loaded));
    const DWORD size = ::SizeofResource(module, resource);
    if (data == nullptr) {
        return placement;
    }
    const bool extended = size >= 4 && ReadAt<WORD>(data, 2) == kExtendedTemplateSignature;
    // DLGTEMPLATEEX: version, signature, help id, extended style, style, count, x, y.
    // DLGTEMPLATE: style, extended style, count, x, y.
    const std::size_t styleOffset = extended ? 12 : 0;
    const std::size_t xOffset = extended ? 18 : 10;
    if (size < xOffset + 2 * sizeof(short)) {
        return placement;
    }
    placement.found = true;
    placement.style = ReadAt<DWORD>(data, styleOffset);
    placement.x = ReadAt<short>(data, xOffset);
    placement.y = ReadAt<short>(data, xOffset + sizeof(short));
    return placement;
}

bool TemplateLeavesPlacementToFramework(UINT templateId)
{
    const TemplatePlacement placement = PlacementInTemplate(templateId);
    return placement.found && placement.x == 0 && placement.y == 0 && (placement.style & DS_CENTER) == 0 &&
           (placement.style & WS_CHILD) == 0;
}

RECT WorkAreaNear(HWND hWnd)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    ::GetMonitorInfoA(::MonitorFromWindow(hWnd, MONITOR_DEFAULTTOPRIMARY), &info);
    return info.rcWork;
}

sonvara::platform::ScreenRect ScreenRectOf(const RECT& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// Over the owner, or over the work area when there is no owner to be seen.
void CentreWindow(HWND hWnd)
{
    const RECT workArea = WorkAreaNear(hWnd);
    RECT area = workArea;
    HWND owner = ::GetWindow(hWnd, GW_OWNER);
    if (owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
        ::GetWindowRect(owner, &area);
    }
    RECT window{};
    ::GetWindowRect(hWnd, &window);
    const sonvara::platform::ScreenPoint place = sonvara::platform::CentredInWorkArea(
        ScreenRectOf(area), window.right - window.left, window.bottom - window.top, ScreenRectOf(workArea));
    ::SetWindowPos(hWnd, nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool SameOrigin(const RECT& a, const RECT& b) { return a.left == b.left && a.top == b.top; }

// ---- The modal run ------------------------------------------------------------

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
    RECT after{};
    ::GetWindowRect(hWnd, &after);
    if (start->centreWhenUnplaced && !::IsWindowVisible(hWnd) && SameOrigin(before, after)) {
        CentreWindow(hWnd);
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
    ModalStart start{this, TemplateLeavesPlacementToFramework(m_nIDTemplate)};
    const HelpKeyFilterScope helpKey;
    const INT_PTR result =
        ::DialogBoxParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_nIDTemplate),
                          owner != nullptr ? owner->m_hWnd : nullptr, &ModalDialogProcedure,
                          reinterpret_cast<LPARAM>(&start));
    if (m_hWnd != nullptr && !::IsWindow(m_hWnd)) {
        Detach();
    }
    return result;
}
