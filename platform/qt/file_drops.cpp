#include "file_drops.h"

#include "remote_input.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

namespace sonvara::qt {

std::optional<QString> DroppedFile(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls()) {
        return std::nullopt;
    }
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) {
        return std::nullopt;
    }
    const QString file = urls.first().toLocalFile();
    if (file.isEmpty() || QFileInfo(file).isDir()) {
        return std::nullopt;
    }
    return file;
}

bool TakesDroppedFiles(HWND dialog) { return dialog == platform::MainDialog() && platform::TakesInput(dialog); }

void OpenDroppedFileLater(QObject* context, HWND dialog, const QString& file)
{
    const QByteArray path = QFile::encodeName(file);
    QTimer::singleShot(0, context, [dialog, path] { platform::OpenAsConfirmed(dialog, path.constData()); });
}

}  // namespace sonvara::qt
