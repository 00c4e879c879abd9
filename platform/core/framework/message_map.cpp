// Message-map dispatch: a window's message goes to the first entry of its
// class's map chain that takes it, then commands go on to the application,
// and what nobody takes gets the platform's default handling.
#include "framework.h"

namespace {

bool EntryTakes(const AFX_MSGMAP_ENTRY& entry, UINT message, WPARAM wParam)
{
    if (entry.nMessage != message) {
        return false;
    }
    if (message != WM_COMMAND) {
        return true;
    }
    return entry.nID == LOWORD(wParam) && entry.nCode == HIWORD(wParam);
}

}  // namespace

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, nullptr}};
    static const AFX_MSGMAP messageMap = {nullptr, &entries[0]};
    return &messageMap;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CCmdTarget::DispatchToMessageMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->pfnThunk != nullptr; ++entry) {
            if (EntryTakes(*entry, message, wParam)) {
                *result = entry->pfnThunk(this, wParam, lParam);
                return TRUE;
            }
        }
    }
    return FALSE;
}

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const CurrentMessage outer = m_current;
    m_current = {message, wParam, lParam};
    LRESULT result = 0;
    if (!DispatchToMessageMap(message, wParam, lParam, &result)) {
        // Commands the window does not take go on to the application, as the
        // framework routes them (the help command among them).
        CWinApp* app = AfxGetApp();
        if (!(message == WM_COMMAND && app != nullptr && app->DispatchToMessageMap(message, wParam, lParam, &result))) {
            result = DefWindowProc(message, wParam, lParam);
        }
    }
    m_current = outer;
    return result;
}

LRESULT CWnd::Default() { return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam); }

void CWnd::OnHScroll(UINT /*nSBCode*/, UINT /*nPos*/, CScrollBar* /*pScrollBar*/) { Default(); }

void CWnd::OnSysCommand(UINT /*nID*/, LPARAM /*lParam*/) { Default(); }
