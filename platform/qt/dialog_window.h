// A dialog built from its template, with its controls, its system menu and
// the dialog manager's keyboard handling.
#pragma once

#include <optional>

#include <QPointer>
#include <QRect>

#include <memory>
#include <vector>

#include "dialog_units.h"
#include "resource_script.h"
#include "window.h"

class QEventLoop;
class QMenu;

namespace sonvara::qt {

class DialogWidget;
class SystemMenu;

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

// Keeps the top-level `widget` above the window of `owner`, when there is one.
void SetTransientOwner(QWidget* widget, HWND owner);

}  // namespace sonvara::qt
