/*
 * Picks the one local file a drag brings, judges whether the dialog may take it, and opens it from
 * the event loop after the drop.
 */
#include "file_drops.h"

#include "remote_input.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

namespace sonvara::qt {

std::optional<QString> FileToOpen(const QUrl& url)
{
    // A URL that is not local becomes an empty name, so one test below refuses both.
    const QString file = url.isLocalFile() ? url.toLocalFile() : QString();
    if (file.isEmpty() || QFileInfo(file).isDir()) {
        return std::nullopt;
    }
    return file;
}

std::optional<QString> DroppedFile(const QMimeData* data)
{
    const QList<QUrl> urls = data != nullptr && data->hasUrls() ? data->urls() : QList<QUrl>{};
    return urls.isEmpty() ? std::nullopt : FileToOpen(urls.first());
}

bool TakesDroppedFiles(HWND dialog) { return dialog == platform::MainDialog() && platform::TakesInput(dialog); }

void OpenDroppedFileLater(QObject* context, HWND dialog, const QString& file)
{
    // Encoded into a copy the timer's lambda owns, as `file` may be gone when it runs.
    const QByteArray path = QFile::encodeName(file);
    QTimer::singleShot(0, context, [dialog, path] { platform::OpenAsConfirmed(dialog, path.constData()); });
}

}  // namespace sonvara::qt
