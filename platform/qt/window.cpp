#include "qt_windows.h"

#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_set>

namespace sonvara::qt {
namespace {

// Windows' bounds of a window timer's period.
constexpr UINT kMinimumTimerPeriodMs = 10;
constexpr UINT kMaximumTimerPeriodMs = INT_MAX;

std::unordered_set<const Window*>& LiveWindows()
{
    static std::unordered_set<const Window*> windows;
    return windows;
}

std::unordered_set<const SystemMenu*>& LiveMenus()
{
    static std::unordered_set<const SystemMenu*> menus;
    return menus;
}

void DeliverTimer(HWND hWnd, UINT_PTR id, TIMERPROC proc)
{
    if (proc != nullptr) {
        proc(hWnd, WM_TIMER, id, 0);
    } else {
        SendMessageA(hWnd, WM_TIMER, id, 0);
    }
}

}  // namespace

Window::Window(int id, std::uint32_t style) : m_id(id), m_style(style)
{
    LiveWindows().insert(this);
}

Window::~Window()
{
    KillAllTimers();
    LiveWindows().erase(this);
}

Window* Window::FromHandle(HWND hWnd)
{
    const auto* window = reinterpret_cast<const Window*>(hWnd);
    return hWnd != nullptr && LiveWindows().count(window) != 0 ? const_cast<Window*>(window) : nullptr;
}

QWidget* WidgetOf(HWND hWnd)
{
    Window* window = Window::FromHandle(hWnd);
    return window != nullptr ? window->Widget() : nullptr;
}

void Window::SetText(const std::string& text) { m_text = text; }

bool Window::HandleTextMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_SETTEXT: {
        const auto* text = reinterpret_cast<const char*>(lParam);
        SetText(text != nullptr ? text : "");
        *result = TRUE;
        return true;
    }
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<char*>(lParam);
        if (buffer == nullptr || wParam == 0) {
            *result = 0;
            return true;
        }
        const std::size_t length = std::min<std::size_t>(m_text.size(), wParam - 1);
        std::memcpy(buffer, m_text.data(), length);
        buffer[length] = '\0';
        *result = static_cast<LRESULT>(length);
        return true;
    }
    case WM_GETTEXTLENGTH:
        *result = static_cast<LRESULT>(m_text.size());
        return true;
    default:
        return false;
    }
}

UINT_PTR Window::SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc)
{
    QTimer*& timer = m_timers[id];
    if (timer == nullptr) {
        timer = new QTimer;
        // A coarse timer of 1000 ms drifts by about 5 %; the position display ticks once a second.
        timer->setTimerType(Qt::PreciseTimer);
    }
    timer->disconnect();
    const HWND hWnd = Handle();
    QObject::connect(timer, &QTimer::timeout, [hWnd, id, proc] { DeliverTimer(hWnd, id, proc); });
    timer->start(static_cast<int>(std::clamp(elapseMs, kMinimumTimerPeriodMs, kMaximumTimerPeriodMs)));
    // Windows answers a timer of identifier 0 with 1, so that success is never 0.
    return id != 0 ? id : 1;
}

BOOL Window::KillTimer(UINT_PTR id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end()) {
        return FALSE;
    }
    it->second->stop();
    it->second->disconnect();
    // The timer may be the one whose tick is being delivered now.
    it->second->deleteLater();
    m_timers.erase(it);
    return TRUE;
}

void Window::KillAllTimers()
{
    for (auto& [id, timer] : m_timers) {
        timer->stop();
        timer->disconnect();
        timer->deleteLater();
    }
    m_timers.clear();
}

ControlWindow::ControlWindow(DialogWindow& dialog, const res::ControlTemplate& control)
    : Window(control.id, control.style), m_dialog(dialog)
{
    Window::SetText(control.text);
}

bool ControlWindow::IsTabStop() const { return (Style() & WS_TABSTOP) != 0; }

SystemMenu::SystemMenu() { LiveMenus().insert(this); }

SystemMenu::~SystemMenu() { LiveMenus().erase(this); }

SystemMenu* SystemMenu::FromHandle(HMENU menu)
{
    const auto* systemMenu = reinterpret_cast<const SystemMenu*>(menu);
    return menu != nullptr && LiveMenus().count(systemMenu) != 0 ? const_cast<SystemMenu*>(systemMenu) : nullptr;
}

PaintContext* CurrentPaintContext()
{
    static PaintContext context;
    return &context;
}

}  // namespace sonvara::qt
