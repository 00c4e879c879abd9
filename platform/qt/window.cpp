#include "window.h"

#include "dialog_window.h"
#include "system_menu.h"

#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace sonvara::qt {
namespace {

// Windows' bounds of a window timer's period.
constexpr UINT kMinimumTimerPeriodMs = 10;
constexpr UINT kMaximumTimerPeriodMs = INT_MAX;

// Handles come from one counter and are never handed out twice, so that a
// message posted to a window that died cannot reach a window made after it,
// nor a menu's handle name a window. They start above the small values Windows
// gives special meanings.
constexpr std::uintptr_t kFirstHandle = 0x10000;

std::uintptr_t NextHandleValue()
{
    static std::uintptr_t next = kFirstHandle;
    return next++;
}

// The live objects of one kind by their handles.
template <typename Handle, typename Object>
class HandleTable {
public:
    Handle Add(Object* object)
    {
        const auto handle = reinterpret_cast<Handle>(NextHandleValue());
        m_live.emplace(handle, object);
        return handle;
    }
    void Remove(Handle handle) { m_live.erase(handle); }
    Object* Find(Handle handle) const
    {
        const auto found = m_live.find(handle);
        return found != m_live.end() ? found->second : nullptr;
    }

private:
    std::unordered_map<Handle, Object*> m_live;
};

HandleTable<HWND, Window>& LiveWindows()
{
    static HandleTable<HWND, Window> windows;
    return windows;
}

HandleTable<HMENU, SystemMenu>& LiveMenus()
{
    static HandleTable<HMENU, SystemMenu> menus;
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

void Window::TimerRelease::operator()(QTimer* timer) const
{
    timer->stop();
    timer->disconnect();
    // The timer may be the one whose tick is being delivered now.
    timer->deleteLater();
}

Window::Window(int id, std::uint32_t style) : m_handle(LiveWindows().Add(this)), m_id(id), m_style(style) {}

Window::~Window()
{
    KillAllTimers();
    LiveWindows().Remove(m_handle);
}

Window* Window::FromHandle(HWND hWnd) { return LiveWindows().Find(hWnd); }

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
    case WM_GETTEXTLENGTH: *result = static_cast<LRESULT>(m_text.size()); return true;
    default: return false;
    }
}

UINT_PTR Window::SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc)
{
    TimerPtr& timer = m_timers[id];
    if (timer == nullptr) {
        timer.reset(new QTimer);
        // A coarse timer of 1000 ms drifts by about 5 %; the position display ticks once a second.
        timer->setTimerType(Qt::PreciseTimer);
    }
    timer->disconnect();
    const HWND hWnd = Handle();
    QObject::connect(timer.get(), &QTimer::timeout, [hWnd, id, proc] { DeliverTimer(hWnd, id, proc); });
    timer->start(static_cast<int>(std::clamp(elapseMs, kMinimumTimerPeriodMs, kMaximumTimerPeriodMs)));
    // Windows answers a timer of identifier 0 with 1, so that success is never 0.
    return id != 0 ? id : 1;
}

BOOL Window::KillTimer(UINT_PTR id) { return m_timers.erase(id) != 0 ? TRUE : FALSE; }

void Window::KillAllTimers() { m_timers.clear(); }

ControlWindow::ControlWindow(DialogWindow& dialog, const res::ControlTemplate& control)
    : Window(control.id, control.style), m_dialog(dialog)
{
    Window::SetText(control.text);
}

bool ControlWindow::IsTabStop() const { return (Style() & WS_TABSTOP) != 0; }

SystemMenu::SystemMenu() : m_handle(LiveMenus().Add(this)) {}

SystemMenu::~SystemMenu() { LiveMenus().Remove(m_handle); }

SystemMenu* SystemMenu::FromHandle(HMENU menu) { return LiveMenus().Find(menu); }

bool HaveApplication() { return QGuiApplication::instance() != nullptr; }

PaintContext* CurrentPaintContext()
{
    static PaintContext context;
    return &context;
}

}  // namespace sonvara::qt
