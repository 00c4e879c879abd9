// The dialog's top-level widget: it turns Qt's events into the dialog's
// messages and its keys and focus changes into the dialog manager's calls.
#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace sonvara::qt {

class DialogWindow;

class DialogWidget final : public QWidget {
public:
    DialogWidget(DialogWindow& dialog, Qt::WindowFlags flags);

    void Watch(QWidget* widget) { widget->installEventFilter(this); }
    void StopWatching() { m_watching = false; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Accepts a drag or drop of a file this dialog opens, the one it brings or
    // else `hovered`; refuses any other.
    std::optional<QString> AcceptFileDrop(QDropEvent* event, const std::optional<QString>& hovered);

    DialogWindow& m_dialog;
    bool m_watching = true;
    std::optional<QString> m_draggedFile;  // taken as the drag hovered
};

}  // namespace sonvara::qt
