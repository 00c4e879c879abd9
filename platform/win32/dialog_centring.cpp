// Where a dialog whose template leaves its place open is put: centred over
// its owner, or over the work area, by the rule both backends share.
#include "dialog_centring.h"

#include "framework.h"
#include "placement.h"

#include <cstring>

namespace sonvara::win32 {
namespace {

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

RECT WorkAreaNear(HWND hWnd)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    ::GetMonitorInfoA(::MonitorFromWindow(hWnd, MONITOR_DEFAULTTOPRIMARY), &info);
    return info.rcWork;
}

sonvara::platform::ScreenRect ScreenRectOf(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

}  // namespace

bool TemplateLeavesPlacementToFramework(UINT templateId)
{
    const TemplatePlacement placement = PlacementInTemplate(templateId);
    return placement.found && placement.x == 0 && placement.y == 0 && (placement.style & DS_CENTER) == 0 &&
           (placement.style & WS_CHILD) == 0;
}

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

}  // namespace sonvara::win32
