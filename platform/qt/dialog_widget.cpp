#include "dialog_widget.h"

#include "dialog_window.h"
#include "file_drops.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include <utility>

namespace sonvara::qt {

namespace {

// Screen readers see the dialog's window as a dialog, named by its caption,
// where Qt would show a plain widget as an anonymous filler.
class DialogAccessible final : public QAccessibleWidget {
public:
    explicit DialogAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Dialog) {}

    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? widget()->windowTitle() : QAccessibleWidget::text(kind);
    }
};

// Our windows have no meta-objects of their own: Qt asks for them as QWidgets.
// A dialog reads as a dialog; any other window of ours (the video's) as a
// window, named by its title too.
QAccessibleInterface* DialogAccessibleFor(const QString& className, QObject* object)
{
    auto* widget = className == QLatin1String("QWidget") ? qobject_cast<QWidget*>(object) : nullptr;
    if (widget == nullptr || !widget->isWindow()) {
        return nullptr;
    }
    if (auto* dialog = dynamic_cast<DialogWidget*>(widget)) {
        return new DialogAccessible(dialog);
    }
    return new QAccessibleWidget(widget, QAccessible::Window);
}

}  // namespace

DialogWidget::DialogWidget(DialogWindow& dialog, Qt::WindowFlags flags) : QWidget(nullptr, flags), m_dialog(dialog)
{
    static const bool kFactoryInstalled = (QAccessible::installFactory(&DialogAccessibleFor), true);
    (void)kFactoryInstalled;
}

bool DialogWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_watching) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::KeyPress && widget != nullptr) {
        const auto* key = static_cast<QKeyEvent*>(event);
        return m_dialog.HandleKey(widget, key->key(), key->modifiers());
    }
    if (event->type() == QEvent::FocusIn && widget != nullptr) {
        m_dialog.FocusChangedTo(widget);
    }
    return false;
}

void DialogWidget::keyPressEvent(QKeyEvent* event)
{
    if (!m_watching || !m_dialog.HandleKey(this, event->key(), event->modifiers())) {
        QWidget::keyPressEvent(event);
    }
}

void DialogWidget::paintEvent(QPaintEvent* /*event*/)
{
    if (!m_watching) {
        return;
    }
    QPainter painter(this);
    PaintContext* context = CurrentPaintContext();
    const PaintContext outer = *context;
    *context = {&m_dialog, &painter};
    SendMessageA(m_dialog.Handle(), WM_PAINT, 0, 0);
    *context = outer;
}

void DialogWidget::closeEvent(QCloseEvent* event)
{
    // The window's close request goes through the dialog's own close path;
    // a window disabled under a modal dialog takes none, as it takes no input.
    event->ignore();
    if (m_watching && isEnabled()) {
        SendMessageA(m_dialog.Handle(), WM_CLOSE, 0, 0);
    }
}

// A frame without a minimise box is never left minimised: window managers
// that minimise it anyway take its owner along, leaving nothing on screen.
void DialogWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && m_watching && isMinimized() &&
        (m_dialog.Style() & WS_MINIMIZEBOX) == 0) {
        QTimer::singleShot(0, this, [this] {
            if (isMinimized()) {
                showNormal();
                activateWindow();
            }
        });
    }
}

void DialogWidget::contextMenuEvent(QContextMenuEvent* event)
{
    QWidget* child = childAt(event->pos());
    const bool onBackground = child == nullptr || qobject_cast<QLabel*>(child) != nullptr;
    if (m_watching && onBackground && event->reason() == QContextMenuEvent::Mouse) {
        m_dialog.ShowSystemMenuAt(event->globalPos());
        event->accept();
        return;
    }
    event->ignore();
}

std::optional<QString> DialogWidget::AcceptFileDrop(QDropEvent* event, const std::optional<QString>& hovered)
{
    // Copied, never moved: the source must not delete the file it gave.
    std::optional<QString> file;
    if (m_watching && (event->possibleActions() & Qt::CopyAction) != 0 && TakesDroppedFiles(m_dialog.Handle())) {
        file = DroppedFile(event->mimeData());
        if (!file) {
            file = hovered;
        }
    }
    if (!file) {
        event->ignore();
        return std::nullopt;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return file;
}

void DialogWidget::dragEnterEvent(QDragEnterEvent* event) { m_draggedFile = AcceptFileDrop(event, std::nullopt); }

void DialogWidget::dragMoveEvent(QDragMoveEvent* event) { m_draggedFile = AcceptFileDrop(event, std::nullopt); }

void DialogWidget::dragLeaveEvent(QDragLeaveEvent* /*event*/) { m_draggedFile.reset(); }

// Some drag sources no longer hand their data over once it is dropped: the
// file they offered while the drag hovered is the one they drop.
void DialogWidget::dropEvent(QDropEvent* event)
{
    if (const std::optional<QString> file = AcceptFileDrop(event, std::exchange(m_draggedFile, std::nullopt))) {
        OpenDroppedFileLater(this, m_dialog.Handle(), *file);
    }
}

}  // namespace sonvara::qt
