/*
 * Plays a list of steps from a thread timer while a modal call holds the thread. Run publishes the
 * script in g_running, because the timer callback has no parameter for it, and each tick advances
 * the script from there. The window helpers at the end let steps find and inspect dialogs.
 */
#include "modal_script.h"

namespace {

constexpr UINT kPollPeriodMs = 20;
constexpr DWORD kScriptDeadlineMs = 15000;
constexpr char kDialogClassName[] = "#32770";

ModalScript* g_running = nullptr;

BOOL CALLBACK CollectDialog(HWND hWnd, LPARAM found)
{
    char className[16] = {};
    ::GetClassNameA(hWnd, className, sizeof className);
    if (std::string(className) == kDialogClassName && ::IsWindowVisible(hWnd)) {
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(hWnd);
    }
    return TRUE;
}

void CancelEveryDialog()
{
    for (HWND dialog : ThreadDialogs()) {
        ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }
}

}  // namespace

ModalScript& ModalScript::Then(std::string what, Step step)
{
    m_steps.push_back({std::move(what), std::move(step)});
    return *this;
}

ModalScript& ModalScript::Do(std::string what, std::function<void()> action)
{
    return Then(std::move(what), [action = std::move(action)] {
        action();
        return true;
    });
}

void ModalScript::Run(const std::function<void()>& modal)
{
    g_running = this;
    m_deadline = ::GetTickCount() + kScriptDeadlineMs;
    // Without a window the system picks the timer's id, so the returned value is the one to kill.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, kPollPeriodMs, &ModalScript::Tick);
    modal();
    ::KillTimer(nullptr, timer);
    // The steps that wait for the end of the modal run see it here.
    Advance();
    g_running = nullptr;
}

std::string ModalScript::Pending() const { return Completed() ? std::string() : m_steps[m_next].what; }

void CALLBACK ModalScript::Tick(HWND, UINT, UINT_PTR, DWORD)
{
    if (g_running != nullptr) {
        g_running->Advance();
    }
}

void ModalScript::Advance()
{
    // The signed difference survives the tick count's wrap: deadline 0x10 and now 0xFFFFFFF0 give
    // -32, still in time.
    if (static_cast<LONG>(::GetTickCount() - m_deadline) > 0) {
        // Repeats on every late tick, so dialogs opened meanwhile are cancelled too; m_next stays
        // put for Pending.
        CancelEveryDialog();
        return;
    }
    // A step's own messages may run nested loops that tick again.
    if (m_inStep) {
        return;
    }
    m_inStep = true;
    // Ready steps run back to back in one tick; one that returns false is called again on the
    // next.
    while (m_next < m_steps.size() && m_steps[m_next].step()) {
        ++m_next;
    }
    m_inStep = false;
}

std::vector<HWND> ThreadDialogs()
{
    std::vector<HWND> found;
    ::EnumThreadWindows(::GetCurrentThreadId(), &CollectDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

HWND FindThreadDialog(const std::string& caption)
{
    for (HWND dialog : ThreadDialogs()) {
        if (WindowText(dialog) == caption) {
            return dialog;
        }
    }
    return nullptr;
}

std::string WindowText(HWND hWnd)
{
    char text[512] = {};
    ::GetWindowTextA(hWnd, text, sizeof text);
    return text;
}

RECT WindowRect(HWND hWnd)
{
    RECT rect{};
    ::GetWindowRect(hWnd, &rect);
    return rect;
}
