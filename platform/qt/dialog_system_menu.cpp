// The dialog's system menu as a popup: the window's own entries, then those
// the program appended; each choice comes back as WM_SYSCOMMAND.
#include "decoded_text.h"
#include "dialog_widget.h"
#include "dialog_window.h"
#include "system_menu.h"

#include <QMenu>

namespace sonvara::qt {

void DialogWindow::ShowSystemMenuAtClientOrigin() { ShowSystemMenuAt(m_widget->mapToGlobal(QPoint(0, 0))); }

void DialogWindow::ShowSystemMenuAt(const QPoint& globalPos)
{
    if (!m_systemMenu) {
        return;
    }
    // At most one popup exists: an earlier one goes before the next is built, and deleting null
    // does nothing.
    delete m_popup.data();
    auto* popup = new QMenu(m_widget.get());
    m_popup = popup;
    const HWND self = Handle();
    const auto addCommand = [popup, self](const QString& text, UINT_PTR id, bool enabled) {
        QAction* action = popup->addAction(text);
        action->setEnabled(enabled);
        // Posted, not sent, so the message is handled after the menu has finished its signal; a
        // close could otherwise destroy the dialog, and this menu with it, in mid-signal. Only the
        // handle and id are captured, not the dialog object.
        QObject::connect(action, &QAction::triggered, popup, [self, id] { PostMessageA(self, WM_SYSCOMMAND, id, 0); });
    };
    const bool minimised = m_widget->isMinimized();
    if ((Style() & WS_MINIMIZEBOX) != 0) {
        addCommand(QStringLiteral("&Restore"), SC_RESTORE, minimised);
        addCommand(QStringLiteral("Mi&nimize"), SC_MINIMIZE, !minimised);
        popup->addSeparator();
    }
    addCommand(QStringLiteral("&Close\tAlt+F4"), SC_CLOSE, true);
    for (const SystemMenu::Item& item : m_systemMenu->Appended()) {
        if ((item.flags & MF_SEPARATOR) != 0) {
            popup->addSeparator();
        } else {
            // Either flag alone greys the entry.
            addCommand(Decoded(item.text), item.id, (item.flags & (MF_GRAYED | MF_DISABLED)) == 0);
        }
    }
    // Returns at once without waiting for a choice, which is why the menu lives on the heap under
    // the dialog.
    popup->popup(globalPos);
}

}  // namespace sonvara::qt
