// The dialog manager's keyboard: Tab order, the default button, Enter,
// Escape, F1 and the keys of the system menu.
#include "dialog_widget.h"
#include "dialog_window.h"

#include "framework.h"

#include <QPushButton>

namespace sonvara::qt {

void DialogWindow::FocusFirstTabStop() { MoveFocus(nullptr, true); }

int DialogWindow::DefaultCommandId() const { return m_templateDefaultId; }

// Returns true for a key that was acted on and false for one it does not take, such as Ctrl+Tab or
// Alt+Enter.
bool DialogWindow::HandleKey(QWidget* receiver, int key, Qt::KeyboardModifiers modifiers)
{
    // Other modifiers are dropped, so Enter on the keypad, which Qt reports with KeypadModifier,
    // still counts as unmodified.
    const Qt::KeyboardModifiers held = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    switch (key) {
    case Qt::Key_Tab:
        if (held == Qt::NoModifier || held == Qt::ShiftModifier) {
            MoveFocus(receiver, held == Qt::NoModifier);
            return true;
        }
        return false;
    // Qt usually delivers Shift+Tab as this key, so the modifiers need no check.
    case Qt::Key_Backtab: MoveFocus(receiver, false); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (held != Qt::NoModifier) {
            return false;
        }
        // Enter presses the focused button itself; from any other control it sends the template's
        // default command, with a null handle if no control has that id.
        if (auto* button = qobject_cast<QPushButton*>(receiver)) {
            button->click();
        } else {
            const ControlWindow* defaultButton = Control(DefaultCommandId());
            SendCommand(DefaultCommandId(), defaultButton != nullptr ? defaultButton->Handle() : nullptr);
        }
        return true;
    case Qt::Key_Escape:
        if (held != Qt::NoModifier) {
            return false;
        }
        SendCommand(IDCANCEL, GetDlgItem(Handle(), IDCANCEL));
        return true;
    case Qt::Key_F1:
        if (held != Qt::NoModifier) {
            return false;
        }
        SendMessageA(Handle(), WM_COMMAND, MAKEWPARAM(ID_HELP, 0), 0);
        return true;
    case Qt::Key_Space:
        if (held != Qt::AltModifier) {
            return false;
        }
        // Alt+Space goes through the window's message handling, while Shift+F10 and the Menu key
        // open the popup directly.
        SendMessageA(Handle(), WM_SYSCOMMAND, SC_KEYMENU, ' ');
        return true;
    case Qt::Key_F10:
        if (held != Qt::ShiftModifier) {
            return false;
        }
        ShowSystemMenuAtClientOrigin();
        return true;
    case Qt::Key_Menu: ShowSystemMenuAtClientOrigin(); return true;
    case Qt::Key_F4:
        if (held != Qt::AltModifier) {
            return false;
        }
        SendMessageA(Handle(), WM_CLOSE, 0, 0);
        return true;
    default: return false;
    }
}

void DialogWindow::MoveFocus(QWidget* from, bool forward)
{
    const auto count = static_cast<int>(m_controls.size());
    if (count == 0) {
        return;
    }
    // Just outside the list, for when `from` matches no control: the first step then lands on
    // index 0 going forward, or count - 1 going back.
    int start = forward ? -1 : count;
    for (int i = 0; i < count; ++i) {
        if (m_controls[static_cast<std::size_t>(i)]->Widget() == from) {
            start = i;
            break;
        }
    }
    for (int step = 1; step <= count; ++step) {
        // The added count keeps the index from going negative: with 4 controls, one step back from
        // 0 gives -1 % 4 = -1, then 3. The last step returns to the start, so a lone tab stop
        // keeps the focus.
        const int index = ((start + (forward ? step : -step)) % count + count) % count;
        const ControlWindow& control = *m_controls[static_cast<std::size_t>(index)];
        QWidget* widget = control.Widget();
        // isVisibleTo ignores whether the dialog itself is shown yet, so the first focus can be
        // chosen before it opens.
        if (control.IsTabStop() && widget != nullptr && widget->isEnabled() && widget->isVisibleTo(m_widget.get())) {
            widget->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            // Done directly, as setFocus in an inactive window brings no focus event until the
            // window is activated.
            UpdateDefaultButton(widget);
            return;
        }
    }
}

void DialogWindow::FocusChangedTo(QWidget* widget)
{
    // Focus can still move while the controls are being torn down, and m_controls must not be
    // walked then.
    if (!m_destroying) {
        UpdateDefaultButton(widget);
    }
}

void DialogWindow::UpdateDefaultButton(QWidget* focus)
{
    // A focused push button is the default one; elsewhere the template's default is.
    auto* focusedButton = qobject_cast<QPushButton*>(focus);
    for (const auto& control : m_controls) {
        if (auto* button = qobject_cast<QPushButton*>(control->Widget())) {
            // Has to agree with Enter in HandleKey, so that the button drawn as default is the one
            // Enter triggers. The others are cleared in the same pass.
            const bool isDefault =
                focusedButton != nullptr ? button == focusedButton : control->Id() == m_templateDefaultId;
            button->setDefault(isDefault);
        }
    }
}

}  // namespace sonvara::qt
