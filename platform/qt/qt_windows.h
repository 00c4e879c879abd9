// The window objects behind HWND on Linux: a dialog built from its template
// and its controls, each wrapping a Qt widget.
#pragma once

#include <optional>

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dialog_units.h"
#include "resource_script.h"
#include "winapi.h"

class QEventLoop;
class QImage;
class QTimer;
class QMenu;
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

class SystemMenu;

class DialogWidget;

// What a dialog is centred over, and the work area it is kept inside.
struct Centring {
    QRect over;
    QRect workArea;
};

class DialogWindow : public Window {
public:
    DialogWindow(const res::DialogTemplate& dialogTemplate, HWND owner);
    ~DialogWindow() override;

    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override;
    QWidget* Widget() const override;
    void SetText(const std::string& text) override;

    // The platform's default handling of a message to the dialog.
    LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam);

    ControlWindow* Control(int id) const;
    SystemMenu* Menu() const { return m_systemMenu.get(); }
    void RevertMenu();

    void FocusFirstTabStop();
    void PlaceForShowing(int templateX, int templateY);
    INT_PTR RunModal();
    void CentreFrame();
    void End(INT_PTR result);

    // Keyboard handling of the dialog manager; true when the key was taken.
    bool HandleKey(QWidget* receiver, int key, Qt::KeyboardModifiers modifiers);
    void FocusChangedTo(QWidget* widget);
    void ShowSystemMenuAt(const QPoint& globalPos);
    void ShowSystemMenuAtClientOrigin();
    void SendCommand(int id, HWND control);

private:
    void MoveFocus(QWidget* from, bool forward);
    void UpdateDefaultButton(QWidget* focus);
    int DefaultCommandId() const;

    HWND m_owner;
    std::unique_ptr<DialogWidget> m_widget;
    std::vector<std::unique_ptr<ControlWindow>> m_controls;
    std::unique_ptr<SystemMenu> m_systemMenu;
    QPointer<QMenu> m_popup;
    QEventLoop* m_loop = nullptr;
    bool m_ended = false;
    // Set when the frame is to be centred once its size is known.
    std::optional<Centring> m_centring;
    INT_PTR m_result = 0;
    int m_templateDefaultId = IDOK;
    DialogScale m_scale;
    LPARAM m_bigIcon = 0;
    LPARAM m_smallIcon = 0;
    bool m_destroying = false;
};

// The system menu of a dialog: the window's own entries, then those appended.
class SystemMenu {
public:
    struct Item {
        UINT flags = 0;
        UINT_PTR id = 0;
        std::string text;
    };
    SystemMenu();
    ~SystemMenu();
    SystemMenu(const SystemMenu&) = delete;
    SystemMenu& operator=(const SystemMenu&) = delete;

    static SystemMenu* FromHandle(HMENU menu);
    HMENU Handle() const { return m_handle; }
    void Append(Item item) { m_appended.push_back(std::move(item)); }
    void Clear() { m_appended.clear(); }
    const std::vector<Item>& Appended() const { return m_appended; }

private:
    const HMENU m_handle;
    std::vector<Item> m_appended;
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

// Keeps the top-level `widget` above the window of `owner`, when there is one.
void SetTransientOwner(QWidget* widget, HWND owner);

// The dialog font for a display of `pixelRatio` device pixels per Qt pixel:
// the Windows-metric face when present and the display unscaled, else a
// common sans; sized as Windows sizes it at that display's dots per inch,
// with the base units it gives there.
struct ScaledDialogFont {
    QFont font;
    DialogScale scale;
};
ScaledDialogFont DialogFontAt(const res::DialogTemplate& dialogTemplate, double pixelRatio);

constexpr int kLargeIconSizePx = 32;
constexpr int kSmallIconSizePx = 16;

// The resource icon of `iconId`, loaded once; null when there is none.
HICON LoadIconImageFor(int iconId);
bool IsIcon(HICON icon);
// The icon's image of `size` pixels square, scaled when it has none; null for no icon.
QImage IconImage(HICON icon, int size);

// The parsed resource script embedded in the program; null when unreadable.
const res::ResourceScript* EmbeddedScript();

// Makes sure the Qt objects a window needs exist (a QApplication made
// elsewhere); false when there is none.
bool HaveApplication();

}  // namespace sonvara::qt
