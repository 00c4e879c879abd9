// The window objects behind HWND on Linux, each wrapping a Qt widget: the
// base of every window, and of a dialog's child controls.
#pragma once

#include <QWidget>

#include <map>
#include <memory>
#include <string>

#include "resource_script.h"
#include "winapi.h"

class QTimer;
class QPainter;

namespace sonvara::qt {

class DialogWindow;

// Every live window, found by its HWND: a number from the windows' counter,
// never handed out twice, looked up in the table of live windows before use.
class Window {
public:
    Window(int id, std::uint32_t style);
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    static Window* FromHandle(HWND hWnd);
    HWND Handle() const { return m_handle; }

    // The synchronous entry of SendMessageA.
    virtual LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual QWidget* Widget() const = 0;

    const std::string& Text() const { return m_text; }
    virtual void SetText(const std::string& text);

    int Id() const { return m_id; }
    std::uint32_t Style() const { return m_style; }

    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc);
    BOOL KillTimer(UINT_PTR id);

protected:
    // WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH; false for other messages.
    bool HandleTextMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    void KillAllTimers();

private:
    HWND m_handle;
    int m_id;
    std::uint32_t m_style;
    // The text exactly as the program gave it; the widget shows a decoded copy.
    std::string m_text;
    // A killed timer stops at once and is freed once no tick of it runs.
    struct TimerRelease {
        void operator()(QTimer* timer) const;
    };
    using TimerPtr = std::unique_ptr<QTimer, TimerRelease>;
    std::map<UINT_PTR, TimerPtr> m_timers;
};

// A child control of a dialog.
class ControlWindow : public Window {
public:
    ControlWindow(DialogWindow& dialog, const res::ControlTemplate& control);
    DialogWindow& Dialog() const { return m_dialog; }
    bool IsTabStop() const;

protected:
    DialogWindow& m_dialog;
};

// The painter of the dialog's paint event in progress, behind the HDC that
// BeginPaint hands out.
struct PaintContext {
    Window* window = nullptr;
    QPainter* painter = nullptr;
};
PaintContext* CurrentPaintContext();

// The widget of a live window of ours; null for any other handle.
QWidget* WidgetOf(HWND hWnd);

// Makes sure the Qt objects a window needs exist (a QApplication made
// elsewhere); false when there is none.
bool HaveApplication();

}  // namespace sonvara::qt
