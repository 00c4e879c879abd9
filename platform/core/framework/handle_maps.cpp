// The objects behind window and menu handles: those attached to a window,
// and temporary wrappers made by FromHandle for handles that have none.
// Temporaries live until the outermost message being handled returns.
#include "framework.h"

#include <memory>
#include <unordered_map>

namespace {

// The map borrows its pointers: Attach enters a window, Detach and ~CWnd take it out, and nothing
// here deletes one.
std::unordered_map<HWND, CWnd*>& PermanentWindows()
{
    static std::unordered_map<HWND, CWnd*> map;
    return map;
}

std::unordered_map<HWND, std::unique_ptr<CWnd>>& TemporaryWindows()
{
    static std::unordered_map<HWND, std::unique_ptr<CWnd>> map;
    return map;
}

std::unordered_map<HMENU, std::unique_ptr<CMenu>>& TemporaryMenus()
{
    static std::unordered_map<HMENU, std::unique_ptr<CMenu>> map;
    return map;
}

int g_dispatchDepth = 0;

void DeleteTemporaryObjects()
{
    // Clearing the handle first makes ~CWnd find null, so destroying a wrapper leaves the
    // permanent map alone.
    for (auto& [hWnd, wnd] : TemporaryWindows()) {
        wnd->m_hWnd = nullptr;
    }
    TemporaryWindows().clear();
    TemporaryMenus().clear();
}

void ForgetPermanent(HWND hWnd, const CWnd* wnd)
{
    auto& map = PermanentWindows();
    auto it = map.find(hWnd);
    // Attaching a second object to the same handle overwrites the entry, and the first object's
    // Detach or destructor must then leave the newer one in place.
    if (it != map.end() && it->second == wnd) {
        map.erase(it);
    }
}

}  // namespace

CWnd::~CWnd()
{
    if (m_hWnd != nullptr) {
        ForgetPermanent(m_hWnd, this);
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    auto& map = PermanentWindows();
    auto it = map.find(hWnd);
    return it == map.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (hWnd == nullptr) {
        return nullptr;
    }
    if (CWnd* wnd = FromHandlePermanent(hWnd)) {
        return wnd;
    }
    auto& temporaries = TemporaryWindows();
    // operator[] makes an empty slot for a handle met for the first time; later calls find it
    // filled and return the same wrapper until the next clean-up.
    auto& slot = temporaries[hWnd];
    if (!slot) {
        slot = std::make_unique<CWnd>();
        slot->m_hWnd = hWnd;
    }
    return slot.get();
}

BOOL CWnd::Attach(HWND hWnd)
{
    // Refusing an object that already has a handle keeps its old map entry from being stranded.
    if (hWnd == nullptr || m_hWnd != nullptr) {
        return FALSE;
    }
    m_hWnd = hWnd;
    PermanentWindows()[hWnd] = this;
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND hWnd = m_hWnd;
    if (hWnd != nullptr) {
        ForgetPermanent(hWnd, this);
    }
    m_hWnd = nullptr;
    return hWnd;
}

LRESULT AfxCallWndProc(CWnd* wnd, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (wnd == nullptr || wnd->m_hWnd != hWnd) {
        return 0;
    }
    ++g_dispatchDepth;
    const LRESULT result = wnd->WindowProc(message, wParam, lParam);
    // A handler that sends another message through here takes the depth from 1 to 2 and back to 1,
    // so wrappers the outer handler still holds survive; freeing waits for 0.
    if (--g_dispatchDepth == 0) {
        DeleteTemporaryObjects();
    }
    return result;
}

CMenu* CMenu::FromHandle(HMENU menu)
{
    if (menu == nullptr) {
        return nullptr;
    }
    auto& slot = TemporaryMenus()[menu];
    if (!slot) {
        slot = std::make_unique<CMenu>();
        slot->m_hMenu = menu;
    }
    return slot.get();
}
