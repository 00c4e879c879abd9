/*
 * A thread-wide message hook turns plain F1 into ID_HELP for the main window while at least one
 * HelpKeyFilterScope lives. Scopes nest through a shared depth count, kept without a lock.
 */
#include "help_key.h"

#include "framework.h"

namespace {

int g_scopeDepth = 0;
HHOOK g_filter = nullptr;

bool IsPlainHelpKey(const MSG& msg)
{
    // GetKeyState is negative while a key is down.
    return msg.message == WM_KEYDOWN && msg.wParam == VK_F1 && ::GetKeyState(VK_SHIFT) >= 0 &&
           ::GetKeyState(VK_CONTROL) >= 0 && ::GetKeyState(VK_MENU) >= 0;
}

// The dialog manager's modal loops offer every message to this filter first.
LRESULT CALLBACK HelpKeyFilter(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == MSGF_DIALOGBOX && IsPlainHelpKey(*reinterpret_cast<const MSG*>(lParam))) {
        CWinApp* app = AfxGetApp();
        CWnd* mainWnd = app != nullptr ? app->m_pMainWnd : nullptr;
        if (mainWnd != nullptr && mainWnd->m_hWnd != nullptr) {
            ::SendMessageA(mainWnd->m_hWnd, WM_COMMAND, ID_HELP, 0);
            // TRUE marks the key as handled, so the dialog does not see it.
            return TRUE;
        }
    }
    return ::CallNextHookEx(g_filter, code, wParam, lParam);
}

}  // namespace

HelpKeyFilterScope::HelpKeyFilterScope()
{
    // Only the outermost scope sets the hook; an inner dialog's scope ending takes depth 2 to 1
    // and leaves it in place.
    if (g_scopeDepth++ == 0) {
        g_filter = ::SetWindowsHookExA(WH_MSGFILTER, &HelpKeyFilter, nullptr, ::GetCurrentThreadId());
    }
}

HelpKeyFilterScope::~HelpKeyFilterScope()
{
    if (--g_scopeDepth == 0 && g_filter != nullptr) {
        ::UnhookWindowsHookEx(g_filter);
        g_filter = nullptr;
    }
}
